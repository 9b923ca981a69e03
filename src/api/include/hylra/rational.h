// hylra::Rational, the exact numbers of the library: numerals given to terms
// and the values read from models. An immutable value, made from machine
// integers, from "p/q" or decimal text ("-3/4", "0.125", "1e-3" is refused:
// no exponents), or from GMP's mpq_class, with exact arithmetic and
// comparison. A number whose numerator and denominator fit in 32 bits is held
// in place, so that making, copying and reading one allocates nothing; a
// larger one lives behind a shared pointer, and this header shows nothing of
// how the solver computes with it.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace hylra {

namespace detail {
struct RationalData;
struct RationalAccess;
}  // namespace detail

class Rational {
public:
  Rational() = default;        // 0
  Rational(int n) : num(n) {}  // in place: no call for a coefficient written as an int
  Rational(long n);
  Rational(long long n);
  Rational(unsigned n);
  Rational(unsigned long n);
  Rational(unsigned long long n);
  // n / d; throws hylra::Exception when d is 0.
  Rational(long long n, long long d);
  // "42", "-7", "3/4", "-3/4", "0.125", "-2.5"; throws hylra::Exception for
  // anything else. Explicit, so that no text turns into a number by accident.
  explicit Rational(const std::string& text);
  explicit Rational(const char* text);
  explicit Rational(const mpq_class& q);
  // Doubles are not exact in general and are not accepted.
  Rational(double) = delete;
  Rational(float) = delete;

  // "p" or "p/q" in lowest terms, the sign on p.
  std::string toString() const;
  std::string numerator() const;
  std::string denominator() const;  // positive
  mpq_class toMpq() const;
  double toDouble() const;  // nearest double, for printing
  int sign() const;
  bool isInteger() const;

  friend Rational operator+(const Rational& a, const Rational& b);
  friend Rational operator-(const Rational& a, const Rational& b);
  friend Rational operator*(const Rational& a, const Rational& b);
  // Throws hylra::Exception when b is 0.
  friend Rational operator/(const Rational& a, const Rational& b);
  Rational operator-() const;
  // -1, 0 or 1 as this is less than, equal to or greater than o.
  int compare(const Rational& o) const;
  friend bool operator==(const Rational& a, const Rational& b) { return a.compare(b) == 0; }
  friend bool operator!=(const Rational& a, const Rational& b) { return a.compare(b) != 0; }
  friend bool operator<(const Rational& a, const Rational& b) { return a.compare(b) < 0; }
  friend bool operator<=(const Rational& a, const Rational& b) { return a.compare(b) <= 0; }
  friend bool operator>(const Rational& a, const Rational& b) { return a.compare(b) > 0; }
  friend bool operator>=(const Rational& a, const Rational& b) { return a.compare(b) >= 0; }

private:
  friend struct detail::RationalAccess;  // the library's own access to the number
  // In place: num / den in lowest terms, den in [1, 2^31 - 1]. den == 0: the
  // number is behind `big`, and it does not fit in place.
  std::int32_t num = 0;
  std::uint32_t den = 1;
  std::shared_ptr<const detail::RationalData> big;
};

std::ostream& operator<<(std::ostream& out, const Rational& q);

}  // namespace hylra
