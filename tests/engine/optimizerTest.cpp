// Engine::optimize. Random formulas over a few forms, with a random
// objective, are optimised by the online engine; each optimum is then
// confirmed from its definition by the offline engine, which decides
// satisfiability only: an attained optimum v is reachable (objective = v is
// satisfiable) and nothing is better (strictly better is unsatisfiable); a
// supremum v - ε that no model attains is not reachable (objective >= v is
// unsatisfiable) but approached (objective >= v - 1/1000 is satisfiable); an
// unbounded objective gets past 10^6. The model that comes with an optimum
// must agree with it. Then the fixed cases: lexicographic and box priorities,
// strict optima, the deadline, and an engine that cannot optimise.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "linearAtom.h"

namespace {

// A formula: clauses over atoms of random forms, and an objective.
struct Problem {
  unsigned vars = 0;
  // Stands for form op rhs, where form has one coefficient per variable, zeros included.
  struct AtomSpec {
    std::vector<int> form;
    comparator op;
    FastRational rhs;
  };
  // Clauses refer to atoms by position, so once clauses exist this list may only grow at its end.
  std::vector<AtomSpec> atoms;
  std::vector<std::vector<int>> clauses;  // literal = +-(atom + 1)
  std::vector<int> objective;             // coefficients
  // Added to the weighted sum of the variables to give the objective's value.
  FastRational constant;
  bool maximize = true;
};

// All choices come from rng, so with the same build the seed in a failure message rebuilds the
// problem. Adding or removing a draw shifts the later ones and changes the mix of answers that the
// test counts.
Problem randomProblem(std::mt19937& rng) {
  Problem p;
  p.vars = 2 + rng() % 3;
  std::vector<std::vector<int>> forms;
  // The limit is drawn again before each round, which gives 2 to 5 forms. Moving it into a
  // variable would change the sequence of draws.
  for (unsigned k = 0; k < 2 + rng() % 4; ++k) {
    std::vector<int> f(p.vars);
    // Coefficients run from -2 to 2, so a form can come out all zero; Built::atom handles that
    // case.
    for (int& c : f) c = static_cast<int>(rng() % 5) - 2;
    forms.push_back(f);
  }
  for (unsigned k = 0; k < 4 + rng() % 10; ++k)
    p.atoms.push_back({forms[rng() % forms.size()], rng() % 2 ? LESS_OR_EQUAL : GREATER_OR_EQUAL,
                       FastRational(static_cast<int>(rng() % 13) - 6, 1 + rng() % 2)});
  // Most variables are boxed in, by strict or non-strict bounds, so that
  // finite optima are common.
  for (unsigned i = 0; i < p.vars; ++i) {
    std::vector<int> unit(p.vars, 0);
    unit[i] = 1;
    for (comparator op : {LESS_OR_EQUAL, GREATER_OR_EQUAL}) {
      // About one bound in five is left out, so that unbounded objectives occur too.
      if (rng() % 5 == 0) continue;
      const int bound = static_cast<int>(rng() % 9) + 1;
      const bool strict = rng() % 2 == 0;
      // A strict bound is stored as its opposite and used negated: x < 5 becomes the atom x >= 5
      // with a negative literal. Upper bounds are positive and lower bounds negative, so the box
      // itself contains the origin and cannot be empty.
      p.atoms.push_back({unit, strict ? -op : op, FastRational(op == LESS_OR_EQUAL ? bound : -bound)});
      // The size after the push is already the atom's index plus one: a ninth atom has index 8 and
      // literal 9.
      const int a = static_cast<int>(p.atoms.size());
      p.clauses.push_back({strict ? -a : a});
    }
  }
  for (unsigned c = 0; c < 2 + rng() % 6; ++c) {
    std::vector<int> clause;
    for (unsigned l = 0; l < 1 + rng() % 3; ++l) {
      // Drawn from the whole list, so these clauses can also use the bound atoms added above.
      const int a = static_cast<int>(rng() % p.atoms.size()) + 1;
      clause.push_back(rng() % 2 ? a : -a);
    }
    p.clauses.push_back(clause);
  }
  p.objective.resize(p.vars);
  // All coefficients may be zero, which leaves a constant objective.
  for (int& c : p.objective) c = static_cast<int>(rng() % 5) - 2;
  p.constant = FastRational(static_cast<int>(rng() % 7) - 3, 1 + rng() % 3);
  p.maximize = rng() % 2 == 0;
  return p;
}

bool allZero(const std::vector<int>& f) {
  for (int c : f)
    if (c != 0) return false;
  return true;
}

// An engine holding the problem's clauses.
class Built {
public:
  // The variables are registered first and in order, because atom and objective use a
  // coefficient's position as the variable's number. The atoms follow, since the clauses need
  // their literals.
  Built(EngineKind kind, const Problem& p) : engine(Engine::create(kind)), problem(p) {
    FormulaCompiler& c = engine->compiler();
    for (unsigned i = 0; i < p.vars; ++i) c.getNumVar("x" + std::to_string(i));
    std::vector<Lit> atoms;
    for (const auto& a : p.atoms) atoms.push_back(atom(a.form, a.op, false, a.rhs));
    for (const auto& clause : p.clauses) {
      vec<Lit> cl;
      // Literal 3 means atoms[2] and -3 its negation; the offset of one exists because 0 has no
      // sign.
      for (int l : clause) cl.push(l > 0 ? atoms[l - 1] : ~atoms[-l - 1]);
      c.addClause(cl);
    }
  }

