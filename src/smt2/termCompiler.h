// Compiles SMT-LIB 2 terms into literals and linear terms of the engine:
// Boolean connectives become Tseitin gates, comparisons become atoms (bounds
// on normalised linear forms), a Real ite becomes a fresh numeric variable
// tied to its branches. let binds compiled values (parallel bindings,
// shadowing); a defined function is compiled afresh for each application with
// its parameters bound to the compiled arguments. Terms the engine cannot
// decide (non-linear products, division by a non-constant or by zero, other
// theories) are refused with an Smt2Error naming the term.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/smtEngine.h"
#include "smt2reader/sexpr.h"
#include "smt2/symbols.h"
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
  // Called for each (! t :named n): the name, its compiled term and the node.
  typedef std::function<void(const std::string&, const TermValue&, const SExprPool&, SRef)> NameHook;

  TermCompiler(SmtEngine& engine, const SymbolTable& symbols, const SExprPool& store, InternalNames& names,
               NameHook onName);

  // The term `r` of `pool`; throws Smt2Error when it is ill-sorted or refused.
  TermValue compile(const SExprPool& pool, SRef r);
  // A term that must be Bool.
  Lit compileFormula(const SExprPool& pool, SRef r);

  // Atoms of difference d with 0: d <= 0 or d >= 0 (constants fold).
  Lit atom(const LinearTerm& d, comparator op);

private:
  TermValue compileList(const SExprPool& pool, SRef r);
  TermValue compileLet(const SExprPool& pool, SRef r);
  TermValue compileNamed(const SExprPool& pool, SRef r);
  TermValue apply(const Symbol& f, const SExprPool& pool, SRef r);
  std::vector<TermValue> arguments(const SExprPool& pool, SRef r);

  Lit gateAnd(std::vector<Lit>& operands);
  Lit gateIff(Lit a, Lit b);
  Lit gateIte(Lit c, Lit a, Lit b);
  Lit realEquality(const LinearTerm& a, const LinearTerm& b);
  LinearTerm realIte(Lit c, const LinearTerm& a, const LinearTerm& b);

  SmtEngine& engine;
  FormulaCompiler& fc;
  const SymbolTable& symbols;
  const SExprPool& store;
  InternalNames& names;
  NameHook onName;
  StackDepth depth;
  // let and parameter bindings: name -> values, innermost last.
  std::unordered_map<std::string, std::vector<TermValue>> bindings;
};

// Reads a numeral or decimal as an exact rational (1.5 is 3/2).
FastRational parseNumber(std::string_view text, bool isDecimal);
