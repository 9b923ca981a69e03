// GMP paths, conversions and output of FastInteger and FastRational.  The
// word fast paths are inline in the header; everything here runs only when a
// value leaves the word range, or for reading and printing.

#include "numbers/fastRationals.h"

#include <cstring>
#include <ostream>
#include <stdexcept>

// Arithmetic for integers and rationals that can hold a machine word, a GMP number or both at the
// same time. The big operations make sure their operands have a GMP form, compute there, and
// finish with make_word, which decides whether the result also has a valid word. The rational sums
// and products first try a 128-bit shortcut that gives up when an operand is too large.
// FastInteger tracks its forms with has_word and has_mpz, while FastRational marks a missing word
// with den == 0. GMP forms are kept as caches, so a value that fits a word may carry both, and the
// two must then agree.
constexpr precomputed_gcd_t precomputed_gcd;

namespace {

std::string mpzString(mpz_srcptr x) {
  // mpz_sizeinbase counts digits only, so two more bytes cover the sign and the terminating NUL.
  // It may also overestimate by one in base 10, hence the trim by strlen below. For -5 the buffer
  // has 3 bytes and the result 2 characters.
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

// GMP comparisons promise only the sign of their result, not its size. Reducing it to -1, 0 or 1
// also makes it harmless to negate, as the compare_big methods do.
int signOf(int c) { return (c > 0) - (c < 0); }

[[noreturn]] void throwDivisionByZero() { throw std::domain_error("division by zero"); }

}  // namespace

// ---------------------------------------------------------------- FastInteger

FastInteger::FastInteger(const char* s) : has_mpz(false), has_word(true), num(0) {
  // Has to come before strlen, which must not be given a null pointer.
  if (s == nullptr) throw std::invalid_argument("not a decimal numeral: null string");
  init_read_string(s, std::strlen(s));
}

FastInteger::FastInteger(const std::string& s) : has_mpz(false), has_word(true), num(0) {
  // Passing the size keeps an embedded NUL visible to the digit check, which rejects it instead of
  // ending the numeral there.
  init_read_string(s.data(), s.size());
}

FastInteger::FastInteger(const mpz_t x) : has_mpz(false), has_word(true), num(0) {
  if (mpz_fits_sint_p(x)) {
    num = word(mpz_get_si(x));
  } else {
    // The GMP field is still uninitialized in this constructor, so it needs mpz_init_set rather
    // than mpz_set.
    mpz_init_set(mpz, x);
    has_mpz = true;
    has_word = false;
  }
}

FastInteger& FastInteger::operator=(const FastInteger& o) {
  if (this == &o) return *this;
  // num is copied even when o has no word; it is then meaningless, and has_word says so.
  num = o.num;
  has_word = o.has_word;
  if (o.has_mpz) {
    make_erase_mpz();
    mpz_set(mpz, o.mpz);
  } else {
    // A GMP number left from the old value would contradict the new word.
    kill_mpz();
  }
  return *this;
}

FastInteger& FastInteger::operator=(FastInteger&& o) noexcept {
  if (this == &o) return *this;
  num = o.num;
  has_word = o.has_word;
  // The old GMP number is given up first, because o's number is taken over into the same field
  // instead of being copied.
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
  // Rejects an empty string and a lone sign, which the digit loop would let through.
  bool valid = i < length;
  for (size_t j = i; j < length; ++j)
    if (s[j] < '0' || s[j] > '9') valid = false;
  if (!valid) throw std::invalid_argument("not a decimal numeral: \"" + std::string(s, length) + "\"");
  while (i + 1 < length && s[i] == '0') ++i;
  // Leading zeros are gone by now (the last digit stays, so "000" becomes "0"), and no int has
  // more than ten digits. Ten digits cannot overflow the 64-bit v. "-2147483648" becomes a word
  // here, while "2147483648" fails the range test and goes on to GMP.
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
  // The digits are copied without a '+', which mpz_set_str does not accept. The copy also supplies
  // the terminating NUL.
  std::string digits(negative ? "-" : "");
  digits.append(s + i, length - i);
  make_erase_mpz();
  mpz_set_str(mpz, digits.c_str(), 10);
  // No make_word is needed: a numeral that gets here has more than ten significant digits or has
  // failed the range test.
  has_word = false;
}

// Run after a GMP computation to restore the rule that a value in int range has a word. The GMP
// form stays alongside it. When the value does not fit, num keeps an old value that must not be
// read.
void FastInteger::make_word() {
  if (mpz_fits_sint_p(mpz)) {
    num = word(mpz_get_si(mpz));
    has_word = true;
  } else {
    has_word = false;
  }
}

// out must already be initialized by the caller, since mpz_set_si and mpz_set assign to an
// existing number.
void FastInteger::get_mpz(mpz_t out) const {
  if (has_word)
    mpz_set_si(out, num);
  else
    mpz_set(out, mpz);
}

// At least one form exists, two forms agree, and a value without a word lies outside the int
// range. Code that sets the forms by hand must keep all three rules.
bool FastInteger::isWellFormed() const {
  if (!has_word && !has_mpz) return false;
  if (has_mpz && has_word) return mpz_cmp_si(mpz, num) == 0;
  if (!has_word) return !mpz_fits_sint_p(mpz);
  return true;
}

// Compares against the other operand's word when it has one, so that no
// GMP form is created for it.
int FastInteger::compare_big(const FastInteger& b) const {
  // Expects at least one operand without a word, so here b has a GMP form. The comparison runs as
  // b against this, hence the minus: for 5 against 2^40 GMP reports positive and the result is -1.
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
  // Negation can cross the range limit either way: -2^31 becomes 2^31 and has no word, while 2^31
  // becomes -2^31 and gets one.
  r.make_word();
  return r;
}

FastInteger& FastInteger::add_big(const FastInteger& b) {
  force_make_mpz();
  // Gives b a GMP form if it lacks one. b is const, but only its representation changes, not its
  // value.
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
    // Widened because -2^31 / -1 is 2^31, which overflows an int; that quotient continues in GMP.
    // Both paths round toward zero, so -7 / 2 is -3.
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
  // The remainder is smaller in magnitude than b, so it fits without a range test. The widening is
  // still needed, as -2^31 % -1 is undefined in int. The sign follows the dividend, as with
  // mpz_tdiv_r: -7 % 2 is -1.
  if (a.has_word && b.has_word) return FastInteger(word(lword(a.num) % lword(b.num)));
  a.force_make_mpz();
  b.force_make_mpz();
  FastInteger r;
  r.make_erase_mpz();
  mpz_tdiv_r(r.mpz, a.mpz, b.mpz);
  r.make_word();
  return r;
}

// Requires that b divides a. Otherwise mpz_divexact gives a meaningless result, while the word
// path would truncate.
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

// Replaces a by the non-negative gcd; signs are ignored, so -12 and 18 give 6.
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
    // Handled before the division below, because gcd(0, 0) is 0.
    if (x == 0 || y == 0) {
      a.set_word(0);
      return;
    }
    // Dividing before multiplying keeps the product small: 12 and 18 give 12 / 6 * 18 = 36. Both
    // factors are at most 2^31, so 64 bits suffice.
    ulword l = ulword(x / gcd(x, y)) * ulword(y);
    // The bound lies below INT_MAX. A result between the two takes the GMP path, and make_word
    // still gives it a word.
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

// Shows which forms are present; a 5 with both prints as [WORD(5)MPZ(5)].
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
    // num is not written here, so it must already be 0 on entry.
    den = 1;
    return;
  }
  uword g = gcd(absWord(n), d);
  // Signed 64-bit division, since g can be 2^31: n = -2^31 with d = 2^31 gives -1/1. Dividing the
  // int by the unsigned g directly would turn a negative n into a large positive number.
  lword rn = lword(n) / lword(g);
  uword rd = d / g;
  if (rd <= uword(INT_MAX)) {
    num = word(rn);
    den = rd;
    return;
  }
  // Reached for 1/3000000000, for example. The fraction is already reduced with a positive
  // denominator, so mpq_canonicalize is not needed.
  make_erase_mpq();
  mpz_set_si(mpq_numref(mpq), long(rn));
  mpz_set_ui(mpq_denref(mpq), rd);
  den = 0;
}

