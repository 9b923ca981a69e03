// The exact simplex: tableau set-up, bound assertion, the feasibility loop
// and its explanations, snapshots, statistics and dump.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "simplex/simplex.h"
#include "simplexTestSupport.h"

using namespace simplextest;

namespace {

// x (0), y (1), f (2) = x, g (3) = y, h (4) = x + y.
struct FGH : ::testing::Test {
  // Each position in this list is the number the simplex uses for that variable. It is declared
  // before s because members are initialised in declaration order and s is built from it.
  std::vector<std::string> names{"x", "y", "f", "g", "h"};
  // The first two names are true variables and start non-basic; the other three become basic once
  // assignBasic gives them a row. The last argument switches on the tracker rows that one test
  // below reads.
  SimplexQ s{names, 2, true};
  void SetUp() override {
    LinearForm<FastRational> f(names), g(names), h(names);
    f.addMonomial(0, Q(1));
    g.addMonomial(1, Q(1));
    h.addMonomial(0, Q(1));
    h.addMonomial(1, Q(1));
    s.assignBasic(2, f);
    s.assignBasic(3, g);
    s.assignBasic(4, h);
  }
};

// From all zeros, f >= 1 and g >= 1 are broken. Pivoting f with x and g with y turns the row of h
// into f + g, whose least value is 1 + 1 = 2, above the upper bound 1, so no further pivot can
// help.
TEST_F(FGH, WorkedExampleEndsWithUpperBoundContradictionOnH) {
  ASSERT_TRUE(s.assertLowerBound(2, lower(Q(1))));
  ASSERT_TRUE(s.assertLowerBound(3, lower(Q(1))));
  ASSERT_TRUE(s.assertUpperBound(4, upper(Q(1))));
  // Counters are read before the check and compared as differences, so only the work of check
  // itself is counted.
  const unsigned pivots = s.getPivotCounter(), updates = s.getPivotAndUpdateCounter();

  EXPECT_FALSE(s.check());
  EXPECT_EQ(s.getContradictionRow(), 4u);
  EXPECT_EQ(s.getContradictionKind(), UPPER_BOUND_CONTRADICTION);
  // f pivoted with x, then g with y.
  EXPECT_TRUE(s.isBasicVariable(0));
  EXPECT_TRUE(s.isBasicVariable(1));
  EXPECT_TRUE(s.isNonBasicVariable(2));
  EXPECT_TRUE(s.isNonBasicVariable(3));
  LinearForm<FastRational> fPlusG(names);
  fPlusG.addMonomial(2, Q(1));
  fPlusG.addMonomial(3, Q(1));
  EXPECT_TRUE(s.getForm(4) == fPlusG);
  LinearForm<FastRational> tracker(s.getTrackerRow(4));
  std::ostringstream trackerText;
  trackerText << tracker;
  // The multipliers prove the row from the definitions: -(f - x) - (g - y) + (h - x - y) = h - f -
  // g, so x and y cancel.
  EXPECT_EQ(trackerText.str(), "(+ (* -1 alpha2)(* -1 alpha3)(* 1 alpha4))");
  EXPECT_EQ(s.getPivotCounter() - pivots, 2u);
  EXPECT_EQ(s.getPivotAndUpdateCounter() - updates, 2u);

  // A second check after the contradiction does no work.
  EXPECT_FALSE(s.check());
  EXPECT_EQ(s.getPivotCounter() - pivots, 2u);
}

// The bounds leave room: f = 1, g = 2 gives h = 3, below 4. The test does not fix which solution
// check finds, only that it meets every bound and the rows.
TEST_F(FGH, FeasibleBoundsAreRepairedByPivoting) {
  Problem p(2, 0);
  BoundRecord rec(5);
  s.assertLowerBound(2, lower(Q(1)));
  rec.addLower(2, lower(Q(1)));
  // A strict bound is stored as a value plus a multiple of epsilon, so h < 4 becomes h <= 4 -
  // epsilon.
  s.assertUpperBound(4, upper(Q(4), -1));  // h < 4
  rec.addUpper(4, upper(Q(4), -1));
  s.assertLowerBound(3, lower(Q(2)));
  rec.addLower(3, lower(Q(2)));
  ASSERT_TRUE(s.check());
  for (unsigned i = 0; i < 5; ++i) {
    XQ v = toX(s.getCurrent(i));
    // A null entry means that no bound was recorded on that side, so there is nothing to compare.
    if (rec.lo[i]) {
      EXPECT_FALSE(lessX(v, *rec.lo[i])) << i;
    }
    if (rec.up[i]) {
      EXPECT_FALSE(lessX(*rec.up[i], v)) << i;
    }
  }
  // Values follow the definitions.
  EXPECT_TRUE(s.getCurrent(2) == s.getCurrent(0));
  EXPECT_TRUE(s.getCurrent(3) == s.getCurrent(1));
  EXPECT_TRUE(s.getCurrent(4) == s.getCurrent(0) + s.getCurrent(1));
  EXPECT_TRUE(s.hasImmediateAnswer());
}

TEST_F(FGH, CheckTrivialFindsRowContradictionWithoutPivoting) {
  // x >= 1 and y >= 1 on non-basic variables, h <= 1: the row of h alone
  // proves infeasibility.
  s.assertLowerBound(0, lower(Q(1)));
  s.assertLowerBound(1, lower(Q(1)));
  s.assertUpperBound(4, upper(Q(1)));
  // With x and y both at least 1, x + y is at least 2, which already exceeds the bound 1 on h.
  EXPECT_FALSE(s.checkTrivial());
  EXPECT_EQ(s.getContradictionRow(), 4u);
  EXPECT_EQ(s.getContradictionKind(), UPPER_BOUND_CONTRADICTION);
  // The absolute count can be compared with zero here because assigning the fixture's rows does
  // not count as pivoting.
  EXPECT_EQ(s.getPivotCounter(), 0u);
}

// The least value of x + y is minus infinity while y has no lower bound, so even h <= -100 can be
// met, for example by x = 1, y = -101.
TEST_F(FGH, RowOverUnboundedVariableNeverContradicts) {
  s.assertLowerBound(0, lower(Q(1)));  // y has no bound at all
  s.assertUpperBound(4, upper(Q(-100)));
  EXPECT_TRUE(s.checkTrivial());
  EXPECT_FALSE(s.cannotSatisfyUpperBound(4));
  // isSatisfied reports only that no contradiction is recorded. Here h still has the value 1,
  // above its bound -100, until check repairs it.
  EXPECT_TRUE(s.isSatisfied());
  EXPECT_TRUE(s.check());
}

// A non-basic variable can be moved at once, and the basic values follow through their rows: x = 2
// gives f = 2 and h = 2, while g depends on y alone and stays 0.
TEST_F(FGH, NonBasicBoundMovesValueAndBasicRows) {
  // A lower bound on non-basic x moves it and every row containing it.
  EXPECT_TRUE(s.assertLowerBound(0, lower(Q(2))));
  EXPECT_TRUE(s.getCurrent(0) == coordinateQ(Q(2)));
  EXPECT_TRUE(s.getCurrent(2) == coordinateQ(Q(2)));
  EXPECT_TRUE(s.getCurrent(4) == coordinateQ(Q(2)));
  EXPECT_TRUE(s.getCurrent(3) == coordinateQ(Q(0)));
  EXPECT_TRUE(s.hasImmediateAnswer());
  // A lower bound on basic g at value 0 breaks it and leaves its value.
  EXPECT_TRUE(s.assertLowerBound(3, lower(Q(2))));
  // The value of a basic variable is determined by its row, so asserting a bound only marks it
  // broken; moving it is left to check, and hence no immediate answer exists.
  EXPECT_TRUE(s.isBrokenVariable(3));
  EXPECT_TRUE(s.getCurrent(3) == coordinateQ(Q(0)));
  EXPECT_TRUE(s.hasBrokenVariables());
  EXPECT_FALSE(s.hasImmediateAnswer());
}

// A snapshot covers bounds, values and the satisfied state but not the basis. All-zero values fit
// the rows of whatever basis the pivots left, since the rows have no constant term.
TEST_F(FGH, SnapshotRestoresUnboundedStateWhateverTheBasis) {
  const SimplexQ::_internalState snapshot(s.getInternalState());
  s.assertLowerBound(2, lower(Q(1)));
  s.assertLowerBound(3, lower(Q(1)));
  s.assertUpperBound(4, upper(Q(1)));
  ASSERT_FALSE(s.check());
  s.setInternalState(snapshot);
  EXPECT_TRUE(s.isSatisfied());
  EXPECT_FALSE(s.hasBrokenVariables());
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_TRUE(s.getLowerBound(i).isMinusInfinity()) << i;
    EXPECT_TRUE(s.getUpperBound(i).isPlusInfinity()) << i;
    EXPECT_TRUE(s.getCurrent(i) == coordinateQ()) << i;
  }
  // The basis the failed check left is kept, and a new model is decided on it.
  EXPECT_TRUE(s.isBasicVariable(0));
  // These bounds meet exactly: f >= 3 and g >= 2 force h >= 5, and h <= 5 allows just that. A
  // leftover bound such as the earlier h <= 1 would make the check fail.
  s.assertUpperBound(4, upper(Q(5)));
  s.assertLowerBound(2, lower(Q(3)));
  s.assertLowerBound(3, lower(Q(2)));
  EXPECT_TRUE(s.check());
}

