// Division by zero as SMT-LIB 2 defines it: (/ t 0) is not an error but the
// value at t of one unary function that the logic leaves unspecified, the
// same function for every such term of a check. The term compiler gives each
// argument it meets (a normalised linear form) a fresh numeric variable and
// states, against every argument met before, that equal arguments have equal
// values; this registry keeps the arguments and their variables, scoped by
// push and pop like the assertions that brought them. The model evaluator
// reads the function back from the model as a table of argument values.
#pragma once

#include <vector>

#include "smt2/linearTerm.h"

class DivisionsByZero {
public:
  struct Entry {
    LinearTerm argument;
    unsigned numVar;  // the engine's variable for (/ argument 0)
    unsigned level;   // the assertion level that made it
  };

  const std::vector<Entry>& entries() const { return made; }
  // The variable of `argument`, or -1 when it has none in scope.
  long find(const LinearTerm& argument) const {
    for (const Entry& e : made)
      if (e.argument == argument) return long(e.numVar);
    return -1;
  }
  void add(LinearTerm argument, unsigned numVar) { made.push_back(Entry{std::move(argument), numVar, level}); }

  void push() { ++level; }
  // Drops what the levels above the one `count` pops return to made.
  void pop(unsigned long count) {
    level = count >= level ? 0 : unsigned(level - count);
    while (!made.empty() && made.back().level > level) made.pop_back();
  }
  void clear() {
    made.clear();
    level = 0;
  }

private:
  std::vector<Entry> made;  // in the order made, so levels never decrease along it
  unsigned level = 0;
};
