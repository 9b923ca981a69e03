// The bounds that a session's permanent facts put on single numeric
// variables, and the comparisons they decide. A permanent fact is an
// assertion made at level 0 without a name (or a conjunct at the top of one):
// it is in force in every later check until reset, so a comparison that the
// bounds decide may be compiled as the constant it is (termCompiler.cpp says
// why that is an equivalence). A bound is a value with an infinitesimal, as
// the simplex's are: a strict lower bound c is c + ε, a strict upper one
// c - ε. Bounds are only ever tightened.
#pragma once

#include <optional>
#include <unordered_map>

#include "linear/constraints.h"
#include "numbers/fastRationals.h"
#include "numbers/numerics.h"
#include "smt2/linearTerm.h"

class KnownBounds {
public:
  struct Bound {
    bool known = false;
    coordinateQ value;
  };
  struct Range {
    Bound lower, upper;
  };

  bool empty() const { return ranges.empty(); }
  void clear() { ranges.clear(); }
  // The range of variable v, or null when nothing bounds it.
  const Range* find(unsigned v) const {
    auto it = ranges.find(v);
    return it == ranges.end() ? nullptr : &it->second;
  }
  // Tightens v's range with "v <= value" (upper) or "v >= value".
  void tighten(unsigned v, bool upper, const coordinateQ& value);
  // Takes "d <= 0" (below) or "d >= 0", strict or not, for a d with exactly
  // one variable, as a bound on that variable.
  void add(const LinearTerm& d, bool below, bool strict);
  // Sets v's range as it is.
  void set(unsigned v, const Range& r) { ranges[v] = r; }
  // Tightens with every range of `other`.
  void merge(const KnownBounds& other);
  const std::unordered_map<unsigned, Range>& all() const { return ranges; }

  // Whether "d op 0" (op LESS_OR_EQUAL or GREATER_OR_EQUAL) holds for every
  // value the ranges allow (true), for none (false), or neither (nothing).
  // `rangeOf(v)` gives a variable's range or null.
  template <class RangeOf>
  static std::optional<bool> decide(const LinearTerm& d, comparator op, const RangeOf& rangeOf);

private:
  // The least upper (upper) or greatest lower bound of d over the ranges:
  // nothing when a variable lacks the bound it needs.
  template <class RangeOf>
  static std::optional<coordinateQ> limit(const LinearTerm& d, bool upper, const RangeOf& rangeOf);

  std::unordered_map<unsigned, Range> ranges;  // numeric variable -> its range
};

template <class RangeOf>
std::optional<coordinateQ> KnownBounds::limit(const LinearTerm& d, bool upper, const RangeOf& rangeOf) {
  coordinateQ l(d.constant);
  for (const auto& m : d.monomials) {
    const Range* r = rangeOf(m.first);
    if (!r) return std::nullopt;
    // A positive coefficient takes the variable's bound on the same side.
    const Bound& b = (m.second.sign() > 0) == upper ? r->upper : r->lower;
    if (!b.known) return std::nullopt;
    l += m.second * b.value;
  }
  return l;
}

template <class RangeOf>
std::optional<bool> KnownBounds::decide(const LinearTerm& d, comparator op, const RangeOf& rangeOf) {
  // d <= 0 holds when sup d <= 0 and fails when inf d > 0 (a strict bound
  // leaves an ε in them); d >= 0 the other way round.
  const bool below = op == LESS_OR_EQUAL;
  const coordinateQ zero;
  const std::optional<coordinateQ> near = limit(d, below, rangeOf);
  if (near && (below ? *near <= zero : zero <= *near)) return true;
  const std::optional<coordinateQ> far = limit(d, !below, rangeOf);
  if (far && (below ? zero < *far : *far < zero)) return false;
  return std::nullopt;
}
