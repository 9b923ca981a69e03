// Adopting a basis given as one status per variable.
#include <gtest/gtest.h>

#include "simplex/simplex.h"
#include "simplexTestSupport.h"

using namespace simplextest;

namespace {

// x (0), y (1), s (2) = x + y, d (3) = x - y.
struct Import : ::testing::Test {
  std::vector<std::string> names{"x", "y", "s", "d"};
  SimplexQ q{names, 2, true};
  void SetUp() override {
    LinearForm<FastRational> s(names), d(names);
    s.addMonomial(0, Q(1));
    s.addMonomial(1, Q(1));
    d.addMonomial(0, Q(1));
    d.addMonomial(1, Q(-1));
    q.assignBasic(2, s);
    q.assignBasic(3, d);
  }
};

TEST_F(Import, OwnStatusesMakeNoPivot) {
  q.assertLowerBound(0, lower(Q(1)));
  q.assertUpperBound(1, upper(Q(-2)));
  const std::vector<variableType> types = q.variableTypes();
  EXPECT_EQ(types, (std::vector<variableType>{LOWER, UPPER, BASIC, BASIC}));
  q.forcePivot(types, true);
  EXPECT_EQ(q.getPivotCounter(), 0u);
  EXPECT_EQ(q.variableTypes(), types);
  EXPECT_TRUE(q.getCurrent(2) == coordinateQ(Q(-1)));
  EXPECT_TRUE(q.getCurrent(3) == coordinateQ(Q(3)));
}

TEST_F(Import, AdoptsBasisAndPlacesNonBasicOnBounds) {
  q.assertLowerBound(2, lower(Q(4)));
  q.assertUpperBound(3, upper(Q(2)));
  q.forcePivot({BASIC, BASIC, LOWER, UPPER}, true);
  EXPECT_TRUE(q.isSatisfied());
  EXPECT_EQ(q.getPivotCounter(), 2u);
  EXPECT_TRUE(q.isBasicVariable(0));
  EXPECT_TRUE(q.isBasicVariable(1));
  EXPECT_TRUE(q.getCurrent(2) == coordinateQ(Q(4)));
  EXPECT_TRUE(q.getCurrent(3) == coordinateQ(Q(2)));
  EXPECT_TRUE(q.getCurrent(0) == coordinateQ(Q(3)));  // (s + d) / 2
  EXPECT_TRUE(q.getCurrent(1) == coordinateQ(Q(1)));  // (s - d) / 2
  EXPECT_TRUE(q.hasImmediateAnswer());
  EXPECT_TRUE(q.check());
  EXPECT_EQ(q.getPivotAndUpdateCounter(), 0u);
}

TEST_F(Import, ZeroStatusMovesUnboundedVariableToZero) {
  q.updateNonBasic(1, coordinateQ(Q(5)));
  EXPECT_TRUE(q.getCurrent(2) == coordinateQ(Q(5)));
  q.forcePivot({LOWER, ZERO, BASIC, BASIC}, true);  // x has no lower bound
  EXPECT_TRUE(q.getCurrent(1) == coordinateQ(Q(0)));
  EXPECT_TRUE(q.getCurrent(2) == coordinateQ(Q(0)));
  EXPECT_TRUE(q.getCurrent(3) == coordinateQ(Q(0)));
}

TEST_F(Import, StatusesThatBreakExactBoundsAreClamped) {
  // Statuses from rounded bounds may be wrong: ZERO for a variable bounded
  // away from zero, UPPER for one without an upper bound.
  q.assertLowerBound(0, lower(Q(3), 1));  // x > 3
  q.assertLowerBound(1, lower(Q(1)));     // y >= 1
  q.forcePivot({ZERO, UPPER, BASIC, BASIC}, true);
  EXPECT_TRUE(q.getCurrent(0) == coordinateQ(Q(3), Q(1)));
  EXPECT_TRUE(q.getCurrent(1) == coordinateQ(Q(1)));
  EXPECT_TRUE(q.getCurrent(2) == coordinateQ(Q(4), Q(1)));
}

TEST(ImportAlone, BasicRowWithoutCandidateStaysBasic) {
  // s should leave and z enter, but the row of s does not contain z.
  std::vector<std::string> names{"x", "z", "s"};
  SimplexQ q(names, 2, true);
  LinearForm<FastRational> s(names);
  s.addMonomial(0, Q(2));
  q.assignBasic(2, s);
  q.assertLowerBound(0, lower(Q(1)));
  q.assertLowerBound(1, lower(Q(-4)));
  q.forcePivot({LOWER, BASIC, LOWER}, true);
  EXPECT_TRUE(q.isBasicVariable(2));
  EXPECT_TRUE(q.isNonBasicVariable(1));
  EXPECT_EQ(q.getPivotCounter(), 0u);
  // Values are still adjusted and recomputed.
  EXPECT_TRUE(q.getCurrent(0) == coordinateQ(Q(1)));
  EXPECT_TRUE(q.getCurrent(1) == coordinateQ(Q(0)));  // BASIC status, not entered: kept
  EXPECT_TRUE(q.getCurrent(2) == coordinateQ(Q(2)));
}

TEST_F(Import, ContradictionDuringImportIsAnnouncedOnce) {
  // x >= 2, y >= 2, s <= 1, d <= 0 (s and d basic): pivoting d out and y in
  // turns the row of s into 2x - d, which cannot get down to 1.
  q.assertLowerBound(0, lower(Q(2)));
  q.assertLowerBound(1, lower(Q(2)));
  q.assertUpperBound(2, upper(Q(1)));
  q.assertUpperBound(3, upper(Q(0)));
  testing::internal::CaptureStdout();
  q.forcePivot({LOWER, BASIC, BASIC, LOWER}, true);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "found contradiction when pivoting row 3\n");
  EXPECT_FALSE(q.isSatisfied());
  EXPECT_EQ(q.getContradictionRow(), 2u);
  EXPECT_FALSE(q.check());
}

TEST_F(Import, EmptyDifferenceOnlyAdjustsAndRecomputes) {
  q.assertUpperBound(0, upper(Q(-1)));
  q.updateNonBasic(0, coordinateQ(Q(-7)));
  q.forcePivot({UPPER, ZERO, BASIC, BASIC}, true);
  EXPECT_EQ(q.getPivotCounter(), 0u);
  EXPECT_TRUE(q.getCurrent(0) == coordinateQ(Q(-1)));
  EXPECT_TRUE(q.getCurrent(3) == coordinateQ(Q(-1)));
}

}  // namespace
