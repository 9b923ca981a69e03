// Values with an infinitesimal part, and bounds that may be infinite.
//
// WithInfinitesimal<T> is a + b·ε for a positive infinitesimal ε, ordered
// lexicographically on (a, b); a strict bound x < c is the bound x <= c - ε.
// WithPlusInfinity<V> is an upper bound (finite or +∞), WithMinusInfinity<V>
// a lower bound (finite or -∞).  All comparisons between bounds, between a
// bound and a finite value, and between an upper and a lower bound follow the
// order of the extended reals.  Infinite bounds never take part in
// arithmetic: test isInfinite before using the finite part.
//
// numeric_type<T> gives generic code (the simplex) the infinities and a size
// measure of each number type.

#pragma once

#include <ostream>

#include "numbers/fastRationals.h"

// -1, 0 or 1; one exact comparison for rationals.
template <class T>
int threeWayCompare(const T& a, const T& b) {
  return (b < a) - (a < b);
}
inline int threeWayCompare(const FastRational& a, const FastRational& b) { return a.compare(b); }

template <class T>
class WithInfinitesimal {
public:
  T standardValue;       // a
  T epsilonCoefficient;  // b, the coefficient of ε

  WithInfinitesimal() {}
  WithInfinitesimal(const T& a) : standardValue(a) {}
  WithInfinitesimal(const T& a, const T& b) : standardValue(a), epsilonCoefficient(b) {}

  WithInfinitesimal& operator+=(const WithInfinitesimal& v) {
    standardValue += v.standardValue;
    epsilonCoefficient += v.epsilonCoefficient;
    return *this;
  }
  WithInfinitesimal& operator-=(const WithInfinitesimal& v) {
    standardValue -= v.standardValue;
    epsilonCoefficient -= v.epsilonCoefficient;
    return *this;
  }
  WithInfinitesimal& operator*=(const T& c) {
    standardValue *= c;
    epsilonCoefficient *= c;
    return *this;
  }
  WithInfinitesimal operator-() const { return WithInfinitesimal(-standardValue, -epsilonCoefficient); }
  WithInfinitesimal operator*(const T& c) const { return WithInfinitesimal(standardValue * c, epsilonCoefficient * c); }
  // c must not be zero.
  WithInfinitesimal operator/(const T& c) const { return WithInfinitesimal(standardValue / c, epsilonCoefficient / c); }

  friend WithInfinitesimal operator+(const WithInfinitesimal& u, const WithInfinitesimal& v) {
    return WithInfinitesimal(u.standardValue + v.standardValue, u.epsilonCoefficient + v.epsilonCoefficient);
  }
  friend WithInfinitesimal operator-(const WithInfinitesimal& u, const WithInfinitesimal& v) {
    return WithInfinitesimal(u.standardValue - v.standardValue, u.epsilonCoefficient - v.epsilonCoefficient);
  }
  friend WithInfinitesimal operator*(const T& c, const WithInfinitesimal& v) {
    return WithInfinitesimal(c * v.standardValue, c * v.epsilonCoefficient);
  }

  friend bool operator==(const WithInfinitesimal& u, const WithInfinitesimal& v) {
    return u.standardValue == v.standardValue && u.epsilonCoefficient == v.epsilonCoefficient;
  }
  friend bool operator!=(const WithInfinitesimal& u, const WithInfinitesimal& v) { return !(u == v); }
  // The standard parts decide unless they are equal; one comparison settles
  // most cases.
  friend bool operator<=(const WithInfinitesimal& u, const WithInfinitesimal& v) {
    int c = threeWayCompare(u.standardValue, v.standardValue);
    if (c != 0) return c < 0;
    return u.epsilonCoefficient <= v.epsilonCoefficient;
  }
  friend bool operator<(const WithInfinitesimal& u, const WithInfinitesimal& v) {
    int c = threeWayCompare(u.standardValue, v.standardValue);
    if (c != 0) return c < 0;
    return u.epsilonCoefficient < v.epsilonCoefficient;
  }
  friend bool operator>=(const WithInfinitesimal& u, const WithInfinitesimal& v) { return v <= u; }
  friend bool operator>(const WithInfinitesimal& u, const WithInfinitesimal& v) { return v < u; }
};

// Prints a alone when b is 0, else "(+ a (* b epsilon))".
template <class T>
std::ostream& operator<<(std::ostream& out, const WithInfinitesimal<T>& v) {
  if (v.epsilonCoefficient == T(0)) return out << v.standardValue;
  return out << "(+ " << v.standardValue << " (* " << v.epsilonCoefficient << " epsilon))";
}

template <class V>
class WithMinusInfinity;

// An upper bound: a finite value or +∞.  Default construction gives +∞ (no bound).
template <class V>
class WithPlusInfinity {
public:
  V finiteValue;    // the value when finite; ignored when infinite
  bool isInfinite;  // true for +∞

  WithPlusInfinity() : isInfinite(true) {}
  WithPlusInfinity(const V& v) : finiteValue(v), isInfinite(false) {}
  WithPlusInfinity(const V& v, bool infinite) : finiteValue(v), isInfinite(infinite) {}

