// The floating-point twin on GLPK: problem shape, bound types, warm start,
// output lines, and failures that must not decide anything.
#include <glpk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "simplex/GLPKSimplex.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();

// x (0), y (1); rows s (2) = x + y, d (3) = x - y.
struct Twin : ::testing::Test {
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
  glp_prob* lp = f.problem();
  EXPECT_EQ(glp_get_num_cols(lp), 2);
  EXPECT_EQ(glp_get_num_rows(lp), 2);
  EXPECT_STREQ(glp_get_col_name(lp, 1), "x");
  EXPECT_STREQ(glp_get_row_name(lp, 2), "d");
  int ind[3];
  double val[3];
  ASSERT_EQ(glp_get_mat_row(lp, 2, ind, val), 2);
  std::map<int, double> row{{ind[1], val[1]}, {ind[2], val[2]}};
  EXPECT_EQ(row, (std::map<int, double>{{1, 1.0}, {2, -1.0}}));
  for (int j = 1; j <= 2; ++j) EXPECT_EQ(glp_get_col_type(lp, j), GLP_FR);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(glp_get_row_type(lp, i), GLP_FR);
  EXPECT_TRUE(f.isUsable());
}

struct BoundTypeCase {
  double lb, ub;
  int type;
};

TEST_F(Twin, BoundTypeTable) {
  const BoundTypeCase cases[] = {{-inf, inf, GLP_FR}, {-inf, 3.0, GLP_UP}, {1.0, inf, GLP_LO},
                                 {2.0, 2.0, GLP_FX},  {1.0, 2.5, GLP_DB},  {inf, -inf, GLP_FR},
                                 {NAN, 4.0, GLP_UP}};
  glp_prob* lp = f.problem();
  for (const BoundTypeCase& c : cases) {
    f.setBounds(0, c.lb, c.ub);  // a column
    f.setBounds(3, c.lb, c.ub);  // a row
    EXPECT_EQ(glp_get_col_type(lp, 1), c.type) << c.lb << " " << c.ub;
    EXPECT_EQ(glp_get_row_type(lp, 2), c.type) << c.lb << " " << c.ub;
    if (c.type == GLP_LO || c.type == GLP_DB || c.type == GLP_FX) {
      EXPECT_EQ(glp_get_row_lb(lp, 2), c.lb);
    }
    if (c.type == GLP_UP || c.type == GLP_DB || c.type == GLP_FX) {
      EXPECT_EQ(glp_get_col_ub(lp, 1), c.ub);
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
  const int iterations = glp_get_it_cnt(f.problem());
  EXPECT_GT(iterations, 0);
  f.setBounds(3, 1.5, 2.0);  // still satisfied by the previous solution
  quietCheck(result);
  EXPECT_TRUE(result);
  EXPECT_EQ(glp_get_it_cnt(f.problem()), iterations);
}

TEST_F(Twin, CrossingBoundsGiveNoAnswer) {
  bool result;
  f.setBounds(2, 4.0, inf);
  f.setBounds(0, 1.0 + 1e-15, 1.0);  // crossing after rounding
  EXPECT_EQ(quietCheck(result), "GLPK: unknown\n");
  EXPECT_FALSE(f.lastSolveUsable());
  // Usable again once the bounds are sound.
  f.setBounds(0, -inf, inf);
  EXPECT_EQ(quietCheck(result), "GLPK: sat\n");
  EXPECT_TRUE(f.lastSolveUsable());
}

TEST(TwinShape, NoColumnsOrNoRows) {
  std::vector<std::string> none;
  GLPKSimplex empty(none, 0);
  EXPECT_EQ(glp_get_num_cols(empty.problem()), 0);
  EXPECT_EQ(glp_get_num_rows(empty.problem()), 0);
  EXPECT_TRUE(empty.variableTypes().empty());
  std::vector<std::string> two{"a", "b"};
  GLPKSimplex columnsOnly(two, 2);
  EXPECT_EQ(glp_get_num_cols(columnsOnly.problem()), 2);
  EXPECT_EQ(glp_get_num_rows(columnsOnly.problem()), 0);
}

TEST(TwinShape, UnrepresentableRowsMakeTheTwinUnusable) {
  std::vector<std::string> names{"x", "s", "t"};
  {
    GLPKSimplex f(names, 1);
    LinearForm<double> row(names);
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
  std::vector<std::string> names{std::string(300, 'a'), std::string("a\nb"), ""};
  GLPKSimplex f(names, 2);
  EXPECT_EQ(glp_get_col_name(f.problem(), 1), nullptr);
  EXPECT_EQ(glp_get_col_name(f.problem(), 2), nullptr);
  EXPECT_EQ(glp_get_row_name(f.problem(), 1), nullptr);
}

TEST(TwinShape, StatusTranslation) {
  EXPECT_EQ(glp_stat_to_variableType(GLP_BS), BASIC);
  EXPECT_EQ(glp_stat_to_variableType(GLP_NL), LOWER);
  EXPECT_EQ(glp_stat_to_variableType(GLP_NU), UPPER);
  EXPECT_EQ(glp_stat_to_variableType(GLP_NF), ZERO);
  EXPECT_EQ(glp_stat_to_variableType(GLP_NS), LOWER);
}

}  // namespace