  // form op rhs; strict makes <= into < and >= into >.
  Lit atom(const std::vector<int>& form, comparator op, bool strict, const FastRational& rhs) {
    FormulaCompiler& c = engine->compiler();
    // Without variables the atom is just 0 op rhs and is decided here. For 0 <= 3 the sign of -3
    // is negative, so it holds; for 0 < 0 the sign is zero, so the strict form fails.
    if (allZero(form)) {
      const int s = (-rhs).sign();  // the sign of 0 - rhs
      const bool holds = op == LESS_OR_EQUAL ? (strict ? s < 0 : s <= 0) : (strict ? s > 0 : s >= 0);
      return holds ? c.trueVar() : ~c.trueVar();
    }
    LinearForm<FastRational> f(c.numVarNames());
    for (unsigned i = 0; i < form.size(); ++i)
      if (form[i] != 0) f.addMonomial(i, FastRational(form[i]));
    // The constraint is built from a non-strict comparison, so form < rhs is expressed as not
    // (form >= rhs).
    if (strict) return ~c.getPropLit(Proposition(LinearConstraint(f, -op, rhs)));
    return c.getPropLit(Proposition(LinearConstraint(f, op, rhs)));
  }
  // The objective op v.
  Lit objectiveAtom(comparator op, bool strict, const FastRational& v) {
    // The constant moves to the right-hand side: 2x + 1/2 >= 3 becomes 2x >= 5/2.
    return atom(problem.objective, op, strict, v - problem.constant);
  }
  Objective objective() const {
    Objective o;
    // Zero coefficients are skipped, so a constant objective has no terms at all.
    for (unsigned i = 0; i < problem.vars; ++i)
      if (problem.objective[i] != 0) o.terms.emplace_back(i, FastRational(problem.objective[i]));
    o.constant = problem.constant;
    o.maximize = problem.maximize;
    return o;
  }
  // Recomputes the objective from the variables' values instead of relying on the reported
  // optimum. It needs a current model, so call it after a Sat answer and before the next check.
  FastRational objectiveInModel() const {
    FastRational v = problem.constant;
    for (unsigned i = 0; i < problem.vars; ++i) v += FastRational(problem.objective[i]) * engine->realValue(i);
    return v;
  }