// Restoring values alone would put f at 0, below its bound 5, in a basis where f is non-basic. The
// restore therefore has to move f to 5 and carry the change into the basic rows, which makes x = 5
// too.
TEST_F(FGH, SnapshotWithBoundsTakenUnderAnotherBasisKeepsNonBasicWithinBounds) {
  // Snapshot: f >= 5 while f is basic and broken at 0.
  s.assertLowerBound(2, lower(Q(5)));
  const SimplexQ::_internalState snapshot(s.getInternalState());
  ASSERT_TRUE(s.check());  // f leaves the basis
  ASSERT_TRUE(s.isNonBasicVariable(2));
  s.setInternalState(snapshot);  // f is non-basic now with the snapshot's value 0
  EXPECT_TRUE(s.getCurrent(2) == coordinateQ(Q(5)));
  EXPECT_TRUE(s.getCurrent(0) == coordinateQ(Q(5)));  // x = f
  EXPECT_TRUE(s.check());
}

// Two bounds asserted in turn on a single variable, each given by side, value and epsilon
// coefficient: 1 makes a lower bound strict, -1 an upper bound.
struct AssertionCase {
  const char* what;
  bool lowerFirst;
  int first, firstEps;
  bool lowerSecond;
  int second, secondEps;
  // What the second assertion returns: whether its bound is stronger than the present one on the
  // same side. It is true for crossing bounds as well, so true does not mean consistent.
  bool expected;
  bool contradiction;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the description of a
// failing case instead of its raw bytes.
void PrintTo(const AssertionCase& c, std::ostream* os) { *os << c.what; }

class BoundAssertion : public ::testing::TestWithParam<AssertionCase> {};

TEST_P(BoundAssertion, TightensOrRefuses) {
  const AssertionCase& c = GetParam();
  std::vector<std::string> names{"x"};
  SimplexQ s(names, 1, true);
  auto assertOne = [&](bool isLower, int v, int eps) {
    return isLower ? s.assertLowerBound(0, lower(Q(v), eps)) : s.assertUpperBound(0, upper(Q(v), eps));
  };
  ASSERT_TRUE(assertOne(c.lowerFirst, c.first, c.firstEps));
  // Both bounds are copied before the second assertion, so that a weaker or crossing bound can be
  // shown to leave them unchanged. For x <= 1 then x >= 2, the lower bound stays minus infinity.
  const lowerBoundQ lo = s.getLowerBound(0);
  const upperBoundQ up = s.getUpperBound(0);
  EXPECT_EQ(assertOne(c.lowerSecond, c.second, c.secondEps), c.expected);
  EXPECT_EQ(!s.isSatisfied(), c.contradiction);
  if (c.contradiction) {
    EXPECT_EQ(s.getContradictionKind(), BETWEEN_BOUNDS_CONTRADICTION);
    EXPECT_EQ(s.getContradictionRow(), 0u);
  }
  if (!c.expected || c.contradiction) {  // nothing stored
    EXPECT_TRUE(s.getLowerBound(0) == lo);
    EXPECT_TRUE(s.getUpperBound(0) == up);
  }
}

// Crossing is decided with epsilon included: 1 + epsilon lies above 1, so x > 1 contradicts x <=
// 1, while x >= 1 leaves the single value 1. Cases are named by index because the descriptions
// hold characters that test names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundAssertion,
    ::testing::Values(AssertionCase{"x>3 then x>=3 is weaker", true, 3, 1, true, 3, 0, false, false},
                      AssertionCase{"x>=3 then x>3 is stronger", true, 3, 0, true, 3, 1, true, false},
                      AssertionCase{"x<=3 then x<3 is stronger", false, 3, 0, false, 3, -1, true, false},
                      AssertionCase{"x<3 then x<=3 is weaker", false, 3, -1, false, 3, 0, false, false},
                      AssertionCase{"equal lower bound is not stronger", true, 2, 0, true, 2, 0, false, false},
                      AssertionCase{"x<=1 then x>=2 crosses", false, 1, 0, true, 2, 0, true, true},
                      AssertionCase{"x>=2 then x<=1 crosses", true, 2, 0, false, 1, 0, true, true},
                      AssertionCase{"x<=1 then x>1 crosses by epsilon", false, 1, 0, true, 1, 1, true, true},
                      AssertionCase{"x<=1 then x>=1 meets", false, 1, 0, true, 1, 0, true, false}),
    [](const ::testing::TestParamInfo<AssertionCase>& info) { return "case" + std::to_string(info.index); });

