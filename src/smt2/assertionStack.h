// The assertion stack of an SMT-LIB 2 session: the push levels, the assertions
// as written (every model is checked against them), the named assertions that
// unsat cores are made of, the symbols in scope (declarations, definitions and
// named terms) and the store that keeps the terms they refer to.
//
// Each level has a selector literal: an assertion made above level 0 is the
// clause (not selector or assertion), the selectors of the open levels are
// assumed at each check, and a pop makes its selectors false for good, so the
// engine keeps everything it learnt. A named assertion made while unsat cores
// are on is guarded by a tracking literal of its own instead; the core is the
// set of tracked assertions among the engine's failed assumptions. The stack
// builds literals and clauses through the formula compiler it is handed,
// which is that of the engine in use.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "compiler/formulaCompiler.h"
#include "sat/SolverTypes.h"
#include "smt2/symbols.h"
#include "smt2reader/sexpr.h"

class AssertionStack {
public:
  struct Assertion {
    SRef term;  // in the store
    unsigned level;
  };
  struct TrackedAssertion {
    std::string name;
    Lit tracker;
  };

  // Number of open levels.
  unsigned level() const { return unsigned(levels.size()); }
  // Selectors of the open levels, outermost first: the assumptions of a check.
  std::vector<Lit> selectors() const;
  const std::vector<Assertion>& assertions() const { return asserted; }
  const std::vector<TrackedAssertion>& tracked() const { return trackedAssertions; }

  // Opens a level with a fresh selector of fc.
  void push(FormulaCompiler& fc);
  // Closes the n innermost levels (n <= level()): their selectors and the
  // trackers of the assertions tracked in them become false in fc for good,
  // and their assertions go. Their symbols go too, and the terms kept for
  // them, unless declarations are global: then the symbols stay, at the level
  // below.
  void pop(std::size_t n, FormulaCompiler& fc, bool globalDeclarations);
  // Asserts p, the compiled form of `term` (in the store): a unit clause at
  // level 0, guarded by the innermost selector above it, or, with a tracked
  // name, guarded by a fresh tracking literal that checks assume.
  void assertFormula(FormulaCompiler& fc, Lit p, SRef term, const std::string& trackedName);
  // Drops every level and assertion. With global declarations the declared
  // and defined symbols stay, at level 0 (the caller binds the declared ones
  // to the new engine), and so does the store; named terms go, with their
  // environments. Otherwise the symbols and the store are emptied.
  void reset(bool globalDeclarations);

  // Adds a symbol, declared or defined now, at the current level. Its name
  // must be free.
  void declare(Symbol s);
  // Adds the terms named with (! t :named n) that one compilation met (kinds
  // Named, their terms in the store), at the current level, with the
  // environments they refer to (numbered from 0 in `environments`).
  void defineNamed(std::vector<Symbol> named, std::vector<TermEnvironment> environments);

  SymbolTable& symbols() { return table; }
  const SymbolTable& symbols() const { return table; }
  // Definition bodies, assertions, named terms and assumptions as written.
  SExprPool& store() { return *kept; }
  const SExprPool& store() const { return *kept; }
  // Keeps the terms in `pool` from now on (before anything is kept), a pool
  // that others build in too: a program's terms are then compiled where they
  // are. Such a store is never cut back: pop and reset leave its nodes.
  void shareStore(SExprPool& pool) { kept = &pool; }
  bool sharesStore() const { return kept != ownStore.get(); }

private:
  struct Level {
    Var firstVar;         // the first solver variable made on this level
    std::size_t revived;  // FormulaCompiler::revivedMark() when it was opened
    Lit selector;
    std::size_t assertions;  // sizes of the lists when the level was opened
    std::size_t tracked;
    std::size_t environments;
    SExprPool::Mark store;
  };

  std::unique_ptr<SExprPool> ownStore = std::make_unique<SExprPool>();  // unless shared
  SExprPool* kept = ownStore.get();
  std::vector<Level> levels;
  std::vector<Assertion> asserted;
  std::vector<TrackedAssertion> trackedAssertions;
  SymbolTable table;
};
