// Exact integers and rationals that compute in machine words while values
// are small and fall back to GMP when they are not.
//
// Each number keeps a word form and a GMP form side by side, with one flag per
// form telling whether it holds the value.  Operations test the word flags
// first and compute with one 64-bit intermediate; a result outside the word
// range, or an operand without a word, sends the operation to GMP.  The GMP
// form of an operand doubles as a cache: once created it is kept.
//
// Word invariants used by the fast paths (they keep every 64-bit intermediate
// free of overflow):
//   FastInteger:  any 32-bit signed value.
//   FastRational: numerator any 32-bit signed value, denominator in
//                 [1, 2^31 - 1], numerator and denominator coprime, 0 is 0/1.
// A value that fits these ranges always has its word form, so values with
// and without words never compare equal and the word test decides cheaply.
//
// Division by zero (including `divexact`, `/`, `%` and `inverse` of zero and a
// zero denominator) throws std::domain_error; a malformed numeral throws
// std::invalid_argument.

#pragma once

#include <gmp.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>

typedef int word;                   // 32-bit signed
typedef unsigned uword;             // 32-bit unsigned
typedef long long lword;            // 64-bit signed
typedef unsigned long long ulword;  // 64-bit unsigned
static_assert(sizeof(word) == 4 && sizeof(uword) == 4, "word must be 32 bits");
static_assert(sizeof(lword) == 8 && sizeof(ulword) == 8, "lword must be 64 bits");
__extension__ typedef __int128 qword;            // 128-bit signed
__extension__ typedef unsigned __int128 uqword;  // 128-bit unsigned

// -1, 0 or 1 as a is less than, equal to or greater than b.
inline int compare(lword a, lword b) { return (a > b) - (a < b); }

// Range of word results of arithmetic: [-2^30, 2^30 - 1].  Tested in unsigned
// arithmetic so that the test itself cannot overflow.
inline bool fitsWordRange(lword x) { return ulword(x) + (ulword(1) << 30) <= ulword(2147483647); }

// Table of gcd(i, j) for i, j < 256; gcd(0, j) = j, gcd(i, 0) = i.  Built at
// compile time, so it is ready before any other static initialisation runs.
struct precomputed_gcd_t {
  static constexpr unsigned threshold = 256;
  unsigned int tab[threshold][threshold];

  static constexpr unsigned normal_gcd(unsigned a, unsigned b) {
    while (b != 0) {
      unsigned r = a % b;
      a = b;
      b = r;
    }
    return a;
  }
  constexpr precomputed_gcd_t() : tab{} {
    for (unsigned i = 0; i < threshold; ++i)
      for (unsigned j = 0; j <= i; ++j) tab[i][j] = tab[j][i] = normal_gcd(i, j);
  }
  unsigned gcd(unsigned a, unsigned b) const { return tab[a][b]; }
};
extern const precomputed_gcd_t precomputed_gcd;

// Greatest common divisor of two 32-bit values: Euclid's steps until both
// arguments are below the table threshold, then one table lookup.
inline unsigned gcd(unsigned a, unsigned b) {
  if (a == 0) return b;
  if (b == 0) return a;
  if (a < b) std::swap(a, b);
  while (a >= precomputed_gcd_t::threshold) {
    unsigned r = a % b;
    if (r == 0) return b;
    a = b;
    b = r;
  }
  return precomputed_gcd.gcd(a, b);
}

// The same for 64-bit values: 64-bit steps until both fit 32 bits.
inline unsigned long long gcd(unsigned long long a, unsigned long long b) {
  if (a == 0) return b;
  if (b == 0) return a;
  if (a < b) std::swap(a, b);
  while ((a >> 32) != 0) {
    unsigned long long r = a % b;
    if (r == 0) return b;
    a = b;
    b = r;
  }
  return gcd(unsigned(a), unsigned(b));
}

// |w| as an unsigned word; exact also for -2^31.
inline uword absWord(word w) { return w < 0 ? 0u - uword(w) : uword(w); }
// |x| as an unsigned 64-bit value; exact also for the most negative value.
inline ulword absLword(lword x) { return x < 0 ? 0ull - ulword(x) : ulword(x); }

