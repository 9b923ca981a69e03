// Exact evaluation of SMT-LIB 2 terms, as written, in the engine's model: the
// values of the declared constants come from the engine, everything else
// (connectives, let, definitions, ite, arithmetic) is computed here over the
// rationals, independently of how the term was compiled. The interpreter
// checks every assertion this way before it answers sat, and answers
// get-value and get-assignment with it. A name given with :named stands for
// its term as written, evaluated in its environment (the values of the lets
// and parameters around it) like a definition's body.
#pragma once

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "smt2/divisionsByZero.h"
#include "smt2/symbols.h"
#include "smt2reader/sexpr.h"
#include "support/stackDepth.h"

struct ModelValue {
  Sort sort = Sort::Bool;
  bool truth = false;
  FastRational number;
};

class ModelEvaluator {
public:
  // A division by zero takes the values the model gives the variables of
  // `divisions` (divisionsByZero.h); without it, it is an error.
  ModelEvaluator(const Engine& engine, const SymbolTable& symbols, const SExprPool& store,
                 const DivisionsByZero* divisions = nullptr);

  // Throws Smt2Error for an ill-sorted term, an unknown name, a division by
  // zero without the compiler's divisions, or a model that gives one argument
  // of division by zero two values.
  ModelValue evaluate(const SExprPool& pool, SRef r);
  // The value of a parameterless definition or a named term: its body (in the
  // store), evaluated once.
  ModelValue evaluateBody(const Symbol& s);
  // Measures the stack from the caller's frame on: for an evaluator kept
  // between calls, which may come on another thread.
  void restartStackMeasure() { depth = StackDepth(kStackShare); }

private:
  ModelValue evaluateList(const SExprPool& pool, SRef r);
  // (/ argument 0) for the term r: the model's value at argument, or 0 where
  // the model does not define the function.
  FastRational divisionByZero(const SExprPool& pool, SRef r, const FastRational& argument);
  // Term r of pool where only the names of `environment` (-1: none) and the
  // global symbols are seen.
  ModelValue evaluateIn(int environment, const SExprPool& pool, SRef r);
  // The names an environment binds and their values, computed once; a let's
  // when the environments around it are in `bindings`.
  const std::vector<std::pair<std::string, ModelValue>>& environmentValues(int environment);

  static constexpr double kStackShare = 0.9;
  const Engine& engine;
  const SymbolTable& symbols;
  const SExprPool& store;
  const DivisionsByZero* divisions;
  // The function of division by zero in the model, by argument value; made
  // at the first division by zero.
  std::vector<std::pair<FastRational, FastRational>> divisionTable;
  bool divisionTableMade = false;
  StackDepth depth;
  std::unordered_map<std::string, std::vector<ModelValue>> bindings;
  std::unordered_map<std::string, ModelValue> known;  // parameterless definitions and named terms met so far
  std::unordered_map<int, std::vector<std::pair<std::string, ModelValue>>> environments;
  // The bindings of the environment evaluated in last (-2: none kept) and
  // its chain of environments, outermost first, since named terms often
  // share most of theirs (get-assignment evaluates them in a row).
  int lastEnvironment = -2;
  std::unordered_map<std::string, std::vector<ModelValue>> lastBindings;
  std::vector<int> lastChain;
  // Nonzero while a let, a function's parameters or a named term's
  // environment binds names: then a node's value depends on where it is.
  unsigned binding = 0;
  // Values of the shared nodes of the store (SExprPool::isShared) evaluated
  // while nothing was bound, so that a DAG is evaluated once per node.
  std::unordered_map<SRef, ModelValue> sharedValues;
};

// The value of a declared constant in the engine's model: its engine
// variable's, or, for a constant that stands for a term, the term's.
ModelValue declaredValue(const Engine& engine, const Symbol& s);

// A value as SMT-LIB 2 writes it: true, 2.0, (- 2.0), (/ 1.0 3.0), (- (/ 1.0 3.0)).
void printValue(std::ostream& out, const ModelValue& v);
void printRational(std::ostream& out, const FastRational& q);
