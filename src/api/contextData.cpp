// Terms of a context (see contextData.h): interned operator symbols,
// constants, numerals, and operations sort-checked as they are made, with the
// messages the term compiler gives for the same mistakes.
#include "api/contextData.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "smt2/symbols.h"
#include "smt2reader/smt2Error.h"

namespace hylra {
namespace detail {

namespace {

const char* sortText(NodeSort s) { return s == NodeSort::Bool ? "Bool" : "Real"; }

}  // namespace

// Call it from inside a catch block: the bare throw raises the exception being handled again, and
// with none in flight it ends the program. An exception that none of the handlers matches leaves
// unchanged, so control never falls off the end.
[[noreturn]] void rethrow() {
  try {
    throw;
  } catch (const Exception&) {
    throw;
  } catch (const Smt2Error& e) {
    throw Exception(e.what());
  } catch (const std::domain_error& e) {
    throw Exception(e.what());
  } catch (const std::invalid_argument& e) {
    throw Exception(e.what());
  }
}

// Indexed by the numeric value of Op, so a change of order here needs the same change in the enum:
// Op::Ite is 7, and kOpNames[7] is "ite".
const char* const kOpNames[kOps] = {"not", "and", "or", "xor", "=>", "=", "distinct", "ite",
                                    "+",   "-",   "*",  "/",   "<=", "<", ">=",       ">"};

void destroy(Counted* c) { delete static_cast<ContextData*>(c); }

ContextData::ContextData() {
  for (std::size_t i = 0; i < kOps; ++i) opHeads[i] = head(kOpNames[i]);
  trueNode = atom(SKind::Symbol, "true", NodeSort::Bool);
  falseNode = atom(SKind::Symbol, "false", NodeSort::Bool);
  smallNumeralNodes.assign(2 * kSmallNumerals + 1, kNone);
  numeralSlots.assign(64, {0, kNone});
  zeroNode = number(FastRational(0));
  oneNode = number(FastRational(1));
}

void ContextData::grow(SRef r, NodeSort sort, std::uint32_t d, std::uint8_t f) {
  // The solvers' sessions build their commands in the pool too: the table
  // skips their nodes.
  info.growTo(r, NodeInfo{1, NodeSort::None, 0});
  info.push_back(NodeInfo{d, sort, f});
}

SRef ContextData::atom(SKind kind, std::string_view text, NodeSort sort, bool quoted) {
  const SRef r = pool.atom(kind, quoted, text, 0, 0);
  grow(r, sort, 1, 0);
  return r;
}

SRef ContextData::list(const SRef* children, std::size_t count, NodeSort sort) {
  std::uint32_t d = 0;
  for (std::size_t i = 0; i < count; ++i) d = std::max(d, info[children[i]].depth);
  const SRef r = pool.list(children, count, 0, 0);
  grow(r, sort, d + 1, kList);
  return r;
}

SRef ContextData::head(std::string_view op) {
  // Few operators exist: a search of the short list beats hashing a string.
  for (const auto& h : heads)
    if (h.first == op) return h.second;
  const SRef r = atom(SKind::Symbol, op, NodeSort::None);
  heads.emplace_back(std::string(op), r);
  return r;
}

namespace {

// Decimal text of an integer, without a stream for word-sized values.
std::string integerText(const FastInteger& n) {
  if (n.hasWord()) return std::to_string(static_cast<long long>(n.get_d()));
  std::ostringstream o;
  o << n;
  return o.str();
}

}  // namespace

// The empty test comes first because name[0] is read below.
void ContextData::checkName(const std::string& name) {
  if (name.empty()) throw Exception("a name cannot be empty");
  if (isPredefinedName(name)) throw Exception("cannot declare the predefined symbol " + name);
  if (name[0] == '@') throw Exception("names starting with @ are reserved: " + name);
  // SMT-LIB allows neither character even between bars, so such a name has no spelling.
  if (name.find_first_of("|\\") != std::string::npos) throw Exception("a name cannot contain | or \\: " + name);
}

// Compares the printed length with the plain one: a b prints as |a b|, 5 characters against 3.
bool ContextData::needsBars(const std::string& name) {
  std::ostringstream o;
  printSymbol(o, name);
  return o.str().size() != name.size();
}

SRef ContextData::constant(const std::string& name, Sort sort) {
  const NodeSort wanted = sort == Sort::Bool ? NodeSort::Bool : NodeSort::Real;
  auto found = constantsByName.find(name);
  if (found != constantsByName.end()) {
    if (info[found->second].sort != wanted)
      throw Exception("symbol " + name + " is already declared (of sort " + sortText(info[found->second].sort) + ")");
    return found->second;
  }
  checkName(name);
  if (labels.count(name)) throw Exception("symbol " + name + " is already declared (as the name of an assertion)");
  const SRef r = atom(SKind::Symbol, name, wanted, needsBars(name));
  info[r].flags |= kConstant;
  constantsByName.emplace(name, r);
  constantOrder.push_back(r);
  return r;
}

SRef ContextData::number(const FastRational& q) {
  return q.hasWord() ? wordNumber(q.word_num(), q.word_den()) : makeNumber(q);
}

SRef ContextData::number(const Rational& q) {
  std::int32_t num;
  std::uint32_t den;
  if (RationalAccess::inPlace(q, num, den)) return wordNumber(num, den);
  return makeNumber(RationalAccess::value(q));
}

SRef ContextData::wordNumber(std::int32_t num, std::uint32_t den) {
  if (den == 1 && num >= -kSmallNumerals && num <= kSmallNumerals) {
    SRef& small = smallNumeralNodes[std::size_t(num + kSmallNumerals)];
    if (small == kNone) small = makeNumber(FastRational(num));
    return small;
  }
  const std::uint64_t key = std::uint64_t(std::uint32_t(num)) << 32 | den;  // never 0: den >= 1
  auto slotOf = [this](std::uint64_t k) {
    const std::size_t mask = numeralSlots.size() - 1;
    std::uint64_t h = k * 0x9E3779B97F4A7C15ull;  // the high half mixes both parts
    std::size_t i = std::size_t(h >> 32 ^ h) & mask;
    while (numeralSlots[i].first != 0 && numeralSlots[i].first != k) i = (i + 1) & mask;
    return i;
  };
  std::size_t i = slotOf(key);
  if (numeralSlots[i].first == key) return numeralSlots[i].second;
  const SRef r = makeNumber(FastRational(num, den));
  if (2 * (numeralsInSlots + 1) > numeralSlots.size()) {
    std::vector<std::pair<std::uint64_t, SRef>> old(2 * numeralSlots.size(), {0, kNone});
    old.swap(numeralSlots);
    for (const auto& e : old)
      if (e.first != 0) numeralSlots[slotOf(e.first)] = e;
    i = slotOf(key);
  }
  numeralSlots[i] = {key, r};
  ++numeralsInSlots;
  return r;
}

SRef ContextData::makeNumber(const FastRational& q) {
  const bool negative = q.sign() < 0;
  const FastRational a = negative ? -q : q;
  const FastInteger d = a.get_den();
  SRef r = atom(SKind::Numeral, integerText(a.get_num()), NodeSort::Real);
  if (!(d == FastInteger(1))) {
    const SRef parts[3] = {opHeads[std::size_t(Op::Div)], r, atom(SKind::Numeral, integerText(d), NodeSort::Real)};
    r = list(parts, 3, NodeSort::Real);
  }
  if (negative) {
    const SRef parts[2] = {opHeads[std::size_t(Op::Sub)], r};
    r = list(parts, 2, NodeSort::Real);
  }
  info[r].flags |= kNumeral;
  numerals.emplace_back(r, q);
  return r;
}

// r must be flagged kNumeral: the search result is not compared with r. The reference points into
// numerals, so making another numeral may invalidate it.
const FastRational& ContextData::numeralValue(SRef r) const {
  auto found = std::lower_bound(numerals.begin(), numerals.end(), r,
                                [](const std::pair<SRef, FastRational>& e, SRef n) { return e.first < n; });
  return found->second;
}

SRef ContextData::apply(Op o, const SRef* operands, std::size_t count) {
  const char* const op = kOpNames[std::size_t(o)];  // for the messages only
  const SExprPool::Mark mark = pool.mark();
  const std::size_t nodes = info.size();
  // Most operations have a few operands: their list is made without a heap
  // allocation.
  SRef few[8];
  std::vector<SRef> many;
  SRef* children = few;
  if (count + 1 > 8) {
    many.resize(count + 1);
    children = many.data();
  }
  children[0] = opHeads[std::size_t(o)];
  std::copy(operands, operands + count, children + 1);
  const SRef r = list(children, count + 1, NodeSort::None);
  auto fail = [&](const std::string& message) {
    // The node goes: no term refers to it.
    pool.truncate(mark);
    info.truncate(nodes);
    throw Exception(message);
  };
  auto shown = [&](SRef t) { return pool.toString(t, 200); };
  auto requireSort = [&](NodeSort s) {
    for (std::size_t i = 0; i < count; ++i)
      if (info[operands[i]].sort != s)
        fail(std::string(op) + " expects " + sortText(s) + " arguments, found " + shown(operands[i]));
  };
  auto requireCount = [&](std::size_t lo, std::size_t hi) {
    if (count < lo || count > hi) fail(std::string(op) + " given " + std::to_string(count) + " arguments: " + shown(r));
  };
  NodeSort result = NodeSort::Bool;
  switch (o) {
    case Op::Not:
      requireCount(1, 1);
      requireSort(NodeSort::Bool);
      break;
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Implies:
      requireCount(1, std::size_t(-1));
      requireSort(NodeSort::Bool);
      break;
    case Op::Eq:
    case Op::Distinct:
      requireCount(2, std::size_t(-1));
      requireSort(info[operands[0]].sort);
      break;
    case Op::Ite:
      requireCount(3, 3);
      if (info[operands[0]].sort != NodeSort::Bool) fail("the condition of ite must be Bool");
      if (info[operands[1]].sort != info[operands[2]].sort)
        fail("the branches of ite have different sorts: " + shown(r));
      result = info[operands[1]].sort;
      break;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
      requireCount(1, std::size_t(-1));
      requireSort(NodeSort::Real);
      result = NodeSort::Real;
      break;
    case Op::Div:
      requireCount(2, std::size_t(-1));
      requireSort(NodeSort::Real);
      result = NodeSort::Real;
      break;
    case Op::Le:
    case Op::Lt:
    case Op::Ge:
    case Op::Gt:
      requireCount(2, std::size_t(-1));
      requireSort(NodeSort::Real);
      break;
  }
  info[r].sort = result;
  // An operation met under a second list is marked, so that the solvers
  // compile and evaluate it once (a numeral costs nothing to do again).
  for (std::size_t i = 0; i < count; ++i) {
    const SRef c = operands[i];
    if ((info[c].flags & (kList | kNumeral)) != kList) continue;
    if (info[c].flags & kHasParent)
      pool.markShared(c);
    else
      info[c].flags |= kHasParent;
  }
  return r;
}

}  // namespace detail
}  // namespace hylra