FastRational::FastRational(const FastInteger& x) : num(0), den(1), mpq(nullptr) {
  if (x.has_word) {
    num = x.num;
  } else {
    make_erase_mpq();
    mpq_set_z(mpq, x.mpz);
    // An integer without a word is outside the int range, so the rational cannot have a word
    // either.
    den = 0;
  }
}

void FastRational::alloc_mpq() {
  mpq = new __mpq_struct;
  mpq_init(mpq);
}

// Releases both the limbs and the heap struct from alloc_mpq. The null pointer then marks the GMP
// form as absent.
void FastRational::free_mpq() {
  mpq_clear(mpq);
  delete mpq;
  mpq = nullptr;
}

// For an o without a word form: its GMP number is read, and den becomes 0 without looking at
// o.den.
FastRational& FastRational::assign_big(const FastRational& o) {
  if (this == &o) return *this;
  make_erase_mpq();
  mpq_set(mpq, o.mpq);
  den = 0;
  return *this;
}

FastRational& FastRational::operator=(FastRational&& o) noexcept {
  if (this == &o) return *this;
  // Only the word is taken; o stays as it is, including a GMP form it may hold.
  if (o.hasWord()) return set_word(o.num, o.den);
  kill_mpq();
  mpq = o.mpq;
  num = 0;
  den = 0;
  // Ownership has moved, so o must drop the pointer or the number would be freed twice. o is left
  // as a valid 0/1.
  o.mpq = nullptr;
  o.num = 0;
  o.den = 1;
  return *this;
}

