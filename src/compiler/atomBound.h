// The bound that a decided linear atom puts on its form. Atoms are f <= c or
// f >= c; a false atom gives the strict bound on the other side, written
// with the infinitesimal ε:
//   f <= c  true: f <= c      false: f >= c + ε
//   f >= c  true: f >= c      false: f <= c - ε
#pragma once

#include "linear/constraints.h"
#include "numbers/numerics.h"

struct AtomBound {
  bool lower;         // a lower bound on the form (otherwise an upper bound)
  coordinateQ value;  // c, c + ε or c - ε
};

inline AtomBound atomBound(const LinearConstraint& atom, bool holds) {
  const bool upperAtom = atom.getComparator() == LESS_OR_EQUAL;
  const int eps = holds ? 0 : (upperAtom ? 1 : -1);
  return AtomBound{upperAtom != holds, coordinateQ(atom.rhsPart(), FastRational(eps))};
}
