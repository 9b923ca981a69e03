// Shared helpers of the simplex tests: number builders, a record of the
// bounds a test asserted, and an exact certificate checker that proves
// every answer of a check independently of the simplex's own arithmetic.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "simplex/simplex.h"

namespace simplextest {

inline FastRational Q(word n, uword d = 1) { return FastRational(n, d); }
inline FastRational bigQ(const char* numerator, const char* denominator = "1") {
  return FastRational(FastInteger(numerator)) / FastRational(FastInteger(denominator));
}
inline lowerBoundQ lower(const FastRational& a, int eps = 0) { return lowerBoundQ(coordinateQ(a, FastRational(eps))); }
inline upperBoundQ upper(const FastRational& a, int eps = 0) { return upperBoundQ(coordinateQ(a, FastRational(eps))); }

inline mpq_class toMpq(const FastRational& x) {
  mpq_class r;
  x.get_mpq(r.get_mpq_t());
  return r;
}

// a + b·epsilon in GMP's own rationals, ordered lexicographically.
struct XQ {
  mpq_class a, b;
};
inline XQ toX(const coordinateQ& v) { return XQ{toMpq(v.standardValue), toMpq(v.epsilonCoefficient)}; }
inline bool lessX(const XQ& u, const XQ& v) { return u.a < v.a || (u.a == v.a && u.b < v.b); }
inline bool equalX(const XQ& u, const XQ& v) { return u.a == v.a && u.b == v.b; }
inline std::string show(const XQ& v) {
  std::ostringstream s;
  s << v.a.get_str() << "+" << v.b.get_str() << "e";
  return s.str();
}

// A tableau set-up: true variables 0..nrTrue-1, then one form variable per
// definition, defined over the true variables.
struct Problem {
  std::vector<std::string> names;
  unsigned nrTrue = 0;
  std::vector<LinearForm<FastRational>> definitions;  // of variables nrTrue, nrTrue+1, ...

