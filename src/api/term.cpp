// Terms and contexts of the C++ interface: the handles of hylra.h over
// ContextData (contextData.h), and the operations and their overloads.
#include <ostream>

#include "api/contextData.h"
#include "smt2/interpreter.h"

namespace hylra {

using detail::ContextData;

const char* toString(Sort s) { return s == Sort::Bool ? "Bool" : "Real"; }

const char* toString(Result r) {
  switch (r) {
    case Result::Sat:
      return "sat";
    case Result::Unsat:
      return "unsat";
    default:
      return "unknown";
  }
}

std::ostream& operator<<(std::ostream& out, Result r) { return out << toString(r); }

const char* version() { return kSmt2SolverVersion; }

namespace {

const ContextData& dataOf(const Term& t) {
  if (t.isNull()) throw Exception("null term");
  return *t.contextData();
}

// The context of the operands, which must be one.
std::shared_ptr<ContextData> common(const Term* terms, std::size_t count) {
  if (count == 0) throw Exception("an operation needs at least one operand");
  std::shared_ptr<ContextData> c;
  for (std::size_t i = 0; i < count; ++i) {
    if (terms[i].isNull()) throw Exception("null term");
    if (!c)
      c = terms[i].contextData();
    else if (c != terms[i].contextData())
      throw Exception("terms of different contexts cannot be combined");
  }
  return c;
}

Term make(std::string_view op, const Term* terms, std::size_t count) {
  std::shared_ptr<ContextData> c = common(terms, count);
  SRef few[8];  // most operations have few operands: no heap allocation for them
  std::vector<SRef> many;
  SRef* refs = few;
  if (count > 8) {
    many.resize(count);
    refs = many.data();
  }
  for (std::size_t i = 0; i < count; ++i) refs[i] = terms[i].id();
  const SRef r = c->apply(op, refs, count);
  return Term(std::move(c), r);
}

Term make(std::string_view op, std::initializer_list<Term> terms) { return make(op, terms.begin(), terms.size()); }

Term numberLike(const Term& t, const Rational& q) {
  if (t.isNull()) throw Exception("null term");
  return Term(t.contextData(), t.contextData()->number(q.data().value));
}

}  // namespace

Sort Term::sort() const { return dataOf(*this).sortOf(ref); }
bool Term::isConstant() const { return dataOf(*this).flags[ref] & ContextData::kConstant; }
std::string Term::name() const {
  if (!isConstant()) throw Exception("not a constant: " + toString());
  return std::string(ctx->pool.text(ref));
}
bool Term::isNumeral() const { return dataOf(*this).flags[ref] & ContextData::kNumeral; }
Rational Term::numeral() const {
  if (!isNumeral()) throw Exception("not a numeral: " + toString());
  return Rational(std::make_shared<const detail::RationalData>(detail::RationalData{ctx->numeralValue(ref)}));
}
bool Term::isTrue() const { return dataOf(*this).trueNode == ref; }
bool Term::isFalse() const { return dataOf(*this).falseNode == ref; }

std::string Term::toString() const {
  std::string out;
  detail::printShared(dataOf(*this).pool, ref, out);
  return out;
}

Context Term::context() const {
  dataOf(*this);
  return Context(ctx);
}

std::string Term::op() const {
  const ContextData& c = dataOf(*this);
  if (!c.pool.isList(ref) || (c.flags[ref] & ContextData::kNumeral)) return "";
  return std::string(c.pool.text(c.pool.child(ref, 0)));
}

std::vector<Term> Term::children() const {
  const ContextData& c = dataOf(*this);
  std::vector<Term> result;
  if (!c.pool.isList(ref) || (c.flags[ref] & ContextData::kNumeral)) return result;
  for (std::size_t i = 1; i < c.pool.size(ref); ++i) result.emplace_back(ctx, c.pool.child(ref, i));
  return result;
}

std::ostream& operator<<(std::ostream& out, const Term& t) { return out << t.toString(); }

Context::Context() : data(std::make_shared<ContextData>()) {}

Term Context::real(const std::string& name) { return constant(name, Sort::Real); }
Term Context::boolean(const std::string& name) { return constant(name, Sort::Bool); }
Term Context::constant(const std::string& name, Sort sort) { return Term(data, data->constant(name, sort)); }
Term Context::number(const Rational& q) { return Term(data, data->number(q.data().value)); }
Term Context::boolValue(bool b) { return Term(data, b ? data->trueNode : data->falseNode); }

std::vector<Term> Context::constants() const {
  std::vector<Term> result;
  for (SRef r : data->constantOrder) result.emplace_back(data, r);
  return result;
}

Term operator+(const Term& a, const Term& b) { return make("+", {a, b}); }
Term operator-(const Term& a, const Term& b) { return make("-", {a, b}); }
Term operator*(const Term& a, const Term& b) { return make("*", {a, b}); }
Term operator/(const Term& a, const Term& b) { return make("/", {a, b}); }
Term operator-(const Term& a) {
  if (a.isNumeral()) return numberLike(a, -a.numeral());
  return make("-", {a});
}
Term operator+(const Term& a, const Rational& b) { return a + numberLike(a, b); }
Term operator+(const Rational& a, const Term& b) { return numberLike(b, a) + b; }
Term operator-(const Term& a, const Rational& b) { return a - numberLike(a, b); }
Term operator-(const Rational& a, const Term& b) { return numberLike(b, a) - b; }
Term operator*(const Term& a, const Rational& b) { return a * numberLike(a, b); }
Term operator*(const Rational& a, const Term& b) { return numberLike(b, a) * b; }
Term operator/(const Term& a, const Rational& b) { return a / numberLike(a, b); }

Term operator<=(const Term& a, const Term& b) { return make("<=", {a, b}); }
Term operator<(const Term& a, const Term& b) { return make("<", {a, b}); }
Term operator>=(const Term& a, const Term& b) { return make(">=", {a, b}); }
Term operator>(const Term& a, const Term& b) { return make(">", {a, b}); }
Term operator==(const Term& a, const Term& b) { return make("=", {a, b}); }
Term operator!=(const Term& a, const Term& b) { return make("distinct", {a, b}); }
Term operator<=(const Term& a, const Rational& b) { return a <= numberLike(a, b); }
Term operator<(const Term& a, const Rational& b) { return a < numberLike(a, b); }
Term operator>=(const Term& a, const Rational& b) { return a >= numberLike(a, b); }
Term operator>(const Term& a, const Rational& b) { return a > numberLike(a, b); }
Term operator==(const Term& a, const Rational& b) { return a == numberLike(a, b); }
Term operator!=(const Term& a, const Rational& b) { return a != numberLike(a, b); }
Term operator<=(const Rational& a, const Term& b) { return numberLike(b, a) <= b; }
Term operator<(const Rational& a, const Term& b) { return numberLike(b, a) < b; }
Term operator>=(const Rational& a, const Term& b) { return numberLike(b, a) >= b; }
Term operator>(const Rational& a, const Term& b) { return numberLike(b, a) > b; }
Term operator==(const Rational& a, const Term& b) { return numberLike(b, a) == b; }
Term operator!=(const Rational& a, const Term& b) { return numberLike(b, a) != b; }

Term operator!(const Term& a) { return make("not", {a}); }
Term operator&&(const Term& a, const Term& b) { return make("and", {a, b}); }
Term operator||(const Term& a, const Term& b) { return make("or", {a, b}); }
Term implies(const Term& a, const Term& b) { return make("=>", {a, b}); }
Term xorOf(const Term& a, const Term& b) { return make("xor", {a, b}); }
Term ite(const Term& c, const Term& a, const Term& b) { return make("ite", {c, a, b}); }

Term sum(const std::vector<Term>& terms) {
  if (terms.size() == 1) {
    common(terms.data(), 1);
    if (!terms[0].isReal()) make("+", terms.data(), 1);  // the sort error
    return terms[0];
  }
  return make("+", terms.data(), terms.size());
}
Term andOf(const std::vector<Term>& terms) { return make("and", terms.data(), terms.size()); }
Term orOf(const std::vector<Term>& terms) { return make("or", terms.data(), terms.size()); }
Term distinct(const std::vector<Term>& terms) { return make("distinct", terms.data(), terms.size()); }
Term compare(Comparison op, const std::vector<Term>& terms) {
  static const char* const names[] = {"<=", "<", ">=", ">", "="};
  return make(names[int(op)], terms.data(), terms.size());
}

}  // namespace hylra