class FastInteger {
  mutable bool has_mpz;  // mpz is initialised and holds the value
  bool has_word;         // num holds the value
  word num;              // the value, when has_word
  mutable mpz_t mpz;     // the value, when has_mpz; owned

public:
  FastInteger() : has_mpz(false), has_word(true), num(0) {}
  FastInteger(word w) : has_mpz(false), has_word(true), num(w) {}
  // Decimal numeral: optional sign, then one or more digits.
  FastInteger(const char* s);
  FastInteger(const std::string& s);
  // Word only when x fits 32 signed bits, otherwise a copy in the GMP form.
  FastInteger(const mpz_t x);
  FastInteger(const FastInteger& o) : has_mpz(o.has_mpz), has_word(o.has_word), num(o.num) {
    if (has_mpz) mpz_init_set(mpz, o.mpz);
  }
  FastInteger(FastInteger&& o) noexcept : has_mpz(o.has_mpz), has_word(o.has_word), num(o.num) {
    if (has_mpz) steal_mpz(o);
  }
  FastInteger& operator=(const FastInteger& o);
  FastInteger& operator=(FastInteger&& o) noexcept;
  ~FastInteger() { kill_mpz(); }

  // Creates the cached GMP form; the value does not change.
  void force_make_mpz() const {
    if (!has_mpz) const_cast<FastInteger*>(this)->make_mpz();
  }

  // Representation queries (for tests and diagnostics).
  bool hasWord() const { return has_word; }
  bool hasMpz() const { return has_mpz; }
  // Sets the initialised out to this value.
  void get_mpz(mpz_t out) const;
  // True when the held forms satisfy the class invariants.
  bool isWellFormed() const;

  friend bool operator==(const FastInteger& a, const FastInteger& b) {
    if (a.has_word && b.has_word) return a.num == b.num;
    if (a.has_word != b.has_word) return false;  // a word value never equals a non-word one
    return mpz_cmp(a.mpz, b.mpz) == 0;
  }
  friend bool operator!=(const FastInteger& a, const FastInteger& b) { return !(a == b); }
  // -1, 0 or 1.
  int compare(const FastInteger& b) const {
    if (has_word && b.has_word) return ::compare(lword(num), lword(b.num));
    return compare_big(b);
  }
  friend bool operator<(const FastInteger& a, const FastInteger& b) { return a.compare(b) < 0; }
  friend bool operator>(const FastInteger& a, const FastInteger& b) { return a.compare(b) > 0; }
  friend bool operator<=(const FastInteger& a, const FastInteger& b) { return a.compare(b) <= 0; }
  friend bool operator>=(const FastInteger& a, const FastInteger& b) { return a.compare(b) >= 0; }

  int sign() const {
    if (has_word) return (num > 0) - (num < 0);
    return mpz_sgn(mpz);
  }
  bool isZero() const { return has_word ? num == 0 : mpz_sgn(mpz) == 0; }
  size_t hash() const { return has_word ? size_t(lword(num)) : size_t(mpz_get_si(mpz)); }
  // Value as a double (GMP's conversion truncates).
  double get_d() const { return has_word ? double(num) : mpz_get_d(mpz); }
  // 32 for a word value, else the number of bits of the absolute value.
  unsigned size() const { return has_word ? 32u : unsigned(mpz_sizeinbase(mpz, 2)); }

  FastInteger operator-() const {
    if (has_word && num != INT_MIN) return FastInteger(-num);
    return negate_big();
  }
  FastInteger& operator+=(const FastInteger& b) {
    if (has_word && b.has_word) {
      lword r = lword(num) + lword(b.num);
      if (fitsWordRange(r)) return set_word(word(r));
    }
    return add_big(b);
  }
  FastInteger& operator-=(const FastInteger& b) {
    if (has_word && b.has_word) {
      lword r = lword(num) - lword(b.num);
      if (fitsWordRange(r)) return set_word(word(r));
    }
    return sub_big(b);
  }
  friend FastInteger operator*(const FastInteger& a, const FastInteger& b) {
    if (a.has_word && b.has_word) {
      lword r = lword(a.num) * lword(b.num);
      if (fitsWordRange(r)) return FastInteger(word(r));
    }
    return a.mul_big(b);
  }
  FastInteger& operator*=(const FastInteger& b) {
    if (has_word && b.has_word) {
      lword r = lword(num) * lword(b.num);
      if (fitsWordRange(r)) return set_word(word(r));
    }
    return *this = mul_big(b);
  }
  friend FastInteger operator+(FastInteger a, const FastInteger& b) { return a += b; }
  friend FastInteger operator-(FastInteger a, const FastInteger& b) { return a -= b; }
  // Quotient truncated towards zero and remainder with the sign of the
  // dividend, as for C++ integers.
  friend FastInteger operator/(const FastInteger& a, const FastInteger& b);
  friend FastInteger operator%(const FastInteger& a, const FastInteger& b);
  FastInteger& operator/=(const FastInteger& b) { return *this = *this / b; }
  FastInteger& operator%=(const FastInteger& b) { return *this = *this % b; }

