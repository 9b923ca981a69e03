// Tests of the solver on hand-made clause sets: clause insertion,
// propagation, backtracking, assumptions and their conflicts, learnt
// clause handling, limits, determinism and the theory hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "helpers/text.h"
#include "sat/Solver.h"
#include "satTestSupport.h"

namespace {

// Opens the solver's internals to the tests.
class TestSolver : public Solver {
public:
  using Solver::activity;
  using Solver::analyze;
  using Solver::assumptions;
  using Solver::attachClause;
  using Solver::cancelUntil;
  using Solver::cla_inc;
  using Solver::clauses;
  using Solver::decisionLevel;
  using Solver::drand;
  using Solver::irand;
  using Solver::learnts;
  using Solver::level;
  using Solver::locked;
  using Solver::newDecisionLevel;
  using Solver::order_heap;
  using Solver::propagate;
  using Solver::qhead;
  using Solver::random_seed;
  using Solver::reason;
  using Solver::reduceDB;
  using Solver::remove_satisfied;
  using Solver::seen;
  using Solver::theoryContradiction;
  using Solver::trail;
  using Solver::trail_lim;
  using Solver::uncheckedEnqueue;
  using Solver::var_inc;
  using Solver::watches;

  // Literals of stored problem clause i.
  std::vector<Lit> clauseLits(int i) const { return std::vector<Lit>(clauses[i]->begin(), clauses[i]->end()); }

