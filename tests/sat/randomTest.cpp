// Randomized cross-checks of the solver's verdicts: against brute-force
// enumeration for formulas of up to 16 variables (under several parameter
// settings, with assumptions and incremental additions), and against the
// picosat solver as an oracle for larger random 3-SAT formulas.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sat/Solver.h"
#include "satTestSupport.h"

namespace {

struct Config {
  const char* name;
  void (*apply)(Solver&);
};

const Config configs[] = {
    {"defaults", [](Solver&) {}},
    {"local minimisation", [](Solver& s) { s.expensive_ccmin = false; }},
    {"positive polarity", [](Solver& s) { s.polarity_mode = Solver::polarity_true; }},
    {"random polarity and decisions",
     [](Solver& s) {
       s.polarity_mode = Solver::polarity_rnd;
       s.random_var_freq = 0.5;
     }},
    {"frequent restarts and reductions",
     [](Solver& s) {
       s.restart_first = 2;
       s.restart_inc = 1.1;
       s.learntsize_factor = 0.02;
       s.learntsize_inc = 1.01;
     }},
};

// Checks the verdict of s under assumps against brute force, including
// the model or the conflict. Returns the verdict.
bool checkSolve(Solver& s, int nvars, const Cnf& cnf, const std::vector<int>& assumps) {
  vec<Lit> as;
  toVec(assumps, as);
  const bool sat = s.solve(as);
  EXPECT_EQ(sat, bruteForceSat(nvars, cnf, assumps));
  if (sat) {
    EXPECT_TRUE(modelSatisfies(s, cnf));
    EXPECT_TRUE(s.verifyModel());
    for (int a : assumps) EXPECT_EQ(s.modelValue(dimacsLit(a)), l_True);
    EXPECT_EQ(s.conflict.size(), 0);
    // The level-0 assignments and modelVars name every assigned variable
    // of the model once.
    std::vector<int> named(static_cast<std::size_t>(s.nVars()), 0);
    for (int i = 0; i < s.rootAssignments(); ++i) ++named[static_cast<std::size_t>(s.rootVar(i))];
    for (int i = 0; i < s.modelVars.size(); ++i) ++named[static_cast<std::size_t>(s.modelVars[i])];
    for (Var v = 0; v < s.nVars(); ++v)
      EXPECT_EQ(named[static_cast<std::size_t>(v)], s.model[v] == l_Undef ? 0 : 1) << "variable " << v;
  } else if (s.conflict.size() == 0) {
    // No assumption is to blame: the clauses alone are unsatisfiable.
    EXPECT_FALSE(s.okay());
    EXPECT_FALSE(bruteForceSat(nvars, cnf));
  } else {
    // conflict holds negated assumptions whose assumption alone
    // already makes the clauses unsatisfiable.
    EXPECT_TRUE(s.okay());
    std::vector<int> failed;
    for (const Lit& p : s.conflict) {
      const int l = sign(p) ? -(var(p) + 1) : var(p) + 1;
      bool isNegatedAssumption = false;
      for (int a : assumps) isNegatedAssumption = isNegatedAssumption || a == -l;
      EXPECT_TRUE(isNegatedAssumption) << "conflict literal " << p;
      failed.push_back(-l);
    }
    EXPECT_FALSE(bruteForceSat(nvars, cnf, failed));
  }
  EXPECT_EQ(s.model.size(), sat ? s.nVars() : 0);
  return sat;
}

TEST(BruteForce, VerdictsModelsAndConflicts) {
  for (const Config& config : configs) {
    SCOPED_TRACE(config.name);
    std::mt19937 rng(2026);
    int satCount = 0, unsatCount = 0;
    for (int round = 0; round < 300; round++) {
      const int nvars = 1 + static_cast<int>(rng() % 16);
      const int maxLen = 2 + static_cast<int>(rng() % 4);
      const int nclauses = 1 + static_cast<int>(rng() % (3 * nvars + 1));
      Cnf cnf = randomCnf(rng, nvars, nclauses, maxLen);
      SCOPED_TRACE("round " + std::to_string(round));

      Solver s;
      config.apply(s);
      load(s, nvars, cnf);
      const bool sat = checkSolve(s, nvars, cnf, {});
      (sat ? satCount : unsatCount)++;

      // Assumptions, then clauses added between solves.
      for (int step = 0; step < 3 && s.okay(); step++) {
        std::vector<int> assumps;
        const int k = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < k; i++) {
          const int v = 1 + static_cast<int>(rng() % nvars);
          assumps.push_back(rng() % 2 ? v : -v);
        }
        checkSolve(s, nvars, cnf, assumps);
        const Cnf more = randomCnf(rng, nvars, 1 + static_cast<int>(rng() % 3), 3);
        for (const auto& c : more) {
          cnf.push_back(c);
          vec<Lit> ps;
          toVec(c, ps);
          s.addClause(ps);
        }
        checkSolve(s, nvars, cnf, {});
      }
      if (HasFailure()) return;
    }
    // The generator must produce both answers for the check to mean much.
    EXPECT_GT(satCount, 50);
    EXPECT_GT(unsatCount, 50);
  }
}