  // r = a / b where b divides a exactly.
  friend void divexact(FastInteger& r, const FastInteger& a, const FastInteger& b);
  // a = gcd(a, b) >= 0.
  friend void gcd(FastInteger& a, const FastInteger& b);
  // a = lcm(a, b) >= 0 (0 when either is 0).
  friend void lcm(FastInteger& a, const FastInteger& b);

  void print(std::ostream& out) const;
  // "[WORD(n)MPZ(n)]", listing the forms that hold the value.
  void print_details(std::ostream& out) const;

private:
  friend class FastRational;

  void kill_mpz() {
    if (has_mpz) {
      mpz_clear(mpz);
      has_mpz = false;
    }
  }
  void make_mpz() {
    if (!has_mpz) {
      mpz_init_set_si(mpz, num);
      has_mpz = true;
    }
  }
  void make_erase_mpz() {
    if (!has_mpz) {
      mpz_init(mpz);
      has_mpz = true;
    }
  }
  void make_word();
  void init_read_string(const char* s, size_t length);
  // Takes over o's GMP form (this has none yet); o becomes the word 0.
  void steal_mpz(FastInteger& o) {
    *mpz = *o.mpz;
    o.has_mpz = false;
    o.has_word = true;
    o.num = 0;
  }
  FastInteger& set_word(word w) {
    num = w;
    has_word = true;
    kill_mpz();
    return *this;
  }

  int compare_big(const FastInteger& b) const;
  FastInteger negate_big() const;
  FastInteger& add_big(const FastInteger& b);
  FastInteger& sub_big(const FastInteger& b);
  FastInteger mul_big(const FastInteger& b) const;
};

std::ostream& operator<<(std::ostream& out, const FastInteger& x);

class FastRational {
  // Sixteen bytes, so that tableau rows and bound arrays stay compact: the
  // word form n / d, and the GMP form on the heap when the value needs it
  // (or when it was asked for; it then caches the word value).
  word num;             // numerator of the word form
  uword den;            // denominator of the word form, in [1, 2^31 - 1]; 0: no word form
  mutable mpq_ptr mpq;  // the value in GMP form, or null; owned

public:
  FastRational() : num(0), den(1), mpq(nullptr) {}
  FastRational(word n) : num(n), den(1), mpq(nullptr) {}
  // n / d in lowest terms; d must be positive.
  FastRational(word n, uword d) : num(n), den(d), mpq(nullptr) {
    if (d != 1) init_fraction(n, d);
  }
  FastRational(const FastInteger& x);
  // Copies the value; a cached GMP form of a word value is not copied.
  FastRational(const FastRational& o) : num(o.num), den(o.den), mpq(nullptr) {
    if (!o.hasWord()) {
      make_erase_mpq();
      mpq_set(mpq, o.mpq);
    }
  }
  FastRational(FastRational&& o) noexcept : num(o.num), den(o.den), mpq(o.mpq) {
    o.mpq = nullptr;
    o.num = 0;
    o.den = 1;
  }
  FastRational& operator=(const FastRational& o) {
    if (o.hasWord()) return set_word(o.num, o.den);
    return assign_big(o);
  }
  FastRational& operator=(FastRational&& o) noexcept;
  ~FastRational() { kill_mpq(); }

  // Creates the cached GMP form; the value does not change.
  void force_make_mpq() const {
    if (!mpq) const_cast<FastRational*>(this)->make_mpq();
  }

