// Side-by-side measurement of the exact simplex alone and the hybrid
// (GLPK basis first, then the exact check) on random bound problems.
//
// Each problem is a random tableau: true variables and form variables with
// sparse rows of two or three small integer coefficients; a tenth of the forms are sums of two others, so
// that infeasibility can hide behind a pivot. It is built once and checked
// on several bound sets in turn, the way the SMT loop does (restore the
// unbounded snapshot, assert, check; the basis persists). Feasible sets
// enclose a random point; infeasible ones add a bound on a sum form that
// contradicts the bounds of its parts. The two engines must agree.
//
// Usage: simplexBench [seed] [largest row count, default 200; 300 takes minutes]
#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "simplex/fastSimplex.h"

namespace {

double now() {
  timeval t;
  gettimeofday(&t, nullptr);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

struct BoundSet {
  std::vector<std::pair<unsigned, lowerBoundQ>> lowers;
  std::vector<std::pair<unsigned, upperBoundQ>> uppers;
};

struct Instance {
  std::vector<std::string> names;
  unsigned nrTrue = 0;
  std::vector<LinearForm<FastRational>> rows;        // of variables nrTrue, nrTrue+1, ...
  std::vector<std::pair<unsigned, unsigned>> sumOf;  // row index -> parents (or self)
};

class Generator {
public:
  explicit Generator(unsigned seed) : rng(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  void build(Instance& in, unsigned nrTrue, unsigned nrRows) {
    in.nrTrue = nrTrue;
    unsigned sums = 0;
    for (unsigned i = 0; i < nrTrue; ++i) in.names.push_back("x" + std::to_string(i));
    for (unsigned i = 0; i < nrRows; ++i) in.names.push_back("");
    for (unsigned r = 0; r < nrRows; ++r) {
      in.rows.emplace_back(in.names);
      LinearForm<FastRational>& row = in.rows.back();
      const bool lastChance = r + 1 == nrRows && sums == 0;
      if (r >= 2 && (pick(0, 9) == 0 || lastChance)) {  // sum of two earlier rows
        ++sums;
        const unsigned a = static_cast<unsigned>(pick(0, static_cast<int>(r) - 1));
        const unsigned b = static_cast<unsigned>(pick(0, static_cast<int>(r) - 1));
        row.addTimes(FastRational(1), in.rows[a]);
        row.addTimes(FastRational(1), in.rows[b]);
        in.sumOf.emplace_back(a, b);
        continue;
      }
      const int terms = pick(2, 3);
      for (int t = 0; t < terms; ++t) {
        const unsigned x = static_cast<unsigned>(pick(0, static_cast<int>(nrTrue) - 1));
        if (!row.hasNonZero(x)) row.addMonomial(x, FastRational(pick(1, 3) * (pick(0, 1) ? 1 : -1)));
      }
      in.sumOf.emplace_back(r, r);
    }
  }

  BoundSet bounds(const Instance& in, bool feasible) {
    const unsigned n = in.nrTrue;
    std::vector<FastRational> value(n + in.rows.size());
    for (unsigned i = 0; i < n; ++i) value[i] = FastRational(pick(-20, 20), static_cast<uword>(pick(1, 3)));
    for (unsigned r = 0; r < in.rows.size(); ++r)
      for (auto it = in.rows[r].begin(); it != in.rows[r].end(); ++it) value[n + r] += *it * value[it.index()];
    BoundSet b;
    for (unsigned r = 0; r < in.rows.size(); ++r) {
      const unsigned v = n + r;
      const int kind = pick(0, 3);
      const FastRational below = value[v] - FastRational(pick(0, 4)), above = value[v] + FastRational(pick(0, 4));
      if (kind != 1) b.lowers.emplace_back(v, lowerBoundQ(coordinateQ(below, FastRational(below == value[v] ? 0 : 1))));
      if (kind != 0) b.uppers.emplace_back(v, upperBoundQ(coordinateQ(above)));
    }
    if (!feasible) {
      // Pick a sum form f = a + b with lower bounds on a and b; force f
      // strictly below their sum. (Also bound the parents from below.)
      for (int tries = 0; tries < 1000; ++tries) {
        const unsigned r = static_cast<unsigned>(pick(0, static_cast<int>(in.rows.size()) - 1));
        if (in.sumOf[r].first == r) continue;
        const unsigned a = in.sumOf[r].first, c = in.sumOf[r].second;
        const FastRational la = value[n + a], lc = value[n + c];
        b.lowers.emplace_back(n + a, lowerBoundQ(coordinateQ(la)));
        b.lowers.emplace_back(n + c, lowerBoundQ(coordinateQ(lc)));
        b.uppers.emplace_back(n + r, upperBoundQ(coordinateQ(la + lc, FastRational(-1))));
        break;
      }
    }
    // Interleave the order of assertion a little, as atoms come in solver order.
    std::shuffle(b.lowers.begin(), b.lowers.end(), rng);
    std::shuffle(b.uppers.begin(), b.uppers.end(), rng);
    return b;
  }

private:
  std::mt19937 rng;
};

template <class S>
bool run(S& s, const typename SimplexQ::_internalState& reset, const BoundSet& b) {
  s.setInternalState(reset);
  for (unsigned k = 0; k < b.lowers.size() || k < b.uppers.size(); ++k) {
    if (k < b.lowers.size() && s.isSatisfied()) s.assertLowerBound(b.lowers[k].first, b.lowers[k].second);
    if (k < b.uppers.size() && s.isSatisfied()) s.assertUpperBound(b.uppers[k].first, b.uppers[k].second);
  }
  return s.check();
}

struct Totals {
  double exactTime = 0, hybridTime = 0, glpkTime = 0, importTime = 0;
  unsigned long exactPivots = 0, hybridPivots = 0, sat = 0, checks = 0;
};

}  // namespace

int main(int argc, char** argv) {
  setupFloatingPointArithmetic();
  const unsigned seed = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1;
  Generator gen(seed);
  std::ostream report(std::cout.rdbuf());
  std::ostringstream sink;  // the hybrid's own lines ("GLPK: sat", ...)
  std::cout.rdbuf(sink.rdbuf());

  const unsigned largest = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 200;
  const unsigned sizes[] = {20, 50, 100, 200, 300};
  const unsigned problemsPerSize = 4, setsPerProblem = 6;
  report << "rows  cols  bounds      checks  sat | exact: pivots  ms      | hybrid: pivots  ms      (GLPK  import) | "
            "time ratio\n";
  for (unsigned rows : sizes) {
    if (rows > largest) break;
    for (int feasible = 1; feasible >= 0; --feasible) {
      Totals t;
      for (unsigned p = 0; p < problemsPerSize; ++p) {
        Instance in;
        gen.build(in, rows, rows);
        SimplexQ exact(in.names, in.nrTrue, true);
        FastSimplex hybrid(in.names, in.nrTrue, true);
        for (unsigned r = 0; r < in.rows.size(); ++r) {
          exact.assignBasic(in.nrTrue + r, in.rows[r]);
          hybrid.assignBasic(in.nrTrue + r, in.rows[r]);
        }
        const SimplexQ::_internalState resetExact(exact.getInternalState());
        const SimplexQ::_internalState resetHybrid(hybrid.getInternalState());
        for (unsigned k = 0; k < setsPerProblem; ++k) {
          const BoundSet b = gen.bounds(in, feasible);
          const unsigned pe = exact.getPivotCounter(), ph = hybrid.getPivotCounter();
          const double glpkBefore = hybrid.getCheckTimeF(), importBefore = hybrid.getTransferTimeFtoQ();
          double t0 = now();
          const bool answerExact = run(exact, resetExact, b);
          double t1 = now();
          const bool answerHybrid = run(hybrid, resetHybrid, b);
          double t2 = now();
          if (answerExact != answerHybrid) {
            report << "DISAGREEMENT at rows " << rows << std::endl;
            return 1;
          }
          t.exactTime += t1 - t0;
          t.hybridTime += t2 - t1;
          t.glpkTime += hybrid.getCheckTimeF() - glpkBefore;
          t.importTime += hybrid.getTransferTimeFtoQ() - importBefore;
          t.exactPivots += exact.getPivotCounter() - pe;
          t.hybridPivots += hybrid.getPivotCounter() - ph;
          t.sat += answerExact;
          ++t.checks;
        }
      }
      report << std::setw(4) << rows << "  " << std::setw(4) << rows << "  " << std::setw(10)
             << (feasible ? "feasible" : "infeasible") << "  " << std::setw(6) << t.checks << "  " << std::setw(3)
             << t.sat << " |        " << std::setw(7) << t.exactPivots << "  " << std::fixed << std::setprecision(1)
             << std::setw(7) << t.exactTime * 1e3 << " |         " << std::setw(7) << t.hybridPivots << "  "
             << std::setw(7) << t.hybridTime * 1e3 << " (" << std::setw(6) << t.glpkTime * 1e3 << " " << std::setw(7)
             << t.importTime * 1e3 << ") | " << std::setprecision(2) << std::setw(6)
             << (t.hybridTime > 0 ? t.exactTime / t.hybridTime : 0.0) << "\n"
             << std::defaultfloat << std::flush;
    }
  }
  report << "pivots: all pivots of the exact tableau (in the hybrid: basis import plus exact repair);\n"
            "GLPK, import: milliseconds of the hybrid spent in GLPK and in the basis import;\n"
            "time ratio: exact-only time / hybrid time (above 1: the hybrid is faster)\n";
  std::cout.rdbuf(report.rdbuf());
  return 0;
}
