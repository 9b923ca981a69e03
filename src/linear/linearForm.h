// Linear and affine forms over the numeric variables of one benchmark.
//
// A LinearForm<T> is a sparse linear combination c0*v0 + c1*v1 + ... whose
// variables are dense indices into one shared vector of names.  It is used
// with T = FastInteger (left-hand sides of normalised constraints),
// FastRational (compiled terms, exact simplex rows) and double (floating-point
// simplex rows).  AffineForm adds a constant; HashedLinearForm freezes a form
// together with its hash, for use as a map key.
//
// Stored zeros.  A variable without a stored entry has coefficient zero, but a
// stored entry may hold zero too.  Operations that accumulate into an existing
// form (addMonomial, addTimes, +=) keep entries whose value becomes zero;
// operations that build a new form (assignTimes, unary and binary minus,
// product and quotient by a scalar) store only non-zero results.  Equality,
// isZero, hasNonZero and printing treat a zero entry like an absent one;
// iteration, filled, hashing and the ordering see it.
//
// Dimensions.  A form's dimension is fixed at creation (normally the number of
// names at that moment).  Combining operations take the second form's entries
// into the first, so they need the second form's indices below the first
// form's dimension; a violation, like an assignment into a form of smaller
// dimension, is a caller error that prints one line on standard error and
// aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "linear/sparseVector.h"
#include "numbers/fastRationals.h"
#include "support/hash.h"
#include "support/internalError.h"

// ---- caller errors ----

[[noreturn]] inline void formAssignmentAbort(std::size_t to, std::size_t from) {
  internalError("form assignment error: " + std::to_string(to) + "!=" + std::to_string(from));
}

[[noreturn]] inline void formIndexAbort(std::size_t index, std::size_t dimension) {
  internalError("form index error: " + std::to_string(index) + " outside dimension " + std::to_string(dimension));
}

// Thrown when a product or quotient of affine forms is not linear.
class NonlinearProduct : public std::exception {
public:
  const char* what() const noexcept override { return "nonlinear product of arithmetic terms"; }
};

// ---- coefficient helpers ----

// Converts one coefficient for the converting copy of a form: integers to
// rationals exactly, exact numbers to double through get_d.
template <class To, class From>
struct CoefficientCast {
  static To convert(const From& x) { return To(x); }
};
template <>
struct CoefficientCast<double, FastRational> {
  static double convert(const FastRational& x) { return x.get_d(); }
};
template <>
struct CoefficientCast<double, FastInteger> {
  static double convert(const FastInteger& x) { return x.get_d(); }
};

// a - b for the coefficient types (FastInteger has no binary minus).
template <class T>
inline T coefficientDifference(const T& a, const T& b) {
  T r(a);
  r += -b;
  return r;
}
inline FastRational coefficientDifference(const FastRational& a, const FastRational& b) { return a - b; }
inline double coefficientDifference(double a, double b) { return a - b; }

template <class T>
class LinearForm {
public:
  typedef T value_type;
  typedef SparseVector<T> sparse_vector;
  typedef typename sparse_vector::iterator iterator;
  typedef typename sparse_vector::const_iterator const_iterator;
  typedef std::vector<std::string> Names;

  // Handle on one coefficient, returned by the non-const operator[]: reading
  // it does not create an entry; assigning replaces or inserts one.
  class CoefficientRef {
  public:
    CoefficientRef(LinearForm& f, std::size_t i) : form(f), index(i) {}
    operator T() const { return value(); }
    T value() const { return static_cast<const LinearForm&>(form)[index]; }
    CoefficientRef& operator=(const T& v) {
      form.checkIndex(index);
      form.coefficients.set(index, v);
      return *this;
    }
    CoefficientRef& operator=(const CoefficientRef& o) { return *this = o.value(); }
    CoefficientRef& operator+=(const T& v) {
      form.addMonomial(index, v);
      return *this;
    }

  private:
    LinearForm& form;
    std::size_t index;
  };

  // Empty form of dimension names.size() over names (which must outlive it).
  explicit LinearForm(const Names& names) : coefficients(names.size()), variableNames(&names) {}
  // Form over names holding a copy of c; its dimension is c.size().
  LinearForm(const Names& names, const sparse_vector& c) : coefficients(c), variableNames(&names) {}
  // Converting copy: same dimension and names, every entry converted to T.
  template <class U>
  LinearForm(const LinearForm<U>& other) : coefficients(other.dimension()), variableNames(&other.getVariableNames()) {
    coefficients.reserve(other.filled());
    for (auto it = other.begin(); it != other.end(); ++it)
      coefficients.push_back(it.index(), CoefficientCast<T, U>::convert(*it));
  }
  LinearForm(const LinearForm&) = default;
  LinearForm(LinearForm&&) = default;

