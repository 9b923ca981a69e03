// hylra::Rational on the solver's own exact numbers (numbers/fastRationals.h).
#include <ostream>
#include <sstream>
#include <vector>

#include "api/contextData.h"
#include "hylra/rational.h"

namespace hylra {

using detail::RationalData;

namespace {

// Zero is kept as a null pointer, never as an allocated number, so a default Rational and a
// computed zero have the same form. data() turns the null back into a number.
std::shared_ptr<const RationalData> make(FastRational q) {
  if (q.isZero()) return nullptr;
  return std::make_shared<const RationalData>(RationalData{std::move(q)});
}

// Small integers are shared: a coefficient written as an int costs no
// allocation.
std::shared_ptr<const RationalData> smallInteger(int n) {
  // The table covers -256 to 256 and is indexed by n + 256: -256 is entry 0, 256 is entry 512, and
  // 0 is entry 256, which is null because make returns null for zero.
  constexpr int kLimit = 256;
  static const std::vector<std::shared_ptr<const RationalData>> table = [] {
    std::vector<std::shared_ptr<const RationalData>> t;
    for (int i = -kLimit; i <= kLimit; ++i) t.push_back(make(FastRational(i)));
    return t;
  }();
  if (n >= -kLimit && n <= kLimit) return table[std::size_t(n + kLimit)];
  return make(FastRational(n));
}

// The number a null value stands for. Being static, it outlives each call, so data() can hand out
// a reference to it.
const RationalData& zero() {
  static const RationalData z{FastRational(0)};
  return z;
}

// Checks the half-open range [from, to). An empty range fails, which is how parse rejects "", "-",
// "1/" and ".5".
bool digits(const std::string& s, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// The sign is set aside and applied to the finished number, so "-0.5" keeps its minus although its
// integer part is 0. For "-1.25" the digits around the dot join to 125, the scale is 100, and
// 125/100 is negated to -5/4.
FastRational parse(const std::string& text) {
  const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const bool negative = start == 1 && text[0] == '-';
  const std::size_t slash = text.find('/');
  const std::size_t dot = text.find('.');
  FastRational q;
  // The slash is looked for first, so "1.5/2" reaches the digit check with a dot in its numerator
  // and is refused; "1/-2" fails likewise, as a sign is accepted only in front.
  if (slash != std::string::npos) {
    if (!digits(text, start, slash) || !digits(text, slash + 1, text.size()))
      throw Exception("not a rational number: \"" + text + "\"");
    const FastInteger d(text.substr(slash + 1));
    if (d.isZero()) throw Exception("division by zero in \"" + text + "\"");
    q = FastRational(FastInteger(text.substr(start, slash - start))) / FastRational(d);
  } else if (dot != std::string::npos) {
    if (!digits(text, start, dot) || !digits(text, dot + 1, text.size()))
      throw Exception("not a rational number: \"" + text + "\"");
    std::string scale = "1";
    scale.append(text.size() - dot - 1, '0');
    q = FastRational(FastInteger(text.substr(start, dot - start) + text.substr(dot + 1))) /
        FastRational(FastInteger(scale));
  } else {
    if (!digits(text, start, text.size())) throw Exception("not a rational number: \"" + text + "\"");
    q = FastRational(FastInteger(text.substr(start)));
  }
  return negative ? -q : q;
}

// Values outside int go through decimal text, which also handles the smallest long long without
// negating it.
FastRational fromWide(long long n) {
  if (n >= INT_MIN && n <= INT_MAX) return FastRational(int(n));
  return FastRational(FastInteger(std::to_string(n)));
}

FastRational fromWideUnsigned(unsigned long long n) {
  if (n <= unsigned(INT_MAX)) return FastRational(int(n));
  return FastRational(FastInteger(std::to_string(n)));
}

}  // namespace

Rational::Rational() = default;
Rational::Rational(int n) : value(smallInteger(n)) {}
Rational::Rational(long n) : Rational(static_cast<long long>(n)) {}
Rational::Rational(long long n) : value(n >= INT_MIN && n <= INT_MAX ? smallInteger(int(n)) : make(fromWide(n))) {}
Rational::Rational(unsigned n) : value(make(fromWideUnsigned(n))) {}
Rational::Rational(unsigned long n) : value(make(fromWideUnsigned(n))) {}
Rational::Rational(unsigned long long n) : value(make(fromWideUnsigned(n))) {}
// A zero divisor must be caught before the division; a zero n ends as null through make.
Rational::Rational(long long n, long long d) {
  if (d == 0) throw Exception("division by zero in " + std::to_string(n) + "/0");
  value = make(fromWide(n) / fromWide(d));
}
Rational::Rational(const std::string& text) : value(make(parse(text))) {}
// A null pointer reads as empty text, which parse refuses with an Exception.
Rational::Rational(const char* text) : value(make(parse(text ? text : ""))) {}
Rational::Rational(const mpq_class& q) {
  mpz_class num = q.get_num(), den = q.get_den();
  value = make(FastRational(FastInteger(num.get_mpz_t())) / FastRational(FastInteger(den.get_mpz_t())));
}
// The pointer may come from outside make, for example into a model's block of numbers, so a zero
// is turned into null here too.
Rational::Rational(std::shared_ptr<const RationalData> d) : value(std::move(d)) {
  if (value && value->value.isZero()) value = nullptr;
}

const RationalData& Rational::data() const { return value ? *value : zero(); }

std::string Rational::numerator() const {
  std::ostringstream o;
  o << data().value.get_num();
  return o.str();
}

std::string Rational::denominator() const {
  std::ostringstream o;
  o << data().value.get_den();
  return o.str();
}

// An integer prints without its denominator; either form, such as "-3/4" or "7", can be read back
// by parse.
std::string Rational::toString() const {
  const std::string d = denominator();
  return d == "1" ? numerator() : numerator() + "/" + d;
}

mpq_class Rational::toMpq() const {
  mpq_class q;
  data().value.get_mpq(q.get_mpq_t());
  return q;
}

double Rational::toDouble() const { return data().value.get_d(); }
int Rational::sign() const { return data().value.sign(); }
// Relies on the number being held in lowest terms, so that 4/2 has denominator 1.
bool Rational::isInteger() const { return data().value.get_den() == FastInteger(1); }

// Results pass through make, so 1/2 - 1/2 becomes null without an allocation.
Rational operator+(const Rational& a, const Rational& b) { return Rational(make(a.data().value + b.data().value)); }
Rational operator-(const Rational& a, const Rational& b) { return Rational(make(a.data().value - b.data().value)); }
Rational operator*(const Rational& a, const Rational& b) { return Rational(make(a.data().value * b.data().value)); }
Rational operator/(const Rational& a, const Rational& b) {
  if (b.sign() == 0) throw Exception("division by zero in " + a.toString() + "/0");
  return Rational(make(a.data().value / b.data().value));
}
Rational Rational::operator-() const { return Rational(make(-data().value)); }
// Compares the numbers, not the pointers: equal values may live in separate allocations.
int Rational::compare(const Rational& o) const { return data().value.compare(o.data().value); }

std::ostream& operator<<(std::ostream& out, const Rational& q) { return out << q.toString(); }

}  // namespace hylra
