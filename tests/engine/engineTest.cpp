// The two engines behind one interface. The online engine against hylra's
// offline loop on random formulas built through the compiler: clauses over
// atoms of a few forms, added in rounds with a check after each (as an
// incremental front end does), under random assumptions; both must give the
// same answers, and every model is checked exactly by the engine itself
// before it answers. Then what every engine must offer alike: facts, failed
// assumptions, core shrinking and the time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "linearAtom.h"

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
std::vector<Answer> run(const Script& s, EngineKind kind, unsigned seed = 0) {
  const std::unique_ptr<Engine> owned = Engine::create(kind);
  Engine& engine = *owned;
  engine.setRandomSeed(seed);
  EXPECT_EQ(engine.kind(), kind);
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
      // The reported assumptions are a subset of those given, and enough.
      const std::vector<Lit> failed = engine.unsatAssumptions();
      for (Lit u : failed) EXPECT_NE(std::find(assume.begin(), assume.end(), u), assume.end());
      EXPECT_EQ(engine.check(failed), Answer::Unsat);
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

// ---------------------------------------------------------------------------
// The calls both engines offer, run on each.

class EachEngine : public ::testing::TestWithParam<EngineKind> {
protected:
  void SetUp() override { engine = Engine::create(GetParam()); }

  unsigned var(const std::string& name) { return engine->compiler().getNumVar(name); }
  // The atom sum(coeff * var) op rhs.
  Lit atom(const std::vector<std::pair<unsigned, int>>& terms, comparator op, FastRational rhs) {
    return linearAtom(*engine, terms, op, rhs);
  }
  void clause(std::initializer_list<Lit> lits) {
    vec<Lit> cl;
    for (Lit p : lits) cl.push(p);
    engine->compiler().addClause(cl);
  }

  std::unique_ptr<Engine> engine;
};

INSTANTIATE_TEST_SUITE_P(Engines, EachEngine, ::testing::Values(EngineKind::Online, EngineKind::Offline),
                         [](const ::testing::TestParamInfo<EngineKind>& info) {
                           return info.param == EngineKind::Online ? "online" : "offline";
                         });

TEST_P(EachEngine, StrictBoundsGiveAnExactModelInsideTheOpenInterval) {
  const unsigned x = var("x"), y = var("y");
  // 0 < x < y < 1/3, x + y >= 1/4
  engine->addFact(~atom({{x, 1}}, LESS_OR_EQUAL, FastRational(0)));
  engine->addFact(~atom({{x, 1}, {y, -1}}, GREATER_OR_EQUAL, FastRational(0)));
  engine->addFact(~atom({{y, 1}}, GREATER_OR_EQUAL, FastRational(1, 3)));
  engine->addFact(atom({{x, 1}, {y, 1}}, GREATER_OR_EQUAL, FastRational(1, 4)));
  ASSERT_EQ(engine->check({}), Answer::Sat);
  const FastRational vx = engine->realValue(x), vy = engine->realValue(y);
  EXPECT_LT(FastRational(0), vx);
  EXPECT_LT(vx, vy);
  EXPECT_LT(vy, FastRational(1, 3));
  EXPECT_LE(FastRational(1, 4), vx + vy);
}

TEST_P(EachEngine, FactsHoldInEveryCheckAndAreNotReportedAsFailedAssumptions) {
  const unsigned x = var("x");
  const Lit small = atom({{x, 1}}, LESS_OR_EQUAL, FastRational(1));
  const Lit big = atom({{x, 1}}, GREATER_OR_EQUAL, FastRational(2));
  const Lit other = engine->compiler().newAuxiliary();
  engine->addFact(small);
  ASSERT_EQ(engine->check({other, big}), Answer::Unsat);
  EXPECT_EQ(engine->unsatAssumptions(), std::vector<Lit>{big});
  ASSERT_EQ(engine->check({other}), Answer::Sat);
  EXPECT_TRUE(engine->boolValue(small));
  EXPECT_LE(engine->realValue(x), FastRational(1));
  // Contradicting facts: unsat with no failed assumption.
  engine->addFact(big);
  ASSERT_EQ(engine->check({other}), Answer::Unsat);
  EXPECT_TRUE(engine->unsatAssumptions().empty());
}

TEST_P(EachEngine, ShrinkCoreDropsTheAssumptionsTheConflictDoesNotNeed) {
  // Trackers t0..t5 guard x >= i for even i and x <= i - 1 for odd i, so that
  // x >= 4 (t4) and x <= 0 (t1) clash, and so do other pairs; a kept selector
  // guards a fact that plays no part.
  const unsigned x = var("x"), y = var("y");
  std::vector<Lit> trackers;
  for (int i = 0; i < 6; ++i) {
    const Lit t = engine->compiler().newAuxiliary();
    trackers.push_back(t);
    const Lit bound = i % 2 == 0 ? atom({{x, 1}}, GREATER_OR_EQUAL, FastRational(i))
                                 : atom({{x, 1}}, LESS_OR_EQUAL, FastRational(i - 1));
    clause({~t, bound});
  }
  const Lit selector = engine->compiler().newAuxiliary();
  clause({~selector, atom({{y, 1}}, GREATER_OR_EQUAL, FastRational(7))});
  std::vector<Lit> all = trackers;
  all.push_back(selector);
  ASSERT_EQ(engine->check(all), Answer::Unsat);
  const std::vector<Lit> core = engine->shrinkCore({selector}, trackers);
  // Every member is an assumption given; no tracker can be dropped.
  std::vector<Lit> kept;
  for (Lit p : core) {
    ASSERT_NE(std::find(all.begin(), all.end(), p), all.end());
    if (p != selector) kept.push_back(p);
  }
  ASSERT_EQ(kept.size(), 2u) << "a clashing pair is minimal";
  EXPECT_EQ(engine->check(core), Answer::Unsat);
  for (Lit drop : kept) {
    std::vector<Lit> fewer;
    for (Lit p : core)
      if (p != drop) fewer.push_back(p);
    EXPECT_EQ(engine->check(fewer), Answer::Sat);
  }
}

TEST_P(EachEngine, ADeadlineInThePastAnswersUnknownWithReasonTimeout) {
  const unsigned x = var("x");
  engine->addFact(atom({{x, 1}}, GREATER_OR_EQUAL, FastRational(3)));
  engine->setTimeLimit(-1);
  EXPECT_EQ(engine->check({}), Answer::Unknown);
  EXPECT_EQ(engine->reasonUnknown(), "timeout");
  // Without the limit the same engine answers.
  engine->setTimeLimit(0);
  EXPECT_EQ(engine->check({}), Answer::Sat);
  EXPECT_TRUE(engine->reasonUnknown().empty());
}

// A problem no engine decides quickly: n+1 pigeons in n holes.
void addPigeons(FormulaCompiler& c, int n) {
  std::vector<std::vector<Lit>> in(n + 1);
  for (int p = 0; p <= n; ++p)
    for (int h = 0; h < n; ++h) {
      const Lit l = c.newAuxiliary();
      in[p].push_back(l);
    }
  for (int p = 0; p <= n; ++p) {
    vec<Lit> some;
    for (int h = 0; h < n; ++h) some.push(in[p][h]);
    c.addClause(some);
  }
  for (int h = 0; h < n; ++h)
    for (int p = 0; p <= n; ++p)
      for (int q = p + 1; q <= n; ++q) c.addBinaryClause(~in[p][h], ~in[q][h]);
}

TEST_P(EachEngine, ALongSearchStopsAtTheTimeLimit) {
  addPigeons(engine->compiler(), 12);
  engine->setTimeLimit(0.2);
  EXPECT_EQ(engine->check({}), Answer::Unknown);
  EXPECT_EQ(engine->reasonUnknown(), "timeout");
}

TEST_P(EachEngine, StatisticsCountTheChecks) {
  const unsigned x = var("x");
  engine->addFact(atom({{x, 1}}, GREATER_OR_EQUAL, FastRational(3)));
  engine->check({});
  engine->check({});
  std::ostringstream out;
  engine->printStatistics(out);
  EXPECT_NE(out.str().find(" :checks 2\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" :conflicts "), std::string::npos);
}

TEST_P(EachEngine, EverySeedGivesTheSameAnswers) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const Script s = randomScript(rng);
    EXPECT_EQ(run(s, GetParam()), run(s, GetParam(), seed * 7919)) << "seed " << seed;
  }
}

}  // namespace
