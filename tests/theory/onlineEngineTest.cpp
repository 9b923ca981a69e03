// The online engine against hylra's offline loop on random formulas built
// through the compiler: clauses over atoms of a few forms, added in rounds
// with a check after each (as an incremental front end does), under random
// assumptions. Both engines must give the same answers, and every model is
// checked exactly by the engine itself before it answers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/smtEngine.h"

namespace {

struct Script {
  unsigned vars;
  std::vector<std::vector<int>> forms;
  struct AtomSpec {
    unsigned form;
    comparator op;
    FastRational rhs;
  };
  std::vector<AtomSpec> atoms;
  std::vector<std::vector<std::vector<int>>> rounds;  // clauses per round, literal = +-(atom + 1)
  std::vector<std::vector<int>> assumptions;          // per round
};

Script randomScript(std::mt19937& rng) {
  Script s;
  s.vars = 2 + rng() % 3;
  for (unsigned k = 0; k < 2 + rng() % 3; ++k) {
    std::vector<int> f(s.vars);
    for (int& c : f) c = static_cast<int>(rng() % 5) - 2;
    s.forms.push_back(f);
  }
  for (unsigned k = 0; k < 6 + rng() % 8; ++k)
    s.atoms.push_back({static_cast<unsigned>(rng() % s.forms.size()), rng() % 2 ? LESS_OR_EQUAL : GREATER_OR_EQUAL,
                       FastRational(static_cast<int>(rng() % 13) - 6, 1 + rng() % 2)});
  const unsigned rounds = 1 + rng() % 4;
  for (unsigned r = 0; r < rounds; ++r) {
    std::vector<std::vector<int>> clauses;
    for (unsigned c = 0; c < 2 + rng() % 5; ++c) {
      std::vector<int> clause;
      for (unsigned l = 0; l < 1 + rng() % 3; ++l) {
        const int a = static_cast<int>(rng() % s.atoms.size()) + 1;
        clause.push_back(rng() % 2 ? a : -a);
      }
      clauses.push_back(clause);
    }
    s.rounds.push_back(clauses);
    std::vector<int> assume;
    for (unsigned l = 0; l < rng() % 3; ++l) {
      const int a = static_cast<int>(rng() % s.atoms.size()) + 1;
      assume.push_back(rng() % 2 ? a : -a);
    }
    s.assumptions.push_back(assume);
  }
  return s;
}

// Runs the script on one engine; the answers of its checks.
std::vector<Answer> run(const Script& s, EngineKind kind) {
  SmtEngine engine(kind);
  FormulaCompiler& c = engine.compiler();
  for (unsigned i = 0; i < s.vars; ++i) c.getNumVar("x" + std::to_string(i));
  std::vector<Lit> atomLits;
  for (const auto& a : s.atoms) {
    LinearForm<FastRational> f(c.numVarNames());
    for (unsigned i = 0; i < s.vars; ++i)
      if (s.forms[a.form][i] != 0) f.addMonomial(i, FastRational(s.forms[a.form][i]));
    atomLits.push_back(c.getPropLit(Proposition(LinearConstraint(f, a.op, a.rhs))));
  }
  auto lit = [&](int l) { return l > 0 ? atomLits[l - 1] : ~atomLits[-l - 1]; };
  std::vector<Answer> answers;
  for (size_t r = 0; r < s.rounds.size(); ++r) {
    for (const auto& clause : s.rounds[r]) {
      vec<Lit> cl;
      for (int l : clause) cl.push(lit(l));
      c.addClause(cl);
    }
    std::vector<Lit> assume;
    for (int l : s.assumptions[r]) assume.push_back(lit(l));
    const Answer a = engine.check(assume);
    answers.push_back(a);
    if (a == Answer::Unsat) {
      // The reported assumptions are a subset of those given.
      for (Lit u : engine.unsatAssumptions()) EXPECT_NE(std::find(assume.begin(), assume.end(), u), assume.end());
    }
  }
  return answers;
}

TEST(OnlineEngine, AgreesWithTheOfflineLoopOnRandomIncrementalScripts) {
  unsigned sat = 0, unsat = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const Script s = randomScript(rng);
    const std::vector<Answer> online = run(s, EngineKind::Online);
    const std::vector<Answer> offline = run(s, EngineKind::Offline);
    ASSERT_EQ(online.size(), offline.size());
    for (size_t i = 0; i < online.size(); ++i) {
      ASSERT_EQ(online[i], offline[i]) << "seed " << seed << " check " << i;
      (online[i] == Answer::Sat ? sat : unsat)++;
    }
  }
  // Both answers must occur, or the comparison proves little.
  EXPECT_GT(sat, 50u);
  EXPECT_GT(unsat, 50u);
}

}  // namespace
