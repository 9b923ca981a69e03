// Tests of terms named with (! t :named n): the term and environment the
// compiler records for each, which the model evaluator reads a name through
// (rather than through the literal it was compiled into); which one is the
// named assertion; names seen later in the same compilation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "smt2/modelEvaluator.h"
#include "smt2/termCompiler.h"
#include "smt2reader/smt2Error.h"

namespace {

class NamedTerms : public ::testing::Test {
protected:
  std::unique_ptr<Engine> owned = Engine::create(EngineKind::Online);
  Engine& engine = *owned;
  SymbolTable symbols;
  SExprPool store;
  InternalNames names;
  KnownBounds noBounds;
  DivisionsByZero divisions;

  NamedTerms() {
    for (const char* name : {"x", "y"}) {
      Symbol s;
      s.kind = Symbol::Declared;
      s.sort = Sort::Real;
      s.name = name;
      s.numVar = engine.compiler().getNumVar(name);
      symbols.add(std::move(s));
    }
  }

  // Reads one expression into the store.
  SRef read(const std::string& text) {
    Smt2Scanner scanner(text);
    SExprReader reader(scanner);
    SRef r = 0;
    EXPECT_TRUE(reader.read(store, r)) << text;
    return r;
  }

  // (define-fun name ((param Real)) Bool body)
  void defineFunction(const std::string& name, const std::string& param, const std::string& body) {
    Symbol f;
    f.kind = Symbol::Defined;
    f.sort = Sort::Bool;
    f.name = name;
    f.params.emplace_back(param, Sort::Real);
    f.body = read(body);
    symbols.add(std::move(f));
  }

  // Compiles `text` as a formula and returns what it named.
  TermCompiler::NamedTerms named(const std::string& text, Lit* compiled = nullptr) {
    TermCompiler tc(engine, symbols, store, names, noBounds, divisions);
    const Lit p = tc.compileFormula(store, read(text));
    if (compiled) *compiled = p;
    return tc.takeNamed();
  }

  // Adds what a compilation named to the table, as the assertion stack does.
  void define(TermCompiler::NamedTerms n) {
    const int base = int(symbols.environmentCount());
    for (TermEnvironment& e : n.environments) {
      if (e.outer >= 0) e.outer += base;
      symbols.addEnvironment(std::move(e));
    }
    for (TermCompiler::NamedTerm& t : n.terms) {
      if (t.symbol.environment >= 0) t.symbol.environment += base;
      symbols.add(std::move(t.symbol));
    }
  }

