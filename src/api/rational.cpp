// hylra::Rational on the solver's own exact numbers (numbers/fastRationals.h).
#include <ostream>
#include <sstream>
#include <vector>

#include "api/contextData.h"
#include "hylra/rational.h"

namespace hylra {

using detail::RationalAccess;
using detail::RationalData;

Rational RationalAccess::make(FastRational q) {
  Rational r;
  if (q.hasWord()) {
    r.num = q.word_num();
    r.den = q.word_den();
  } else {
    r.den = 0;
    r.big = std::make_shared<const RationalData>(RationalData{std::move(q)});
  }
  return r;
}

namespace {

Rational make(FastRational q) { return RationalAccess::make(std::move(q)); }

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

Rational::Rational(long n) : Rational(static_cast<long long>(n)) {}
Rational::Rational(long long n) : Rational(make(fromWide(n))) {}
Rational::Rational(unsigned n) : Rational(make(fromWideUnsigned(n))) {}
Rational::Rational(unsigned long n) : Rational(make(fromWideUnsigned(n))) {}
Rational::Rational(unsigned long long n) : Rational(make(fromWideUnsigned(n))) {}
Rational::Rational(long long n, long long d) {
  if (d == 0) throw Exception("division by zero in " + std::to_string(n) + "/0");
  *this = make(fromWide(n) / fromWide(d));
}
Rational::Rational(const std::string& text) : Rational(make(parse(text))) {}
Rational::Rational(const char* text) : Rational(make(parse(text ? text : ""))) {}
Rational::Rational(const mpq_class& q) {
  mpz_class n = q.get_num(), d = q.get_den();
  *this = make(FastRational(FastInteger(n.get_mpz_t())) / FastRational(FastInteger(d.get_mpz_t())));
}

namespace {

FastRational valueOf(const Rational& q) { return RationalAccess::value(q); }

}  // namespace

std::string Rational::numerator() const {
  std::ostringstream o;
  o << valueOf(*this).get_num();
  return o.str();
}

std::string Rational::denominator() const {
  std::ostringstream o;
  o << valueOf(*this).get_den();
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
  valueOf(*this).get_mpq(q.get_mpq_t());
  return q;
}

double Rational::toDouble() const { return valueOf(*this).get_d(); }
int Rational::sign() const { return den ? (num > 0) - (num < 0) : big->value.sign(); }
bool Rational::isInteger() const { return den ? den == 1 : big->value.get_den() == FastInteger(1); }

Rational operator+(const Rational& a, const Rational& b) { return make(valueOf(a) + valueOf(b)); }
Rational operator-(const Rational& a, const Rational& b) { return make(valueOf(a) - valueOf(b)); }
Rational operator*(const Rational& a, const Rational& b) { return make(valueOf(a) * valueOf(b)); }
Rational operator/(const Rational& a, const Rational& b) {
  if (b.sign() == 0) throw Exception("division by zero in " + a.toString() + "/0");
  return make(valueOf(a) / valueOf(b));
}
Rational Rational::operator-() const { return make(-valueOf(*this)); }
int Rational::compare(const Rational& o) const {
  FastRational a, b;
  return RationalAccess::value(*this, a).compare(RationalAccess::value(o, b));
}

std::ostream& operator<<(std::ostream& out, const Rational& q) { return out << q.toString(); }

}  // namespace hylra
