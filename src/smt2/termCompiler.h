// Compiles SMT-LIB 2 terms into literals and linear terms of the engine:
// Boolean connectives become Tseitin gates, comparisons become atoms (bounds
// on normalised linear forms), a Real ite becomes a fresh numeric variable
// tied to its branches. let binds compiled values (parallel bindings,
// shadowing); a defined function is compiled afresh for each application with
// its parameters bound to the compiled arguments. Terms the engine cannot
// decide (non-linear products, division by a non-constant, other theories)
// are refused with an Smt2Error naming the term. A division by zero is the
// unspecified function of divisionsByZero.h.
//
// A term named with (! t :named n) is checked (the name must be free) and
// recorded, not defined: later parts of the same compilation see the name,
// and the caller defines the recorded names once the compilation has
// succeeded (takeNamed). Each is recorded with its term as written and the
// environment of lets and function parameters around it, so that models can
// be checked on it without the compiled form.
//
// Permanent facts (unnamed assertions at level 0) are compiled by
// compileFact: at their top, an equality that defines a Real constant nothing
// has used yet makes the constant stand for the defining term from then on,
// and a comparison on one variable bounds it (knownBounds.h). Comparisons
// those bounds decide are compiled as constants everywhere.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "smt2/divisionsByZero.h"
#include "smt2/guardedValues.h"
#include "smt2/knownBounds.h"
#include "smt2/operators.h"
#include "smt2/symbols.h"
#include "smt2reader/sexpr.h"
#include "support/stackDepth.h"

// Fresh internal names for the engine, so that a name declared again after a
// pop, or an auxiliary variable, never meets an earlier variable.
class InternalNames {
public:
  std::string fresh(const std::string& wanted);
  void clear() { used.clear(); }

private:
  std::unordered_map<std::string, unsigned> used;  // name -> how often it was asked for
};

class TermCompiler {
public:
  // A term named in a compilation.
  struct NamedTerm {
    // Kind Named: the name, the sort, the compiled value, the term as written
    // (in the store) and its environment, an index in the environments
    // taken with it.
    Symbol symbol;
    // The (! ...) was the whole term compiled (a named assertion, when the
    // term is asserted).
    bool atRoot;
  };
  struct NamedTerms {
    std::vector<NamedTerm> terms;
    // The environments they refer to, each referring to earlier ones only.
    std::vector<TermEnvironment> environments;
  };

  // Terms kept by the session (definition bodies) are in `store`; named terms
  // and the terms of their environments are copied there unless they are
  // there already.
  // Comparisons that `known` decides are compiled as constants.
  // The variables of divisions by zero are kept in `divisions`.
  TermCompiler(Engine& engine, const SymbolTable& symbols, SExprPool& store, InternalNames& names,
               const KnownBounds& known, DivisionsByZero& divisions);

  // The term `r` of `pool`; throws Smt2Error when it is ill-sorted or refused.
  TermValue compile(const SExprPool& pool, SRef r);
  // A term that must be Bool.
  Lit compileFormula(const SExprPool& pool, SRef r);

  // What the top of a permanent fact establishes (see compileFact).
  struct Facts {
    // Real constants (by name) and the compiled terms they stand for.
    std::vector<std::pair<std::string, LinearTerm>> definitions;
    KnownBounds bounds;
    // Implications (=> guard (= t c)) the fact asserts (guardedValues.h).
    std::vector<GuardedValues::Fact> guarded;
  };
  // A Bool term asserted at level 0 without a name at its root, compiled like
  // compileFormula except at its top (the term, or each conjunct of a
  // top-level and): there an equality (= x t) or (= t x), for a declared Real
  // constant x that no compiled term has used and a term t without x, is
  // compiled as true and recorded as the definition x := t; and a comparison
  // (or an equality) on one variable is recorded as its bound. The rest of
  // this compilation sees them; takeFacts() hands them over for the caller to
  // keep once the assertion is made.
  Lit compileFact(const SExprPool& pool, SRef r);
  Facts takeFacts();
  // compileFormula, and the implications (=> guard (= t c)) that the
  // formula's literal asserts, read as compileFact reads them, into `out`.
  Lit compileGuarded(const SExprPool& pool, SRef r, std::vector<GuardedValues::Fact>& out);

  // The terms named since the last call, in the order met, for the caller to
  // define. The pools of the terms compiled since must still hold them.
  NamedTerms takeNamed();

  // Atoms of difference d with 0: d <= 0 or d >= 0 (constants fold).
  Lit atom(const LinearTerm& d, comparator op);

private:
  // A let or a function application that encloses the term being compiled.
  struct Scope {
    int outer;  // the enclosing scope (of a call: the caller's), or -1
    bool call;  // an application of `function`, else a let
    const SExprPool* pool;
    SRef node;               // the let term or the application
    const Symbol* function;  // in the symbol table, which does not change while named terms are pending
  };
  struct PendingName {
    Symbol symbol;
    const SExprPool* pool;
    SRef term;  // t of (! t ...)
    int scope;  // the innermost scope around it
    bool atRoot;
  };