  std::unique_ptr<Engine> engine;
  // Only a reference, so the problem must outlive this object.
  const Problem& problem;
};

// Text for failure messages, such as "7 - eps" for a supremum of 7 that is not attained.
std::string describe(const Optimum& o) {
  if (o.kind == Optimum::Unbounded) return "unbounded";
  std::ostringstream out;
  out << o.value << (o.epsilon < 0 ? " - eps" : o.epsilon > 0 ? " + eps" : "");
  return out.str();
}

}  // namespace

TEST(Optimizer, EveryOptimumMeetsItsDefinitionOnRandomProblems) {
  unsigned attained = 0, strict = 0, unbounded = 0, unsat = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    const Problem p = randomProblem(rng);
    Built online(EngineKind::Online, p);
    const Answer answer = online.engine->optimize({}, {online.objective()}, ObjectivePriority::Lexicographic);
    // A separate engine with the same clauses, so nothing the optimising search adds can influence
    // the confirmation.
    Built oracle(EngineKind::Offline, p);
    if (answer == Answer::Unsat) {
      ++unsat;
      EXPECT_EQ(oracle.engine->check({}), Answer::Unsat) << "seed " << seed;
      continue;
    }
    ASSERT_EQ(answer, Answer::Sat) << "seed " << seed;
    ASSERT_EQ(online.engine->optima().size(), 1u);
    const Optimum o = online.engine->optima()[0];
    const std::string at = "seed " + std::to_string(seed) + ", optimum " + describe(o);
    // The direction of improvement: with the strict flag set it asks for something better than a
    // value, without it for something at least as good.
    const comparator towards = p.maximize ? GREATER_OR_EQUAL : LESS_OR_EQUAL;
    // Read now, because the check at the end of the round may replace the model.
    const FastRational inModel = online.objectiveInModel();
    if (o.kind == Optimum::Unbounded) {
      ++unbounded;
      const FastRational far(p.maximize ? 1000000 : -1000000);
      EXPECT_EQ(oracle.engine->check({oracle.objectiveAtom(towards, false, far)}), Answer::Sat) << at;
    } else if (o.epsilon == 0) {
      ++attained;
      EXPECT_EQ(inModel, o.value) << at;
      // Equality is asked for as two assumptions, >= and <=, since atoms have only these two
      // comparisons.
      EXPECT_EQ(oracle.engine->check({oracle.objectiveAtom(GREATER_OR_EQUAL, false, o.value),
                                      oracle.objectiveAtom(LESS_OR_EQUAL, false, o.value)}),
                Answer::Sat)
          << at;
      EXPECT_EQ(oracle.engine->check({oracle.objectiveAtom(towards, true, o.value)}), Answer::Unsat) << at;
    } else {
      ++strict;
      EXPECT_EQ(o.epsilon, p.maximize ? -1 : 1) << at;
      // A value that is not attained can only be approached, so the model must lie strictly on the
      // worse side of it.
      EXPECT_TRUE(p.maximize ? inModel < o.value : o.value < inModel) << at;
      // For a supremum of 7 this is 6999/1000, for an infimum of 7 it is 7001/1000.
      const FastRational near = o.value + FastRational(p.maximize ? -1 : 1, 1000);
      EXPECT_EQ(oracle.engine->check({oracle.objectiveAtom(towards, false, o.value)}), Answer::Unsat) << at;
      EXPECT_EQ(oracle.engine->check({oracle.objectiveAtom(towards, false, near)}), Answer::Sat) << at;
    }
    // The search's own atoms do not outlive it.
    EXPECT_EQ(online.engine->check({}), Answer::Sat) << at;
  }
  // Every kind of answer must occur, or the comparison proves little.
  EXPECT_GT(attained, 40u);
  EXPECT_GT(strict, 20u);
  EXPECT_GT(unbounded, 20u);
  EXPECT_GT(unsat, 20u);
}

