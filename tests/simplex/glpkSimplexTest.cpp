// The floating-point twin on GLPK: problem shape, bound types, warm start,
// output lines, and failures that must not decide anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "simplex/GLPKSimplex.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();

// x (0), y (1); rows s (2) = x + y, d (3) = x - y.
struct Twin : ::testing::Test {
  // names must precede f, which is built from it. The first two names become columns and the
  // remaining two rows.
  std::vector<std::string> names{"x", "y", "s", "d"};
  GLPKSimplex f{names, 2};
  void SetUp() override {
    LinearForm<double> s(names), d(names);
    s.addMonomial(0, 1.0);
    s.addMonomial(1, 1.0);
    d.addMonomial(0, 1.0);
    d.addMonomial(1, -1.0);
    f.assignBasic(2, s);
    f.assignBasic(3, d);
  }
  // Returns what the solver prints and hands the answer back through result. stderr is read
  // inside, so any stray message there fails the calling test.
  std::string quietCheck(bool& result) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result = f.check();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Twin, ShapeAndMatrix) {
  EXPECT_EQ(f.glpkColumns(), 2u);
  EXPECT_EQ(f.glpkRows(), 2u);
  EXPECT_EQ(f.glpkName(0), "x");
  EXPECT_EQ(f.glpkName(3), "d");
  const std::vector<std::pair<unsigned, double>> row{{0, 1.0}, {1, -1.0}};
  EXPECT_EQ(f.glpkRow(3), row);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(f.boundsOf(i).kind, GLPKSimplex::FREE) << i;
  EXPECT_TRUE(f.isUsable());
}

struct BoundTypeCase {
  double lb, ub;
  GLPKSimplex::BoundKind kind;
};

TEST_F(Twin, BoundTypeTable) {
  using B = GLPKSimplex;
  // The pair inf, -inf is free rather than crossing, and a NaN lower bound counts as none. Equal
  // finite bounds are a kind of their own.
  const BoundTypeCase cases[] = {{-inf, inf, B::FREE},     {-inf, 3.0, B::UPPER_ONLY},    {1.0, inf, B::LOWER_ONLY},
                                 {2.0, 2.0, B::FIXED},     {1.0, 2.5, B::DOUBLE_BOUNDED}, {inf, -inf, B::FREE},
                                 {NAN, 4.0, B::UPPER_ONLY}};
  for (const BoundTypeCase& c : cases) {
    // Each case overwrites the bounds of the one before, once for a column and once for a row,
    // which GLPK sets through separate calls.
    f.setBounds(0, c.lb, c.ub);  // a column
    f.setBounds(3, c.lb, c.ub);  // a row
    for (unsigned i : {0u, 3u}) {
      const GLPKSimplex::Bounds b = f.boundsOf(i);
      EXPECT_EQ(b.kind, c.kind) << i << ": " << c.lb << " " << c.ub;
      if (c.kind == B::LOWER_ONLY || c.kind == B::DOUBLE_BOUNDED || c.kind == B::FIXED) {
        EXPECT_EQ(b.lb, c.lb) << i;
      }
      if (c.kind == B::UPPER_ONLY || c.kind == B::DOUBLE_BOUNDED || c.kind == B::FIXED) {
        EXPECT_EQ(b.ub, c.ub) << i;
      }
    }
  }
}

TEST_F(Twin, AnswersAndStatusesWithoutAnyOtherOutput) {
  bool result;
  f.setBounds(2, 4.0, inf);   // s >= 4
  f.setBounds(3, -inf, 2.0);  // d <= 2
  EXPECT_EQ(quietCheck(result), "GLPK: sat\n");
  EXPECT_TRUE(result);
  EXPECT_TRUE(f.lastSolveUsable());
  std::vector<variableType> types = f.variableTypes();
  ASSERT_EQ(types.size(), 4u);
  // A basis has as many basic variables as there are rows, here two, whichever ones GLPK chose.
  EXPECT_EQ(std::count(types.begin(), types.end(), BASIC), 2);

  f.setBounds(0, -inf, 1.0);  // x <= 1 and y <= 0 keep s = x + y below 4
  f.setBounds(1, -inf, 0.0);
  EXPECT_EQ(quietCheck(result), "GLPK: unsat\n");
  EXPECT_FALSE(result);
  EXPECT_TRUE(f.lastSolveUsable());
}

