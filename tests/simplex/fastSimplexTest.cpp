// The hybrid simplex: bound conversion, the stages of its check, its
// statistics, and the rule that only the exact answer counts.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <regex>

#include "simplex/fastSimplex.h"
#include "simplexTestSupport.h"

using namespace simplextest;

namespace {

const double inf = std::numeric_limits<double>::infinity();

struct ConversionCase {
  const char* what;
  bool isUpper;
  FastRational value;
  // Sign of the infinitesimal part: -1 makes an upper bound strict, 1 a lower bound, and 0
  // includes the bound itself.
  int eps;
  double expected;
};

TEST(BoundConversion, StrictBoundsMoveOneUnitInwards) {
  // A strict bound becomes the next double on its inner side, so x > 0 turns into the smallest
  // positive subnormal. Values beyond the double range, such as 10^400, become infinite, which
  // drops the bound instead of tightening it.
  const ConversionCase cases[] = {
      {"x < 1", true, Q(1), -1, std::nextafter(1.0, 0.0)},
      {"x <= 1", true, Q(1), 0, 1.0},
      {"x > 0", false, Q(0), 1, std::numeric_limits<double>::denorm_min()},
      {"x >= 0", false, Q(0), 0, 0.0},
      {"x >= -1/3", false, Q(-1, 3), 0, -1.0 / 3.0},
      {"x > -1/3", false, Q(-1, 3), 1, std::nextafter(-1.0 / 3.0, inf)},
      {"x < 2^70", true, bigQ("1180591620717411303424"), -1, std::nextafter(std::ldexp(1.0, 70), 0.0)},
      {"x <= 10^400", true, bigQ(("1" + std::string(400, '0')).c_str()), 0, inf},
      {"x >= -10^400", false, bigQ(("-1" + std::string(400, '0')).c_str()), 0, -inf},
  };
  for (const ConversionCase& c : cases) {
    const double got = c.isUpper ? upperBoundQtoF(upper(c.value, c.eps)) : lowerBoundQtoF(lower(c.value, c.eps));
    EXPECT_EQ(got, c.expected) << c.what;
  }
  EXPECT_EQ(upperBoundQtoF(upperBoundQ::plusInfinity()), inf);
  EXPECT_EQ(lowerBoundQtoF(lowerBoundQ::minusInfinity()), -inf);
}

// x (0), y (1), s (2) = x + y, d (3) = x - y.
struct Hybrid : ::testing::Test {
  // p has to be declared before s: members are initialised in declaration order, and s is built
  // from p.names.
  Problem p{2, 2};
  FastSimplex s{p.names, 2, true};
  // A second account of the bounds, one slot per variable, against which certifies() tests the
  // solver's answer.
  BoundRecord rec{4};
  void SetUp() override {
    LinearForm<FastRational>& sum = p.define();
    sum.addMonomial(0, Q(1));
    sum.addMonomial(1, Q(1));
    LinearForm<FastRational>& diff = p.define();
    diff.addMonomial(0, Q(1));
    diff.addMonomial(1, Q(-1));
    p.assignAll(s);
  }
  bool lo(unsigned i, const lowerBoundQ& b) {
    // Recorded before the solver sees it, so the record is complete even when the assertion fails.
    rec.addLower(i, b);
    return s.assertLowerBound(i, b);
  }
  bool up(unsigned i, const upperBoundQ& b) {
    rec.addUpper(i, b);
    return s.assertUpperBound(i, b);
  }
  // Runs the check, capturing what it prints.
  bool check(std::string& out) {
    testing::internal::CaptureStdout();
    const bool result = s.check();
    out = testing::internal::GetCapturedStdout();
    return result;
  }
};

TEST_F(Hybrid, BoundsThatAlreadyHoldNeedNeitherGlpkNorImport) {
  up(2, upper(Q(5)));
  lo(0, lower(Q(1)));
  std::string out;
  EXPECT_TRUE(check(out));
  EXPECT_EQ(out, "");
  // The stage times are still exactly 0 because neither stage has run: with x moved to 1, s = 1 is
  // already within its bound of 5.
  EXPECT_EQ(s.getCheckTimeF(), 0.0);
  EXPECT_EQ(s.getTransferTimeFtoQ(), 0.0);
  EXPECT_EQ(s.getCheckTimeQ(), 0.0);
  EXPECT_TRUE(certifies(s, true, p, rec));
}

TEST_F(Hybrid, RowContradictionNeedsNoGlpk) {
  lo(0, lower(Q(1)));
  lo(1, lower(Q(1)));
  up(2, upper(Q(2), -1));  // x + y < 2
  std::string out;
  EXPECT_FALSE(check(out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(s.getContradictionKind(), UPPER_BOUND_CONTRADICTION);
  EXPECT_TRUE(certifies(s, false, p, rec));
}

TEST_F(Hybrid, BetweenBoundsContradictionAnswersAtOnce) {
  up(3, upper(Q(1)));
  // A true result does not mean that the bounds agree: 2 <= d <= 1 is impossible, but it is
  // check() that reports it.
  EXPECT_TRUE(lo(3, lower(Q(2))));
  std::string out;
  EXPECT_FALSE(check(out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(s.getContradictionKind(), BETWEEN_BOUNDS_CONTRADICTION);
  EXPECT_TRUE(certifies(s, false, p, rec));
}

TEST_F(Hybrid, PivotingCheckGoesThroughGlpkAndImport) {
  lo(2, lower(Q(4)));
  up(3, upper(Q(2)));
  std::string out;
  EXPECT_TRUE(check(out));
  EXPECT_EQ(out, "GLPK: sat\n");
  EXPECT_TRUE(certifies(s, true, p, rec));
  std::ostringstream stats;
  s.printStatistics(stats);
  // Times and pivot counts vary and are matched by pattern; labels, spacing and the fixed
  // reduceTimeF=0 must match exactly.
  EXPECT_TRUE(
      std::regex_match(stats.str(), std::regex("FLOAT SIMPLEX: \n"
                                               "EXACT SIMPLEX: pivot: [0-9]+, pivot\\+update: [0-9]+, max size: 64\n"
                                               "Times: precheck=[-0-9.e]+ checkTimeF=[-0-9.e]+ reduceTimeF=0, "
                                               "transferTimeFtoQ=[-0-9.e]+, checkTimeQ=[-0-9.e]+\n")))
      << stats.str();
}

TEST_F(Hybrid, InfeasibleCheckThroughGlpkGivesCertificate) {
  // x >= 3 with s <= 2 and d <= 2 (so x <= 2): no single row shows it.
  lo(0, lower(Q(3)));
  up(2, upper(Q(2)));
  up(3, upper(Q(2)));
  std::string out;
  EXPECT_FALSE(check(out));
  // s + d = 2x <= 4 contradicts x >= 3. Either GLPK or the import of its basis may notice this
  // first, so both outputs pass; the certificate decides.
  EXPECT_TRUE(out == "GLPK: unsat\n" || out.find("found contradiction when pivoting row ") != std::string::npos) << out;
  EXPECT_TRUE(certifies(s, false, p, rec));
}

TEST_F(Hybrid, ResetMakesEveryGlpkVariableFree) {
  // Taken after the forms are assigned but before any bound, so restoring it keeps the rows and
  // drops the bounds.
  const SimplexQ::_internalState snapshot(s.getInternalState());
  lo(2, lower(Q(4)));
  up(0, upper(Q(1), -1));
  std::string out;
  check(out);
  s.setInternalState(snapshot);
  // Restoring the exact state has to clear the twin's bounds too, or s >= 4 would still constrain
  // the next GLPK run.
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(s.getSimplexF().boundsOf(i).kind, GLPKSimplex::FREE) << i;
  EXPECT_TRUE(s.isSatisfied());
}

TEST_F(Hybrid, DumpStartsWithBothLabels) {
  std::ostringstream out;
  out << s;
  EXPECT_EQ(out.str().rfind("FLOAT SIMPLEX:EXACT SIMPLEX:x0 is nonbasic", 0), 0u);
}

// Bound sets on s = x + y and d = x - y that floating point cannot judge:
// the margins are far below GLPK's tolerances, or the bounds cross once
// rounded to doubles. The exact answer must win either way.
struct MarginCase {
  const char* what;
  FastRational xUpper;
  int xUpperEps;
  bool expected;
};

TEST(HybridMargins, ExactAnswerWinsOverFloatingPoint) {
  // Doubles next to 1 are at least 2^-53 apart, so none can express 1 - 2^-70 or 1 + 2^-70; only
  // the exact values separate the first two cases.
  const FastRational tiny = bigQ("1", "1180591620717411303424");  // 2^-70
  const MarginCase cases[] = {
      {"x <= 1 - 2^-70", Q(1) - tiny, 0, false},
      {"x <= 1 + 2^-70", Q(1) + tiny, 0, true},
      {"x <= 1", Q(1), 0, true},
      {"x < 1", Q(1), -1, false},
      {"x < 1 + 2^-70", Q(1) + tiny, -1, true},
  };
  for (const MarginCase& c : cases) {
    // s >= 2 and d >= 0 force x >= 1.
    Problem p(2, 2);
    LinearForm<FastRational>& sum = p.define();
    sum.addMonomial(0, Q(1));
    sum.addMonomial(1, Q(1));
    LinearForm<FastRational>& diff = p.define();
    diff.addMonomial(0, Q(1));
    diff.addMonomial(1, Q(-1));
    FastSimplex s(p.names, 2, true);
    p.assignAll(s);
    BoundRecord rec(4);
    rec.addLower(2, lower(Q(2)));
    rec.addLower(3, lower(Q(0)));
    rec.addUpper(0, upper(c.xUpper, c.xUpperEps));
    s.assertLowerBound(2, lower(Q(2)));
    s.assertLowerBound(3, lower(Q(0)));
    s.assertUpperBound(0, upper(c.xUpper, c.xUpperEps));
    testing::internal::CaptureStdout();
    const bool result = s.check();
    // What GLPK prints depends on its tolerances, so the text is dropped; the capture still has to
    // end before the next case starts one.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_TRUE(certifies(s, result, p, rec)) << c.what;
  }
}

TEST(HybridMargins, CrossingRoundedBoundsFallBackToExactCheck) {
  // 1 < s < 1 + 2^-60 is satisfiable, but rounded inwards the double bounds
  // cross, and GLPK gives no answer.
  Problem p(2, 1);
  LinearForm<FastRational>& sum = p.define();
  sum.addMonomial(0, Q(1));
  sum.addMonomial(1, Q(1));
  FastSimplex s(p.names, 2, true);
  p.assignAll(s);
  BoundRecord rec(3);
  const lowerBoundQ l = lower(Q(1), 1);
  // The double lower bound becomes the neighbour above 1, which is 1 + 2^-52, while the upper one
  // ends at or below 1, so they cross. An exact value such as 1 + 2^-61 still fits between the
  // real bounds.
  const upperBoundQ u = upper(Q(1) + bigQ("1", "1152921504606846976"), -1);
  rec.addLower(2, l);
  rec.addUpper(2, u);
  s.assertLowerBound(2, l);
  s.assertUpperBound(2, u);
  testing::internal::CaptureStdout();
  const bool result = s.check();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "GLPK: unknown\n");
  EXPECT_TRUE(result);
  EXPECT_TRUE(certifies(s, result, p, rec));
}

TEST(HybridMargins, CoefficientsBeyondDoubleRangeSkipGlpk) {
  Problem p(1, 1);
  p.define().addMonomial(0, bigQ(("1" + std::string(400, '0')).c_str()));
  FastSimplex s(p.names, 1, true);
  p.assignAll(s);
  // Unusable as soon as the row is assigned: 10^400 has no finite double. The empty output below
  // shows that check() then does not run GLPK.
  EXPECT_FALSE(s.getSimplexF().isUsable());
  BoundRecord rec(2);
  rec.addLower(1, lower(Q(1)));
  s.assertLowerBound(1, lower(Q(1)));
  testing::internal::CaptureStdout();
  const bool result = s.check();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(result);
  EXPECT_TRUE(certifies(s, result, p, rec));
}

TEST(FloatingPointSetup, SubnormalResultsFlushToZero) {
  // The set-up changes the floating-point mode of the thread; the tests that
  // run after this one in the same process get the mode back as it was.
  std::fenv_t saved;
  ASSERT_EQ(std::fegetenv(&saved), 0);
  // volatile forces the division to happen at run time; a result folded by the compiler would
  // ignore the current mode.
  volatile double tiny = std::numeric_limits<double>::min();  // smallest normal
  const bool subnormalsBefore = tiny / 2.0 != 0.0;
  setupFloatingPointArithmetic();
  volatile double half = tiny / 2.0;
  EXPECT_EQ(half, 0.0);
  volatile double third = 1.0 / 3.0;
  // The stored third times 3 is exactly 1 - 2^-54, halfway between two doubles; rounding to even
  // gives 1.0, while extended precision would keep the difference.
  EXPECT_EQ(third * 3.0, 1.0);  // double precision, round to nearest
  ASSERT_EQ(std::fesetenv(&saved), 0);
  EXPECT_EQ(tiny / 2.0 != 0.0, subnormalsBefore);
}

}  // namespace