  // Makes the engine's model x = 1, y = 2.
  void fixModel() {
    Lit p;
    named("(and (= x 1) (= y 2))", &p);
    vec<Lit> unit;
    unit.push(p);
    engine.compiler().addClause(unit);
    ASSERT_EQ(engine.check({}), Answer::Sat);
  }
};

TEST_F(NamedTerms, TermsAreEvaluatedInTheirEnvironment) {
  // Each case names v; a term evaluated without its lets or parameters, or
  // with the wrong ones, has another value or none.
  defineFunction("f", "u", "(> (! (+ u y) :named v) 0)");
  defineFunction("g", "u", "(let ((w (* 2 u))) (> (! (- w y) :named v) 0))");
  defineFunction("h", "u", "(f (* 3 u))");
  struct Case {
    const char* what;
    const char* term;
    int value;  // of v where x = 1 and y = 2
  };
  const std::vector<Case> cases = {
      {"no environment", "(> (! (+ x y) :named v) 0)", 3},
      {"a let", "(let ((k 5)) (> (! (+ x k) :named v) 0))", 6},
      {"a let shadowing a declared name", "(let ((y 10)) (> (! (+ x y) :named v) 0))", 11},
      {"nested lets, the inner one shadowing", "(let ((k 1)) (let ((k (+ k 10))) (> (! (* 2 k) :named v) 0)))", 22},
      {"parallel bindings", "(let ((x 3) (z x)) (> (! (+ z 0) :named v) 0))", 1},
      {"in a binding, outside the let's body", "(let ((b (> (! (+ x 1) :named v) 0))) (and b b))", 2},
      {"a function body: its parameter, not the caller's lets", "(let ((y 100)) (f (+ y 1)))", 103},
      {"a let inside a function body", "(g (let ((x 7)) x))", 12},
      {"an application inside a function body", "(let ((x 4)) (h x))", 14},
  };
  fixModel();
  for (const Case& c : cases) {
    TermCompiler::NamedTerms n = named(c.term);
    ASSERT_EQ(n.terms.size(), 1u) << c.what;
    EXPECT_EQ(n.terms[0].symbol.kind, Symbol::Named) << c.what;
    EXPECT_EQ(n.terms[0].symbol.sort, Sort::Real) << c.what;
    SymbolTable before = symbols;
    define(std::move(n));
    ModelEvaluator evaluator(engine, symbols, store);
    const ModelValue v = evaluator.evaluateBody(*symbols.find("v"));
    EXPECT_EQ(v.sort, Sort::Real) << c.what;
    EXPECT_EQ(v.number, FastRational(c.value)) << c.what;
    symbols = std::move(before);
  }
}

TEST_F(NamedTerms, OneEvaluatorMovesBetweenNestedAndSiblingEnvironments) {
  // get-value and get-assignment evaluate many names with one evaluator,
  // which keeps the bindings of the last environment and moves to the next
  // by the lets the two do not share: deeper, back out, into a sibling.
  fixModel();
  define(
      named("(let ((k 1)) (and (> (! (+ x k) :named a) 0)"
            "  (let ((k (+ k 10))) (and (> (! (* 2 k) :named b) 0) (let ((m 3)) (> (! (+ k m) :named c) 0))))"
            "  (let ((j 5)) (> (! (+ j k) :named d) 0))))"));
  const std::pair<const char*, int> order[] = {{"c", 14}, {"a", 2}, {"d", 6}, {"b", 22},
                                               {"c", 14}, {"d", 6}, {"a", 2}, {"b", 22}};
  ModelEvaluator evaluator(engine, symbols, store);
  for (const auto& [name, value] : order) {
    // By name (cached after the first time) and inside a term.
    EXPECT_EQ(evaluator.evaluateBody(*symbols.find(name)).number, FastRational(value)) << name;
    EXPECT_EQ(evaluator.evaluate(store, read(std::string("(+ ") + name + " 0)")).number, FastRational(value)) << name;
  }
}

TEST_F(NamedTerms, OnlyTheOutermostBangIsAtTheRoot) {
  const std::vector<TermCompiler::NamedTerm> n = named("(! (! (> x 0) :named inner) :named outer :named last)").terms;
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].symbol.name, "inner");
  EXPECT_FALSE(n[0].atRoot);
  EXPECT_EQ(n[1].symbol.name, "outer");
  EXPECT_TRUE(n[1].atRoot);
  EXPECT_EQ(n[2].symbol.name, "last");
  EXPECT_TRUE(n[2].atRoot);
  EXPECT_EQ(store.toString(n[1].symbol.body), "(! (> x 0) :named inner)");
}

TEST_F(NamedTerms, NamesAreVisibleLaterInTheSameCompilationAndCannotClash) {
  EXPECT_EQ(named("(and (! (> x 0) :named a) (not a))").terms.size(), 1u);
  struct Case {
    const char* term;
    const char* message;
  };
  const std::vector<Case> refused = {
      {"(and (! (> x 0) :named b) (! (> x 1) :named b))", "symbol b is already declared"},
      {"(! (> x 0) :named x)", "symbol x is already declared"},
      {"(! (> x 0) :named and)", "cannot declare the predefined symbol and"},
  };
  for (const Case& c : refused) {
    try {
      named(c.term);
      ADD_FAILURE() << c.term << " was accepted";
    } catch (const Smt2Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.term;
    }
  }
}

TEST_F(NamedTerms, TheModelEvaluatorReadsTheTermNotItsLiteral) {
  Lit asserted;
  TermCompiler::NamedTerms n =
      named("(let ((k 2)) (and (! (> x k) :named big) (= (! (+ x 1) :named next) 4)))", &asserted);
  ASSERT_EQ(n.terms.size(), 2u);
  // The compiled values now lie: big false in every model, next -7; the
  // terms say true and 4 wherever the assertion holds.
  n.terms[0].symbol.value = TermValue::boolean(~engine.compiler().trueVar());
  n.terms[1].symbol.value = TermValue::number(LinearTerm::number(FastRational(-7)));
  define(std::move(n));
  vec<Lit> unit;
  unit.push(asserted);
  engine.compiler().addClause(unit);
  ASSERT_EQ(engine.check({}), Answer::Sat);

  ModelEvaluator evaluator(engine, symbols, store);
  const ModelValue big = evaluator.evaluateBody(*symbols.find("big"));
  EXPECT_EQ(big.sort, Sort::Bool);
  EXPECT_TRUE(big.truth);
  EXPECT_TRUE(evaluator.evaluate(store, read("(and big (> x 2))")).truth);
  EXPECT_FALSE(engine.boolValue(symbols.find("big")->value.lit));
  const ModelValue next = evaluator.evaluate(store, read("(+ next 0)"));
  EXPECT_EQ(next.sort, Sort::Real);
  EXPECT_EQ(next.number, FastRational(4));
}

}  // namespace
