// GMP paths, conversions and output of FastInteger and FastRational.  The
// word fast paths are inline in the header; everything here runs only when a
// value leaves the word range, or for reading and printing.

#include "numbers/fastRationals.h"

#include <cstring>
#include <ostream>
#include <stdexcept>

constexpr precomputed_gcd_t precomputed_gcd;

namespace {

std::string mpzString(mpz_srcptr x) {
  std::string s(mpz_sizeinbase(x, 10) + 2, '\0');
  mpz_get_str(&s[0], 10, x);
  s.resize(std::strlen(s.c_str()));
  return s;
}

// GMP's text of a canonical rational: "n" when the denominator is 1, else "n/d".
std::string mpqString(mpq_srcptr x) {
  if (mpz_cmp_ui(mpq_denref(x), 1) == 0) return mpzString(mpq_numref(x));
  return mpzString(mpq_numref(x)) + "/" + mpzString(mpq_denref(x));
}

int signOf(int c) { return (c > 0) - (c < 0); }

[[noreturn]] void throwDivisionByZero() { throw std::domain_error("division by zero"); }

}  // namespace

// ---------------------------------------------------------------- FastInteger

FastInteger::FastInteger(const char* s) : has_mpz(false), has_word(true), num(0) {
  if (s == nullptr) throw std::invalid_argument("not a decimal numeral: null string");
  init_read_string(s, std::strlen(s));
}

FastInteger::FastInteger(const std::string& s) : has_mpz(false), has_word(true), num(0) {
  init_read_string(s.data(), s.size());
}

FastInteger::FastInteger(const mpz_t x) : has_mpz(false), has_word(true), num(0) {
  if (mpz_fits_sint_p(x)) {
    num = word(mpz_get_si(x));
  } else {
    mpz_init_set(mpz, x);
    has_mpz = true;
    has_word = false;
  }
}

FastInteger& FastInteger::operator=(const FastInteger& o) {
  if (this == &o) return *this;
  num = o.num;
  has_word = o.has_word;
  if (o.has_mpz) {
    make_erase_mpz();
    mpz_set(mpz, o.mpz);
  } else {
    kill_mpz();
  }
  return *this;
}

FastInteger& FastInteger::operator=(FastInteger&& o) noexcept {
  if (this == &o) return *this;
  num = o.num;
  has_word = o.has_word;
  kill_mpz();
  if (o.has_mpz) {
    has_mpz = true;
    steal_mpz(o);
  }
  return *this;
}