TEST_F(Twin, SecondSolveStartsFromPreviousBasis) {
  bool result;
  f.setBounds(2, 4.0, inf);
  f.setBounds(3, 1.0, 2.0);
  quietCheck(result);
  ASSERT_TRUE(result);
  // The count runs on from one solve to the next. If it is unchanged after the second one, that
  // solve needed no iteration, while the first, without a basis to start from, did.
  const int iterations = f.iterationCount();
  EXPECT_GT(iterations, 0);
  f.setBounds(3, 1.5, 2.0);  // still satisfied by the previous solution
  quietCheck(result);
  EXPECT_TRUE(result);
  EXPECT_EQ(f.iterationCount(), iterations);
}

TEST_F(Twin, CrossingBoundsGiveNoAnswer) {
  bool result;
  f.setBounds(2, 4.0, inf);
  // 1e-15 is a few times the spacing of doubles at 1, so the sum really lies above the upper
  // bound.
  f.setBounds(0, 1.0 + 1e-15, 1.0);  // crossing after rounding
  // The value of result means nothing here; callers have to consult lastSolveUsable() before using
  // it.
  EXPECT_EQ(quietCheck(result), "GLPK: unknown\n");
  EXPECT_FALSE(f.lastSolveUsable());
  // Usable again once the bounds are sound.
  f.setBounds(0, -inf, inf);
  // s >= 4 is still set from above, but x is free again and can meet it.
  EXPECT_EQ(quietCheck(result), "GLPK: sat\n");
  EXPECT_TRUE(f.lastSolveUsable());
}

TEST(TwinShape, NoColumnsOrNoRows) {
  std::vector<std::string> none;
  GLPKSimplex empty(none, 0);
  EXPECT_EQ(empty.glpkColumns(), 0u);
  EXPECT_EQ(empty.glpkRows(), 0u);
  EXPECT_TRUE(empty.variableTypes().empty());
  std::vector<std::string> two{"a", "b"};
  GLPKSimplex columnsOnly(two, 2);
  EXPECT_EQ(columnsOnly.glpkColumns(), 2u);
  EXPECT_EQ(columnsOnly.glpkRows(), 0u);
}

TEST(TwinShape, UnrepresentableRowsMakeTheTwinUnusable) {
  std::vector<std::string> names{"x", "s", "t"};
  {
    GLPKSimplex f(names, 1);
    LinearForm<double> row(names);
    // One infinite coefficient makes the whole twin unusable, not just its row.
    row.addMonomial(0, inf);
    f.assignBasic(1, row);
    EXPECT_FALSE(f.isUsable());
  }
  {
    GLPKSimplex f(names, 1);
    LinearForm<double> row(names);
    row.addMonomial(2, 1.0);  // over a form variable: not a column
    f.assignBasic(1, row);
    EXPECT_FALSE(f.isUsable());
  }
}

TEST(TwinShape, NamesGlpkCannotTakeAreLeftOut) {
  // GLPK limits names to 255 characters and forbids control characters. The last entry is a row
  // with an empty name.
  std::vector<std::string> names{std::string(300, 'a'), std::string("a\nb"), ""};
  GLPKSimplex f(names, 2);
  EXPECT_EQ(f.glpkName(0), "");
  EXPECT_EQ(f.glpkName(1), "");
  EXPECT_EQ(f.glpkName(2), "");
}

TEST(TwinShape, StatusOfEveryKindOfNonBasicVariable) {
  // Before any solve, rows are basic and each column is non-basic with the
  // status its bounds give: free, at its lower, at its upper bound, fixed.
  std::vector<std::string> names{"free", "low", "up", "fixed", "row"};
  GLPKSimplex f(names, 4);
  f.setBounds(1, 1.0, inf);
  f.setBounds(2, -inf, 2.0);
  f.setBounds(3, 3.0, 3.0);
  // A free column is reported as ZERO, and a fixed one as LOWER since it has no status of its own.
  // The row is BASIC although no form was assigned to it.
  EXPECT_EQ(f.variableTypes(), (std::vector<variableType>{ZERO, LOWER, UPPER, LOWER, BASIC}));
}

}  // namespace