  static WithPlusInfinity plusInfinity() { return WithPlusInfinity(V(), true); }
  bool isPlusInfinity() const { return isInfinite; }
  const V& getFiniteValue() const { return finiteValue; }
  V& getFiniteValue() { return finiteValue; }
  operator V() const { return finiteValue; }

  // Two upper bounds.
  friend bool operator<=(const WithPlusInfinity& a, const WithPlusInfinity& b) {
    if (b.isInfinite) return true;
    if (a.isInfinite) return false;
    return a.finiteValue <= b.finiteValue;
  }
  friend bool operator<(const WithPlusInfinity& a, const WithPlusInfinity& b) {
    if (a.isInfinite) return false;
    if (b.isInfinite) return true;
    return a.finiteValue < b.finiteValue;
  }
  friend bool operator>=(const WithPlusInfinity& a, const WithPlusInfinity& b) { return b <= a; }
  friend bool operator>(const WithPlusInfinity& a, const WithPlusInfinity& b) { return b < a; }
  friend bool operator==(const WithPlusInfinity& a, const WithPlusInfinity& b) {
    if (a.isInfinite || b.isInfinite) return a.isInfinite == b.isInfinite;
    return a.finiteValue == b.finiteValue;
  }
  friend bool operator!=(const WithPlusInfinity& a, const WithPlusInfinity& b) { return !(a == b); }

  // An upper bound and a finite value.
  friend bool operator==(const WithPlusInfinity& a, const V& v) { return !a.isInfinite && a.finiteValue == v; }
  friend bool operator!=(const WithPlusInfinity& a, const V& v) { return !(a == v); }
  friend bool operator<(const WithPlusInfinity& a, const V& v) { return !a.isInfinite && a.finiteValue < v; }
  friend bool operator<=(const WithPlusInfinity& a, const V& v) { return !a.isInfinite && a.finiteValue <= v; }
  friend bool operator>(const WithPlusInfinity& a, const V& v) { return a.isInfinite || a.finiteValue > v; }
  friend bool operator>=(const WithPlusInfinity& a, const V& v) { return a.isInfinite || a.finiteValue >= v; }
  friend bool operator==(const V& v, const WithPlusInfinity& a) { return a == v; }
  friend bool operator!=(const V& v, const WithPlusInfinity& a) { return !(a == v); }
  friend bool operator<(const V& v, const WithPlusInfinity& a) { return a > v; }
  friend bool operator<=(const V& v, const WithPlusInfinity& a) { return a >= v; }
  friend bool operator>(const V& v, const WithPlusInfinity& a) { return a < v; }
  friend bool operator>=(const V& v, const WithPlusInfinity& a) { return a <= v; }
};

// A lower bound: a finite value or -∞.  Default construction gives -∞ (no bound).
template <class V>
class WithMinusInfinity {
public:
  V finiteValue;    // the value when finite; ignored when infinite
  bool isInfinite;  // true for -∞

  WithMinusInfinity() : isInfinite(true) {}
  WithMinusInfinity(const V& v) : finiteValue(v), isInfinite(false) {}
  WithMinusInfinity(const V& v, bool infinite) : finiteValue(v), isInfinite(infinite) {}

  static WithMinusInfinity minusInfinity() { return WithMinusInfinity(V(), true); }
  bool isMinusInfinity() const { return isInfinite; }
  const V& getFiniteValue() const { return finiteValue; }
  V& getFiniteValue() { return finiteValue; }
  operator V() const { return finiteValue; }

  // Two lower bounds.
  friend bool operator>=(const WithMinusInfinity& a, const WithMinusInfinity& b) {
    if (b.isInfinite) return true;
    if (a.isInfinite) return false;
    return a.finiteValue >= b.finiteValue;
  }
  friend bool operator>(const WithMinusInfinity& a, const WithMinusInfinity& b) {
    if (a.isInfinite) return false;
    if (b.isInfinite) return true;
    return a.finiteValue > b.finiteValue;
  }
  friend bool operator<=(const WithMinusInfinity& a, const WithMinusInfinity& b) { return b >= a; }
  friend bool operator<(const WithMinusInfinity& a, const WithMinusInfinity& b) { return b > a; }
  friend bool operator==(const WithMinusInfinity& a, const WithMinusInfinity& b) {
    if (a.isInfinite || b.isInfinite) return a.isInfinite == b.isInfinite;
    return a.finiteValue == b.finiteValue;
  }
  friend bool operator!=(const WithMinusInfinity& a, const WithMinusInfinity& b) { return !(a == b); }

