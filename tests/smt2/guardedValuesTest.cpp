// Values chosen by Boolean cases: a family of facts (=> cube (= t c)) over
// every sign pattern of its variables, with c affine in them, adds the row
// t = c0 + sum ci ri. A row that does not follow from the facts would change
// answers: each script below has an answer that such a row would flip, and
// is run with the rows joining at once and after the first search's budget,
// with both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "smt2/guardedValues.h"
#include "smt2/interpreter.h"
#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Scanner.h"
#include "support/stackDepth.h"

namespace {

// guard => x0 * scale = value * scale (scale moves the form off its normal one).
GuardedValues::Fact fact(std::vector<Lit> guard, int value, int scale = 1) {
  GuardedValues::Fact f;
  f.guard = std::move(guard);
  f.d.monomials.emplace_back(0u, FastRational(scale));
  f.d.constant = FastRational(-value * scale);
  return f;
}

const Lit a = mkLit(3), na = mkLit(3, true), b = mkLit(5), nb = mkLit(5, true);

TEST(GuardedValues, CompleteAffineFamiliesGiveTheirRowOnce) {
  GuardedValues g;
  EXPECT_TRUE(g.add({fact({na, nb}, 0), fact({a, nb}, 300), fact({nb, na}, 0)}).empty());
  // The last pattern, written with the literals in the other order and the
  // equation scaled by -2: the same family.
  const std::vector<GuardedValues::Row> rows = g.add({fact({na, b}, 400), fact({b, a}, 700, -2)});
  ASSERT_EQ(rows.size(), 1u);
  const GuardedValues::Row& row = rows[0];
  ASSERT_EQ(row.form.monomials.size(), 1u);
  EXPECT_EQ(row.form.monomials[0].second, FastRational(1));
  EXPECT_EQ(row.constant, FastRational(0));
  ASSERT_EQ(row.coefficients.size(), 2u);
  EXPECT_EQ(row.coefficients[0].first, var(a));
  EXPECT_EQ(row.coefficients[0].second, FastRational(300));
  EXPECT_EQ(row.coefficients[1].first, var(b));
  EXPECT_EQ(row.coefficients[1].second, FastRational(400));
  EXPECT_TRUE(g.add({fact({a, b}, 700)}).empty());
}

TEST(GuardedValues, FamiliesThatDoNotFollowGiveNoRow) {
  struct Case {
    const char* what;
    std::vector<GuardedValues::Fact> facts;
    std::size_t rows;
  };
  const Case cases[] = {
      {"not affine", {fact({na, nb}, 0), fact({a, nb}, 1), fact({na, b}, 1), fact({a, b}, 3)}, 0},
      {"a pattern missing", {fact({na, nb}, 0), fact({a, nb}, 1), fact({na, b}, 1)}, 0},
      {"a pattern with two values", {fact({a}, 1), fact({a}, 2), fact({na}, 0)}, 0},
      // Guards that never hold, or hold with a literal twice, are no
      // patterns: only the family of a alone is complete.
      {"a variable twice in a guard", {fact({a, na}, 1), fact({a, a}, 2), fact({na}, 0), fact({a}, 0)}, 1},
  };
  for (const Case& c : cases) {
    GuardedValues g;
    std::size_t rows = 0;
    for (const GuardedValues::Fact& f : c.facts) rows += g.add({f}).size();
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

// Runs a script as read from standard input; `statistics` gets the
// interpreter's statistics afterwards.
std::string runScript(const std::string& script, EngineKind kind, std::uint64_t searchBeforeRows,
                      std::string* statistics = nullptr) {
  std::ostringstream out, diagnostics;
  runWithLargeStack([&]() -> int {
    Smt2Scanner scanner(script);
    SExprReader reader(scanner);
    Smt2Interpreter interpreter(out, diagnostics, kind, 0);
    interpreter.setSearchBeforeRows(searchBeforeRows);
    EXPECT_EQ(interpreter.run(reader, false), 0);
    if (statistics) {
      std::ostringstream s;
      interpreter.printStatistics(s);
      *statistics = s.str();
    }
    return 0;
  });
  EXPECT_EQ(diagnostics.str(), "");
  return out.str();
}

// t by cases of a and b: 0, 300, 400, 700 (affine unless `last` is not 700).
std::string family(const char* last = "700") {
  return std::string(
             "(declare-const a Bool)(declare-const b Bool)(declare-const t Real)"
             "(assert (let ((na (not a)) (nb (not b))) (and (=> (and na (and nb true)) (= t 0))"
             " (=> (and a nb) (= t 300)) (=> (and na b) (= 400 t))))) (assert (=> (and a b) (= t ") +
         last + ")))";
}

TEST(GuardedValues, RowsChangeNoAnswer) {
  struct Case {
    const char* what;
    std::string script;
    const char* expected;
  };
  const Case cases[] = {
      {"affine: a value of a pattern", family() + "(assert (= t 700))(check-sat)(get-value (a b))",
       "sat\n((a true) (b true))\n"},
      {"affine: no pattern has it", family() + "(assert (= t 500))(check-sat)", "unsat\n"},
      {"affine: between patterns", family() + "(assert (and (> t 300) (< t 400)))(check-sat)", "unsat\n"},
      {"not affine: the last pattern's value", family("900") + "(assert (= t 900))(check-sat)", "sat\n"},
      {"a pattern missing: t is free there",
       "(declare-const a Bool)(declare-const b Bool)(declare-const t Real)"
       "(assert (=> (and (not a) (not b)) (= t 0)))(assert (=> (and a (not b)) (= t 1)))"
       "(assert (=> (and (not a) b) (= t 1)))(assert (= t 5))(check-sat)",
       "sat\n"},
      {"facts inside a level are not collected",
       "(declare-const a Bool)(declare-const t Real)(push 1)(assert (=> a (= t 1)))(assert (=> (not a) (= t 0)))"
       "(check-sat)(pop 1)(assert (= t 5))(check-sat)",
       "sat\nsat\n"},
      {"a family of an assumption holds under it only",
       "(declare-const a Bool)(declare-const t Real)"
       "(check-sat-assuming ((and (=> a (= t 1)) (=> (not a) (= t 0)) (> t 0))))"
       "(check-sat-assuming ((and (=> a (= t 1)) (=> (not a) (= t 0)) (> t 1))))"
       "(assert (= t 5))(check-sat)",
       "sat\nunsat\nsat\n"},
      {"reset forgets the facts",
       "(declare-const a Bool)(declare-const t Real)(assert (=> a (= t 1)))(assert (=> (not a) (= t 0)))(reset)"
       "(declare-const a Bool)(declare-const t Real)(assert (= t 5))(check-sat)",
       "sat\n"},
  };
  for (EngineKind kind : {EngineKind::Online, EngineKind::Offline})
    for (std::uint64_t budget : {std::uint64_t(0), Smt2Interpreter::kSearchBeforeRows})
      for (const Case& c : cases)
        EXPECT_EQ(runScript(c.script, kind, budget), c.expected)
            << c.what << (kind == EngineKind::Online ? " (online" : " (offline") << ", budget " << budget << ")";
}

TEST(GuardedValues, RowsJoinWhenAskedAtOnce) {
  std::string statistics;
  EXPECT_EQ(runScript(family() + "(assert (= t 700))(check-sat)", EngineKind::Online, 0, &statistics), "sat\n");
  EXPECT_NE(statistics.find(":guarded-rows 1\n"), std::string::npos) << statistics;
  // With a budget the search answers before spending it, and adds nothing.
  EXPECT_EQ(runScript(family() + "(assert (= t 700))(check-sat)", EngineKind::Online,
                      Smt2Interpreter::kSearchBeforeRows, &statistics),
            "sat\n");
  EXPECT_EQ(statistics.find(":guarded-rows"), std::string::npos) << statistics;
}

// The gates of a fact may share operands: 60 levels of (and a a ...) are
// 2^60 paths, and the fact must still be read once per gate. The one
// family it states gives its pattern sixty values, so it makes no row.
TEST(GuardedValues, FactsWithSharedGatesAreReadOncePerGate) {
  std::string script =
      "(declare-const p Bool)(declare-const q Bool)(declare-const t Real)(assert (let ((a0 (and p q)))";
  const int levels = 60;
  for (int i = 1; i < levels; ++i)
    script += " (let ((a" + std::to_string(i) + " (and a" + std::to_string(i - 1) + " a" + std::to_string(i - 1) +
              " (=> p (= t " + std::to_string(i) + ")))))";
  script += " a" + std::to_string(levels - 1) + std::string(levels, ')') + ")(check-sat)";
  std::string statistics;
  EXPECT_EQ(runScript(script, EngineKind::Online, 0, &statistics), "unsat\n");
  EXPECT_EQ(statistics.find(":guarded-rows"), std::string::npos) << statistics;
}

// The rows of an assumption serve its check only: a later check that
// spends its budget (here one conflict; an unsat answer always meets one)
// links the permanent family's row and not the assumption's, which the
// first check, without a conflict, never linked.
TEST(GuardedValues, RowsOfAnAssumptionDoNotOutliveItsCheck) {
  const std::string script =
      "(declare-const c Bool)(declare-const u Real)"
      "(check-sat-assuming ((and (=> c (= u 1)) (=> (not c) (= u 0)))))" +
      family() + "(assert (and (> t 100) (< t 200)))(check-sat)";
  std::string statistics;
  EXPECT_EQ(runScript(script, EngineKind::Online, 1, &statistics), "sat\nunsat\n");
  EXPECT_NE(statistics.find(":guarded-rows 1\n"), std::string::npos) << statistics;
}

// Random families (complete or with a pattern missing, affine or not, over
// one to three Booleans shared between families) under random bounds and
// sums of their values: the rows, joining before the first check, must give
// the answers of the search without them, with each engine.
TEST(GuardedValues, RandomFamiliesGiveTheAnswersOfTheSearchWithoutRows) {
  std::mt19937 random(20270102);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
  unsigned linked = 0;
  for (int round = 0; round < 120; ++round) {
    std::ostringstream script;
    const int booleans = 4, families = pick(1, 3);
    for (int i = 0; i < booleans; ++i) script << "(declare-const b" << i << " Bool)";
    for (int f = 0; f < families; ++f) {
      script << "(declare-const t" << f << " Real)";
      const int k = pick(1, 3);
      std::vector<int> vars;
      while (int(vars.size()) < k) {
        const int v = pick(0, booleans - 1);
        if (std::find(vars.begin(), vars.end(), v) == vars.end()) vars.push_back(v);
      }
      std::vector<int> coefficient(k);
      for (int& c : coefficient) c = pick(-3, 3);
      const int base = pick(-2, 2), missing = pick(0, 3) == 0 ? pick(0, (1 << k) - 1) : -1;
      const int bent = pick(0, 3) == 0 ? pick(0, (1 << k) - 1) : -1;
      script << "(assert (and";
      for (int m = 0; m < (1 << k); ++m) {
        if (m == missing) continue;
        int value = base + (m == bent ? 1 : 0);
        script << " (=> (and";
        for (int i = 0; i < k; ++i) {
          value += (m >> i & 1) ? coefficient[i] : 0;
          script << ((m >> i & 1) ? " b" : " (not b") << vars[i] << ((m >> i & 1) ? "" : ")");
        }
        script << ") (= t" << f << ' ' << (value < 0 ? "(- " + std::to_string(-value) + ")" : std::to_string(value))
               << "))";
      }
      script << "))";
    }
    // Constraints on the values: a bound each, and a sum.
    for (int f = 0; f < families; ++f)
      script << "(assert (" << (pick(0, 1) ? "<=" : ">=") << " t" << f << ' ' << pick(0, 3) << "))";
    script << "(assert (" << (pick(0, 1) ? "<" : ">") << " (+";
    for (int f = 0; f < families; ++f) script << " (* " << pick(1, 2) << " t" << f << ")";
    script << " 0) " << pick(-2, 4) << "))(check-sat)";
    for (EngineKind kind : {EngineKind::Online, EngineKind::Offline}) {
      std::string withRows;
      const std::string without = runScript(script.str(), kind, never);
      EXPECT_EQ(runScript(script.str(), kind, 0, &withRows), without) << script.str();
      linked += withRows.find(":guarded-rows") != std::string::npos;
    }
  }
  // Most rounds make at least one row (a family is dropped only when a
  // pattern is missing or bent).
  EXPECT_GT(linked, 100u);
}

}  // namespace
