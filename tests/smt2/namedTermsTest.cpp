// Tests of terms named with (! t :named n): the closed term the compiler
// records for each (wrapped in the lets and parameter bindings around it, so
// that it means the same anywhere), which one is the named assertion, and the
// model evaluator reading a name through that term rather than through the
// literal it was compiled into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/smtEngine.h"
#include "smt2/modelEvaluator.h"
#include "smt2/termCompiler.h"
#include "smt2reader/smt2Error.h"

namespace {

class NamedTerms : public ::testing::Test {
protected:
  SmtEngine engine{EngineKind::Online};
  SymbolTable symbols;
  SExprPool store;
  InternalNames names;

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
  std::vector<TermCompiler::NamedTerm> named(const std::string& text, Lit* compiled = nullptr) {
    TermCompiler tc(engine, symbols, store, names);
    const Lit p = tc.compileFormula(store, read(text));
    if (compiled) *compiled = p;
    return tc.takeNamed();
  }
};

TEST_F(NamedTerms, RecordedTermsAreClosedOverTheirScopes) {
  defineFunction("f", "u", "(! (< u y) :named c)");
  defineFunction("g", "u", "(let ((w (* 2 u))) (! (< w y) :named c))");
  struct Case {
    const char* what;
    const char* term;
    const char* closed;
  };
  const std::vector<Case> cases = {
      {"no scope", "(! (> x 0) :named a)", "(> x 0)"},
      {"inside a let", "(let ((k 2)) (! (> x k) :named a))", "(let ((k 2)) (> x k))"},
      {"inside nested lets", "(let ((k 2)) (let ((j (+ k 1))) (and (! (> x j) :named a) true)))",
       "(let ((k 2)) (let ((j (+ k 1))) (> x j)))"},
      {"in a let's binding, outside its body", "(let ((b (! (> x 1) :named a))) (and b b))", "(> x 1)"},
      {"in a function body: the parameter bound to the argument, closed where the call is",
       "(let ((y 100)) (f (+ y 1)))", "(let ((u (let ((y 100)) (+ y 1)))) (< u y))"},
      {"a let inside a function body", "(g x)", "(let ((u x)) (let ((w (* 2 u))) (< w y)))"},
  };
  for (const Case& c : cases) {
    const std::vector<TermCompiler::NamedTerm> n = named(c.term);
    ASSERT_EQ(n.size(), 1u) << c.what;
    EXPECT_EQ(store.toString(n[0].symbol.body), c.closed) << c.what;
    EXPECT_EQ(n[0].symbol.kind, Symbol::Named) << c.what;
    EXPECT_EQ(n[0].symbol.sort, Sort::Bool) << c.what;
  }
}

TEST_F(NamedTerms, OnlyTheOutermostBangIsAtTheRoot) {
  const std::vector<TermCompiler::NamedTerm> n = named("(! (! (> x 0) :named inner) :named outer :named last)");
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
  EXPECT_EQ(named("(and (! (> x 0) :named a) (not a))").size(), 1u);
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
  std::vector<TermCompiler::NamedTerm> n =
      named("(let ((k 2)) (and (! (> x k) :named big) (= (! (+ x 1) :named next) 4)))", &asserted);
  ASSERT_EQ(n.size(), 2u);
  // The compiled value of big now says false in every model; the term says
  // true wherever the assertion holds.
  n[0].symbol.value = TermValue::boolean(~engine.compiler().trueVar());
  n[1].symbol.value = TermValue::number(LinearTerm::number(FastRational(-7)));
  for (TermCompiler::NamedTerm& t : n) symbols.add(std::move(t.symbol));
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