  // A lower bound and a finite value.
  friend bool operator==(const WithMinusInfinity& a, const V& v) { return !a.isInfinite && a.finiteValue == v; }
  friend bool operator!=(const WithMinusInfinity& a, const V& v) { return !(a == v); }
  friend bool operator>(const WithMinusInfinity& a, const V& v) { return !a.isInfinite && a.finiteValue > v; }
  friend bool operator>=(const WithMinusInfinity& a, const V& v) { return !a.isInfinite && a.finiteValue >= v; }
  friend bool operator<(const WithMinusInfinity& a, const V& v) { return a.isInfinite || a.finiteValue < v; }
  friend bool operator<=(const WithMinusInfinity& a, const V& v) { return a.isInfinite || a.finiteValue <= v; }
  friend bool operator==(const V& v, const WithMinusInfinity& a) { return a == v; }
  friend bool operator!=(const V& v, const WithMinusInfinity& a) { return !(a == v); }
  friend bool operator<(const V& v, const WithMinusInfinity& a) { return a > v; }
  friend bool operator<=(const V& v, const WithMinusInfinity& a) { return a >= v; }
  friend bool operator>(const V& v, const WithMinusInfinity& a) { return a < v; }
  friend bool operator>=(const V& v, const WithMinusInfinity& a) { return a <= v; }
};

// An upper bound u against a lower bound l, in the order of the extended
// reals: u < l ("the upper bound lies below the lower bound") is false when
// either is infinite.
template <class V>
bool operator<(const WithPlusInfinity<V>& u, const WithMinusInfinity<V>& l) {
  return !u.isInfinite && !l.isInfinite && u.finiteValue < l.finiteValue;
}
template <class V>
bool operator<=(const WithPlusInfinity<V>& u, const WithMinusInfinity<V>& l) {
  return !u.isInfinite && !l.isInfinite && u.finiteValue <= l.finiteValue;
}
template <class V>
bool operator>(const WithPlusInfinity<V>& u, const WithMinusInfinity<V>& l) {
  return !(u <= l);
}
template <class V>
bool operator>=(const WithPlusInfinity<V>& u, const WithMinusInfinity<V>& l) {
  return !(u < l);
}
template <class V>
bool operator>(const WithMinusInfinity<V>& l, const WithPlusInfinity<V>& u) {
  return u < l;
}
template <class V>
bool operator>=(const WithMinusInfinity<V>& l, const WithPlusInfinity<V>& u) {
  return u <= l;
}
template <class V>
bool operator<(const WithMinusInfinity<V>& l, const WithPlusInfinity<V>& u) {
  return u > l;
}
template <class V>
bool operator<=(const WithMinusInfinity<V>& l, const WithPlusInfinity<V>& u) {
  return u >= l;
}
template <class V>
bool operator==(const WithPlusInfinity<V>& u, const WithMinusInfinity<V>& l) {
  return !u.isInfinite && !l.isInfinite && u.finiteValue == l.finiteValue;
}
template <class V>
bool operator==(const WithMinusInfinity<V>& l, const WithPlusInfinity<V>& u) {
  return u == l;
}
template <class V>
bool operator!=(const WithPlusInfinity<V>& u, const WithMinusInfinity<V>& l) {
  return !(u == l);
}
template <class V>
bool operator!=(const WithMinusInfinity<V>& l, const WithPlusInfinity<V>& u) {
  return !(u == l);
}

template <class V>
std::ostream& operator<<(std::ostream& out, const WithPlusInfinity<V>& u) {
  if (u.isInfinite) return out << "+INF";
  return out << u.finiteValue;
}
template <class V>
std::ostream& operator<<(std::ostream& out, const WithMinusInfinity<V>& l) {
  if (l.isInfinite) return out << "-INF";
  return out << l.finiteValue;
}

// Traits of the number types used by the generic simplex.
template <class T>
struct numeric_type;

template <>
struct numeric_type<FastRational> {
  static constexpr bool hasSize = true;
  static unsigned size(const FastRational& x) { return x.size(); }
};

template <>
struct numeric_type<FastInteger> {
  static constexpr bool hasSize = true;
  static unsigned size(const FastInteger& x) { return x.size(); }
};

template <class T>
struct numeric_type<WithInfinitesimal<T>> {
  static constexpr bool hasSize = numeric_type<T>::hasSize;
  static unsigned size(const WithInfinitesimal<T>& x) {
    return numeric_type<T>::size(x.standardValue) + numeric_type<T>::size(x.epsilonCoefficient);
  }
};

// Nothing measures bounds, so the bound traits report no size.
template <class V>
struct numeric_type<WithPlusInfinity<V>> {
  static constexpr bool hasSize = false;
  static WithPlusInfinity<V> plusInfinity() { return WithPlusInfinity<V>::plusInfinity(); }
  static bool isPlusInfinity(const WithPlusInfinity<V>& x) { return x.isInfinite; }
};

template <class V>
struct numeric_type<WithMinusInfinity<V>> {
  static constexpr bool hasSize = false;
  static WithMinusInfinity<V> minusInfinity() { return WithMinusInfinity<V>::minusInfinity(); }
  static bool isMinusInfinity(const WithMinusInfinity<V>& x) { return x.isInfinite; }
};

typedef WithInfinitesimal<FastRational> coordinateQ;
typedef WithPlusInfinity<WithInfinitesimal<FastRational>> upperBoundQ;
typedef WithMinusInfinity<WithInfinitesimal<FastRational>> lowerBoundQ;