// A fresh variable already has infinite bounds, and an equal bound is not stronger, so both calls
// return false.
TEST(SimplexBounds, InfiniteBoundsAreNeverStronger) {
  std::vector<std::string> names{"x"};
  SimplexQ s(names, 1, false);
  EXPECT_FALSE(s.assertLowerBound(0, lowerBoundQ::minusInfinity()));
  EXPECT_FALSE(s.assertUpperBound(0, upperBoundQ::plusInfinity()));
  EXPECT_TRUE(s.getLowerBound(0).isMinusInfinity());
  EXPECT_FALSE(s.hasTracker());
}

// The crossing bounds on x record a contradiction, yet the later bound on y is stored and moves y
// to 7. The contradiction stays, so check still answers false.
TEST(SimplexBounds, AssertionsAfterContradictionStillTakeEffect) {
  std::vector<std::string> names{"x", "y"};
  SimplexQ s(names, 2, true);
  s.assertUpperBound(0, upper(Q(1)));
  ASSERT_TRUE(s.assertLowerBound(0, lower(Q(2))));
  ASSERT_FALSE(s.isSatisfied());
  EXPECT_TRUE(s.assertLowerBound(1, lower(Q(7))));
  EXPECT_TRUE(s.getCurrent(1) == coordinateQ(Q(7)));
  EXPECT_FALSE(s.check());
}