  // Every stored clause sits in the watch lists of its first two
  // literals' negations and nowhere else, and the literal totals match.
  bool watchesConsistent() const {
    int entries = 0;
    // Each entry is one watcher in one list. Comparing this total with two per clause is what
    // proves that no clause sits in an extra list, since the loops below look at just two lists
    // per clause.
    for (int l = 0; l < watches.size(); l++) entries += watches[l].size();
    uint64_t problemLits = 0, learntLits = 0;
    // Counts by pointer identity, so a second clause with equal literals is not mistaken for c,
    // and a duplicate watcher of c gives 2 and fails the check.
    auto watchedBy = [&](Clause* c, Lit p) {
      int n = 0;
      for (Clause* w : watches[toInt(p)]) n += w == c;
      return n;
    };
    for (Clause* c : clauses) {
      problemLits += c->size();
      // Reads positions 0 and 1 without a size check, so the stored clauses must have at least two
      // literals. Units are kept as level-0 assignments instead.
      if (watchedBy(c, ~(*c)[0]) != 1 || watchedBy(c, ~(*c)[1]) != 1) return false;
    }
    for (Clause* c : learnts) {
      learntLits += c->size();
      if (watchedBy(c, ~(*c)[0]) != 1 || watchedBy(c, ~(*c)[1]) != 1) return false;
    }
    // The literal counters are running totals kept by the solver. Here they are compared with sums
    // taken afresh from the clauses, so a clause added or dropped without updating them is
    // noticed.
    return entries == 2 * (clauses.size() + learnts.size()) && problemLits == clauses_literals &&
           learntLits == learnts_literals;
  }
};

// Returns by value, but addClause takes a non-const reference. Callers therefore store the result
// in a named variable before passing it on.
vec<Lit> lits(std::initializer_list<int> ls) {
  vec<Lit> v;
  for (int l : ls) v.push(dimacsLit(l));
  return v;
}

using testhelpers::text;

// Copies into a std::vector, whose operator== compares the elements in order. Tests that don't
// care about order sort the copy first.
std::vector<Lit> asVector(const vec<Lit>& v) { return std::vector<Lit>(v.begin(), v.end()); }

// Each decision at a level of its own, propagated: the conflict of the last.
Clause* decideInTurn(TestSolver& s, std::initializer_list<int> decisions) {
  Clause* confl = nullptr;
  for (int decision : decisions) {
    s.newDecisionLevel();
    s.uncheckedEnqueue(dimacsLit(decision));
    confl = s.propagate();
  }
  return confl;
}

TEST(SolverSetup, NewVarNumbersDensely) {
  Solver s;
  EXPECT_EQ(s.nVars(), 0);
  for (int i = 0; i < 5; i++) EXPECT_EQ(s.newVar(true, true), i);
  EXPECT_EQ(s.nVars(), 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(s.value(i), l_Undef);
}

// Each row starts from a fresh solver, adds the clauses of before, then checks the answer, the
// stored clauses and the watch lists for one more clause.
TEST(SolverSetup, AddClauseCases) {
  struct Case {
    const char* name;
    Cnf before;                            // clauses added first
    std::vector<int> clause;               // the clause under test
    bool result;                           // addClause's answer
    std::vector<std::vector<int>> stored;  // problem clauses afterwards
  };
  // Units do not appear in stored: with -3 known, (3 2) shrinks to the unit 2, which is assigned
  // rather than stored. In the last row the unit 1 forces 2 through (-1 2), which makes (-1 -2)
  // false, and both binary clauses stay stored.
  const Case cases[] = {
      {"empty clause", {}, {}, false, {}},
      {"tautology", {}, {1, 2, -1}, true, {}},
      {"literal true at level 0", {{2}}, {1, 2, 3}, true, {}},
      {"repeated literals kept once", {}, {3, 1, 3, 1, 2}, true, {{1, 2, 3}}},
      {"level-0 false literals dropped", {{-1}}, {3, 1, 2}, true, {{2, 3}}},
      {"all literals false at level 0", {{-1}, {-2}}, {1, 2}, false, {}},
      {"shrinks to a unit", {{-3}}, {3, 2}, true, {}},
      {"unit propagation conflicts", {{-1, 2}, {-1, -2}}, {1}, false, {{-1, 2}, {-1, -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSolver s;
    // The clauses of before must be satisfiable on their own, so that a false result below can
    // only come from the clause under test.
    ASSERT_TRUE(load(s, 3, c.before));
    vec<Lit> ps;
    toVec(c.clause, ps);
    EXPECT_EQ(s.addClause(ps), c.result);
    EXPECT_EQ(s.okay(), c.result);
    ASSERT_EQ(s.nClauses(), static_cast<int>(c.stored.size()));
    for (size_t i = 0; i < c.stored.size(); i++) {
      // Propagation may swap the watched positions: compare sorted.
      std::vector<Lit> expected, got = s.clauseLits(static_cast<int>(i));
      // Just got is sorted, so the table has to list the literals of each stored clause in
      // ascending Lit order already.
      for (int l : c.stored[i]) expected.push_back(dimacsLit(l));
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected);
    }
    EXPECT_TRUE(s.watchesConsistent());
    EXPECT_EQ(s.decisionLevel(), 0);

    if (!c.result) {
      // Once unsatisfiable, nothing more is looked at or stored.
      vec<Lit> more = lits({1, 2});
      EXPECT_FALSE(s.addClause(more));
      EXPECT_EQ(s.nClauses(), static_cast<int>(c.stored.size()));
      vec<Lit> assumps = lits({1});
      // The clauses are unsatisfiable whatever is assumed, so the conflict over assumptions stays
      // empty even though an assumption was passed.
      EXPECT_FALSE(s.solve(assumps));
      EXPECT_EQ(s.model.size(), 0);
      EXPECT_EQ(s.conflict.size(), 0);
    }
  }
}

// The unit 1 forces 2 and then 3 along a chain of two clauses, all inside the addClause call and
// without a solve.
TEST(SolverSetup, UnitIsPropagatedAtOnce) {
  TestSolver s;
  ASSERT_TRUE(load(s, 3, {{-1, 2}, {-2, 3}}));
  vec<Lit> unit = lits({1});
  EXPECT_TRUE(s.addClause(unit));
  for (int v = 0; v < 3; v++) {
    EXPECT_EQ(s.value(v), l_True);
    EXPECT_EQ(s.level[v], 0);
  }
  // qhead is the position in the trail up to which literals have been propagated. When it equals
  // the trail size, nothing is pending.
  EXPECT_EQ(s.qhead, s.trail.size());
}

TEST(SolverSetup, RejectsUnknownVariablesAndLevelAboveZero) {
  TestSolver s;
  s.newVar(true, true);
  // Only one variable exists, so literal 2 (index 1) is out of range, as is -5 (index 4) below.
  vec<Lit> bad = lits({1, 2});
  EXPECT_THROW(s.addClause(bad), std::invalid_argument);
  vec<Lit> badAssumption = lits({-5});
  EXPECT_THROW(s.solve(badAssumption), std::invalid_argument);
  // An open decision level is enough for addClause to refuse, even with no literal assigned in it.
  s.newDecisionLevel();
  vec<Lit> unit = lits({1});
  EXPECT_THROW(s.addClause(unit), std::logic_error);
  s.cancelUntil(0);
  // The same unit is accepted after backtracking, so the refused calls must leave the solver
  // usable.
  EXPECT_TRUE(s.addClause(unit));
}

TEST(Propagation, ConflictKeepsEveryWatcher) {
  TestSolver s;
  ASSERT_TRUE(load(s, 3, {{-1, 2}, {-1, -2}, {-1, 3}}));
  // A clause is listed under the negation of a watched literal, that is, under the literal whose
  // truth makes the watched one false. All three binary clauses watch -1, so all three are in the
  // list of Lit(0).
  const int watchers = s.watches[toInt(Lit(0))].size();
  ASSERT_EQ(watchers, 3);

  s.newDecisionLevel();
  s.uncheckedEnqueue(Lit(0));
  Clause* confl = s.propagate();
  ASSERT_NE(confl, nullptr);
  // b was implied by the first clause, so the second one conflicts.
  EXPECT_EQ(std::vector<Lit>(confl->begin(), confl->end()), (std::vector<Lit>{Lit(1, true), Lit(0, true)}));
  // Variable 2 was enqueued but its own watchers were not visited. A conflict still moves qhead to
  // the end, ending this round of propagation.
  EXPECT_EQ(s.qhead, s.trail.size());
  // Propagation compacts the watch list while walking it. When it stops at the second clause, the
  // unvisited third watcher must be kept, or that clause would silently stop propagating after
  // backtracking.
  EXPECT_EQ(s.watches[toInt(Lit(0))].size(), watchers);
  EXPECT_EQ(s.value(2), l_Undef);  // the third clause was never visited
  EXPECT_TRUE(s.watchesConsistent());
}

TEST(Propagation, MovesWatchToNonFalseLiteral) {
  TestSolver s;
  ASSERT_TRUE(load(s, 4, {{1, 2, 3, 4}}));
  s.newDecisionLevel();
  // Falsifies a first literal of the four. Each watch on a false literal has to move to a
  // non-false one, so after 1 and 2 are false the clause watches 3 and 4.
  s.uncheckedEnqueue(Lit(0, true));
  EXPECT_EQ(s.propagate(), nullptr);
  s.newDecisionLevel();
  s.uncheckedEnqueue(Lit(1, true));
  EXPECT_EQ(s.propagate(), nullptr);
  EXPECT_TRUE(s.watchesConsistent());
  EXPECT_EQ(s.value(2), l_Undef);
  s.newDecisionLevel();
  s.uncheckedEnqueue(Lit(2, true));
  EXPECT_EQ(s.propagate(), nullptr);
  EXPECT_EQ(s.value(3), l_True);  // last literal implied
  // With 1, 2 and 3 false no replacement watch is left, so 4 is implied. The clause is recorded as
  // its reason, and the level is that of the third decision.
  EXPECT_EQ(s.reason[3], s.clauses[0]);
  EXPECT_EQ(s.level[3], 3);
  EXPECT_TRUE(s.watchesConsistent());
}

TEST(Backtracking, CancelUntil) {
  TestSolver s;
  ASSERT_TRUE(load(s, 4, {{-1, 2}}));
  s.newDecisionLevel();
  s.uncheckedEnqueue(Lit(0));
  ASSERT_EQ(s.propagate(), nullptr);
  s.newDecisionLevel();
  s.uncheckedEnqueue(Lit(2));
  ASSERT_EQ(s.propagate(), nullptr);
  // The trail holds 1 and the implied 2 from level 1, then 3 from level 2.
  ASSERT_EQ(s.trail.size(), 3);

  // Targets equal to or above the current level 2 must change nothing, including the level itself:
  // cancelUntil(5) does not open levels.
  for (int level : {2, 5}) {
    s.cancelUntil(level);
    EXPECT_EQ(s.decisionLevel(), 2);
    EXPECT_EQ(s.trail.size(), 3);
    EXPECT_EQ(s.qhead, 3);
  }
  s.cancelUntil(1);
  // Backtracking to level 1 keeps the assignments made in level 1, so just the third trail entry
  // is undone.
  EXPECT_EQ(s.trail.size(), 2);
  EXPECT_EQ(s.value(2), l_Undef);
  EXPECT_EQ(s.value(1), l_True);

  // Drain the heap as decisions would, then backtrack to level 0.
  while (!s.order_heap.empty()) s.order_heap.removeMin();
  s.cancelUntil(0);
  EXPECT_EQ(s.decisionLevel(), 0);
  EXPECT_EQ(s.trail.size(), 0);
  EXPECT_EQ(s.qhead, 0);
  for (int v = 0; v < 4; v++) {
    EXPECT_EQ(s.value(v), l_Undef);
  }
  // The heap was emptied just before, so these two can be in it only because cancelUntil put the
  // variables it unassigned back. Without that they could never be picked for a decision again.
  EXPECT_TRUE(s.order_heap.inHeap(0));
  EXPECT_TRUE(s.order_heap.inHeap(1));
}

TEST(Analysis, FirstUipClauseMinimisedAndAsserting) {
  // a@1 implies g, g implies d; b@2; c@3 implies e; e, d, b imply f; and
  // (-f -a -e) conflicts. The first-UIP clause is (-e -a -d -b); d is
  // implied by a through g, so recursive minimisation drops -d, while
  // the local one keeps it (g is not in the clause).
  enum { a = 1, b, c, d, e, f, g };
  const Cnf cnf = {{-a, g}, {-g, d}, {-c, -b, e}, {-e, -d, -b, f}, {-f, -a, -e}};
  struct Case {
    bool expensive;
    std::vector<int> learnt;  // sorted by literal code
  };
  const Case cases[] = {
      {true, {-a, -b, -e}},
      {false, {-a, -b, -d, -e}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.expensive ? "recursive" : "local");
    TestSolver s;
    s.expensive_ccmin = cs.expensive;
    ASSERT_TRUE(load(s, 7, cnf));
    Clause* confl = decideInTurn(s, {a, b, c});
    ASSERT_NE(confl, nullptr);
    ASSERT_EQ(s.decisionLevel(), 3);

    vec<Lit> out;
    int btlevel = -1;
    s.analyze(confl, out, btlevel);
    ASSERT_GE(out.size(), 2);
    EXPECT_EQ(out[0], dimacsLit(-e));  // the only literal of the conflict level
    EXPECT_EQ(btlevel, 2);
    EXPECT_EQ(out[1], dimacsLit(-b));  // watched literal of the backtrack level
    std::vector<Lit> got = asVector(out), expected;
    std::sort(got.begin(), got.end());
    for (int l : cs.learnt) expected.push_back(dimacsLit(l));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(s.max_literals, 4u);
    EXPECT_EQ(s.tot_literals, cs.learnt.size());
    for (int v = 0; v < s.nVars(); v++) EXPECT_EQ(s.seen[v], 0) << "variable " << v;
  }
}

TEST(Analysis, MinimisationRemembersRemovableAndFailedLiterals) {
  // a@1 implies r, which implies p and q; n@2 implies m, which implies x
  // and y; c@3 implies e and f, and (-e -f -p -q -x -y -a) conflicts: the
  // first-UIP clause is (-c -p -q -x -y -a). p and q are
  // removable through r (its reason is a, in the clause); x and y are not,
  // since m leads to the decision n, which is not in the clause. The second
  // literal of each pair meets the first one's verdict on r or m.
  enum { a = 1, r, p, q, n, m, x, y, c, e, f };
  const Cnf cnf = {
      {-a, r}, {-r, p}, {-r, q}, {-n, m}, {-m, x}, {-m, y}, {-c, e}, {-c, f}, {-e, -f, -p, -q, -x, -y, -a}};
  TestSolver s;
  s.expensive_ccmin = true;
  ASSERT_TRUE(load(s, 11, cnf));
  Clause* confl = decideInTurn(s, {a, n, c});
  ASSERT_NE(confl, nullptr);
  vec<Lit> out;
  int btlevel = -1;
  s.analyze(confl, out, btlevel);
  std::vector<Lit> got = asVector(out), expected;
  std::sort(got.begin(), got.end());
  for (int l : {-a, -x, -y, -c}) expected.push_back(dimacsLit(l));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(btlevel, 2);
  for (int v = 0; v < s.nVars(); v++) EXPECT_EQ(s.seen[v], 0) << "variable " << v;
}

TEST(Solve, EmptySolverIsSatisfiable) {
  Solver s;
  EXPECT_TRUE(s.solve());
  EXPECT_EQ(s.model.size(), 0);
  EXPECT_EQ(s.conflict.size(), 0);
}

TEST(Solve, LevelZeroConflictMakesSolverUnsatForGood) {
  Solver s;
  const Cnf cnf = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
  // Loading succeeds because no clause is a unit, so nothing is propagated and the contradiction
  // is found only by searching.
  ASSERT_TRUE(load(s, 2, cnf));
  vec<Lit> none;
  EXPECT_FALSE(s.solve(none));
  EXPECT_EQ(s.conflict.size(), 0);
  EXPECT_FALSE(s.okay());
  vec<Lit> assumps = lits({1});
  EXPECT_FALSE(s.solve(assumps));
  EXPECT_EQ(s.conflict.size(), 0);
}

TEST(Solve, FailedAssumptionConflicts) {
  struct Case {
    const char* name;
    Cnf cnf;
    std::vector<int> assumptions;
    std::vector<int> conflict;  // exact content, in order
  };
  // The conflict is a clause of negated assumptions that starts with the negation of the one that
  // failed. In the third row, assuming 1 gives 2 and then -3, so assumption 3 fails and the result
  // is (-3 -1). In the last row 1 holds at level 0 and is left out, because it depends on no
  // assumption.
  const Case cases[] = {
      {"assumption false at level 0", {{-1}}, {1}, {-1}},
      {"contradictory assumptions", {}, {1, -1}, {1, -1}},
      {"implied through clauses", {{-1, 2}, {-2, -3}}, {1, 3}, {-3, -1}},
      {"later assumption, earlier one irrelevant", {{-2, -3}}, {1, 2, 3}, {-3, -2}},
      {"true assumption opens an empty level", {{1}, {-2, -3}}, {1, 2, 3}, {-3, -2}},
      {"reason with a level-0 literal", {{-1, -2, 3}, {1}}, {2, -3}, {3, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSolver s;
    ASSERT_TRUE(load(s, 3, c.cnf));
    vec<Lit> assumps;
    toVec(c.assumptions, assumps);
    EXPECT_FALSE(s.solve(assumps));
    std::vector<Lit> expected;
    for (int l : c.conflict) expected.push_back(dimacsLit(l));
    EXPECT_EQ(asVector(s.conflict), expected);
    EXPECT_EQ(s.model.size(), 0);
    // Failing under assumptions does not make the solver unsatisfiable for good, unlike a conflict
    // at level 0. The solve without assumptions below relies on that.
    EXPECT_TRUE(s.okay());
    for (int v = 0; v < s.nVars(); v++) EXPECT_EQ(s.seen[v], 0) << "variable " << v;

    // Without the assumptions the clauses are satisfiable.
    vec<Lit> none;
    EXPECT_TRUE(s.solve(none));
    EXPECT_TRUE(modelSatisfies(s, c.cnf));
    EXPECT_EQ(s.conflict.size(), 0);
  }
}

TEST(Solve, LearntUnitBecomesLevelZeroFact) {
  Solver s;
  // Turns random decisions off, so that the first decision, and with it the count of one conflict,
  // can be predicted.
  s.random_var_freq = 0;
  const Cnf cnf = {{1, 2}, {1, -2}, {-1, 3}};
  ASSERT_TRUE(load(s, 3, cnf));
  EXPECT_TRUE(s.solve());
  EXPECT_TRUE(modelSatisfies(s, cnf));
  // Deciding var 1 false conflicts at once; the learnt clause is the unit
  // (1), kept as a level-0 assignment and not as a stored clause.
  EXPECT_EQ(s.conflicts, 1u);
  EXPECT_EQ(s.nLearnts(), 0);
  EXPECT_EQ(s.value(Lit(0)), l_True);
  // Variable 3 follows from the learnt unit through (-1 3), so it is fixed at level 0 too.
  EXPECT_EQ(s.value(Lit(2)), l_True);
}

TEST(Solve, DecisionPolarity) {
  struct Case {
    int mode;
    bool varSign;  // polarity given to newVar
    lbool value;   // value of the free variable in the model
  };
  // The two rows with a fixed mode pass a variable sign that would give the opposite value in user
  // mode, which shows that the mode wins. In user mode a true sign means deciding the variable
  // false.
  const Case cases[] = {
      {Solver::polarity_false, false, l_False},
      {Solver::polarity_true, true, l_True},
      {Solver::polarity_user, true, l_False},
      {Solver::polarity_user, false, l_True},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 2 + c.varSign);
    Solver s;
    s.random_var_freq = 0;
    s.polarity_mode = c.mode;
    s.newVar(c.varSign, true);
    ASSERT_TRUE(s.solve());
    EXPECT_EQ(s.model[0], c.value);
    EXPECT_EQ(s.modelValue(Lit(0, true)), c.value ^ true);
  }
}

TEST(Solve, IncrementalClausesBetweenSolves) {
  Solver s;
  Cnf cnf = {{1, 2, 3}, {-1, -2}, {-2, -3}};
  ASSERT_TRUE(load(s, 3, cnf));
  const std::vector<std::vector<int>> additions = {{-1}, {-3}, {-2}};
  const bool expectSat[] = {true, true, false};
  ASSERT_TRUE(s.solve());
  EXPECT_TRUE(modelSatisfies(s, cnf));
  // After -1 and -3, the clause (1 2 3) forces 2, so the last addition, -2, leaves no solution.
  for (size_t i = 0; i < additions.size(); i++) {
    cnf.push_back(additions[i]);
    vec<Lit> ps;
    toVec(additions[i], ps);
    // The result is ignored, since the last addition is already refused here and solve must then
    // report false as well. The call also needs solve to have returned to level 0, because
    // addClause throws above it.
    s.addClause(ps);
    const bool sat = s.solve();
    EXPECT_EQ(sat, expectSat[i]) << "after clause " << i;
    if (sat) {
      EXPECT_TRUE(modelSatisfies(s, cnf));
      EXPECT_TRUE(s.verifyModel());
    }
  }
}

TEST(Solve, ConflictLimitThatOverflowsIntDisablesTheLimit) {
  int nvars = 0;
  const Cnf php = pigeonhole(5, nvars);
  struct Case {
    int restart_first;
    double restart_inc;
    uint64_t starts;
  };
  // starts counts the search rounds. With a first limit of 1 the search restarts once, and the
  // next limit, 1 * 3e9, is above the int maximum 2147483647, so the second round runs to the end
  // and the count is 2.
  const Case cases[] = {
      {-1, 1.5, 1},  // no limit from the start
      {1, 3e9, 2},   // the second limit, 3e9, does not fit an int: no limit
      {1, 1e300, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restart_inc);
    Solver s;
    s.restart_first = c.restart_first;
    s.restart_inc = c.restart_inc;
    ASSERT_TRUE(load(s, nvars, php));
    EXPECT_FALSE(s.solve());
    EXPECT_EQ(s.starts, c.starts);
    // More conflicts than the first limit allows show that the unlimited round did the real work.
    EXPECT_GT(s.conflicts, 2u);
  }
}

TEST(Solve, SameInputGivesSameSearch) {
  std::mt19937 rng(5);
  const Cnf cnf = random3Sat(rng, 120, 480);
  Solver a, b;
  ASSERT_TRUE(load(a, 120, cnf));
  ASSERT_TRUE(load(b, 120, cnf));
  ASSERT_TRUE(a.solve());
  ASSERT_TRUE(b.solve());
  EXPECT_TRUE(modelSatisfies(a, cnf));
  // Equal answers alone would not prove the same search, so the model and the counters must agree
  // as well.
  for (int v = 0; v < 120; v++) EXPECT_EQ(a.model[v], b.model[v]);
  EXPECT_EQ(a.conflicts, b.conflicts);
  EXPECT_EQ(a.decisions, b.decisions);
  EXPECT_EQ(a.rnd_decisions, b.rnd_decisions);
  EXPECT_EQ(a.propagations, b.propagations);
  EXPECT_GT(a.conflicts, 0u);
}

TEST(Random, SeedZeroIsTheDefaultAndOtherSeedsChangeTheSearch) {
  std::mt19937 rng(5);
  const Cnf cnf = random3Sat(rng, 200, 850);
  // A negative seed means that setRandomSeed is not called at all. The lambda returns a value, so
  // it uses EXPECT: the ASSERT macros return without one.
  auto search = [&](int seed) {
    TestSolver s;
    if (seed >= 0) s.setRandomSeed(static_cast<unsigned>(seed));
    EXPECT_TRUE(load(s, 200, cnf));
    const bool sat = s.solve();
    if (sat) {
      EXPECT_TRUE(modelSatisfies(s, cnf));
    }
    return std::make_tuple(sat, s.decisions, s.rnd_decisions, s.conflicts);
  };
  const auto byDefault = search(-1);
  EXPECT_EQ(search(0), byDefault);
  const auto seeded = search(4711);
  EXPECT_EQ(std::get<0>(seeded), std::get<0>(byDefault)) << "the answer does not depend on the seed";
  EXPECT_NE(seeded, byDefault) << "another seed must give another search";
  // The generator works modulo 2147483647, so its state must stay within 1..2147483646: from 0 it
  // would produce 0 forever. The seeds lie at the edges of that range, and 4294967295 is twice the
  // modulus plus 1.
  for (unsigned seed : {1u, 2147483645u, 2147483646u, 4294967295u}) {
    TestSolver s;
    s.setRandomSeed(seed);
    EXPECT_GE(s.random_seed, 1.0) << seed;
    EXPECT_LE(s.random_seed, 2147483646.0) << seed;
  }
}

TEST(Random, GeneratorSequence) {
  // The seed follows seed * 1389796 mod 2147483647 exactly.
  double seed = 91648253;
  int64_t exact = 91648253;
  for (int i = 0; i < 100000; i++) {
    const double r = TestSolver::drand(seed);
    // Repeats the step in integers. The product is below 2147483647 * 1389796, about 3e15, which
    // fits int64_t and is also under 2^53, so the double computation can be exact too.
    exact = exact * 1389796 % 2147483647;
    ASSERT_EQ(seed, static_cast<double>(exact)) << "step " << i;
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
  for (int i = 0; i < 1000; i++) {
    // Continues from the seed reached above. The result must be usable as an index into 7 slots,
    // so 7 itself is not allowed.
    const int k = TestSolver::irand(seed, 7);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 7);
  }
}

TEST(Random, RandomDecisionsFollowFrequency) {
  std::mt19937 rng(9);
  const Cnf cnf = random3Sat(rng, 100, 350);
  for (double freq : {0.0, 1.0}) {
    Solver s;
    s.random_var_freq = freq;
    ASSERT_TRUE(load(s, 100, cnf));
    ASSERT_TRUE(s.solve());
    EXPECT_TRUE(modelSatisfies(s, cnf));
    if (freq == 0) {
      EXPECT_EQ(s.rnd_decisions, 0u);
    } else {
      // With frequency 1 the test asks for more than half of the decisions to be random, not for
      // all of them.
      EXPECT_GT(s.rnd_decisions, s.decisions / 2);
    }
  }
}

TEST(ReduceDB, KeepsBinaryAndLockedClauses) {
  TestSolver s;
  // Four binary clauses use variables 0..7 and eight ternary ones 8..31, so no two clauses share a
  // variable and enqueueing for one cannot affect another.
  for (int v = 0; v < 32; v++) s.newVar(true, true);
  // Four binary clauses with no activity, eight ternary ones with
  // activities 1..8; those with activity 1 and 2 are reasons of current
  // assignments.
  std::vector<Clause*> binaries, ternaries;
  for (int i = 0; i < 4; i++) {
    vec<Lit> ps;
    ps.push(Lit(2 * i));
    ps.push(Lit(2 * i + 1));
    Clause* c = Clause_new(ps, true);
    binaries.push_back(c);
  }
  for (int i = 0; i < 8; i++) {
    vec<Lit> ps;
    for (int k = 0; k < 3; k++) ps.push(Lit(8 + 3 * i + k));
    Clause* c = Clause_new(ps, true);
    c->activity() = static_cast<float>(i + 1);
    ternaries.push_back(c);
  }
  // Interleave so that sorting has work to do.
  for (int i = 0; i < 8; i++) {
    s.learnts.push(ternaries[7 - i]);
    if (i % 2 == 0) s.learnts.push(binaries[i / 2]);
  }
  // The clauses were pushed into learnts directly, so their watchers and the literal counter have
  // to be set up by hand before reduceDB may detach any of them.
  for (Clause* c : s.learnts) s.attachClause(*c);

  s.newDecisionLevel();
  for (int i = 0; i < 2; i++) {
    Clause& c = *ternaries[i];
    // A clause is locked while it is the reason of its first literal's assignment, so c[0] is
    // enqueued with c as reason. Removing such a clause would leave a dangling reason pointer.
    s.uncheckedEnqueue(c[0], &c);
  }
  ASSERT_TRUE(s.locked(*ternaries[0]));
  ASSERT_TRUE(s.locked(*ternaries[1]));

  s.reduceDB();
  std::vector<Clause*> kept(s.learnts.begin(), s.learnts.end());
  // Compares addresses without reading the clauses, so it can also be asked about those that
  // reduceDB has removed.
  auto has = [&](Clause* c) { return std::find(kept.begin(), kept.end(), c) != kept.end(); };
  for (Clause* c : binaries) EXPECT_TRUE(has(c));
  EXPECT_TRUE(has(ternaries[0]));
  EXPECT_TRUE(has(ternaries[1]));
  // Of 12 learnt clauses, half is 6: the ternary ones with activities 1 to 6. Two of them are
  // locked, so the four with activities 3 to 6 go, and 4 + 2 + 2 = 8 clauses remain.
  for (int i = 2; i < 6; i++) EXPECT_FALSE(has(ternaries[i])) << "activity " << i + 1;
  EXPECT_TRUE(has(ternaries[6]));
  EXPECT_TRUE(has(ternaries[7]));
  EXPECT_EQ(kept.size(), 8u);
  EXPECT_TRUE(s.watchesConsistent());
}

TEST(ReduceDB, SearchKeepsClauseDatabaseConsistent) {
  // A small learnt limit makes the search reduce often.
  int nvars = 0;
  const Cnf php = pigeonhole(6, nvars);
  TestSolver s;
  // The instance has 7 + 6 * 21 = 133 clauses, and a hundredth of that is little more than one.
  s.learntsize_factor = 0.01;
  s.restart_first = 20;
  ASSERT_TRUE(load(s, nvars, php));
  EXPECT_FALSE(s.solve());
  EXPECT_TRUE(s.watchesConsistent());
  EXPECT_TRUE(s.checkLiteralCount());
  EXPECT_GT(s.max_literals, 0u);
  // Minimisation can drop literals from a learnt clause but not add any.
  EXPECT_LE(s.tot_literals, s.max_literals);
}

TEST(Simplify, RemovesSatisfiedProblemClausesWhenAsked) {
  for (bool removeSatisfied : {true, false}) {
    SCOPED_TRACE(removeSatisfied);
    TestSolver s;
    s.remove_satisfied = removeSatisfied;
    // The unit comes last on purpose. Added first, it would satisfy (1 2) and (1 3) at level 0 and
    // they would not be stored at all. Of the three stored clauses just (-1 2 3) is not satisfied
    // by 1, hence 1 or 3 below.
    const Cnf cnf = {{1, 2}, {1, 3}, {-1, 2, 3}, {1}};
    ASSERT_TRUE(load(s, 3, cnf));
    ASSERT_EQ(s.nClauses(), 3);
    ASSERT_TRUE(s.solve());
    EXPECT_TRUE(modelSatisfies(s, cnf));
    EXPECT_EQ(s.nClauses(), removeSatisfied ? 1 : 3);
    EXPECT_TRUE(s.watchesConsistent());
  }
}

TEST(Activity, RescalingKeepsActivitiesFinite) {
  // Huge decay factors make the increments overflow within a few
  // conflicts unless activities are rescaled.
  int nvars = 0;
  const Cnf php = pigeonhole(5, nvars);
  TestSolver s;
  s.var_decay = 1e30;
  s.clause_decay = 1e15;
  ASSERT_TRUE(load(s, nvars, php));
  EXPECT_FALSE(s.solve());
  // Makes sure the run goes far beyond the few conflicts after which unscaled increments would
  // overflow.
  EXPECT_GT(s.conflicts, 50u);
  EXPECT_TRUE(std::isfinite(s.var_inc));
  EXPECT_TRUE(std::isfinite(s.cla_inc));
  // Being finite is not enough: activities must also stay within 1e100 for variables and 1e20 for
  // clauses.
  for (int v = 0; v < s.nVars(); v++) EXPECT_TRUE(std::isfinite(s.activity[v]) && s.activity[v] <= 1e100);
  for (Clause* c : s.learnts) EXPECT_TRUE(std::isfinite(c->activity()) && c->activity() <= 1e20f);
}

// Records what the hooks see and optionally throws.
class HookSolver : public TestSolver {
public:
  std::vector<Lit> asserted;
  std::function<void(HookSolver&, Lit)> onAssert;
  std::function<void(HookSolver&)> onFinal;
  int addClauseThrows = 0;  // throw from this many further addClause calls

  // Throws before the clause reaches the solver, which simulates a theory contradiction raised
  // during insertion. The counter drops first, so later calls get through.
  bool addClause(vec<Lit>& ps) override {
    if (addClauseThrows > 0) {
      addClauseThrows--;
      throw TheoryContradiction();
    }
    return Solver::addClause(ps);
  }

  // Leaves the clause in theoryContradiction, where the solver picks it up after catching the
  // exception. Never returns normally, so hooks can call it as their last action.
  void contradict(std::initializer_list<int> clause) {
    theoryContradiction.clear();
    for (int l : clause) theoryContradiction.push(dimacsLit(l));
    throw TheoryContradiction();
  }

protected:
  void assertLiteral(Lit p) override {
    // Recorded before the callback runs, so a literal whose callback throws is in the list as
    // well.
    asserted.push_back(p);
    if (onAssert) onAssert(*this, p);
  }
  void checkForFinalContradiction() override {
    if (onFinal) onFinal(*this);
  }
};

TEST(TheoryHooks, AssertLiteralSeesEachPropagatedLiteralOnce) {
  HookSolver s;
  ASSERT_TRUE(load(s, 4, {{-1, 2}, {-2, 3}, {-1, 3}}));
  s.newDecisionLevel();
  s.uncheckedEnqueue(Lit(0));
  EXPECT_TRUE(s.asserted.empty());  // enqueueing alone calls no hook
  ASSERT_EQ(s.propagate(), nullptr);
  // Variable 3 is implied by both (-2 3) and (-1 3), yet it must be reported once, in trail order.
  EXPECT_EQ(s.asserted, (std::vector<Lit>{Lit(0), Lit(1), Lit(2)}));
  EXPECT_EQ(s.asserted, std::vector<Lit>(s.trail.begin(), s.trail.end()));
}

TEST(TheoryHooks, ContradictionFromFinalCheckRestartsWithClause) {
  HookSolver s;
  s.random_var_freq = 0;
  load(s, 3, {});
  int calls = 0;
  // The theory rejects any model where variables 1 and 2 are both false.
  s.onFinal = [&](HookSolver& h) {
    calls++;
    if (h.nAssigns() == h.nVars() && h.value(0) == l_False && h.value(1) == l_False) h.contradict({1, 2});
  };
  testing::internal::CaptureStdout();
  ASSERT_TRUE(s.solve());
  const std::string out = testing::internal::GetCapturedStdout();
  // The message appears exactly once: one model is rejected, the clause (1 2) is added, and the
  // next model passes the check.
  EXPECT_EQ(out, "found theory contradiction, restarting\n");
  EXPECT_TRUE(s.model[0] == l_True || s.model[1] == l_True);
  EXPECT_EQ(s.nClauses(), 1);
  EXPECT_GT(calls, 1);
  EXPECT_TRUE(s.verifyModel());
}

TEST(TheoryHooks, LiteralsWhoseHookThrewAtLevelZeroAreStillPropagated) {
  HookSolver s;
  s.random_var_freq = 0;
  // Only 1 and 3 are decision variables. Deciding 1 false conflicts and
  // gives the learnt unit 1, then deciding 3 false gives the unit 3; the
  // hook throws the first time it sees each level-0 literal. Clause
  // (-1 -3 5) is watched by -1 and -3, so it forces 5 only if both units
  // still reach their watchers after the restarts.
  const Cnf cnf = {{1, 2}, {1, -2}, {3, 4}, {3, -4}, {-1, -3, 5}};
  ASSERT_TRUE(load(s, 5, cnf));
  // Variables are 0-based here, so these are 2, 4 and 5 of the clause set.
  for (Var v : {1, 3, 4}) s.setDecisionVar(v, false);
  std::vector<Lit> thrownFor;
  s.onAssert = [&](HookSolver& h, Lit p) {
    // Throws once per literal and only at level 0. If it threw on each sighting, the restarts
    // would never end.
    if (h.decisionLevel() == 0 && std::find(thrownFor.begin(), thrownFor.end(), p) == thrownFor.end()) {
      thrownFor.push_back(p);
      h.contradict({1, 2, 3, 4, 5});  // satisfied at level 0 by then: adds nothing
    }
  };
  testing::internal::CaptureStdout();
  ASSERT_TRUE(s.solve());
  testing::internal::GetCapturedStdout();
  // 5 is implied at level 0 as well, so the hook sees it there too.
  EXPECT_EQ(thrownFor, (std::vector<Lit>{Lit(0), Lit(2), Lit(4)}));
  // Holds although 2 and 4 may stay unassigned, because 1, 3 and 5 satisfy all five clauses
  // between them.
  EXPECT_TRUE(modelSatisfies(s, cnf));
}

TEST(TheoryHooks, ContradictionClauseFalseAtLevelZeroEndsUnsat) {
  HookSolver s;
  ASSERT_TRUE(load(s, 2, {{1}}));
  // Literal 1 is fixed at level 0, so the clause (-1) has no literal left when it is added, and
  // the solver becomes unsatisfiable instead of searching again.
  s.onFinal = [](HookSolver& h) { h.contradict({-1}); };
  testing::internal::CaptureStdout();
  EXPECT_FALSE(s.solve());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "found theory contradiction, restarting\n");
  EXPECT_FALSE(s.okay());
  EXPECT_EQ(s.conflict.size(), 0);
}

TEST(TheoryHooks, ContradictionWhileAddingTheClauseEndsUnsat) {
  HookSolver s;
  load(s, 2, {});
  s.onFinal = [](HookSolver& h) { h.contradict({1, 2}); };
  // Set after load, so it hits the addClause call the solver makes for the contradiction clause.
  s.addClauseThrows = 1;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(s.solve());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "found theory contradiction, restarting\n");
  EXPECT_EQ(s.theoryContradiction.size(), 2);  // left as it was
  // Even when adding the clause fails, solve must return at level 0.
  EXPECT_EQ(s.decisionLevel(), 0);
}

TEST(Diagnostics, VerifyModelAndLiteralCount) {
  TestSolver s;
  const Cnf cnf = {{1, 2}, {-1, 3}, {-2, -3}};
  ASSERT_TRUE(load(s, 3, cnf));
  ASSERT_TRUE(s.solve());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(s.verifyModel());
  EXPECT_TRUE(s.checkLiteralCount());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A model that violates (1 2) is reported with the clause as stored.
  s.model[0] = l_False;
  s.model[1] = l_False;
  s.model[2] = l_False;
  const std::vector<Lit> stored = s.clauseLits(0);
  ASSERT_EQ(stored.size(), 2u);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.verifyModel());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "clause not satisfied by the model: " + text(stored[0]) + " " + text(stored[1]) + "\n");

  // Three clauses of two literals make 6. Raising the counter by hand to 7 forces the mismatch
  // reported below.
  s.clauses_literals += 1;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.checkLiteralCount());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "literal count: 7, real value = 6\n");
}

}  // namespace