void FastRational::throw_division_by_zero() { throwDivisionByZero(); }

void FastRational::make_word() {
  // Assumes a canonical fraction. The denominator is held to INT_MAX although den is unsigned,
  // which lets get_den convert it to a signed word.
  if (mpz_fits_sint_p(mpq_numref(mpq)) && mpz_cmp_ui(mpq_denref(mpq), INT_MAX) <= 0) {
    num = word(mpz_get_si(mpq_numref(mpq)));
    den = uword(mpz_get_ui(mpq_denref(mpq)));
  } else {
    den = 0;
  }
}

void FastRational::get_mpq(mpq_t out) const {
  if (hasWord())
    mpq_set_si(out, num, den);
  else
    mpq_set(out, mpq);
}

bool FastRational::isWellFormed() const {
  if (!hasWord() && !hasMpq()) return false;
  if (hasWord()) {
    if (den == 0 || den > uword(INT_MAX)) return false;
    if (gcd(absWord(num), den) != 1) return false;  // also makes 0 into 0/1
  }
  if (hasMpq()) {
    if (mpz_sgn(mpq_denref(mpq)) <= 0) return false;
    mpz_t g;
    mpz_init(g);
    mpz_gcd(g, mpq_numref(mpq), mpq_denref(mpq));
    bool coprime = mpz_cmp_ui(g, 1) == 0;
    mpz_clear(g);
    if (!coprime) return false;
    if (hasWord()) return mpz_cmp_si(mpq_numref(mpq), num) == 0 && mpz_cmp_ui(mpq_denref(mpq), den) == 0;
    // Same test as in make_word: a fraction that fits a word must not exist in GMP form alone.
    return !(mpz_fits_sint_p(mpq_numref(mpq)) && mpz_cmp_ui(mpq_denref(mpq), INT_MAX) <= 0);
  }
  return true;
}

// Compares against the other operand's word when it has one, so that no
// GMP form is created for it.
int FastRational::compare_big(const FastRational& b) const {
  if (hasWord()) return -signOf(mpq_cmp_si(b.mpq, num, den));
  if (b.hasWord()) return signOf(mpq_cmp_si(mpq, b.num, b.den));
  return signOf(mpq_cmp(mpq, b.mpq));
}

size_t FastRational::hash_big() const {
  // mpz_get_si keeps just the low bits, so different values can collide: numerators 2^64 + 5 and
  // 2^65 + 5 over the same denominator hash alike.
  return size_t(mpz_get_si(mpq_numref(mpq))) * 33u + size_t(mpz_get_si(mpq_denref(mpq)));
}

unsigned FastRational::size() const {
  if (hasWord()) return 64;
  // Bit lengths without the sign: 2^40/3 gives 41 + 2 = 43.
  return unsigned(mpz_sizeinbase(mpq_numref(mpq), 2) + mpz_sizeinbase(mpq_denref(mpq), 2));
}