// Before any row is assigned or pivoted, the tracker row of each variable is just its own alpha
// with coefficient 1.
TEST(SimplexSetup, FreshTableauDumpShowsIdentityTrackerRows) {
  std::vector<std::string> names{"x", "y"};
  SimplexQ s(names, 2, true);
  std::ostringstream out;
  out << s;
  EXPECT_EQ(out.str(),
            "x is nonbasic [(+ (* 1 alpha0))]\n"
            "y is nonbasic [(+ (* 1 alpha1))]\n"
            "-INF <= (x = 0) <= +INF\n"
            "-INF <= (y = 0) <= +INF\n"
            "broken variables:\n"
            "is satisfied: true\n");
}

// With s = 2x, the bound x <= -3 moves x to -3 and s to -6. That leaves s below its strict lower
// bound 1/2, hence listed as broken.
TEST(SimplexSetup, DumpShowsRowsBoundsBrokenAndContradiction) {
  std::vector<std::string> names{"x", "s"};
  SimplexQ s(names, 1, false);
  LinearForm<FastRational> row(names);
  row.addMonomial(0, Q(2));
  s.assignBasic(1, row);
  s.assertLowerBound(1, lower(Q(1, 2), 1));
  s.assertUpperBound(0, upper(Q(-3)));
  std::ostringstream out;
  out << s;
  EXPECT_EQ(out.str(),
            "x is nonbasic\n"
            "s = (+ (* 2 x))\n"
            "-INF <= (x = -3) <= -3\n"
            "(+ 1/2 (* 1 epsilon)) <= (s = -6) <= +INF\n"
            "broken variables: s\n"
            "is satisfied: true\n");
  // The dump still said satisfied because no check had run. The greatest value of 2x is -6, so s >
  // 1/2 is impossible and check records row 1 as the contradiction.
  EXPECT_FALSE(s.check());
  std::ostringstream after;
  after << s;
  EXPECT_NE(after.str().find("is satisfied: false\ncontradiction row: 1 kind: 1\n"), std::string::npos);
}