  // Takes the entries of from; keeps this form's dimension and names.
  LinearForm& operator=(const LinearForm& from) {
    if (dimension() < from.dimension()) formAssignmentAbort(dimension(), from.dimension());
    if (this != &from) {
      coefficients.assignEntries(from.coefficients);
    }
    return *this;
  }
  LinearForm& operator=(LinearForm&& from) {
    if (dimension() < from.dimension()) formAssignmentAbort(dimension(), from.dimension());
    if (this != &from) {
      coefficients.assignEntries(std::move(from.coefficients));
    }
    return *this;
  }

  std::size_t dimension() const { return coefficients.size(); }
  std::size_t size() const { return coefficients.size(); }
  std::size_t filled() const { return coefficients.nnz(); }  // stored entries, zeros included
  void resize(std::size_t n) { coefficients.resize(n); }     // drops all entries

  const sparse_vector& getCoefficients() const { return coefficients; }
  sparse_vector& getCoefficients() { return coefficients; }
  const Names& getVariableNames() const { return *variableNames; }
  const std::string& variableName(std::size_t i) const { return (*variableNames)[i]; }

  // Coefficient of variable i, zero when not stored.
  T operator[](std::size_t i) const {
    const T* p = coefficients.lookup(i);
    return p ? *p : T();
  }
  CoefficientRef operator[](std::size_t i) { return CoefficientRef(*this, i); }

  iterator begin() { return coefficients.begin(); }
  iterator end() { return coefficients.end(); }
  const_iterator begin() const { return coefficients.begin(); }
  const_iterator end() const { return coefficients.end(); }
  // First stored entry whose index is at least i, or end().
  iterator find(std::size_t i) { return coefficients.find(i); }
  const_iterator find(std::size_t i) const { return coefficients.find(i); }

  bool hasNonZero(std::size_t i) const {
    const T* p = coefficients.lookup(i);
    return p && !isZeroValue(*p);
  }
  bool isZero() const {
    for (auto it = begin(); it != end(); ++it)
      if (!isZeroValue(*it)) return false;
    return true;
  }
  void erase(std::size_t i) { coefficients.erase(i); }
  // Removes all stored zero entries at once (e.g. after accumulating pivots).
  void dropZeros() { coefficients.dropZeros(); }

  // coefficient i += c (entry created when absent, kept when the sum is zero).
  void addMonomial(std::size_t i, const T& c) {
    checkIndex(i);
    coefficients.entry(i) += c;
  }
  // this += k*u over the entries of u with a non-zero product.
  void addTimes(const T& k, const LinearForm& u) {
    checkFits(u);
    coefficients.addScaled(k, u.coefficients);
  }
  // this := k*u, storing only non-zero products; the dimension is unchanged.
  void assignTimes(const T& k, const LinearForm& u) {
    checkFits(u);
    if (&u == this) {
      coefficients.scale(k);
      return;
    }
    coefficients.clear();
    if (isZeroValue(k)) return;
    for (auto it = u.begin(); it != u.end(); ++it) {
      T p = k * *it;
      if (!isZeroValue(p)) coefficients.push_back(it.index(), std::move(p));
    }
  }
  LinearForm& operator+=(const LinearForm& u) {
    addTimes(T(1), u);
    return *this;
  }

  // Same non-zero values at the same indices (dimensions and names ignored).
  bool operator==(const LinearForm& o) const {
    const_iterator a = begin(), ae = end(), b = o.begin(), be = o.end();
    for (;;) {
      while (a != ae && isZeroValue(*a)) ++a;
      while (b != be && isZeroValue(*b)) ++b;
      if (a == ae || b == be) return a == ae && b == be;
      if (a.index() != b.index() || !(*a == *b)) return false;
      ++a;
      ++b;
    }
  }
  bool operator!=(const LinearForm& o) const { return !(*this == o); }

  // "(+ (* c x)(* d y))" over the non-zero entries.
  void print(std::ostream& os) const {
    os << "(+ ";
    for (auto it = begin(); it != end(); ++it)
      if (!isZeroValue(*it)) os << "(* " << *it << " " << variableName(it.index()) << ")";
    os << ")";
  }

  // Aborts unless every stored index of u is below this form's dimension.
  void checkFits(const LinearForm& u) const {
    if (u.filled() != 0 && u.coefficients.lastIndex() >= dimension())
      formIndexAbort(u.coefficients.lastIndex(), dimension());
  }

private:
  void checkIndex(std::size_t i) const {
    if (i >= dimension()) formIndexAbort(i, dimension());
  }