FastInteger FastRational::get_num() const {
  if (hasWord()) return FastInteger(num);
  // The FastInteger constructor picks the form again, so the numerator of 5/2^40 comes back as a
  // word.
  return FastInteger(mpq_numref(mpq));
}

FastInteger FastRational::get_den() const {
  if (hasWord()) return FastInteger(word(den));
  return FastInteger(mpq_denref(mpq));
}

// ------------------------------------------- FastRational, 128-bit paths
//
// Operands between the word range and one GMP limb are common in simplex
// tableaux.  For them mpq_add and mpq_mul spend most of their time in GMP's
// call overhead, gcd setup and allocation; the same canonical result comes
// from a few 128-bit operations and 64-bit gcds.  Magnitudes below 2^63 keep
// every intermediate below 2^127.

static_assert(sizeof(mp_limb_t) == 8 && GMP_NUMB_BITS == 64, "one GMP limb must be 64 bits");
// setMpz passes 64-bit halves through unsigned long; a 32-bit long would cut them.
static_assert(sizeof(unsigned long) == 8, "mpz_set_ui must take 64 bits");

namespace {

// z = (negative ? -m : m).
void setMpz(mpz_ptr z, uqword m, bool negative) {
  // Builds the number from its two halves: for m = 2^64 + 5, hi = 1 is set, shifted by 64 bits,
  // and lo = 5 is added.
  const ulword hi = ulword(m >> 64), lo = ulword(m);
  if (hi == 0) {
    mpz_set_ui(z, lo);
  } else {
    mpz_set_ui(z, hi);
    mpz_mul_2exp(z, z, 64);
    mpz_add_ui(z, z, lo);
  }
  if (negative) mpz_neg(z, z);
}

// Exclusive bound on magnitudes: anything below it fits lword with either sign.
constexpr ulword below63 = ulword(1) << 63;

}  // namespace

bool FastRational::get_small(lword& n, ulword& d) const {
  if (hasWord()) {
    n = num;
    d = den;
    return true;
  }
  mpz_srcptr zn = mpq_numref(mpq), zd = mpq_denref(mpq);
  // With at most one limb each, limb 0 is the whole magnitude. On a false return n and d are not
  // written.
  if (mpz_size(zn) > 1 || mpz_size(zd) > 1) return false;
  const ulword an = mpz_getlimbn(zn, 0), ad = mpz_getlimbn(zd, 0);
  if (an >= below63 || ad >= below63) return false;
  n = mpz_sgn(zn) < 0 ? -lword(an) : lword(an);
  d = ad;
  return true;
}

// Like a GMP result, the value keeps its GMP form also when it fits a word.
void FastRational::set_canonical128(qword n, uqword d) {
  make_erase_mpq();
  // The caller must pass lowest terms and d > 0; nothing is reduced here. Negating after the
  // conversion to unsigned avoids signed overflow.
  setMpz(mpq_numref(mpq), n < 0 ? -uqword(n) : uqword(n), n < 0);
  setMpz(mpq_denref(mpq), d, false);
  if (n >= INT_MIN && n <= INT_MAX && d <= uqword(INT_MAX)) {
    num = word(n);
    den = uword(d);
  } else {
    den = 0;
  }
}

// With g = gcd(d1, d2) and t = n1 (d2 / g) + n2 (d1 / g), the sum in lowest
// terms is (t / g') / ((d1 / g) (d2 / g')) where g' = gcd(t, g).
bool FastRational::add_small(const FastRational& a, const FastRational& b, bool subtract, FastRational& r) {
  // Both operands are copied into locals before r is written, so r may be a or b, as add_big
  // relies on.
  lword n1, n2;
  ulword d1, d2;
  if (!a.get_small(n1, d1) || !b.get_small(n2, d2)) return false;
  if (subtract) n2 = -n2;
  const ulword g = gcd(d1, d2);
  // For 1/6 + 1/10, g = 2 and t = 1*5 + 1*3 = 8; then g2 = 2 and the result is 4 / (3 * 5) = 4/15.
  const qword t = qword(n1) * qword(d2 / g) + qword(n2) * qword(d1 / g);
  if (t == 0) {
    r.set_canonical128(0, 1);
    return true;
  }
  const uqword at = t < 0 ? -uqword(t) : uqword(t);
  // Taking t modulo g first leaves the gcd unchanged and brings the 128-bit value down to 64 bits.
  const ulword g2 = g == 1 ? 1 : gcd(ulword(at % g), g);
  r.set_canonical128(t / qword(g2), uqword(d1 / g) * uqword(d2 / g2));
  return true;
}