  TermValue compileTerm(const SExprPool& pool, SRef r);
  // One conjunct at the top of a permanent fact.
  TermValue compileConjunct(const SExprPool& pool, SRef r);
  // r when it is an equality that defines a constant (see compileFact): its
  // value in `result` (true, or the equality itself when t uses x after all).
  bool compileDefinition(const SExprPool& pool, SRef r, TermValue& result);
  // Records the bound that literal p states, if it is the last atom or
  // equality on one variable made (or its negation).
  void noteBound(Lit p);
  void stageBound(const LinearTerm& d, bool below, bool strict);
  // "d op 0" decided by the known and the staged bounds, if it is.
  std::optional<bool> decided(const LinearTerm& d, comparator op) const;
  TermValue compileList(const SExprPool& pool, SRef r);
  TermValue compileLet(const SExprPool& pool, SRef r);
  TermValue compileNamed(const SExprPool& pool, SRef r);
  TermValue apply(const Symbol& f, const SExprPool& pool, SRef r);
  std::vector<TermValue> arguments(const SExprPool& pool, SRef r);
  // The literals of the operands of r, an and (or an or) of Bool terms: an
  // operand that is itself an and (an or) written in place is taken apart,
  // to any depth, so that a nest of them is one gate and not a chain.
  std::vector<Lit> flatOperands(const SExprPool& pool, SRef r, Operator op);
  // A symbol of the table or one named earlier in this compilation.
  const Symbol* lookup(const std::string& name) const;

  // The term `r` of `pool` in the store (copied unless it is there already).
  SRef keep(const SExprPool& pool, SRef r);
  // The environment of `scope` and of the scopes around it, added to
  // `environments` unless `made` (scope -> environment) has it.
  int environmentOf(int scope, std::unordered_map<int, int>& made, std::vector<TermEnvironment>& environments);

  Lit gateAnd(std::vector<Lit>& operands);
  // While compileFact runs, the and-gates and equality gates it makes are
  // remembered, so that the implications its literal asserts can be read
  // back (collectGuarded).
  void startNoting();
  void noteGate(Lit g, const std::vector<Lit>& operands);
  bool isGate(Lit p) const;  // p is positive, a gate noted
  void collectGuarded(const std::vector<Lit>& facts, std::vector<GuardedValues::Fact>& out);
  Lit gateIff(Lit a, Lit b);
  Lit gateIte(Lit c, Lit a, Lit b);
  Lit realEquality(const LinearTerm& a, const LinearTerm& b);
  LinearTerm realIte(Lit c, const LinearTerm& a, const LinearTerm& b);
  // (/ argument 0): the variable of argument, made with its axioms when new.
  LinearTerm divisionByZero(const LinearTerm& argument);

  FormulaCompiler& fc;
  const SymbolTable& symbols;
  const KnownBounds& known;
  SExprPool& store;
  InternalNames& names;
  DivisionsByZero& divisions;
  StackDepth depth;
  // let and parameter bindings: name -> values, innermost last.
  std::unordered_map<std::string, std::vector<TermValue>> bindings;
  std::vector<std::vector<TermValue>*> letBound;  // the bindings of the lets being compiled, outermost first
  // The term given to compile(), to tell a named assertion.
  const SExprPool* rootPool = nullptr;
  SRef root = 0;
  // The scopes met since the last takeNamed (pending names refer to them)
  // and the one the compilation is in.
  std::vector<Scope> scopes;
  int currentScope = -1;
  std::vector<PendingName> pending;
  std::unordered_map<std::string, std::size_t> pendingByName;
  // Values of the shared nodes of the store (SExprPool::isShared) compiled
  // outside any let or application, where a node means the same wherever it
  // occurs: a DAG is compiled in time linear in its nodes, not its paths.
  std::unordered_map<SRef, TermValue> sharedValues;

  // While compileFact runs: what it found so far, and the last atom and real
  // equality made on a single variable (to tell whether a conjunct's literal
  // is one).
  bool collecting = false;
  Facts staged;
  std::unordered_map<std::string, std::size_t> stagedByName;  // index in staged.definitions
  struct LastComparison {
    bool made = false;
    Lit lit;
    LinearTerm d;
    comparator op = LESS_OR_EQUAL;  // the atom's; an equality's is d = 0
  };
  LastComparison lastAtom, lastEquality;
  // The gates made while compileFact runs: operands of and-gates (by
  // variable from gateBase) and the difference d of each equality gate
  // (d = 0).
  bool noting = false;
  Var gateBase = -1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> gateSpans;  // (first, count) in gateOperands; count 0: no gate
  std::vector<Lit> gateOperands;
  std::unordered_map<Var, LinearTerm> equalityGates;
};

// The largest definition (in variables) a constant is replaced with: a larger
// one stays an equality, so that chains of sums do not copy ever longer terms
// into every use.
constexpr std::size_t kMaxDefinitionTerms = 8;

// Reads a numeral or decimal as an exact rational (1.5 is 3/2).
FastRational parseNumber(std::string_view text, bool isDecimal);