  sparse_vector coefficients;
  const Names* variableNames;  // shared, not owned
};

template <class T>
std::ostream& operator<<(std::ostream& os, const LinearForm<T>& f) {
  f.print(os);
  return os;
}

// Non-deduced scalar parameter: the form fixes T, so `form * 2` works.
template <class T>
struct FormScalar {
  typedef T type;
};

// -a: the negated non-zero entries.
template <class T>
LinearForm<T> operator-(const LinearForm<T>& a) {
  LinearForm<T> r(a.getVariableNames(), typename LinearForm<T>::sparse_vector(a.dimension()));
  r.getCoefficients().reserve(a.filled());
  for (auto it = a.begin(); it != a.end(); ++it)
    if (!isZeroValue(*it)) r.getCoefficients().push_back(it.index(), -*it);
  return r;
}

// a - b over a's names and dimension, non-zero differences only.
template <class T>
LinearForm<T> operator-(const LinearForm<T>& a, const LinearForm<T>& b) {
  a.checkFits(b);
  LinearForm<T> r(a.getVariableNames(), typename LinearForm<T>::sparse_vector(a.dimension()));
  typename LinearForm<T>::sparse_vector& out = r.getCoefficients();
  auto x = a.begin(), xe = a.end();
  auto y = b.begin(), ye = b.end();
  while (x != xe || y != ye) {
    if (y == ye || (x != xe && x.index() < y.index())) {
      if (!isZeroValue(*x)) out.push_back(x.index(), *x);
      ++x;
    } else if (x == xe || y.index() < x.index()) {
      if (!isZeroValue(*y)) out.push_back(y.index(), -*y);
      ++y;
    } else {
      T d = coefficientDifference(*x, *y);
      if (!isZeroValue(d)) out.push_back(x.index(), std::move(d));
      ++x;
      ++y;
    }
  }
  return r;
}

// a * k and k * a, non-zero products only.
template <class T>
LinearForm<T> operator*(const LinearForm<T>& a, const typename FormScalar<T>::type& k) {
  LinearForm<T> r(a.getVariableNames(), typename LinearForm<T>::sparse_vector(a.dimension()));
  r.assignTimes(k, a);
  return r;
}
template <class T>
LinearForm<T> operator*(const typename FormScalar<T>::type& k, const LinearForm<T>& a) {
  return a * k;
}

// a / k, non-zero quotients only.  A zero divisor throws std::domain_error
// (the exact numbers leave division by zero undefined).
template <class T>
LinearForm<T> operator/(const LinearForm<T>& a, const typename FormScalar<T>::type& k) {
  if (isZeroValue(k)) throw std::domain_error("division of a linear form by zero");
  LinearForm<T> r(a.getVariableNames(), typename LinearForm<T>::sparse_vector(a.dimension()));
  for (auto it = a.begin(); it != a.end(); ++it) {
    T q = *it / k;
    if (!isZeroValue(q)) r.getCoefficients().push_back(it.index(), std::move(q));
  }
  return r;
}

// ---- affine forms ----

template <class T, class C>
class AffineForm : public LinearForm<T> {
public:
  typedef C constant_type;

  AffineForm(const LinearForm<T>& l, const C& c) : LinearForm<T>(l), constant(c) {}
  AffineForm(LinearForm<T>&& l, const C& c) : LinearForm<T>(std::move(l)), constant(c) {}
  AffineForm(const AffineForm&) = default;
  AffineForm(AffineForm&&) = default;
  AffineForm& operator=(const AffineForm&) = default;  // the linear part checks dimensions
  AffineForm& operator=(AffineForm&&) = default;

  const LinearForm<T>& linearPart() const { return *this; }
  LinearForm<T>& linearPart() { return *this; }
  const C& constantPart() const { return constant; }
  C& constantPart() { return constant; }
  bool isConstant() const { return this->isZero(); }

  AffineForm& operator+=(const AffineForm& b) {
    linearPart() += b.linearPart();
    constant += b.constant;
    return *this;
  }
  AffineForm& operator*=(const AffineForm& b);

private:
  C constant;
};

typedef AffineForm<FastRational, FastRational> CompiledExpression;

template <class T, class C>
std::ostream& operator<<(std::ostream& os, const AffineForm<T, C>& a) {
  return os << "(+ " << a.linearPart() << " " << a.constantPart() << ")";
}

template <class T, class C>
AffineForm<T, C> operator-(const AffineForm<T, C>& a) {
  return AffineForm<T, C>(-a.linearPart(), -a.constantPart());
}

