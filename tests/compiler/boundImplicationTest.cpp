// Form collection and the bound implication clauses: the clause set between
// atoms on one linear part is the contract.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/formulaCompiler.h"
#include "treeBuilders.h"

using namespace build;

namespace {

typedef std::vector<std::vector<Lit>> Clauses;

// Compiles each atom on its own (as separate top-level formulas) over x and y.
struct Atoms {
  FormulaCompiler c;
  std::vector<Lit> lits;

  explicit Atoms(std::initializer_list<Formula*> atoms) {
    c.getNumVar("x");
    c.getNumVar("y");
    for (Formula* a : atoms) {
      std::unique_ptr<Formula> tree(a);
      Environment env;
      lits.push_back(tree->compile(c, env));
    }
  }
  // Positive literal of the variable of atom i.
  Lit atom(size_t i) const { return Lit(var(lits[i])); }

  Clauses implications() {
    Clauses log;
    c.collectForms();
    c.recordClausesInto(&log);
    c.genTrivialTheoryPropagation();
    c.recordClausesInto(nullptr);
    return log;
  }
};

std::set<std::vector<Lit>> asSet(const Clauses& cs) { return std::set<std::vector<Lit>>(cs.begin(), cs.end()); }

TEST(FormCollection, NumericVariablesFirstThenOneVariablePerLinearPart) {
  Atoms a({le(var("x"), num(3)), ge(sum({var("x"), var("y")}), num(2)),
           le(prod({num(2), sum({var("x"), var("y")})}), num(5)), ge(var("y"), num(0)), le(var("x"), var("y"))});
  a.c.collectForms();
  EXPECT_EQ(a.c.simplexForms().size(), 4u);  // x, y, x+y, x-y
  const std::vector<Proposition>& props = a.c.propMeanings();
  auto simplexVar = [&](size_t i) { return props[var(a.lits[i])].getSimplexVariable(); };
  EXPECT_EQ(simplexVar(0), 0u);
  EXPECT_EQ(simplexVar(1), 2u);
  EXPECT_EQ(simplexVar(2), 2u);  // 2x + 2y <= 5 is x + y <= 5/2
  EXPECT_EQ(simplexVar(3), 1u);
  EXPECT_EQ(simplexVar(4), 3u);
  // Collecting again renumbers from scratch to the same result.
  a.c.collectForms();
  EXPECT_EQ(a.c.simplexForms().size(), 4u);
  EXPECT_EQ(simplexVar(4), 3u);
}

TEST(BoundImplications, ClauseSetsOfNeighbouringBounds) {
  {
    Atoms a({le(var("x"), num(1)), le(var("x"), num(3)), le(var("x"), num(5))});
    EXPECT_EQ(a.implications(), (Clauses{{~a.atom(0), a.atom(1)}, {~a.atom(1), a.atom(2)}}));
  }
  {
    Atoms a({ge(var("x"), num(5)), ge(var("x"), num(1)), ge(var("x"), num(3))});
    // Lower chain in ascending order of the bounds: 1, 3, 5.
    EXPECT_EQ(a.implications(), (Clauses{{a.atom(1), ~a.atom(2)}, {a.atom(2), ~a.atom(0)}}));
  }
  {
    Atoms a({le(var("x"), num(1)), ge(var("x"), num(2))});
    EXPECT_EQ(a.implications(), (Clauses{{~a.atom(0), ~a.atom(1)}}));
  }
  {
    Atoms a({le(var("x"), num(3)), ge(var("x"), num(3))});
    EXPECT_EQ(a.implications(), (Clauses{{a.atom(1), a.atom(0)}}));
  }
  {
    Atoms a({ge(var("x"), num(1)), le(var("x"), num(2))});
    EXPECT_EQ(a.implications(), (Clauses{{a.atom(0), a.atom(1)}}));
  }
  {
    // x < 4 is the negation of x >= 4: a lower bound 4 for the clauses.
    Atoms a({lt(var("x"), num(4)), le(var("x"), num(2))});
    EXPECT_EQ(a.implications(), (Clauses{{~a.atom(1), ~a.atom(0)}}));
  }
  {
    // Atoms on different linear parts are unrelated.
    Atoms a({le(var("x"), num(1)), ge(var("y"), num(2)), le(sum({var("x"), var("y")}), num(0))});
    EXPECT_TRUE(a.implications().empty());
  }
}

TEST(BoundImplications, InterleavedBoundsLinkOnlyNeighbours) {
  // Upper bounds 1, 4 and lower bounds 0, 2, 4, 6 on x - y.
  auto d = [] { return minus(var("x"), var("y")); };
  Atoms a({le(d(), num(1)), le(d(), num(4)), ge(d(), num(0)), ge(d(), num(2)), ge(d(), num(4)), ge(d(), num(6))});
  const Lit U1 = a.atom(0), U4 = a.atom(1), L0 = a.atom(2), L2 = a.atom(3), L4 = a.atom(4), L6 = a.atom(5);
  const Clauses got = a.implications();
  EXPECT_EQ(asSet(got), asSet(Clauses{
                            {~U1, U4},  // upper chain
                            {L0, ~L2},
                            {L2, ~L4},
                            {L4, ~L6},  // lower chain
                            {~U1, ~L2},
                            {~U4, ~L6},  // exclusion: next lower above
                            {L0, U1},
                            {L2, U4},
                            {L4, U4},  // covering: next upper at or above
                        }));
  EXPECT_EQ(got.size(), 9u);
}

TEST(BoundImplications, NoLinearAtomsNoClauses) {
  FormulaCompiler c;
  c.getNumVar("x");
  std::unique_ptr<Formula> tree(andf({prop("p"), prop("q")}));
  Environment env;
  tree->compile(c, env);
  Clauses log;
  c.collectForms();
  c.recordClausesInto(&log);
  c.genTrivialTheoryPropagation();
  EXPECT_EQ(c.simplexForms().size(), 1u);
  EXPECT_TRUE(log.empty());
}

TEST(BoundImplications, LaterCallsAddOnlyTheClausesOfNewAtoms) {
  // x <= 1 and x <= 3 first; then x <= 2 between them and x >= 5 above them.
  Atoms a({le(var("x"), num(1)), le(var("x"), num(3))});
  const Clauses first = a.implications();
  EXPECT_EQ(asSet(first), asSet({{~a.atom(0), a.atom(1)}}));
  EXPECT_TRUE(a.implications().empty()) << "nothing new, nothing added";

  Environment env;
  std::unique_ptr<Formula> mid(le(var("x"), num(2))), high(ge(var("x"), num(5)));
  const Lit m = Lit(var(mid->compile(a.c, env))), h = Lit(var(high->compile(a.c, env)));
  const Clauses later = a.implications();
  for (const std::vector<Lit>& clause : later)
    EXPECT_TRUE(std::any_of(clause.begin(), clause.end(), [&](Lit p) { return var(p) == var(m) || var(p) == var(h); }))
        << "a clause between old atoms was added again";
  const std::set<std::vector<Lit>> got = asSet(later);
  // The chain through the new bound, and the new lower bound excluding the
  // nearest upper bound below it.
  EXPECT_TRUE(got.count({~a.atom(0), m}));
  EXPECT_TRUE(got.count({~m, a.atom(1)}));
  EXPECT_TRUE(got.count({~a.atom(1), ~h}));
}

}  // namespace