// An optional sign followed by one or more decimal digits, nothing else.
void FastInteger::init_read_string(const char* s, size_t length) {
  size_t i = 0;
  bool negative = false;
  if (i < length && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  bool valid = i < length;
  for (size_t j = i; j < length; ++j)
    if (s[j] < '0' || s[j] > '9') valid = false;
  if (!valid) throw std::invalid_argument("not a decimal numeral: \"" + std::string(s, length) + "\"");
  while (i + 1 < length && s[i] == '0') ++i;
  if (length - i <= 10) {
    lword v = 0;
    for (size_t j = i; j < length; ++j) v = v * 10 + (s[j] - '0');
    if (negative) v = -v;
    if (v >= INT_MIN && v <= INT_MAX) {
      kill_mpz();
      num = word(v);
      has_word = true;
      return;
    }
  }
  std::string digits(negative ? "-" : "");
  digits.append(s + i, length - i);
  make_erase_mpz();
  mpz_set_str(mpz, digits.c_str(), 10);
  has_word = false;
}

void FastInteger::make_word() {
  if (mpz_fits_sint_p(mpz)) {
    num = word(mpz_get_si(mpz));
    has_word = true;
  } else {
    has_word = false;
  }
}

void FastInteger::get_mpz(mpz_t out) const {
  if (has_word)
    mpz_set_si(out, num);
  else
    mpz_set(out, mpz);
}

bool FastInteger::isWellFormed() const {
  if (!has_word && !has_mpz) return false;
  if (has_mpz && has_word) return mpz_cmp_si(mpz, num) == 0;
  if (!has_word) return !mpz_fits_sint_p(mpz);
  return true;
}

// Compares against the other operand's word when it has one, so that no
// GMP form is created for it.
int FastInteger::compare_big(const FastInteger& b) const {
  if (has_word) return -signOf(mpz_cmp_si(b.mpz, num));
  if (b.has_word) return signOf(mpz_cmp_si(mpz, b.num));
  return signOf(mpz_cmp(mpz, b.mpz));
}

// Negation of -2^31, or of a value without word.
FastInteger FastInteger::negate_big() const {
  force_make_mpz();
  FastInteger r;
  r.make_erase_mpz();
  mpz_neg(r.mpz, mpz);
  r.make_word();
  return r;
}

FastInteger& FastInteger::add_big(const FastInteger& b) {
  force_make_mpz();
  b.force_make_mpz();
  mpz_add(mpz, mpz, b.mpz);
  make_word();
  return *this;
}

FastInteger& FastInteger::sub_big(const FastInteger& b) {
  force_make_mpz();
  b.force_make_mpz();
  mpz_sub(mpz, mpz, b.mpz);
  make_word();
  return *this;
}

FastInteger FastInteger::mul_big(const FastInteger& b) const {
  force_make_mpz();
  b.force_make_mpz();
  FastInteger r;
  r.make_erase_mpz();
  mpz_mul(r.mpz, mpz, b.mpz);
  r.make_word();
  return r;
}

FastInteger operator/(const FastInteger& a, const FastInteger& b) {
  if (b.isZero()) throwDivisionByZero();
  if (a.has_word && b.has_word) {
    lword q = lword(a.num) / lword(b.num);
    if (fitsWordRange(q)) return FastInteger(word(q));
  }
  a.force_make_mpz();
  b.force_make_mpz();
  FastInteger r;
  r.make_erase_mpz();
  mpz_tdiv_q(r.mpz, a.mpz, b.mpz);
  r.make_word();
  return r;
}

FastInteger operator%(const FastInteger& a, const FastInteger& b) {
  if (b.isZero()) throwDivisionByZero();
  if (a.has_word && b.has_word) return FastInteger(word(lword(a.num) % lword(b.num)));
  a.force_make_mpz();
  b.force_make_mpz();
  FastInteger r;
  r.make_erase_mpz();
  mpz_tdiv_r(r.mpz, a.mpz, b.mpz);
  r.make_word();
  return r;
}

void divexact(FastInteger& r, const FastInteger& a, const FastInteger& b) {
  if (b.isZero()) throwDivisionByZero();
  if (a.has_word && b.has_word) {
    lword q = lword(a.num) / lword(b.num);
    if (fitsWordRange(q)) {
      r.set_word(word(q));
      return;
    }
  }
  a.force_make_mpz();
  b.force_make_mpz();
  r.make_erase_mpz();
  mpz_divexact(r.mpz, a.mpz, b.mpz);
  r.make_word();
}

void gcd(FastInteger& a, const FastInteger& b) {
  if (a.has_word && b.has_word) {
    unsigned g = gcd(absWord(a.num), absWord(b.num));
    if (g <= unsigned(INT_MAX)) {  // only 2^31 (gcd of -2^31 with 0 or itself) does not fit
      a.set_word(word(g));
      return;
    }
  }
  a.force_make_mpz();
  b.force_make_mpz();
  mpz_gcd(a.mpz, a.mpz, b.mpz);
  a.make_word();
}

void lcm(FastInteger& a, const FastInteger& b) {
  if (a.has_word && b.has_word) {
    uword x = absWord(a.num), y = absWord(b.num);
    if (x == 0 || y == 0) {
      a.set_word(0);
      return;
    }
    ulword l = ulword(x / gcd(x, y)) * ulword(y);
    if (l <= ulword(1073741823)) {
      a.set_word(word(l));
      return;
    }
  }
  a.force_make_mpz();
  b.force_make_mpz();
  mpz_lcm(a.mpz, a.mpz, b.mpz);
  a.make_word();
}

void FastInteger::print(std::ostream& out) const {
  if (has_word)
    out << num;
  else
    out << mpzString(mpz);
}

void FastInteger::print_details(std::ostream& out) const {
  out << "[";
  if (has_word) out << "WORD(" << num << ")";
  if (has_mpz) out << "MPZ(" << mpzString(mpz) << ")";
  out << "]";
}

std::ostream& operator<<(std::ostream& out, const FastInteger& x) {
  x.print(out);
  return out;
}

// --------------------------------------------------------------- FastRational

// n / d with d != 1: reduce; a denominator above 2^31 - 1 after reduction
// goes to the GMP form.
void FastRational::init_fraction(word n, uword d) {
  if (d == 0) throwDivisionByZero();
  if (n == 0) {
    den = 1;
    return;
  }
  uword g = gcd(absWord(n), d);
  lword rn = lword(n) / lword(g);
  uword rd = d / g;
  if (rd <= uword(INT_MAX)) {
    num = word(rn);
    den = rd;
    return;
  }
  mpq_init(mpq);
  mpz_set_si(mpq_numref(mpq), long(rn));
  mpz_set_ui(mpq_denref(mpq), rd);
  has_mpq = true;
  has_word = false;
}

FastRational::FastRational(const FastInteger& x) : has_mpq(false), has_word(true), num(0), den(1) {
  if (x.has_word) {
    num = x.num;
  } else {
    mpq_init(mpq);
    mpz_set(mpq_numref(mpq), x.mpz);
    has_mpq = true;
    has_word = false;
  }
}

FastRational& FastRational::assign_big(const FastRational& o) {
  if (this == &o) return *this;
  make_erase_mpq();
  mpq_set(mpq, o.mpq);
  has_word = false;
  return *this;
}

FastRational& FastRational::operator=(FastRational&& o) noexcept {
  if (this == &o) return *this;
  if (o.has_word) return set_word(o.num, o.den);
  kill_mpq();
  has_word = false;
  has_mpq = true;
  steal_mpq(o);
  return *this;
}

void FastRational::throw_division_by_zero() { throwDivisionByZero(); }

void FastRational::make_word() {
  if (mpz_fits_sint_p(mpq_numref(mpq)) && mpz_cmp_ui(mpq_denref(mpq), INT_MAX) <= 0) {
    num = word(mpz_get_si(mpq_numref(mpq)));
    den = uword(mpz_get_ui(mpq_denref(mpq)));
    has_word = true;
  } else {
    has_word = false;
  }
}

void FastRational::get_mpq(mpq_t out) const {
  if (has_word)
    mpq_set_si(out, num, den);
  else
    mpq_set(out, mpq);
}

bool FastRational::isWellFormed() const {
  if (!has_word && !has_mpq) return false;
  if (has_word) {
    if (den == 0 || den > uword(INT_MAX)) return false;
    if (gcd(absWord(num), den) != 1) return false;  // also makes 0 into 0/1
  }
  if (has_mpq) {
    if (mpz_sgn(mpq_denref(mpq)) <= 0) return false;
    mpz_t g;
    mpz_init(g);
    mpz_gcd(g, mpq_numref(mpq), mpq_denref(mpq));
    bool coprime = mpz_cmp_ui(g, 1) == 0;
    mpz_clear(g);
    if (!coprime) return false;
    if (has_word) return mpz_cmp_si(mpq_numref(mpq), num) == 0 && mpz_cmp_ui(mpq_denref(mpq), den) == 0;
    return !(mpz_fits_sint_p(mpq_numref(mpq)) && mpz_cmp_ui(mpq_denref(mpq), INT_MAX) <= 0);
  }
  return true;
}

// Compares against the other operand's word when it has one, so that no
// GMP form is created for it.
int FastRational::compare_big(const FastRational& b) const {
  if (has_word) return -signOf(mpq_cmp_si(b.mpq, num, den));
  if (b.has_word) return signOf(mpq_cmp_si(mpq, b.num, b.den));
  return signOf(mpq_cmp(mpq, b.mpq));
}

size_t FastRational::hash_big() const {
  return size_t(mpz_get_si(mpq_numref(mpq))) * 33u + size_t(mpz_get_si(mpq_denref(mpq)));
}

unsigned FastRational::size() const {
  if (has_word) return 64;
  return unsigned(mpz_sizeinbase(mpq_numref(mpq), 2) + mpz_sizeinbase(mpq_denref(mpq), 2));
}

FastInteger FastRational::get_num() const {
  if (has_word) return FastInteger(num);
  return FastInteger(mpq_numref(mpq));
}

FastInteger FastRational::get_den() const {
  if (has_word) return FastInteger(word(den));
  return FastInteger(mpq_denref(mpq));
}

FastRational& FastRational::add_big(const FastRational& b) {
  force_make_mpq();
  b.force_make_mpq();
  mpq_add(mpq, mpq, b.mpq);
  make_word();
  return *this;
}

FastRational& FastRational::sub_assign_big(const FastRational& b) {
  force_make_mpq();
  b.force_make_mpq();
  mpq_sub(mpq, mpq, b.mpq);
  make_word();
  return *this;
}

FastRational& FastRational::mul_assign_big(const FastRational& b) {
  force_make_mpq();
  b.force_make_mpq();
  mpq_mul(mpq, mpq, b.mpq);
  make_word();
  return *this;
}

FastRational& FastRational::div_assign_big(const FastRational& b) {
  if (b.isZero()) throwDivisionByZero();
  force_make_mpq();
  b.force_make_mpq();
  mpq_div(mpq, mpq, b.mpq);
  make_word();
  return *this;
}

FastRational FastRational::sub_big(const FastRational& a, const FastRational& b) {
  a.force_make_mpq();
  b.force_make_mpq();
  FastRational r;
  r.make_erase_mpq();
  mpq_sub(r.mpq, a.mpq, b.mpq);
  r.make_word();
  return r;
}

FastRational FastRational::mul_big(const FastRational& a, const FastRational& b) {
  a.force_make_mpq();
  b.force_make_mpq();
  FastRational r;
  r.make_erase_mpq();
  mpq_mul(r.mpq, a.mpq, b.mpq);
  r.make_word();
  return r;
}

FastRational FastRational::div_big(const FastRational& a, const FastRational& b) {
  if (b.isZero()) throwDivisionByZero();
  a.force_make_mpq();
  b.force_make_mpq();
  FastRational r;
  r.make_erase_mpq();
  mpq_div(r.mpq, a.mpq, b.mpq);
  r.make_word();
  return r;
}

FastRational FastRational::negate_big() const {
  force_make_mpq();
  FastRational r;
  r.make_erase_mpq();
  mpq_neg(r.mpq, mpq);
  r.make_word();
  return r;
}

FastRational FastRational::inverse_big() const {
  if (isZero()) throwDivisionByZero();
  force_make_mpq();
  FastRational r;
  r.make_erase_mpq();
  mpq_inv(r.mpq, mpq);
  r.make_word();
  return r;
}

void FastRational::print(std::ostream& out) const {
  if (has_word) {
    out << num;
    if (den != 1) out << "/" << den;
  } else {
    out << mpqString(mpq);
  }
}

void FastRational::print_details(std::ostream& out) const {
  out << "[";
  if (has_word) out << "WORD(" << num << "/" << den << ")";
  if (has_mpq) out << "MPQ(" << mpqString(mpq) << ")";
  out << "]";
}

std::ostream& operator<<(std::ostream& out, const FastRational& x) {
  x.print(out);
  return out;
}