namespace {

// GoogleTest makes a new fixture for each test, so facts pile up within one test but do not reach
// the next.
class Fixed : public ::testing::Test {
protected:
  unsigned var(const std::string& name) { return engine->compiler().getNumVar(name); }
  Lit atom(const std::vector<std::pair<unsigned, int>>& terms, comparator op, FastRational rhs) {
    return linearAtom(*engine, terms, op, rhs);
  }
  // Terms pair a variable's number with its coefficient; the constant keeps its default.
  static Objective objective(std::vector<std::pair<unsigned, int>> terms, bool maximize) {
    Objective o;
    for (const auto& t : terms) o.terms.emplace_back(t.first, FastRational(t.second));
    o.maximize = maximize;
    return o;
  }

  std::unique_ptr<Engine> engine = Engine::create(EngineKind::Online);
};

}  // namespace

TEST_F(Fixed, LexicographicKeepsEarlierOptimaAndBoxDoesNot) {
  const unsigned x = var("x"), y = var("y");
  // x + y <= 10, 0 <= x <= 7, y >= 0: lexicographically x = 7, then y = 3;
  // on their own x reaches 7 and y 10.
  engine->addFact(atom({{x, 1}, {y, 1}}, LESS_OR_EQUAL, FastRational(10)));
  engine->addFact(atom({{x, 1}}, LESS_OR_EQUAL, FastRational(7)));
  engine->addFact(atom({{x, 1}}, GREATER_OR_EQUAL, FastRational(0)));
  engine->addFact(atom({{y, 1}}, GREATER_OR_EQUAL, FastRational(0)));
  // The order matters for the lexicographic run: with y first, y would reach 10 and leave x only
  // 0.
  const std::vector<Objective> both = {objective({{x, 1}}, true), objective({{y, 1}}, true)};
  std::vector<FastRational> seen;
  // The callback reads the model at the moment an optimum is reported, so seen shows that the
  // model already fits that objective.
  ASSERT_EQ(engine->optimize({}, both, ObjectivePriority::Lexicographic,
                             [&](std::size_t i, const Optimum&) { seen.push_back(engine->realValue(i == 0 ? x : y)); }),
            Answer::Sat);
  ASSERT_EQ(engine->optima().size(), 2u);
  EXPECT_EQ(engine->optima()[0].value, FastRational(7));
  // Keeping x at 7 leaves 10 - 7 = 3 for y.
  EXPECT_EQ(engine->optima()[1].value, FastRational(3));
  EXPECT_EQ(engine->realValue(x), FastRational(7));
  EXPECT_EQ(engine->realValue(y), FastRational(3));
  EXPECT_EQ(seen, (std::vector<FastRational>{FastRational(7), FastRational(3)}));

  // Runs on the same engine, so it also shows that the limit x = 7 from the first run is gone;
  // otherwise y would stop at 3 again.
  ASSERT_EQ(engine->optimize({}, both, ObjectivePriority::Box), Answer::Sat);
  EXPECT_EQ(engine->optima()[0].value, FastRational(7));
  EXPECT_EQ(engine->optima()[1].value, FastRational(10));
  EXPECT_EQ(engine->realValue(y), FastRational(10));  // the model of the last objective
}