  Problem(unsigned nrTrue0, unsigned nrForms) : nrTrue(nrTrue0) {
    for (unsigned i = 0; i < nrTrue0; ++i) names.push_back("x" + std::to_string(i));
    for (unsigned i = 0; i < nrForms; ++i) names.push_back("f" + std::to_string(i));
  }
  Problem(const Problem&) = delete;
  // Definition of form number f (variable nrTrue + f); build with set().
  LinearForm<FastRational>& define() {
    definitions.emplace_back(names);
    return definitions.back();
  }
  unsigned size() const { return static_cast<unsigned>(names.size()); }
  template <class S>
  void assignAll(S& simplex) const {
    for (unsigned f = 0; f < definitions.size(); ++f) simplex.assignBasic(nrTrue + f, definitions[f]);
  }
};

// The bounds a test asserted: the tightest per variable and side, kept in
// GMP rationals, independent of the simplex.
struct BoundRecord {
  std::vector<std::unique_ptr<XQ>> lo, up;
  explicit BoundRecord(unsigned n) : lo(n), up(n) {}
  void addLower(unsigned i, const lowerBoundQ& b) {
    XQ v = toX(b.getFiniteValue());
    if (!lo[i] || lessX(*lo[i], v)) lo[i].reset(new XQ(v));
  }
  void addUpper(unsigned i, const upperBoundQ& b) {
    XQ v = toX(b.getFiniteValue());
    if (!up[i] || lessX(v, *up[i])) up[i].reset(new XQ(v));
  }
};

// Proves the answer of a check with exact arithmetic. For true: every value
// lies within the recorded bounds and every form variable equals its
// definition. For false: the contradiction is a valid infeasibility proof:
// the tracker row shows that the contradicting row follows from the
// definitions, and the recorded bounds named by the row cannot be met.
template <class S>
::testing::AssertionResult certifies(const S& simplex, bool answer, const Problem& p, const BoundRecord& bounds) {
  const unsigned n = p.size();
  if (answer) {
    if (!simplex.isSatisfied()) return ::testing::AssertionFailure() << "true answer but not satisfied";
    for (unsigned i = 0; i < n; ++i) {
      XQ v = toX(simplex.getCurrent(i));
      if (bounds.lo[i] && lessX(v, *bounds.lo[i]))
        return ::testing::AssertionFailure()
               << "variable " << i << " = " << show(v) << " below " << show(*bounds.lo[i]);
      if (bounds.up[i] && lessX(*bounds.up[i], v))
        return ::testing::AssertionFailure()
               << "variable " << i << " = " << show(v) << " above " << show(*bounds.up[i]);
    }
    for (unsigned f = 0; f < p.definitions.size(); ++f) {
      XQ sum{0, 0};
      for (auto it = p.definitions[f].begin(); it != p.definitions[f].end(); ++it) {
        XQ x = toX(simplex.getCurrent(static_cast<unsigned>(it.index())));
        mpq_class c = toMpq(*it);
        sum.a += c * x.a;
        sum.b += c * x.b;
      }
      if (!equalX(sum, toX(simplex.getCurrent(p.nrTrue + f))))
        return ::testing::AssertionFailure() << "form variable " << p.nrTrue + f << " differs from its definition";
    }
    return ::testing::AssertionSuccess();
  }

  if (simplex.isSatisfied()) return ::testing::AssertionFailure() << "false answer but satisfied";
  const unsigned r = simplex.getContradictionRow();
  const ContradictionKind kind = simplex.getContradictionKind();
  if (r >= n) return ::testing::AssertionFailure() << "contradiction row " << r << " out of range";
  if (kind == BETWEEN_BOUNDS_CONTRADICTION) {
    if (bounds.lo[r] && bounds.up[r] && lessX(*bounds.up[r], *bounds.lo[r])) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "between-bounds contradiction on " << r << " whose bounds do not cross";
  }
  if (kind != LOWER_BOUND_CONTRADICTION && kind != UPPER_BOUND_CONTRADICTION)
    return ::testing::AssertionFailure() << "contradiction kind " << kind;
  if (!simplex.isBasicVariable(r)) return ::testing::AssertionFailure() << "contradiction row " << r << " not basic";

  // x_r - row  ==  sum over the tracker row of  lambda_m (x_m - F_m).
  std::map<unsigned, mpq_class> lhs, rhs;
  lhs[r] += 1;
  const LinearForm<FastRational>& row = simplex.getForm(r);
  for (auto it = row.begin(); it != row.end(); ++it) lhs[static_cast<unsigned>(it.index())] -= toMpq(*it);
  const LinearForm<FastRational>& trackerRow = simplex.getTrackerRow(r);
  for (auto it = trackerRow.begin(); it != trackerRow.end(); ++it) {
    const unsigned m = static_cast<unsigned>(it.index());
    const mpq_class lambda = toMpq(*it);
    if (lambda == 0) continue;
    if (m < p.nrTrue || m - p.nrTrue >= p.definitions.size())
      return ::testing::AssertionFailure() << "tracker row names variable " << m << " without definition";
    rhs[m] += lambda;
    const LinearForm<FastRational>& def = p.definitions[m - p.nrTrue];
    for (auto d = def.begin(); d != def.end(); ++d) rhs[static_cast<unsigned>(d.index())] -= lambda * toMpq(*d);
  }
  for (unsigned i = 0; i < n; ++i) {
    mpq_class a = lhs.count(i) ? lhs[i] : mpq_class(0), b = rhs.count(i) ? rhs[i] : mpq_class(0);
    if (a != b)
      return ::testing::AssertionFailure()
             << "row of " << r << " does not follow from the definitions at variable " << i;
  }

  // The bounds the row names cannot be met.
  const bool up = kind == UPPER_BOUND_CONTRADICTION;
  const std::unique_ptr<XQ>& own = up ? bounds.up[r] : bounds.lo[r];
  if (!own) return ::testing::AssertionFailure() << "contradicting variable " << r << " lacks the bound";
  XQ sum{0, 0};
  for (auto it = row.begin(); it != row.end(); ++it) {
    const mpq_class c = toMpq(*it);
    if (c == 0) continue;
    const unsigned k = static_cast<unsigned>(it.index());
    const std::unique_ptr<XQ>& b = ((c > 0) == up) ? bounds.lo[k] : bounds.up[k];
    if (!b) return ::testing::AssertionFailure() << "row entry " << k << " lacks the bound the proof needs";
    sum.a += c * b->a;
    sum.b += c * b->b;
  }
  const bool infeasible = up ? lessX(*own, sum) : lessX(sum, *own);
  if (!infeasible)
    return ::testing::AssertionFailure() << "row bound sum " << show(sum) << " does not contradict " << show(*own);
  return ::testing::AssertionSuccess();
}

}  // namespace simplextest
