// Permanent facts: an unnamed assertion at level 0 that defines a Real
// constant nothing has used yet, (= x t), makes x stand for t, and bounds it
// states on one variable decide later comparisons. The answers, values and
// cores must stay those of the assertions as written wherever a fact may not
// be used (inside push levels, named assertions, assumptions, a constant used
// before its definition or defined by itself) or must be forgotten (reset,
// reset-assertions), with both engines; and a chain of Real ites that the
// facts decide must reach the engine without one ite variable.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "smt2/interpreter.h"
#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Scanner.h"
#include "support/stackDepth.h"

namespace {

// Runs a script as if read from standard input, on a stack of `stackBytes`,
// and returns what it printed; `inspect` sees the interpreter afterwards.
std::string runScript(const std::string& script, EngineKind kind,
                      const std::function<void(const Smt2Interpreter&)>& inspect = nullptr,
                      std::size_t stackBytes = std::size_t(1) << 30) {
  std::ostringstream out, diagnostics;
  int status = 0;
  runWithLargeStack(
      [&]() -> int {
        Smt2Scanner scanner(script);
        SExprReader reader(scanner);
        Smt2Interpreter interpreter(out, diagnostics, kind, 0);
        status = interpreter.run(reader, false);
        if (inspect) inspect(interpreter);
        return 0;
      },
      stackBytes);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(diagnostics.str(), "");
  return out.str();
}

struct Case {
  const char* what;
  const char* script;
  const char* expected;
};

void runCases(const std::vector<Case>& cases) {
  const std::string header = "(set-option :produce-models true)(declare-const x Real)(declare-const y Real)";
  for (EngineKind kind : {EngineKind::Online, EngineKind::Offline})
    for (const Case& c : cases)
      EXPECT_EQ(runScript(header + c.script, kind), c.expected)
          << c.what << (kind == EngineKind::Online ? " (online)" : " (offline)");
}

TEST(PermanentFacts, DefinedConstantsTakeTheValueOfTheirTerm) {
  runCases({
      {"get-value and get-model of a defined constant",
       "(assert (= x (+ (* 2 y) 1)))(assert (= y 3))(check-sat)(get-value (x y (+ x y)))(get-model)",
       "sat\n((x 7.0) (y 3.0) ((+ x y) 10.0))\n(\n(define-fun x () Real 7.0)\n(define-fun y () Real 3.0)\n)\n"},
      {"the constant on the right", "(assert (= (- y 1) x))(assert (= y (/ 1 2)))(check-sat)(get-value (x))",
       "sat\n((x (- (/ 1.0 2.0))))\n"},
      {"a chain of definitions",
       "(declare-const z Real)(assert (= y (+ x 1)))(assert (= z (* 3 y)))(assert (= x 2))(check-sat)(get-value (z))",
       "sat\n((z 9.0))\n"},
      {"a definition and its use in one conjunction", "(assert (and (= x (+ y 1)) (> x 3) (< y 2)))(check-sat)",
       "unsat\n"},
      {"a definition and a bound in one conjunction",
       "(assert (and (= x (+ y 1)) (>= x 3) (<= y 2)))(check-sat)(get-value (x (- x y)))",
       "sat\n((x 3.0) ((- x y) 1.0))\n"},
      {"a definition with let, ite and a named subterm",
       "(assert (>= y 2))(assert (= x (let ((a (* 2 y))) (ite (> a 3) (! (+ a 1) :named n) 0))))"
       "(assert (<= x 5))(check-sat)(get-value (x y n))",
       "sat\n((x 5.0) (y 2.0) (n 5.0))\n"},
      {"a function body that names the constant before it is defined",
       "(define-fun f ((a Real)) Real (+ a x))(assert (= x 3))(assert (= y (f 1)))(check-sat)(get-value (y (f 0)))",
       "sat\n((y 4.0) ((f 0) 3.0))\n"},
      {"x used before its definition: the equality as written",
       "(assert (> x 6))(assert (= x (+ y 1)))(assert (< y 6))(check-sat)(get-value ((- x y)))",
       "sat\n(((- x y) 1.0))\n"},
      {"x used before its definition keeps what it was used in",
       "(assert (> x 6))(assert (= x (+ y 1)))(assert (< y 5))(check-sat)", "unsat\n"},
      {"x in its own definition, unsat", "(assert (= x (+ x 1)))(check-sat)", "unsat\n"},
      {"x in its own definition, sat", "(assert (= x (* 2 x)))(check-sat)(get-value (x))", "sat\n((x 0.0))\n"},
      {"definitions inside a push level are popped with it",
       "(push 1)(assert (= x 5))(check-sat)(pop 1)(assert (> x 6))(check-sat)(get-value ((> x 6)))",
       "sat\nsat\n(((> x 6) true))\n"},
      {"a definition made at level 0 stays through push and pop",
       "(assert (= x (+ y 1)))(push 1)(assert (= y 1))(check-sat)(get-value (x))(pop 1)(assert (= y 4))(check-sat)"
       "(get-value (x))",
       "sat\n((x 2.0))\nsat\n((x 5.0))\n"},
      {"an assumption is not a definition",
       "(check-sat-assuming ((= x 5)))(assert (> x 6))(check-sat)(get-value ((> x 6)))",
       "sat\nsat\n(((> x 6) true))\n"},
      {"an ill-sorted equality defines nothing",
       "(declare-const p Bool)(assert (= x p))(assert (= x 2))(check-sat)(get-value (x))",
       "(error \"line 1 column 113: = expects Real arguments, found p\")\nsat\n((x 2.0))\n"},
      {"an assertion that fails later on defines nothing",
       "(assert (and (= x 1) (* y y)))(assert (= x 2))(check-sat)(get-value (x))",
       "(error \"line 1 column 99: non-linear term (* y y) (a product of two non-constant terms)\")\nsat\n((x "
       "2.0))\n"},
  });
}

TEST(PermanentFacts, BoundsDecideComparisonsExactly) {
  runCases({
      {"a non-strict bound leaves the strict comparison open",
       "(assert (<= x 5))(assert (< x 5))(check-sat)(get-value ((< x 5)))", "sat\n(((< x 5) true))\n"},
      {"a strict bound decides the non-strict comparison", "(assert (< x 5))(assert (>= x 5))(check-sat)", "unsat\n"},
      {"touching bounds leave one value", "(assert (<= x 5))(assert (>= x 5))(check-sat)(get-value (x))",
       "sat\n((x 5.0))\n"},
      {"a negated atom is a strict bound", "(assert (not (>= x 5)))(assert (>= x 5))(check-sat)", "unsat\n"},
      {"a negative coefficient turns the bound round",
       "(assert (and (<= 2 (* (- 2) x)) (<= y 1)))(assert (> x (- 1)))(check-sat)", "unsat\n"},
      {"the bound a negative coefficient gives is attained",
       "(assert (<= 2 (* (- 2) x)))(assert (>= x (- 1)))(check-sat)(get-value (x))", "sat\n((x (- 1.0)))\n"},
      {"an equality on one variable bounds it both ways",
       "(assert (> x 0))(assert (= (* 3 x) 1))(assert (> x (/ 1 3)))(check-sat)", "unsat\n"},
      {"bounds of several variables add up",
       "(assert (and (<= 0 x) (<= x 1) (<= 0 y) (<= y 1)))(assert (> (+ x y) 2))(check-sat)", "unsat\n"},
      {"bounds of several variables add up to an attained sum",
       "(assert (and (<= 0 x) (<= x 1) (<= 0 y) (<= y 1)))(assert (>= (+ x y) 2))(check-sat)(get-value (x y))",
       "sat\n((x 1.0) (y 1.0))\n"},
      {"a bound on a defined constant bounds its variable",
       "(assert (= x (- y 2)))(assert (<= x 1))(assert (> y 3))(check-sat)", "unsat\n"},
      {"bounds asserted inside a push level are not kept",
       "(push 1)(assert (<= x 5))(pop 1)(assert (> x 6))(check-sat)(get-value ((> x 6)))", "sat\n(((> x 6) true))\n"},
      {"comparisons decided inside a push level",
       "(assert (<= x 5))(push 1)(assert (> x 6))(check-sat)(pop 1)(check-sat)", "unsat\nsat\n"},
      {"an assumption is not a bound",
       "(check-sat-assuming ((<= x 5)))(check-sat-assuming ((> x 6)))(assert (<= x 5))(check-sat-assuming ((> x 6)))",
       "sat\nsat\nunsat\n"},
  });
}

TEST(PermanentFacts, ResetForgetsDefinitionsAndBounds) {
  runCases({
      {"reset-assertions with global declarations",
       "(set-option :global-declarations true)(reset-assertions)(declare-const z Real)(assert (= z 5))"
       "(assert (<= x 5))(reset-assertions)(assert (> z 6))(assert (> x 6))(check-sat)(get-value ((> z 6) (> x 6)))",
       "sat\n(((> z 6) true) ((> x 6) true))\n"},
      {"reset, then the same name declared again",
       "(assert (= x 5))(check-sat)(reset)(declare-const x Real)(assert (> x 6))(check-sat)(get-value ((> x 6)))",
       "sat\nsat\n(((> x 6) true))\n"},
  });
}

// A core must be able to leave out any named assertion, so none is a
// definition or a bound: here the core needs the named one.
TEST(PermanentFacts, NamedAssertionsStayInTheCore) {
  runCases({
      {"a named definition",
       "(set-option :produce-unsat-cores true)(assert (! (= x 5) :named a))(assert (> x 6))(check-sat)"
       "(get-unsat-core)",
       "unsat\n(a)\n"},
      {"a named bound",
       "(set-option :produce-unsat-cores true)(assert (! (<= x 5) :named a))(assert (> x 6))(check-sat)"
       "(get-unsat-core)",
       "unsat\n(a)\n"},
  });
}

// x0 in [7, 7.5]; x_{k+1} = (ite (< x_k 0) (+ x_k 1) (- x_k 2)). Every
// condition is decided by the bounds (x_k stays in an interval of width 1/2
// whose ends are whole or half numbers, never across 0); the last assertion
// holds for the chain's lower end (sat) or lies above its upper end (unsat).
std::string iteChain(int steps, bool unsat, bool pushed) {
  std::string s = "(set-option :produce-models true)";
  for (int k = 0; k <= steps; ++k) s += "(declare-const x" + std::to_string(k) + " Real)";
  if (pushed) s += "(push 1)";
  s += "(assert (and (<= 7 x0) (<= x0 7.5)))";
  int low = 7;  // x_k's lower end; its upper end is low + 1/2
  for (int k = 0; k < steps; ++k) {
    const std::string a = "x" + std::to_string(k), b = "x" + std::to_string(k + 1);
    s += "(assert (= " + b + " (ite (< " + a + " 0) (+ " + a + " 1) (- " + a + " 2))))";
    low += low < 0 ? 1 : -2;
  }
  const std::string last = "x" + std::to_string(steps);
  const std::string bound = low < 0 ? "(- " + std::to_string(-low) + ")" : std::to_string(low);
  s += unsat ? "(assert (> " + last + " (+ " + bound + " 0.5)))" : "(assert (>= " + last + " " + bound + "))";
  s += "(check-sat)";
  if (!unsat) s += "(get-value ((>= " + last + " " + bound + ") (<= x0 7.5)))";
  return s;
}

std::size_t iteVariables(const Smt2Interpreter& interpreter) {
  std::size_t n = 0;
  for (const std::string& name : interpreter.currentEngine().compiler().numVarNames())
    if (name.compare(0, 3, "ite") == 0) ++n;
  return n;
}

TEST(PermanentFacts, DecidedIteChainMakesNoIteVariable) {
  const std::string sat = "sat\n(((>= x40 (- 1)) true) ((<= x0 7.5) true))\n";
  for (EngineKind kind : {EngineKind::Online, EngineKind::Offline}) {
    std::size_t made = 1;
    EXPECT_EQ(runScript(iteChain(40, false, false), kind, [&](const Smt2Interpreter& i) { made = iteVariables(i); }),
              sat);
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(runScript(iteChain(40, true, false), kind), "unsat\n");
    // Inside a push level nothing is a fact: the same answers, with the ites
    // compiled as they are.
    EXPECT_EQ(runScript(iteChain(40, false, true), kind, [&](const Smt2Interpreter& i) { made = iteVariables(i); }),
              sat);
    EXPECT_EQ(made, 40u);
    EXPECT_EQ(runScript(iteChain(40, true, true), kind), "unsat\n");
  }
}

// The bounds a fact states are as tight as it: the condition of the last ite
// is decided (no ite variable) where the facts fix it, and only there.
TEST(PermanentFacts, WhatTheBoundsDecide) {
  struct Decision {
    const char* facts;
    const char* condition;
    std::size_t iteVariables;
  };
  const Decision decisions[] = {
      {"(assert (not (>= x 5)))", "(< x 5)", 0},
      {"(assert (not (>= x 5)))", "(< x 4)", 1},
      {"(assert (<= x 5))", "(< x 5)", 1},
      {"(assert (<= x 5))", "(<= x 5.5)", 0},
      {"(assert (> x 1))(assert (> x 2))(assert (> x 0))", "(> x 2)", 0},
      {"(assert (= (* 2 x) 3))", "(and (>= x 1.5) (<= x 1.5))", 0},
      {"(assert (and (<= (- 1) x) (< x 1) (<= 0 y) (<= y 1)))", "(< (- x (* 2 y)) 1)", 0},
      {"(assert (and (<= (- 1) x) (< x 1) (<= 0 y) (<= y 1)))", "(< (+ x (* 2 y)) 3)", 0},
      {"(assert (and (<= (- 1) x) (< x 1) (<= 0 y) (<= y 1)))", "(< (+ x (* 2 y)) 2.9)", 1},
      {"(assert (and (<= (- 1) x) (< x 1) (<= 0 y)))", "(< (+ x (* 2 y)) 3)", 1},
      {"(assert (= x (+ y 1)))(assert (<= y 0))", "(<= x 1)", 0},
      {"(push 1)(assert (<= x 0))", "(<= x 1)", 1},
      {"(check-sat-assuming ((<= x 0)))", "(<= x 1)", 1},
  };
  for (const Decision& d : decisions) {
    const std::string s = std::string("(declare-const x Real)(declare-const y Real)(declare-const z Real)") + d.facts +
                          "(assert (= z (ite " + d.condition + " x y)))";
    std::size_t made = 0;
    runScript(s, EngineKind::Online, [&](const Smt2Interpreter& i) { made = iteVariables(i); });
    EXPECT_EQ(made, d.iteVariables) << d.facts << " " << d.condition;
  }
}

// Thirty thousand definitions, each in terms of the one before: compiling,
// checking the model and answering get-value follow no chain of definitions,
// so a small stack is enough.
TEST(PermanentFacts, LongDefinitionChainOnASmallStack) {
  const std::string s = iteChain(30000, false, false);
  EXPECT_EQ(runScript(s, EngineKind::Online, nullptr, std::size_t(1) << 20),
            "sat\n(((>= x30000 (- 2)) true) ((<= x0 7.5) true))\n");
  EXPECT_EQ(runScript(iteChain(30000, true, false), EngineKind::Online, nullptr, std::size_t(1) << 20), "unsat\n");
}

}  // namespace