TEST_F(Fixed, TheBestRegionWinsAcrossADisjunction) {
  const unsigned x = var("x");
  // (x <= 3 or 5 < x < 7) and x >= 0: the supremum 7 is not attained, the
  // infimum 0 is.
  const Lit low = atom({{x, 1}}, LESS_OR_EQUAL, FastRational(3));
  // Strict bounds are written as negated non-strict atoms: x > 5 is not (x <= 5).
  const Lit above5 = ~atom({{x, 1}}, LESS_OR_EQUAL, FastRational(5));
  const Lit below7 = ~atom({{x, 1}}, GREATER_OR_EQUAL, FastRational(7));
  // A clause holds only literals, so the conjunction 5 < x < 7 gets a literal of its own to stand
  // for it.
  const Lit high = engine->compiler().newAuxiliary();
  engine->compiler().genAnd(high, {above5, below7});
  vec<Lit> either;
  either.push(low);
  either.push(high);
  engine->compiler().addClause(either);
  engine->addFact(atom({{x, 1}}, GREATER_OR_EQUAL, FastRational(0)));
  ASSERT_EQ(engine->optimize({}, {objective({{x, 1}}, true)}, ObjectivePriority::Lexicographic), Answer::Sat);
  EXPECT_EQ(engine->optima()[0].kind, Optimum::Finite);
  EXPECT_EQ(engine->optima()[0].value, FastRational(7));
  // Minus one means that 7 is approached from below.
  EXPECT_EQ(engine->optima()[0].epsilon, -1);
  EXPECT_LT(FastRational(5), engine->realValue(x));
  EXPECT_LT(engine->realValue(x), FastRational(7));
  // Under the assumption x <= 3 the maximum is 3, attained.
  ASSERT_EQ(engine->optimize({low}, {objective({{x, 1}}, true)}, ObjectivePriority::Lexicographic), Answer::Sat);
  EXPECT_EQ(engine->optima()[0].value, FastRational(3));
  EXPECT_EQ(engine->optima()[0].epsilon, 0);
  // The assumption low applied to the previous call only; this one minimises over both regions
  // again.
  ASSERT_EQ(engine->optimize({}, {objective({{x, 1}}, false)}, ObjectivePriority::Lexicographic), Answer::Sat);
  EXPECT_EQ(engine->optima()[0].value, FastRational(0));
  EXPECT_EQ(engine->realValue(x), FastRational(0));
}

TEST_F(Fixed, UnsatisfiableFormulasAndConstantObjectives) {
  const unsigned x = var("x");
  // No terms are added, so the optimum must be the constant itself, 5/2.
  Objective constant;
  constant.constant = FastRational(5, 2);
  // x has no bounds yet, so -x can fall without limit. The constant objective in front must not
  // prevent that from being found.
  ASSERT_EQ(engine->optimize({}, {constant, objective({{x, -1}}, false)}, ObjectivePriority::Lexicographic),
            Answer::Sat);
  EXPECT_EQ(engine->optima()[0].value, FastRational(5, 2));
  EXPECT_EQ(engine->optima()[1].kind, Optimum::Unbounded);
  engine->addFact(atom({{x, 1}}, GREATER_OR_EQUAL, FastRational(1)));
  // Passed as an assumption and not added as a fact, so that it can be reported as the failed one.
  const Lit contradiction = atom({{x, 1}}, LESS_OR_EQUAL, FastRational(0));
  EXPECT_EQ(engine->optimize({contradiction}, {objective({{x, 1}}, true)}, ObjectivePriority::Box), Answer::Unsat);
  // The earlier call left two optima, which must not survive an Unsat answer.
  EXPECT_TRUE(engine->optima().empty());
  EXPECT_EQ(engine->unsatAssumptions(), std::vector<Lit>{contradiction});
}

TEST_F(Fixed, ADeadlineInThePastAnswersUnknown) {
  const unsigned x = var("x");
  engine->addFact(atom({{x, 1}}, LESS_OR_EQUAL, FastRational(1)));
  // A negative limit puts the deadline in the past. The problem itself is easy, with maximum 1, so
  // Unknown can only come from the time limit.
  engine->setTimeLimit(-1);
  EXPECT_EQ(engine->optimize({}, {objective({{x, 1}}, true)}, ObjectivePriority::Lexicographic), Answer::Unknown);
  EXPECT_EQ(engine->reasonUnknown(), "timeout");
  EXPECT_TRUE(engine->optima().empty());
}

TEST(Optimizer, TheOfflineEngineDeclines) {
  const std::unique_ptr<Engine> engine = Engine::create(EngineKind::Offline);
  EXPECT_FALSE(engine->canOptimize());
  Objective o;
  o.terms.emplace_back(engine->compiler().getNumVar("x"), FastRational(1));
  // The refusal is an Unknown answer with a reason, so callers can handle it like a timeout, or
  // ask canOptimize first.
  EXPECT_EQ(engine->optimize({}, {o}, ObjectivePriority::Lexicographic), Answer::Unknown);
  EXPECT_EQ(engine->reasonUnknown(), "optimisation needs the online engine");
}
