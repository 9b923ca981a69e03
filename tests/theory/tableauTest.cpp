// The sparse tableau: rows stay true consequences of the definitions and the
// cross links stay consistent through any sequence of pivots.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "theory/tableau.h"

namespace {

typedef Tableau::Definition Definition;

// Values of every variable under random values of the original ones, the
// slacks computed from their definitions.
std::vector<FastRational> evaluate(const std::vector<Definition>& defs, unsigned originals, std::mt19937& rng) {
  std::vector<FastRational> v(originals + defs.size());
  for (unsigned i = 0; i < originals; ++i) v[i] = FastRational(static_cast<int>(rng() % 21) - 10, 1 + rng() % 3);
  for (unsigned s = 0; s < defs.size(); ++s) {
    FastRational sum(0);
    for (const auto& t : defs[s]) sum += t.second * v[t.first.id];
    v[originals + s] = sum;
  }
  return v;
}

bool rowsHold(const Tableau& t, const std::vector<FastRational>& v) {
  for (unsigned r = 0; r < t.numRows(); ++r) {
    FastRational sum(0);
    for (const Tableau::RowEntry& e : t.row(RowId{r})) sum += e.coeff * v[e.var.id];
    if (sum != v[t.basicOf(RowId{r}).id]) return false;
  }
  return true;
}

TEST(Tableau, RandomPivotsKeepRowsAndLinks) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const unsigned originals = 3 + rng() % 5, slacks = 2 + rng() % 6;
    Tableau t;
    for (unsigned i = 0; i < originals; ++i) t.addVariable();
    std::vector<Definition> defs;
    for (unsigned s = 0; s < slacks; ++s) {
      Definition d;
      // Some definitions mention earlier slacks, whose rows are substituted.
      for (unsigned k = 0; k < 2 + rng() % 3; ++k) {
        const TVar x{static_cast<unsigned>(rng() % (originals + s))};
        d.emplace_back(x, FastRational(static_cast<int>(rng() % 7) - 3));
      }
      Definition flat;
      for (const auto& term : d) {
        if (term.first.id < originals) {
          flat.push_back(term);
        } else {
          for (const auto& u : defs[term.first.id - originals]) flat.emplace_back(u.first, u.second * term.second);
        }
      }
      const TVar b = t.addVariable();
      t.addRow(b, d);
      defs.push_back(flat);
    }
    t.checkInvariants();
    for (unsigned step = 0; step < 60; ++step) {
      const RowId r{static_cast<unsigned>(rng() % t.numRows())};
      if (t.row(r).empty()) continue;
      const TVar x = t.row(r)[RowPos{static_cast<unsigned>(rng() % t.row(r).size())}].var;
      t.pivot(r, x);
      t.checkInvariants();
      ASSERT_TRUE(t.isBasic(x));
      for (int trial = 0; trial < 3; ++trial) ASSERT_TRUE(rowsHold(t, evaluate(defs, originals, rng)));
    }
  }
}

TEST(Tableau, CancellingTermsLeaveNoZeroEntry) {
  Tableau t;
  for (int i = 0; i < 3; ++i) t.addVariable();
  const TVar x0{0}, x1{1}, x2{2};
  const TVar s1 = t.addVariable(), s2 = t.addVariable();
  t.addRow(s1, {{x0, FastRational(1)}, {x1, FastRational(1)}});
  // s2 = s1 - x1 + x2 = x0 + x2: the x1 terms cancel through the substitution.
  t.addRow(s2, {{s1, FastRational(1)}, {x1, FastRational(-1)}, {x2, FastRational(1)}});
  t.checkInvariants();
  EXPECT_EQ(t.row(t.rowOf(s2)).size(), 2u);
  EXPECT_TRUE(t.coefficient(t.rowOf(s2), x1).isZero());
  // x0 leaves the rows of s1 and s2 through one pivot on s1's row.
  t.pivot(t.rowOf(s1), x0);
  t.checkInvariants();
  EXPECT_EQ(t.column(x0).size(), 0u);
  EXPECT_EQ(t.coefficient(t.rowOf(s2), s1), FastRational(1));
}

}  // namespace
