// Tests of the assertion stack against a real engine: what a level guards and
// what a pop takes away for good, tracked assertions, the symbols, named-term
// environments and kept terms of popped levels (with and without global
// declarations), and reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "smt2/assertionStack.h"

namespace {

class AssertionStackTest : public ::testing::Test {
protected:
  std::unique_ptr<Engine> owned = Engine::create(EngineKind::Online);
  Engine& engine = *owned;
  FormulaCompiler& fc = engine.compiler();
  AssertionStack stack;

  Lit prop(const std::string& name) { return fc.getPropLit(Proposition(name, true)); }

  // A term kept in the store, standing for what a script wrote.
  SRef keep(const std::string& text) { return stack.store().atom(SKind::Symbol, false, text, 1, 1); }

  Answer check(std::vector<Lit> extra = {}) {
    std::vector<Lit> assumed = stack.selectors();
    assumed.insert(assumed.end(), extra.begin(), extra.end());
    return engine.check(assumed);
  }

  void declare(const std::string& name, Symbol::Kind kind = Symbol::Declared) {
    Symbol s;
    s.kind = kind;
    s.name = name;
    stack.declare(std::move(s));
  }

  bool visible(const std::string& name) const { return stack.symbols().find(name) != nullptr; }

  // Names `name` in an environment of two lets, the inner one numbered 1 and
  // the outer 0 in what the compilation hands over.
  void defineNamed(const std::string& name) {
    std::vector<TermEnvironment> environments(2);
    environments[0].bindings = keep("((a 1))");
    environments[1].bindings = keep("((b a))");
    environments[1].outer = 0;
    std::vector<Symbol> named(1);
    named[0].kind = Symbol::Named;
    named[0].name = name;
    named[0].environment = 1;
    stack.defineNamed(std::move(named), std::move(environments));
  }
};

TEST_F(AssertionStackTest, LevelsGuardTheirAssertionsAndPopDropsThemForGood) {
  const Lit p = prop("p");
  stack.assertFormula(fc, p, keep("p"), "");
  stack.push(fc);
  stack.push(fc);
  ASSERT_EQ(stack.level(), 2u);
  ASSERT_EQ(stack.selectors().size(), 2u);
  const Lit inner = stack.selectors()[1];
  stack.assertFormula(fc, ~p, keep("(not p)"), "");
  EXPECT_EQ(stack.assertions().size(), 2u);
  EXPECT_EQ(stack.assertions()[1].level, 2u);
  EXPECT_EQ(check(), Answer::Unsat);

  stack.pop(1, fc, false);
  EXPECT_EQ(stack.level(), 1u);
  EXPECT_EQ(stack.assertions().size(), 1u);
  EXPECT_EQ(check(), Answer::Sat);
  // The popped level's selector is false from now on.
  EXPECT_EQ(check({inner}), Answer::Unsat);

  stack.pop(1, fc, false);
  EXPECT_EQ(stack.level(), 0u);
  EXPECT_EQ(stack.assertions().size(), 1u);
  // A level-0 assertion is a fact: p cannot be assumed away.
  EXPECT_EQ(check({~p}), Answer::Unsat);
}

// A pop stops the search deciding what its level made, and also what its
// level brought back of older levels: an atom asserted again round after
// round would otherwise stay decided for good, and every later check would
// pay for it. What a level still open needs stays decided.
TEST_F(AssertionStackTest, APopRetiresAgainWhatItsLevelBroughtBack) {
  const Solver& solver = fc.getSolver();
  auto decided = [&](Lit p) { return solver.modelValue(p) != l_Undef; };
  stack.push(fc);
  const Lit p = prop("p");
  stack.assertFormula(fc, p, keep("p"), "");
  ASSERT_EQ(check(), Answer::Sat);
  stack.pop(1, fc, false);
  ASSERT_EQ(check(), Answer::Sat);
  EXPECT_FALSE(decided(p)) << "made by a popped level";

  for (int round = 0; round < 3; ++round) {
    stack.push(fc);
    stack.assertFormula(fc, p, keep("p"), "");
    ASSERT_EQ(check(), Answer::Sat);
    EXPECT_TRUE(decided(p)) << "asserted again, round " << round;
    // A nested level that neither makes nor meets p leaves it to the outer one.
    stack.push(fc);
    const Lit q = prop("q" + std::to_string(round));
    stack.assertFormula(fc, q, keep("q"), "");
    ASSERT_EQ(check(), Answer::Sat);
    stack.pop(1, fc, false);
    ASSERT_EQ(check(), Answer::Sat);
    EXPECT_TRUE(decided(p)) << "still asserted, round " << round;
    EXPECT_FALSE(decided(q));
    stack.pop(1, fc, false);
    ASSERT_EQ(check(), Answer::Sat);
    EXPECT_FALSE(decided(p)) << "popped again, round " << round;
  }
  // Met again at level 0, it is decided for good.
  stack.assertFormula(fc, ~p, keep("(not p)"), "");
  ASSERT_EQ(check(), Answer::Sat);
  EXPECT_TRUE(decided(p));
}

TEST_F(AssertionStackTest, TrackedAssertionsAreGuardedByTheirTrackers) {
  const Lit p = prop("p");
  stack.assertFormula(fc, p, keep("p"), "first");
  stack.push(fc);
  stack.assertFormula(fc, ~p, keep("(not p)"), "second");
  ASSERT_EQ(stack.tracked().size(), 2u);
  EXPECT_EQ(stack.tracked()[0].name, "first");
  EXPECT_EQ(stack.tracked()[1].name, "second");
  const Lit first = stack.tracked()[0].tracker, second = stack.tracked()[1].tracker;
  // Without their trackers the assertions do not bind.
  EXPECT_EQ(check(), Answer::Sat);
  EXPECT_EQ(check({first, second}), Answer::Unsat);
  std::vector<int> failed;
  for (Lit q : engine.unsatAssumptions()) failed.push_back(toInt(q));
  EXPECT_NE(std::find(failed.begin(), failed.end(), toInt(first)), failed.end());
  EXPECT_NE(std::find(failed.begin(), failed.end(), toInt(second)), failed.end());

  stack.pop(1, fc, false);
  ASSERT_EQ(stack.tracked().size(), 1u);
  EXPECT_EQ(check({first}), Answer::Sat);
  EXPECT_EQ(check({second}), Answer::Unsat);
}

TEST_F(AssertionStackTest, PopTakesTheLevelsSymbolsAndKeptTermsUnlessDeclarationsAreGlobal) {
  for (bool global : {false, true}) {
    AssertionStack s;
    stack = std::move(s);
    declare("x");
    stack.push(fc);
    const std::size_t before = stack.store().mark().nodes;
    declare("y");
    defineNamed("n");
    ASSERT_EQ(stack.symbols().find("n")->level, 1u);
    stack.push(fc);
    declare("z");
    defineNamed("m");
    // The second batch's environments follow the first's.
    const Symbol& m = *stack.symbols().find("m");
    ASSERT_EQ(m.environment, 3);
    EXPECT_EQ(stack.symbols().environment(3).outer, 2);
    EXPECT_EQ(stack.symbols().environment(1).outer, 0);
    stack.pop(2, fc, global);
    EXPECT_TRUE(visible("x"));
    for (const char* name : {"y", "n", "z", "m"}) {
      EXPECT_EQ(visible(name), global) << name << (global ? " global" : "");
      if (global) {
        EXPECT_EQ(stack.symbols().find(name)->level, 0u) << name;
      }
    }
    if (global) {
      EXPECT_GT(stack.store().mark().nodes, before);
      EXPECT_EQ(stack.symbols().environmentCount(), 4u);
    } else {
      EXPECT_EQ(stack.store().mark().nodes, before);
      EXPECT_EQ(stack.symbols().environmentCount(), 0u);
    }
  }
}

TEST_F(AssertionStackTest, ResetKeepsGlobalDeclarationsAndDefinitionsOnly) {
  for (bool global : {false, true}) {
    AssertionStack s;
    stack = std::move(s);
    declare("x");
    declare("f", Symbol::Defined);
    stack.push(fc);
    declare("y");
    defineNamed("n");
    stack.assertFormula(fc, prop("p"), keep("p"), "tracked");
    stack.assertFormula(fc, prop("q"), keep("q"), "");
    stack.reset(global);
    EXPECT_EQ(stack.level(), 0u);
    EXPECT_TRUE(stack.assertions().empty());
    EXPECT_TRUE(stack.tracked().empty());
    for (const char* name : {"x", "f", "y"}) {
      EXPECT_EQ(visible(name), global) << name;
      if (global) {
        EXPECT_EQ(stack.symbols().find(name)->level, 0u) << name;
      }
    }
    EXPECT_FALSE(visible("n"));
    EXPECT_EQ(stack.symbols().environmentCount(), 0u);
    EXPECT_EQ(stack.store().mark().nodes == 0, !global);
  }
}

}  // namespace