  // Representation queries (for tests and diagnostics).
  bool hasWord() const { return den != 0; }
  bool hasMpq() const { return mpq != nullptr; }
  // Sets the initialised out to this value.
  void get_mpq(mpq_t out) const;
  // True when the held forms satisfy the class invariants.
  bool isWellFormed() const;

  friend bool operator==(const FastRational& a, const FastRational& b) {
    if (a.hasWord() && b.hasWord()) return a.num == b.num && a.den == b.den;
    if (a.hasWord() != b.hasWord()) return false;  // a word value never equals a non-word one
    return mpq_equal(a.mpq, b.mpq) != 0;
  }
  friend bool operator!=(const FastRational& a, const FastRational& b) { return !(a == b); }
  // -1, 0 or 1.
  int compare(const FastRational& b) const {
    if (hasWord() && b.hasWord()) {
      if (den == b.den) return ::compare(lword(num), lword(b.num));
      return ::compare(lword(num) * lword(b.den), lword(b.num) * lword(den));
    }
    return compare_big(b);
  }
  friend bool operator<(const FastRational& a, const FastRational& b) { return a.compare(b) < 0; }
  friend bool operator>(const FastRational& a, const FastRational& b) { return a.compare(b) > 0; }
  friend bool operator<=(const FastRational& a, const FastRational& b) { return a.compare(b) <= 0; }
  friend bool operator>=(const FastRational& a, const FastRational& b) { return a.compare(b) >= 0; }

  int sign() const {
    if (hasWord()) return (num > 0) - (num < 0);
    return mpq_sgn(mpq);
  }
  bool isZero() const { return hasWord() ? num == 0 : mpq_sgn(mpq) == 0; }
  FastInteger get_num() const;
  FastInteger get_den() const;
  // The word form's numerator and denominator, when hasWord().
  word word_num() const { return num; }
  uword word_den() const { return den; }
  double get_d() const { return hasWord() ? double(num) / double(den) : mpq_get_d(mpq); }
  // num * 33 + den in size_t arithmetic.
  size_t hash() const {
    if (hasWord()) return size_t(lword(num)) * 33u + size_t(den);
    return hash_big();
  }
  // 64 for a word value, else the bit lengths of numerator plus denominator.
  unsigned size() const;