// Path of picosat, or empty when it is not installed.
std::string findPicosat() {
  for (const char* path : {"/usr/bin/picosat", "/usr/local/bin/picosat"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// Asks picosat about cnf; returns 10 (sat), 20 (unsat) or another code on failure.
int picosatVerdict(const std::string& picosat, int nvars, const Cnf& cnf) {
  char name[] = "/tmp/hylra-sat-oracle-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return -1;
  close(fd);
  {
    std::ofstream out(name);
    out << "p cnf " << nvars << " " << cnf.size() << "\n";
    for (const auto& c : cnf) {
      for (int l : c) out << l << " ";
      out << "0\n";
    }
  }
  const std::string cmd = picosat + " " + name + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  std::remove(name);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Oracle, Random3SatAgainstPicosat) {
  const std::string picosat = findPicosat();
  if (picosat.empty()) GTEST_SKIP() << "picosat not installed: oracle cross-check not run";

  std::mt19937 rng(4242);
  int satCount = 0, unsatCount = 0;
  for (int round = 0; round < 40; round++) {
    const int nvars = 60 + static_cast<int>(rng() % 90);
    const int nclauses = static_cast<int>(nvars * 4.26);
    const Cnf cnf = random3Sat(rng, nvars, nclauses);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(nvars) + " variables");

    Solver s;
    if (round % 2) {
      s.restart_first = 10;
      s.learntsize_factor = 0.1;
    }
    load(s, nvars, cnf);
    const bool sat = s.solve();
    const int expected = picosatVerdict(picosat, nvars, cnf);
    ASSERT_TRUE(expected == 10 || expected == 20) << "picosat failed";
    EXPECT_EQ(sat, expected == 10);
    if (sat) {
      EXPECT_TRUE(modelSatisfies(s, cnf));
    }
    (sat ? satCount : unsatCount)++;

    // The same formula under three assumptions; the oracle sees them as units.
    std::vector<int> assumps;
    for (int i = 0; i < 3; i++) {
      const int v = 1 + static_cast<int>(rng() % nvars);
      assumps.push_back(rng() % 2 ? v : -v);
    }
    Cnf withUnits = cnf;
    for (int a : assumps) withUnits.push_back({a});
    vec<Lit> as;
    toVec(assumps, as);
    const bool satUnder = s.solve(as);
    EXPECT_EQ(satUnder, picosatVerdict(picosat, nvars, withUnits) == 10);
    if (satUnder) {
      EXPECT_TRUE(modelSatisfies(s, withUnits));
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(satCount, 5);
  EXPECT_GT(unsatCount, 5);
}

TEST(Structured, PigeonholeIsUnsat) {
  for (int holes = 2; holes <= 7; holes++) {
    SCOPED_TRACE(holes);
    int nvars = 0;
    const Cnf php = pigeonhole(holes, nvars);
    Solver s;
    load(s, nvars, php);
    EXPECT_FALSE(s.solve());
    EXPECT_EQ(s.conflict.size(), 0);
    EXPECT_TRUE(s.checkLiteralCount());

    // Without the first pigeon's at-least-one-hole clause the holes suffice.
    Cnf fewer(php.begin() + 1, php.end());
    Solver t;
    load(t, nvars, fewer);
    ASSERT_TRUE(t.solve());
    EXPECT_TRUE(modelSatisfies(t, fewer));
  }
}

}  // namespace
