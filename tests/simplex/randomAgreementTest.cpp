// Randomized agreement between the exact simplex alone and the hybrid, on
// many bound sets over random tableaux, every answer proved by the exact
// certificate checker. The generators favour what breaks simplex code:
// strict and equal bounds, coefficients beyond 2^31, fractions, and bounds
// that make a problem feasible or infeasible by a margin far below
// floating-point tolerances.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>

#include "simplex/fastSimplex.h"
#include "simplexTestSupport.h"

using namespace simplextest;

namespace {

struct Assertion {
  unsigned var;
  bool isLower;
  coordinateQ value;
};

class Generator {
public:
  explicit Generator(unsigned seed) : rng(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool chance(int percent) { return pick(0, 99) < percent; }

  FastRational coefficient() {
    const int kind = pick(0, 99);
    int v = pick(1, 4) * (chance(50) ? 1 : -1);
    if (kind < 12) {  // beyond machine words
      static const char* big[] = {"2147483659", "-4294967311", "847288609443", "-1099511627791"};
      return bigQ(big[pick(0, 3)]);
    }
    if (kind < 22) return Q(v, static_cast<uword>(pick(2, 7)));
    return Q(v);
  }

  // Rational near v: v + m * step, with step tiny in some cases.
  FastRational near(const FastRational& v, int m) {
    static const FastRational tiny = bigQ("1", "1180591620717411303424");  // 2^-70
    const int kind = pick(0, 99);
    if (kind < 20) return v + Q(m) * tiny;
    if (kind < 30) return v;
    return v + Q(m, static_cast<uword>(pick(1, 3)));
  }

  void build(Problem& p, unsigned nrForms) {
    for (unsigned f = 0; f < nrForms; ++f) {
      LinearForm<FastRational>& form = p.define();
      const int terms = pick(1, std::min<int>(4, static_cast<int>(p.nrTrue)));
      for (int t = 0; t < terms; ++t) {
        const unsigned x = static_cast<unsigned>(pick(0, static_cast<int>(p.nrTrue) - 1));
        if (!form.hasNonZero(x)) form.addMonomial(x, coefficient());
      }
    }
  }

  // Bounds around a random point: feasible ones enclose it, others may not.
  std::vector<Assertion> bounds(const Problem& p) {
    std::vector<coordinateQ> point(p.size());
    for (unsigned i = 0; i < p.nrTrue; ++i) point[i] = coordinateQ(Q(pick(-5, 5), static_cast<uword>(pick(1, 2))));
    for (unsigned f = 0; f < p.definitions.size(); ++f) {
      coordinateQ v;
      for (auto it = p.definitions[f].begin(); it != p.definitions[f].end(); ++it) v += point[it.index()] * *it;
      point[p.nrTrue + f] = v;
    }
    const int spoil = pick(0, 99);  // how likely a bound excludes the point
    std::vector<Assertion> out;
    const int count = pick(1, static_cast<int>(p.size()) + 3);
    for (int n = 0; n < count; ++n) {
      const unsigned var = static_cast<unsigned>(pick(0, static_cast<int>(p.size()) - 1));
      const FastRational& v = point[var].standardValue;
      const int eps = chance(35) ? 1 : 0;
      if (chance(10)) {  // an equality
        out.push_back({var, true, coordinateQ(v)});
        out.push_back({var, false, coordinateQ(v)});
        continue;
      }
      const bool isLower = chance(50);
      const int away = chance(spoil / 2) ? 1 : -1;  // +1 moves the bound past the point
      const int m = pick(0, 3) * (isLower ? away : -away);
      FastRational b = near(v, m);
      out.push_back({var, isLower, coordinateQ(b, Q(isLower ? eps : -eps))});
    }
    return out;
  }

private:
  std::mt19937 rng;
};

// Asserts in order until a contradiction, like the SMT loop; returns the
// record of what was asserted and the assertion results.
template <class S>
std::vector<bool> assertAll(S& s, const std::vector<Assertion>& as, BoundRecord& rec) {
  std::vector<bool> results;
  for (const Assertion& a : as) {
    if (!s.isSatisfied()) break;
    if (a.isLower) {
      rec.addLower(a.var, lowerBoundQ(a.value));
      results.push_back(s.assertLowerBound(a.var, lowerBoundQ(a.value)));
    } else {
      rec.addUpper(a.var, upperBoundQ(a.value));
      results.push_back(s.assertUpperBound(a.var, upperBoundQ(a.value)));
    }
  }
  return results;
}

// Sends std::cout to a sink while alive.
class CoutSilencer {
public:
  CoutSilencer() : saved(std::cout.rdbuf(sink.rdbuf())) {}
  ~CoutSilencer() { std::cout.rdbuf(saved); }

private:
  std::ostringstream sink;
  std::streambuf* saved;
};

struct Shape {
  unsigned problems, minTrue, maxTrue, minForms, maxForms, rounds;
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.problems << " problems, " << s.minTrue << "-" << s.maxTrue << " true variables, " << s.minForms << "-"
      << s.maxForms << " forms, " << s.rounds << " bound sets each";
}

class RandomAgreement : public ::testing::TestWithParam<Shape> {};

TEST_P(RandomAgreement, ExactAndHybridAgreeWithCertificates) {
  const Shape shape = GetParam();
  Generator gen(1234u + shape.maxForms * 7u + shape.maxTrue);
  unsigned sat = 0, unsat = 0;
  const CoutSilencer quiet;  // the hybrid's "GLPK: ..." lines
  for (unsigned n = 0; n < shape.problems; ++n) {
    const unsigned nrTrue =
        static_cast<unsigned>(gen.pick(static_cast<int>(shape.minTrue), static_cast<int>(shape.maxTrue)));
    const unsigned nrForms =
        static_cast<unsigned>(gen.pick(static_cast<int>(shape.minForms), static_cast<int>(shape.maxForms)));
    Problem p(nrTrue, nrForms);
    gen.build(p, nrForms);
    SimplexQ exact(p.names, nrTrue, true);
    FastSimplex hybrid(p.names, nrTrue, true);
    p.assignAll(exact);
    p.assignAll(hybrid);
    const SimplexQ::_internalState resetExact(exact.getInternalState());
    const SimplexQ::_internalState resetHybrid(hybrid.getInternalState());
    for (unsigned round = 0; round < shape.rounds; ++round) {
      const std::vector<Assertion> as = gen.bounds(p);
      exact.setInternalState(resetExact);
      hybrid.setInternalState(resetHybrid);
      BoundRecord recExact(p.size()), recHybrid(p.size());
      const std::vector<bool> rExact = assertAll(exact, as, recExact);
      const std::vector<bool> rHybrid = assertAll(hybrid, as, recHybrid);
      ASSERT_EQ(rExact, rHybrid) << "problem " << n << " round " << round;
      const bool answerExact = exact.check();
      const bool answerHybrid = hybrid.check();
      ASSERT_TRUE(certifies(exact, answerExact, p, recExact)) << "exact, problem " << n << " round " << round;
      ASSERT_TRUE(certifies(hybrid, answerHybrid, p, recHybrid)) << "hybrid, problem " << n << " round " << round;
      ASSERT_EQ(answerExact, answerHybrid) << "problem " << n << " round " << round;
      (answerExact ? sat : unsat)++;
    }
  }
  // Both answers must have been exercised for the comparison to mean much.
  EXPECT_GT(sat, shape.problems * shape.rounds / 10);
  EXPECT_GT(unsat, shape.problems * shape.rounds / 10);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RandomAgreement,
                         ::testing::Values(Shape{300, 1, 3, 1, 4, 4},    // tiny: many degenerate cases
                                           Shape{120, 3, 8, 3, 12, 4},   // small
                                           Shape{25, 10, 25, 15, 40, 3}  // larger tableaux, longer pivot runs
                                           ),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return "shape" + std::to_string(info.index);
                         });

}  // namespace