  FastRational& operator+=(const FastRational& b) {
    if (b.hasWord() && b.num == 0) return *this;
    if (hasWord() && b.hasWord()) {
      if (b.den == 1) {
        lword n = lword(num) + lword(b.num) * lword(den);
        if (fitsWordRange(n)) {
          num = word(n);
          kill_mpq();
          return *this;
        }
      } else if (num == 0) {
        return set_word(b.num, b.den);
      } else if (den == 1) {
        // n + p/q = (n q + p) / q, in lowest terms since p/q is.
        lword n = lword(num) * lword(b.den) + lword(b.num);
        if (fitsWordRange(n)) return set_word(word(n), b.den);
      } else if (den == b.den) {
        const lword n = lword(num) + lword(b.num);
        if (n == 0) return set_word(0, 1);
        const lword g = lword(gcd(absLword(n), ulword(den)));
        if (fitsWordRange(n / g)) return set_word(word(n / g), uword(den / g));
      } else if (set_sum(num, den, b.num, b.den)) {
        return *this;
      }
    }
    return add_big(b);
  }
  friend FastRational operator-(const FastRational& a, const FastRational& b) {
    if (a.hasWord() && b.hasWord()) {
      if (b.num == 0) return a;
      FastRational r;
      if (a.num == 0) {
        if (b.num != INT_MIN) {
          r.num = -b.num;
          r.den = b.den;
          return r;
        }
      } else if (b.den == 1) {
        lword n = lword(a.num) - lword(b.num) * lword(a.den);
        if (fitsWordRange(n)) {
          r.num = word(n);
          r.den = a.den;
          return r;
        }
      } else if (a.den == 1) {
        lword n = lword(a.num) * lword(b.den) - lword(b.num);
        if (fitsWordRange(n)) {
          r.num = word(n);
          r.den = b.den;
          return r;
        }
      } else if (r.set_sum(a.num, a.den, -lword(b.num), b.den)) {
        return r;
      }
    }
    return sub_big(a, b);
  }
  friend FastRational operator*(const FastRational& a, const FastRational& b) {
    if ((a.hasWord() && a.num == 0) || (b.hasWord() && b.num == 0)) return FastRational();
    if (a.hasWord() && a.num == 1 && a.den == 1) return b;
    if (b.hasWord() && b.num == 1 && b.den == 1) return a;
    if (a.hasWord() && b.hasWord()) {
      lword an = a.num, bn = b.num;
      ulword ad = a.den, bd = b.den;
      // A denominator 1 shares no factor with the other numerator: no gcd.
      unsigned g1 = b.den == 1 ? 1 : gcd(absWord(a.num), b.den);
      if (g1 > 1) {
        an /= lword(g1);
        bd /= g1;
      }
      unsigned g2 = a.den == 1 ? 1 : gcd(absWord(b.num), a.den);
      if (g2 > 1) {
        bn /= lword(g2);
        ad /= g2;
      }
      lword n = an * bn;
      ulword d = ad * bd;
      if (fitsWordRange(n) && d <= ulword(INT_MAX)) return FastRational(word(n), uword(d), Reduced());
    }
    return mul_big(a, b);
  }
  // a / b; throws std::domain_error when b is zero.
  friend FastRational operator/(const FastRational& a, const FastRational& b) {
    if (a.hasWord() && b.hasWord()) {
      if (b.num == 0) throw_division_by_zero();
      unsigned g1 = gcd(absWord(a.num), absWord(b.num));
      unsigned g2 = gcd(a.den, b.den);
      lword n = (lword(a.num) / lword(g1)) * lword(b.den / g2);
      ulword d = ulword(a.den / g2) * ulword(absWord(b.num) / g1);
      if (b.num < 0) n = -n;
      if (fitsWordRange(n) && d <= ulword(INT_MAX)) return FastRational(word(n), uword(d), Reduced());
    }
    return div_big(a, b);
  }
  FastRational operator-() const {
    if (hasWord() && num != INT_MIN) return FastRational(-num, den, Reduced());
    return negate_big();
  }
  // 1 / this; throws std::domain_error when this is zero.
  FastRational inverse() const {
    if (hasWord()) {
      if (num > 0) {
        if (fitsWordRange(lword(den))) return FastRational(word(den), uword(num), Reduced());
      } else if (num < 0) {
        if (fitsWordRange(-lword(den)) && num != INT_MIN) return FastRational(-word(den), uword(-num), Reduced());
      } else {
        throw_division_by_zero();
      }
    }
    return inverse_big();
  }

  friend FastRational operator+(FastRational a, const FastRational& b) { return a += b; }
  // this += a * b, without a temporary when all three are integers in word
  // range (the common case of a tableau row update).
  FastRational& addProduct(const FastRational& a, const FastRational& b) {
    if (den == 1 && a.den == 1 && b.den == 1) {
      const lword n = lword(num) + lword(a.num) * lword(b.num);
      if (fitsWordRange(n)) {
        num = word(n);
        kill_mpq();
        return *this;
      }
    }
    return *this += a * b;
  }
  // Compound forms: word operands take the word paths above; otherwise the
  // GMP operation runs in place, reusing this value's GMP storage.
  FastRational& operator-=(const FastRational& b) {
    if (hasWord() && b.hasWord()) return *this = *this - b;
    return sub_assign_big(b);
  }
  FastRational& operator*=(const FastRational& b) {
    if (hasWord() && b.hasWord()) return *this = *this * b;
    return mul_assign_big(b);
  }
  FastRational& operator/=(const FastRational& b) {
    if (hasWord() && b.hasWord()) return *this = *this / b;
    return div_assign_big(b);
  }

  void print(std::ostream& out) const;
  // "[WORD(n/d)MPQ(n/d)]", listing the forms that hold the value.
  void print_details(std::ostream& out) const;

private:
  struct Reduced {};
  // Word value already in lowest terms with den in [1, 2^31 - 1].
  FastRational(word n, uword d, Reduced) : num(n), den(d), mpq(nullptr) {}