// With no variables there is no coefficient to measure and no bound to break, so the size is 0 and
// the check succeeds.
TEST(SimplexSetup, EmptySimplexStatistics) {
  std::vector<std::string> names;
  SimplexQ s(names, 0, true);
  std::ostringstream out;
  s.printStatistics(out);
  EXPECT_EQ(out.str(), "pivot: 0, pivot+update: 0, max size: 0\n");
  EXPECT_TRUE(s.check());
}

TEST(SimplexSetup, StatisticsReportLargestCoefficientSize) {
  std::vector<std::string> names{"x", "s"};
  SimplexQ s(names, 1, false);
  LinearForm<FastRational> row(names);
  // The value is built from text because it does not fit a machine word. As a 1 followed by 100
  // binary zeros it takes 101 bits, and its denominator 1 takes one more.
  row.addMonomial(0, bigQ("1267650600228229401496703205376"));  // 2^100
  s.assignBasic(1, row);
  std::ostringstream out;
  s.printStatistics(out);
  EXPECT_EQ(out.str(), "pivot: 0, pivot+update: 0, max size: 102\n");  // 101 bits + 1 bit
}

TEST(SimplexSetupDeathTest, RowBeyondTableauStops) {
  std::vector<std::string> names{"x", "s"};
  SimplexQ s(names, 1, true);
  LinearForm<FastRational> row(names);
  row.addMonomial(0, Q(1));
  // Two names give valid variables 0 and 1, so 2 is the first index out of range. The row itself
  // is valid, leaving the index as the sole cause of the stop.
  EXPECT_DEATH(s.assignBasic(2, row), "assigning too big a linear form");
}

TEST(SimplexSetupDeathTest, RowOverBasicVariableStops) {
  std::vector<std::string> names{"x", "s", "t"};
  SimplexQ s(names, 1, true);
  LinearForm<FastRational> row(names);
  row.addMonomial(0, Q(1));
  s.assignBasic(1, row);
  LinearForm<FastRational> bad(names);
  // Variable 1 became basic through the assignment above, and rows may mention non-basic variables
  // only.
  bad.addMonomial(1, Q(1));
  EXPECT_DEATH(s.assignBasic(2, bad), "assigning a row over a basic variable");
}

#ifndef NDEBUG
// The invariant check runs in builds without NDEBUG only (debug, sanitizers).
TEST(SimplexSetupDeathTest, WellFormednessCheckFindsBrokenInvariants) {
  std::vector<std::string> names{"x", "y", "s", "d"};
  // Each block below builds its own simplex with s = x + y and d = x - y, so damage done in one
  // cannot reach the other.
  auto setUp = [&](SimplexQ& s) {
    LinearForm<FastRational> sum(names), diff(names);
    sum.addMonomial(0, Q(1));
    sum.addMonomial(1, Q(1));
    diff.addMonomial(0, Q(1));
    diff.addMonomial(1, Q(-1));
    s.assignBasic(2, sum);
    s.assignBasic(3, diff);
  };
  {
    SimplexQ s(names, 2, true);
    setUp(s);
    s.pivot(2, 0, false);  // x = s - y, d = s - 2y
    // Moving y to 3 while s stays 0 gives x = -3 and d = -6, matching the pivoted rows.
    s.updateNonBasic(1, coordinateQ(FastRational(3)));
    s.checkWellFormed();  // a pivot and a move keep every invariant
    // This shifts the value of basic d alone, to -5, while its row still gives -6, which is the
    // mismatch the check must report.
    s.applyDelta(3, coordinateQ(FastRational(1)));
    EXPECT_DEATH(s.checkWellFormed(), "internal error: the value of simplex variable 3 is not the value of its row");
  }
  {
    // After the pivot the row of x is s - y, explained by the definition of
    // s with multiplier -1: x - (s - y) = -(s - (x + y)).
    SimplexQ s(names, 2, true);
    setUp(s);
    s.pivot(2, 0, false);
    const LinearForm<FastRational>& tracker = s.getTrackerRow(0);
    EXPECT_EQ(FastRational(*tracker.find(2)), Q(-1));
    s.checkWellFormed();
  }
}
#endif

}  // namespace
