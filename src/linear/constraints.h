// Normalised linear constraints: one arithmetic comparison of the benchmark,
// written as an integer linear form compared with a rational constant.
//
// Normalisation makes equivalent comparisons equal: rational coefficients are
// multiplied by the least common multiple of their denominators, integer
// coefficients are divided by their greatest common divisor, and the first
// non-zero coefficient is made positive (negating the constant and swapping
// the comparator).  So x >= 3 and 3 <= x, or 2x <= 4 and x <= 2, give equal
// constraints that hash equally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "linear/linearForm.h"
#include "numbers/fastRationals.h"

// The underlying type is fixed, so any int converted to a comparator is a valid
// value (printing such a value prints nothing).
enum comparator : int { LESS_OR_EQUAL = 0, GREATER_OR_EQUAL = 1 };

// Swaps the two comparators (the comparator of the negated constraint).
inline comparator operator-(comparator c) { return c == LESS_OR_EQUAL ? GREATER_OR_EQUAL : LESS_OR_EQUAL; }

// "<=" or ">=" (nothing for a value outside the enumeration).
std::ostream& operator<<(std::ostream& os, comparator c);

class LinearConstraint {
public:
  // The normalised form of `form op constant`.  Zero entries of form are
  // dropped, so the left-hand side never stores a zero.
  LinearConstraint(const LinearForm<FastRational>& form, comparator op, const rational& constant);

  // The constraint a op b.
  static LinearConstraint genComparison(const AffineForm<FastRational, FastRational>& a, comparator op,
                                        const AffineForm<FastRational, FastRational>& b);

  const LinearForm<FastInteger>& linearPart() const { return lhs; }
  const rational& rhsPart() const { return rhs; }
  comparator getComparator() const { return op; }

  bool operator==(const LinearConstraint& o) const { return op == o.op && rhs == o.rhs && lhs == o.lhs; }
  bool operator!=(const LinearConstraint& o) const { return !(*this == o); }

  // ((hash of lhs)*33 + op)*33 + hash of rhs, in 32-bit arithmetic.
  std::size_t hash() const;
  // True when the first stored non-zero coefficient is negative.
  static bool leadingSignIsNegative(const LinearForm<FastInteger>& form);

private:
  LinearForm<FastInteger> lhs;
  comparator op;
  rational rhs;
};

// "(<= (+ (* 1 x)(* 2 y)) 3/2)"
std::ostream& operator<<(std::ostream& os, const LinearConstraint& c);

namespace std {
template <>
struct hash<LinearConstraint> {
  std::size_t operator()(const LinearConstraint& c) const { return c.hash(); }
};

// By comparator, then left-hand side, then right-hand side.
template <>
struct less<LinearConstraint> {
  bool operator()(const LinearConstraint& x, const LinearConstraint& y) const;
};
}  // namespace std
