// Terms and contexts of the C++ interface: the handles of hylra.h over
// ContextData (contextData.h), and the operations and their overloads.
#include <ostream>

#include "api/contextData.h"
#include "smt2/interpreter.h"

namespace hylra {

using detail::ContextData;
using detail::Op;

const char* toString(Sort s) { return s == Sort::Bool ? "Bool" : "Real"; }

const char* toString(Result r) {
  switch (r) {
    case Result::Sat:
      return "sat";
    case Result::Unsat:
      return "unsat";
    // Covers every value other than Sat and Unsat, so the function returns a string on all paths.
    default:
      return "unknown";
  }
}

std::ostream& operator<<(std::ostream& out, Result r) { return out << toString(r); }

const char* version() { return kSmt2SolverVersion; }

namespace {

// Single place where the accessors below reject a null handle before its context is dereferenced.
// The reference returned does not keep the context alive; the term passed in does.
const ContextData& dataOf(const Term& t) {
  if (t.isNull()) throw Exception("null term");
  return *t.contextData();
}

// The context of the operands, which must be one.
const detail::ContextPtr& common(const Term* terms, std::size_t count) {
  if (count == 0) throw Exception("an operation needs at least one operand");
  for (std::size_t i = 0; i < count; ++i) {
    if (terms[i].isNull()) throw Exception("null term");
    if (terms[i].contextData() != terms[0].contextData())
      throw Exception("terms of different contexts cannot be combined");
  }
  return terms[0].contextData();
}

Term make(Op op, const Term* terms, std::size_t count) {
  const detail::ContextPtr& c = common(terms, count);
  SRef few[8];  // most operations have few operands: no heap allocation for them
  std::vector<SRef> many;
  SRef* refs = few;
  if (count > 8) {
    many.resize(count);
    refs = many.data();
  }
  for (std::size_t i = 0; i < count; ++i) refs[i] = terms[i].id();
  return Term(c, c->apply(op, refs, count));
}

// The operators below pass their operands' nodes, not copies of their
// handles: each handle copied would cost two count updates.
Term apply(Op op, const detail::ContextPtr& c, std::initializer_list<SRef> refs) {
  return Term(c, c->apply(op, refs.begin(), refs.size()));
}

// The context of a and b, which must be one.
const detail::ContextPtr& common(const Term& a, const Term& b) {
  if (a.isNull() || b.isNull()) throw Exception("null term");
  if (b.contextData() != a.contextData()) throw Exception("terms of different contexts cannot be combined");
  return a.contextData();
}

Term make(Op op, const Term& a) { return make(op, &a, 1); }
Term make(Op op, const Term& a, const Term& b) { return apply(op, common(a, b), {a.id(), b.id()}); }
Term make(Op op, const Term& c, const Term& a, const Term& b) {
  // Called for its checks alone. Together with the call on the next line it compares both a and b
  // with c, so all three share one context.
  common(c, a);
  return apply(op, common(c, b), {c.id(), a.id(), b.id()});
}

// t op q, or q op t when the number comes first.
Term withNumber(Op op, const Term& t, const Rational& q, bool numberFirst) {
  if (t.isNull()) throw Exception("null term");
  const detail::ContextPtr& c = t.contextData();
  const SRef n = c->number(q);
  return numberFirst ? apply(op, c, {n, t.id()}) : apply(op, c, {t.id(), n});
}

}  // namespace

Sort Term::sort() const { return dataOf(*this).sortOf(ref); }
bool Term::isConstant() const { return dataOf(*this).info[ref].flags & ContextData::kConstant; }
std::string Term::name() const {
  if (!isConstant()) throw Exception("not a constant: " + toString());
  return std::string(ctx->pool.text(ref));
}
bool Term::isNumeral() const { return dataOf(*this).info[ref].flags & ContextData::kNumeral; }
Rational Term::numeral() const {
  if (!isNumeral()) throw Exception("not a numeral: " + toString());
  return detail::RationalAccess::make(ctx->numeralValue(ref));
}
bool Term::isTrue() const { return dataOf(*this).trueNode == ref; }
bool Term::isFalse() const { return dataOf(*this).falseNode == ref; }

std::string Term::toString() const {
  std::string out;
  detail::printShared(dataOf(*this).pool, ref, out);
  return out;
}

Context Term::context() const {
  // Called only for its null check, so that no Context is built around an empty pointer.
  dataOf(*this);
  return Context(ctx);
}

std::string Term::op() const {
  const ContextData& c = dataOf(*this);
  if (!c.pool.isList(ref) || (c.info[ref].flags & ContextData::kNumeral)) return "";
  return std::string(c.pool.text(c.pool.child(ref, 0)));
}

std::vector<Term> Term::children() const {
  const ContextData& c = dataOf(*this);
  std::vector<Term> result;
  if (!c.pool.isList(ref) || (c.info[ref].flags & ContextData::kNumeral)) return result;
  for (std::size_t i = 1; i < c.pool.size(ref); ++i) result.emplace_back(ctx, c.pool.child(ref, i));
  return result;
}

std::ostream& operator<<(std::ostream& out, const Term& t) { return out << t.toString(); }

Context::Context() : data(detail::ContextPtr(new ContextData())) {}

Term Context::real(const std::string& name) { return constant(name, Sort::Real); }
Term Context::boolean(const std::string& name) { return constant(name, Sort::Bool); }
Term Context::constant(const std::string& name, Sort sort) { return Term(data, data->constant(name, sort)); }
Term Context::number(const Rational& q) { return Term(data, data->number(q)); }
Term Context::boolValue(bool b) { return Term(data, b ? data->trueNode : data->falseNode); }

std::vector<Term> Context::constants() const {
  std::vector<Term> result;
  for (SRef r : data->constantOrder) result.emplace_back(data, r);
  return result;
}

Term operator+(const Term& a, const Term& b) { return make(Op::Add, a, b); }
Term operator-(const Term& a, const Term& b) { return make(Op::Sub, a, b); }
Term operator*(const Term& a, const Term& b) { return make(Op::Mul, a, b); }
Term operator/(const Term& a, const Term& b) { return make(Op::Div, a, b); }
Term operator-(const Term& a) {
  // Negates a numeral by value, so that -(3) is again a numeral and numeral() can read it. Other
  // terms get a one-operand Sub. A null term already throws in isNumeral.
  if (a.isNumeral()) return Term(a.contextData(), a.contextData()->number(-a.contextData()->numeralValue(a.id())));
  return make(Op::Sub, a);
}
Term operator+(const Term& a, const Rational& b) { return withNumber(Op::Add, a, b, false); }
Term operator+(const Rational& a, const Term& b) { return withNumber(Op::Add, b, a, true); }
Term operator-(const Term& a, const Rational& b) { return withNumber(Op::Sub, a, b, false); }
// The term is passed first even though it stands on the right; the final true puts the number back
// in front. The other overloads with a leading Rational do the same.
Term operator-(const Rational& a, const Term& b) { return withNumber(Op::Sub, b, a, true); }
Term operator*(const Term& a, const Rational& b) { return withNumber(Op::Mul, a, b, false); }
Term operator*(const Rational& a, const Term& b) { return withNumber(Op::Mul, b, a, true); }
Term operator/(const Term& a, const Rational& b) { return withNumber(Op::Div, a, b, false); }

Term operator<=(const Term& a, const Term& b) { return make(Op::Le, a, b); }
Term operator<(const Term& a, const Term& b) { return make(Op::Lt, a, b); }
Term operator>=(const Term& a, const Term& b) { return make(Op::Ge, a, b); }
Term operator>(const Term& a, const Term& b) { return make(Op::Gt, a, b); }
// Builds an equality term and does not compare the handles, so the result is a formula rather than
// a bool. A null operand throws.
Term operator==(const Term& a, const Term& b) { return make(Op::Eq, a, b); }
Term operator!=(const Term& a, const Term& b) { return make(Op::Distinct, a, b); }
Term operator<=(const Term& a, const Rational& b) { return withNumber(Op::Le, a, b, false); }
Term operator<(const Term& a, const Rational& b) { return withNumber(Op::Lt, a, b, false); }
Term operator>=(const Term& a, const Rational& b) { return withNumber(Op::Ge, a, b, false); }
Term operator>(const Term& a, const Rational& b) { return withNumber(Op::Gt, a, b, false); }
Term operator==(const Term& a, const Rational& b) { return withNumber(Op::Eq, a, b, false); }
Term operator!=(const Term& a, const Rational& b) { return withNumber(Op::Distinct, a, b, false); }
Term operator<=(const Rational& a, const Term& b) { return withNumber(Op::Le, b, a, true); }
Term operator<(const Rational& a, const Term& b) { return withNumber(Op::Lt, b, a, true); }
Term operator>=(const Rational& a, const Term& b) { return withNumber(Op::Ge, b, a, true); }
Term operator>(const Rational& a, const Term& b) { return withNumber(Op::Gt, b, a, true); }
Term operator==(const Rational& a, const Term& b) { return withNumber(Op::Eq, b, a, true); }
Term operator!=(const Rational& a, const Term& b) { return withNumber(Op::Distinct, b, a, true); }

Term operator!(const Term& a) { return make(Op::Not, a); }
// An overloaded && or || evaluates both operands, so unlike the built-in operators these do not
// short-circuit.
Term operator&&(const Term& a, const Term& b) { return make(Op::And, a, b); }
Term operator||(const Term& a, const Term& b) { return make(Op::Or, a, b); }
Term implies(const Term& a, const Term& b) { return make(Op::Implies, a, b); }
Term xorOf(const Term& a, const Term& b) { return make(Op::Xor, a, b); }
Term ite(const Term& c, const Term& a, const Term& b) { return make(Op::Ite, c, a, b); }

Term sum(const std::vector<Term>& terms) {
  // A sum of one real term is that term itself, with no Add node around it. An empty vector goes
  // on to make, which throws.
  if (terms.size() == 1) {
    // Rejects a null term before isReal is asked about it.
    common(terms.data(), 1);
    if (!terms[0].isReal()) make(Op::Add, terms.data(), 1);  // the sort error
    return terms[0];
  }
  return make(Op::Add, terms.data(), terms.size());
}
Term andOf(const std::vector<Term>& terms) { return make(Op::And, terms.data(), terms.size()); }
Term orOf(const std::vector<Term>& terms) { return make(Op::Or, terms.data(), terms.size()); }
Term distinct(const std::vector<Term>& terms) { return make(Op::Distinct, terms.data(), terms.size()); }
Term compare(Comparison op, const std::vector<Term>& terms) {
  // Indexed by the numeric value of the Comparison, so the entries must stay in the order of its
  // enumerators, and a new enumerator needs an entry here.
  static const Op ops[] = {Op::Le, Op::Lt, Op::Ge, Op::Gt, Op::Eq};
  return make(ops[int(op)], terms.data(), terms.size());
}

}  // namespace hylra