  void kill_mpq() {
    if (mpq) free_mpq();
  }
  void free_mpq();
  void make_mpq() {
    if (!mpq) {
      make_erase_mpq();
      mpq_set_si(mpq, num, den);
    }
  }
  // A GMP form is present; its value is unspecified when it was absent.
  void make_erase_mpq() {
    if (!mpq) alloc_mpq();
  }
  void alloc_mpq();
  void make_word();
  FastRational& set_word(word n, uword d) {
    num = n;
    den = d;
    kill_mpq();
    return *this;
  }
  // Stores n / d reduced by their gcd when both fit the word ranges of
  // arithmetic results; returns false (leaving this unchanged) otherwise.
  bool set_reduced(lword n, ulword d) {
    ulword g = gcd(absLword(n), d);
    if (g > 1) {
      n /= lword(g);
      d /= g;
    }
    if (!fitsWordRange(n) || d > ulword(INT_MAX)) return false;
    set_word(word(n), uword(d));
    return true;
  }

  // Stores n1 / d1 + n2 / d2 (each in lowest terms, |n1| <= 2^31, |n2| <=
  // 2^31, d1 and d2 in [1, 2^31 - 1]) when the sum fits the word ranges;
  // returns false (this unchanged) otherwise. With g = gcd(d1, d2) and
  // t = n1 (d2 / g) + n2 (d1 / g), the sum in lowest terms is
  // (t / g') / ((d1 / g) (d2 / g')) where g' = gcd(t, g): coprime
  // denominators need no gcd of the 64-bit sum at all.
  bool set_sum(lword n1, uword d1, lword n2, uword d2) {
    const uword g = gcd(d1, d2);
    if (g == 1) {
      const lword n = n1 * lword(d2) + n2 * lword(d1);
      const ulword d = ulword(d1) * ulword(d2);
      if (!fitsWordRange(n) || d > ulword(INT_MAX)) return false;
      set_word(word(n), uword(d));
      return true;
    }
    const uword d1g = d1 / g, d2g = d2 / g;
    lword t = n1 * lword(d2g) + n2 * lword(d1g);
    if (t == 0) {
      set_word(0, 1);
      return true;
    }
    const uword g2 = gcd(uword(absLword(t) % g), g);
    if (g2 > 1) t /= lword(g2);
    const ulword d = ulword(d1g) * ulword(d2 / g2);
    if (!fitsWordRange(t) || d > ulword(INT_MAX)) return false;
    set_word(word(t), uword(d));
    return true;
  }
  void init_fraction(word n, uword d);
  // The value as n / d when |n| and d are below 2^63 (a word value, or a GMP
  // value of one limb each); false otherwise.
  bool get_small(lword& n, ulword& d) const;
  // Stores the canonical n / d (|n|, d below 2^127) in the GMP form, and as
  // a word too when it fits.
  void set_canonical128(qword n, uqword d);
  // r = a + b (or a - b) and r = a * b in 128-bit arithmetic when both
  // operands pass get_small; false (r unchanged) otherwise.  r may alias a or b.
  static bool add_small(const FastRational& a, const FastRational& b, bool subtract, FastRational& r);
  static bool mul_small(const FastRational& a, const FastRational& b, FastRational& r);
  FastRational& assign_big(const FastRational& o);
  [[noreturn]] static void throw_division_by_zero();
  int compare_big(const FastRational& b) const;
  size_t hash_big() const;
  FastRational& add_big(const FastRational& b);
  FastRational& sub_assign_big(const FastRational& b);
  FastRational& mul_assign_big(const FastRational& b);
  FastRational& div_assign_big(const FastRational& b);
  static FastRational sub_big(const FastRational& a, const FastRational& b);
  static FastRational mul_big(const FastRational& a, const FastRational& b);
  static FastRational div_big(const FastRational& a, const FastRational& b);
  FastRational negate_big() const;
  FastRational inverse_big() const;
};

static_assert(sizeof(FastRational) == 16, "a rational is two words and a pointer");

std::ostream& operator<<(std::ostream& out, const FastRational& x);

typedef FastInteger integer;
typedef FastRational rational;

namespace std {
template <>
struct hash<FastInteger> {
  size_t operator()(const FastInteger& x) const { return x.hash(); }
};
template <>
struct hash<FastRational> {
  size_t operator()(const FastRational& x) const { return x.hash(); }
};
}  // namespace std
