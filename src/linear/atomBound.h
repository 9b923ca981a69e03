// What a linear atom means, written once. Every atom is `f <= c` or `f >= c`
// on a linear form f; a decided atom states one bound on f, and a false atom
// states the strict bound on the other side, written with the infinitesimal ε:
//   f <= c  true: f <= c      false: f >= c + ε
//   f >= c  true: f >= c      false: f <= c - ε
// The offline loop, the online theory and the engine's model check all read
// bounds and truth of atoms from here.
#pragma once

#include "linear/constraints.h"
#include "numbers/numerics.h"

// The bound that an atom states on its form when it has the given truth.
struct AtomBound {
  bool lower;         // a lower bound on the form (otherwise an upper bound)
  coordinateQ value;  // c, c + ε or c - ε
};

// Whether an atom with the given truth states a lower bound (the side of
// atomBound, without building its value).
inline bool atomStatesLower(bool upperAtom, bool holds) { return upperAtom != holds; }

inline AtomBound atomBound(bool upperAtom, const FastRational& rhs, bool holds) {
  const int eps = holds ? 0 : (upperAtom ? 1 : -1);
  return AtomBound{atomStatesLower(upperAtom, holds), coordinateQ(rhs, FastRational(eps))};
}

inline AtomBound atomBound(const LinearConstraint& atom, bool holds) {
  return atomBound(atom.getComparator() == LESS_OR_EQUAL, atom.rhsPart(), holds);
}

// Whether the form's value satisfies the atom with the given truth: the bound
// of atomBound holds. The value is a rational or a value with an
// infinitesimal part (the infinitesimal a symbolic positive number).
inline bool atomHolds(bool upperAtom, const FastRational& rhs, bool truth, const coordinateQ& formValue) {
  const AtomBound b = atomBound(upperAtom, rhs, truth);
  return b.lower ? b.value <= formValue : formValue <= b.value;
}

inline bool atomHolds(bool upperAtom, const FastRational& rhs, bool truth, const FastRational& formValue) {
  // The same bounds over the rationals: the ε of a false atom makes it strict.
  if (upperAtom) return truth ? formValue <= rhs : rhs < formValue;
  return truth ? rhs <= formValue : formValue < rhs;
}

template <class V>
bool atomHolds(const LinearConstraint& atom, bool truth, const V& formValue) {
  return atomHolds(atom.getComparator() == LESS_OR_EQUAL, atom.rhsPart(), truth, formValue);
}
