// Normalisation, hashing, ordering and printing of linear constraints.
#include "linear/constraints.h"

#include <ostream>

#include "support/hash.h"

namespace {

// Least common multiple of the denominators of the stored coefficients (>= 1).
integer getCommonDenominator(const LinearForm<FastRational>& form) {
  integer d(1);
  for (auto it = form.begin(); it != form.end(); ++it) {
    if (it->isZero()) continue;
    lcm(d, it->get_den());
  }
  return d;
}

// Greatest common divisor of the numerators of the non-zero coefficients
// (>= 1; 1 for a zero form).  Stops as soon as it reaches 1.
integer getCommonFactor(const LinearForm<FastRational>& form) {
  auto it = form.begin();
  while (it != form.end() && it->isZero()) ++it;
  if (it == form.end()) return integer(1);
  integer g = it->get_num();
  const integer one(1);
  // The scan restarts at the entry that seeded g, so a lone coefficient -4 still passes through
  // gcd, which is relied on to give 4. A negative divisor would flip the form's signs without
  // swapping the comparator.
  for (; it != form.end(); ++it) {
    if (g == one) break;
    if (it->isZero()) continue;
    gcd(g, it->get_num());
  }
  return g;
}

}  // namespace

// Scales form and constant by one positive factor, which leaves the comparator valid, and only
// then settles the sign. For example, -1/2 x + 1/3 y <= 1 has d = 6, becomes -3x + 2y <= 6, and
// ends as 3x - 2y >= -6.
LinearConstraint::LinearConstraint(const LinearForm<FastRational>& form, comparator op_, const rational& constant)
    : lhs(form.getVariableNames(), SparseVector<FastInteger>(form.dimension())), op(op_), rhs(0) {
  SparseVector<FastInteger>& out = lhs.getCoefficients();
  out.reserve(form.filled());
  const integer one(1);
  const integer d = getCommonDenominator(form);
  if (d != one) {
    // Clear the denominators: p/q becomes p * (d/q).
    integer t;
    for (auto it = form.begin(); it != form.end(); ++it) {
      if (it->isZero()) continue;
      // Exact because d is a multiple of each denominator.
      divexact(t, d, it->get_den());
      out.push_back(it.index(), it->get_num() * t);
    }
    rhs = constant * rational(d);
  } else {
    // With d = 1 the numerators are the coefficients themselves. 4x + 6y <= 3 gives g = 2 and 2x +
    // 3y <= 3/2, so the right-hand side may stay fractional.
    const integer g = getCommonFactor(form);
    if (g != one) {
      integer q;
      for (auto it = form.begin(); it != form.end(); ++it) {
        if (it->isZero()) continue;
        divexact(q, it->get_num(), g);
        out.push_back(it.index(), q);
      }
      rhs = constant / rational(g);
    } else {
      for (auto it = form.begin(); it != form.end(); ++it)
        if (!it->isZero()) out.push_back(it.index(), it->get_num());
      rhs = constant;
    }
  }
  // An empty left-hand side has no leading sign, so its constant and comparator stay as given.
  if (leadingSignIsNegative(lhs)) {
    for (auto it = lhs.begin(); it != lhs.end(); ++it) *it = -*it;
    rhs = -rhs;
    op = -op;
  }
}

LinearConstraint LinearConstraint::genComparison(const AffineForm<FastRational, FastRational>& a, comparator op,
                                                 const AffineForm<FastRational, FastRational>& b) {
  const AffineForm<FastRational, FastRational> delta = a - b;
  // The constant of a - b moves to the right: x + 3 <= 2x + 1 gives -x <= -2, stored as x >= 2.
  return LinearConstraint(delta.linearPart(), op, -delta.constantPart());
}

bool LinearConstraint::leadingSignIsNegative(const LinearForm<FastInteger>& form) {
  for (auto it = form.begin(); it != form.end(); ++it) {
    const int s = it->sign();
    if (s != 0) return s < 0;
  }
  return false;
}

// The form's hash sees stored zeros but equality ignores them; equal constraints hash equally
// because the constructor stores none.
std::size_t LinearConstraint::hash() const {
  return djb2(djb2(std::hash<LinearForm<FastInteger>>()(lhs), static_cast<std::size_t>(op)), rhs.hash());
}

std::ostream& operator<<(std::ostream& os, comparator c) {
  switch (c) {
    case LESS_OR_EQUAL:
      return os << "<=";
    case GREATER_OR_EQUAL:
      return os << ">=";
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, const LinearConstraint& c) {
  return os << "(" << c.getComparator() << " " << c.linearPart() << " " << c.rhsPart() << ")";
}

bool std::less<LinearConstraint>::operator()(const LinearConstraint& x, const LinearConstraint& y) const {
  if (x.getComparator() != y.getComparator()) return x.getComparator() < y.getComparator();
  const std::less<LinearForm<FastInteger>> formLess;
  if (formLess(x.linearPart(), y.linearPart())) return true;
  // Neither form being less means they are equal, so the right-hand side decides.
  if (formLess(y.linearPart(), x.linearPart())) return false;
  return x.rhsPart() < y.rhsPart();
}