// Cross-cancellation: gcd(n1, d2) and gcd(n2, d1) leave a product in lowest
// terms.
bool FastRational::mul_small(const FastRational& a, const FastRational& b, FastRational& r) {
  lword n1, n2;
  ulword d1, d2;
  if (!a.get_small(n1, d1) || !b.get_small(n2, d2)) return false;
  if (n1 == 0 || n2 == 0) {
    r.set_canonical128(0, 1);
    return true;
  }
  // For 2/9 * 3/4, g1 = gcd(2, 4) = 2 and g2 = gcd(3, 9) = 3, giving (1 * 1) / (3 * 2) = 1/6. This
  // relies on both operands being in lowest terms.
  const ulword g1 = gcd(absLword(n1), d2), g2 = gcd(absLword(n2), d1);
  r.set_canonical128(qword(n1 / lword(g1)) * qword(n2 / lword(g2)), uqword(d1 / g2) * uqword(d2 / g1));
  return true;
}

FastRational& FastRational::add_big(const FastRational& b) {
  // A failed add_small has not touched its result, so the GMP path still finds *this intact.
  if (add_small(*this, b, false, *this)) return *this;
  force_make_mpq();
  b.force_make_mpq();
  mpq_add(mpq, mpq, b.mpq);
  make_word();
  return *this;
}

FastRational& FastRational::sub_assign_big(const FastRational& b) {
  if (add_small(*this, b, true, *this)) return *this;
  force_make_mpq();
  b.force_make_mpq();
  mpq_sub(mpq, mpq, b.mpq);
  make_word();
  return *this;
}

FastRational& FastRational::mul_assign_big(const FastRational& b) {
  if (mul_small(*this, b, *this)) return *this;
  force_make_mpq();
  b.force_make_mpq();
  mpq_mul(mpq, mpq, b.mpq);
  make_word();
  return *this;
}

FastRational& FastRational::div_assign_big(const FastRational& b) {
  // Checked here because GMP raises a fatal division error instead of a C++ exception.
  if (b.isZero()) throwDivisionByZero();
  force_make_mpq();
  b.force_make_mpq();
  mpq_div(mpq, mpq, b.mpq);
  make_word();
  return *this;
}

FastRational FastRational::sub_big(const FastRational& a, const FastRational& b) {
  FastRational r;
  if (add_small(a, b, true, r)) return r;
  a.force_make_mpq();
  b.force_make_mpq();
  // r receives the result so that a and b keep their values.
  r.make_erase_mpq();
  mpq_sub(r.mpq, a.mpq, b.mpq);
  r.make_word();
  return r;
}

FastRational FastRational::mul_big(const FastRational& a, const FastRational& b) {
  FastRational r;
  if (mul_small(a, b, r)) return r;
  a.force_make_mpq();
  b.force_make_mpq();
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
  // mpq_inv keeps the denominator positive by moving the sign. The inverse of -2^31 is -1/2^31,
  // whose denominator exceeds INT_MAX, so make_word leaves it without a word.
  mpq_inv(r.mpq, mpq);
  r.make_word();
  return r;
}

void FastRational::print(std::ostream& out) const {
  if (hasWord()) {
    out << num;
    // Leaves out a denominator of 1, as mpqString does, so the text does not depend on which form
    // is held.
    if (den != 1) out << "/" << den;
  } else {
    out << mpqString(mpq);
  }
}

void FastRational::print_details(std::ostream& out) const {
  out << "[";
  // The word part shows its denominator even when it is 1, unlike the GMP part: 3 with both forms
  // prints as [WORD(3/1)MPQ(3)].
  if (hasWord()) out << "WORD(" << num << "/" << den << ")";
  if (hasMpq()) out << "MPQ(" << mpqString(mpq) << ")";
  out << "]";
}

std::ostream& operator<<(std::ostream& out, const FastRational& x) {
  x.print(out);
  return out;
}
