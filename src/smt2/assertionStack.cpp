// The assertion stack (see assertionStack.h): levels with selector literals,
// assertions, tracked assertions and the symbols in scope.
#include "smt2/assertionStack.h"

#include <utility>

// The order is that of the levels, and cmdCheckSat relies on the result having one entry per open
// level to tell selectors from the literals it appends.
std::vector<Lit> AssertionStack::selectors() const {
  std::vector<Lit> result;
  result.reserve(levels.size());
  for (const Level& l : levels) result.push_back(l.selector);
  return result;
}

void AssertionStack::push(FormulaCompiler& fc) {
  const Var first = fc.getSolver().nVars();
  levels.push_back(Level{first, fc.revivedMark(), fc.newAuxiliary(), asserted.size(), trackedAssertions.size(),
                         table.environmentCount(), kept->mark()});
}

void AssertionStack::pop(std::size_t n, FormulaCompiler& fc, bool globalDeclarations) {
  const std::size_t target = levels.size() - n;
  const Level first = levels[target];
  for (std::size_t i = target; i < levels.size(); ++i) {
    vec<Lit> unit;
    unit.push(~levels[i].selector);
    fc.addClause(unit);
  }
  for (std::size_t i = first.tracked; i < trackedAssertions.size(); ++i) {
    vec<Lit> unit;
    unit.push(~trackedAssertions[i].tracker);
    fc.addClause(unit);
  }
  // What the closed levels made or brought back is not decided any more;
  // what they left (symbols of global declarations, atoms met again) comes
  // back when a new clause needs it.
  fc.retireFrom(first.firstVar, first.revived);
  trackedAssertions.resize(first.tracked);
  asserted.resize(first.assertions);
  levels.resize(target);
  table.popAbove(unsigned(target), [globalDeclarations](const Symbol&) { return globalDeclarations; });
  if (!globalDeclarations) {
    table.dropEnvironmentsFrom(first.environments);
    if (!sharesStore()) kept->truncate(first.store);
  }
}

// A tracked assertion gets no selector, even above level 0: pop withdraws it through its tracker.
void AssertionStack::assertFormula(FormulaCompiler& fc, Lit p, SRef term, const std::string& trackedName) {
  if (!trackedName.empty()) {
    const Lit tracker = fc.newAuxiliary();
    fc.addBinaryClause(~tracker, p);
    trackedAssertions.push_back(TrackedAssertion{trackedName, tracker});
  } else if (levels.empty()) {
    vec<Lit> unit;
    unit.push(p);
    fc.addClause(unit);
  } else {
    fc.addBinaryClause(~levels.back().selector, p);
  }
  asserted.push_back(Assertion{term, level()});
}

void AssertionStack::reset(bool globalDeclarations) {
  levels.clear();
  asserted.clear();
  trackedAssertions.clear();
  if (!globalDeclarations) {
    table.clear();
    if (!sharesStore()) kept->clear();
    return;
  }
  SymbolTable survivors;
  for (const Symbol& s : table.all()) {
    if (!s.alive || s.kind == Symbol::Named) continue;
    Symbol copy = s;
    copy.level = 0;
    survivors.add(std::move(copy));
  }
  table = std::move(survivors);
}

void AssertionStack::declare(Symbol s) {
  s.level = level();
  table.add(std::move(s));
}

void AssertionStack::defineNamed(std::vector<Symbol> named, std::vector<TermEnvironment> environments) {
  // Indices arrive numbered from 0 and are shifted past the environments already in the table:
  // with 4 there, index 1 becomes 5. A negative index means no environment and stays as it is.
  const int base = int(table.environmentCount());
  for (TermEnvironment& e : environments) {
    if (e.outer >= 0) e.outer += base;
    table.addEnvironment(std::move(e));
  }
  for (Symbol& s : named) {
    if (s.environment >= 0) s.environment += base;
    declare(std::move(s));
  }
}