template <class T, class C>
AffineForm<T, C> operator-(const AffineForm<T, C>& a, const AffineForm<T, C>& b) {
  return AffineForm<T, C>(a.linearPart() - b.linearPart(), coefficientDifference(a.constantPart(), b.constantPart()));
}

template <class T, class C>
AffineForm<T, C> operator*(const AffineForm<T, C>& a, const typename FormScalar<C>::type& k) {
  return AffineForm<T, C>(a.linearPart() * k, a.constantPart() * k);
}

// k * a keeps the constant too (without this overload the scalar product
// of the linear part would be chosen, silently dropping it).
template <class T, class C>
AffineForm<T, C> operator*(const typename FormScalar<C>::type& k, const AffineForm<T, C>& a) {
  return a * k;
}

// Throws std::domain_error on a zero divisor, like the linear quotient.
template <class T, class C>
AffineForm<T, C> operator/(const AffineForm<T, C>& a, const typename FormScalar<C>::type& k) {
  return AffineForm<T, C>(a.linearPart() / k, a.constantPart() / k);
}

// Linear only when one side is constant; otherwise NonlinearProduct.
template <class T, class C>
AffineForm<T, C> operator*(const AffineForm<T, C>& a, const AffineForm<T, C>& b) {
  if (a.isConstant()) return b * a.constantPart();
  if (b.isConstant()) return a * b.constantPart();
  throw NonlinearProduct();
}

template <class T, class C>
AffineForm<T, C> operator/(const AffineForm<T, C>& a, const AffineForm<T, C>& b) {
  if (b.isConstant()) return a / b.constantPart();
  throw NonlinearProduct();
}

template <class T, class C>
AffineForm<T, C>& AffineForm<T, C>::operator*=(const AffineForm& b) {
  *this = *this * b;
  return *this;
}

// ---- hashing, ordering ----

namespace std {

// djb2 over the stored entries (zeros included), in 32-bit arithmetic.
template <>
struct hash<LinearForm<FastInteger>> {
  std::size_t operator()(const LinearForm<FastInteger>& form) const {
    std::size_t h = 1;
    for (auto it = form.begin(); it != form.end(); ++it) h = djb2(djb2(h, it.index()), it->hash());
    return h;
  }
};

// Lexicographic order on the stored entries (zeros included): by index, then
// by value; a proper prefix is smaller.
template <>
struct less<LinearForm<FastInteger>> {
  bool operator()(const LinearForm<FastInteger>& x, const LinearForm<FastInteger>& y) const {
    auto a = x.begin(), ae = x.end();
    auto b = y.begin(), be = y.end();
    for (; a != ae; ++a, ++b) {
      if (b == be) return false;
      if (a.index() != b.index()) return a.index() < b.index();
      if (*a < *b) return true;
      if (*b < *a) return false;
    }
    return b != be;
  }
};

}  // namespace std

// A form frozen together with its hash, computed once: the key type of the
// maps from left-hand sides to simplex variables.  Only read access is
// offered, so the stored hash stays valid.
template <class T>
class HashedLinearForm : private LinearForm<T> {
  typedef LinearForm<T> Base;

public:
  typedef typename Base::const_iterator const_iterator;

  explicit HashedLinearForm(const LinearForm<T>& form) : Base(form), hashV(std::hash<LinearForm<T>>()(form)) {}
  HashedLinearForm(const HashedLinearForm&) = default;
  HashedLinearForm& operator=(const HashedLinearForm&) = default;  // the form checks dimensions

  std::size_t hash() const { return hashV; }
  const LinearForm<T>& getForm() const { return *this; }
  const_iterator begin() const { return Base::begin(); }
  const_iterator end() const { return Base::end(); }
  const_iterator find(std::size_t i) const { return Base::find(i); }
  T operator[](std::size_t i) const { return Base::operator[](i); }
  std::size_t dimension() const { return Base::dimension(); }
  std::size_t filled() const { return Base::filled(); }
  bool isZero() const { return Base::isZero(); }
  const typename Base::Names& getVariableNames() const { return Base::getVariableNames(); }
  bool operator==(const HashedLinearForm& o) const { return getForm() == o.getForm(); }
  bool operator!=(const HashedLinearForm& o) const { return !(*this == o); }

private:
  std::size_t hashV;
};

template <class T>
std::ostream& operator<<(std::ostream& os, const HashedLinearForm<T>& f) {
  return os << f.getForm();
}

namespace std {
template <class T>
struct hash<HashedLinearForm<T>> {
  std::size_t operator()(const HashedLinearForm<T>& f) const { return f.hash(); }
};
}  // namespace std
