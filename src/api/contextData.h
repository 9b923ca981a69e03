// What a hylra::Context holds: terms as nodes of one S-expression pool (the
// pool the SMT-LIB 2 reader fills, so that a solver compiles them with the
// same term compiler as hylra-smt2), the sort and depth of every node, the
// declared constants and the labels of named assertions. Terms are made
// here and sort-checked as they are made; nothing is compiled here. The
// pool is also the store of every solver's session (solver.cpp): a solver
// compiles the context's terms where they are, and builds its commands
// next to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hylra/hylra.h"
#include "numbers/fastRationals.h"
#include "smt2reader/sexpr.h"
#include "support/podBuffer.h"

namespace hylra {
namespace detail {

struct RationalData {
  FastRational value;
};

// The library's side of hylra::Rational (rational.cpp): a number in place
// when it fits in the solver's word form, else behind a shared pointer.
struct RationalAccess {
  static Rational make(FastRational q);
  // The number; `scratch` holds it when it is in place.
  static const FastRational& value(const Rational& q, FastRational& scratch) {
    if (!q.den) return q.big->value;
    scratch = FastRational(q.num, q.den);
    return scratch;
  }
  static FastRational value(const Rational& q) { return q.den ? FastRational(q.num, q.den) : q.big->value; }
  // True, with its parts, when the number is in place.
  static bool inPlace(const Rational& q, std::int32_t& num, std::uint32_t& den) {
    num = q.num;
    den = q.den;
    return den != 0;
  }
};

// The sort of a node: that of the term it is, or None for a node that is
// no term of its own (the operator symbol at the head of a list).
enum class NodeSort : std::uint8_t { Bool, Real, None };

// No node (an empty slot of a node table).
constexpr SRef kNone = SRef(-1);

// The operations a context makes, in the order of kOpNames.
enum class Op : std::uint8_t { Not, And, Or, Xor, Implies, Eq, Distinct, Ite, Add, Sub, Mul, Div, Le, Lt, Ge, Gt };
constexpr std::size_t kOps = 16;
extern const char* const kOpNames[kOps];

struct ContextData : Counted {
  ContextData();

  SExprPool pool;
  // What the context knows of a node, in one place: making an operation
  // reads its operands' entries, and only them.
  struct NodeInfo {
    std::uint32_t depth;  // 1 for an atom, 1 + the deepest child for a list
    NodeSort sort;
    std::uint8_t flags;  // kList, kConstant, kNumeral, kHasParent
  };
  PodBuffer<NodeInfo> info;  // by node (it only grows, as the pool does)
  // The value of every numeral node, in the order they were made (by node,
  // so a binary search finds one): a vector grows cheaper than a hash map.
  std::vector<std::pair<SRef, FastRational>> numerals;
  // The node of every word-sized numeral made so far: a coefficient or a
  // bound met again is the same node, which the solvers copy and compile once.
  // Small integers are found by value; other numbers in a table of
  // (numerator, denominator) keys, probed linearly.
  static constexpr int kSmallNumerals = 1024;                // integers in [-kSmallNumerals, kSmallNumerals]
  std::vector<SRef> smallNumeralNodes;                       // their nodes by value (or kNone)
  std::vector<std::pair<std::uint64_t, SRef>> numeralSlots;  // key 0: empty; a power of 2 long
  std::size_t numeralsInSlots = 0;
  std::unordered_map<std::string, SRef> constantsByName;
  std::vector<SRef> constantOrder;
  std::unordered_set<std::string> labels;           // names of named assertions, in any solver
  std::vector<std::pair<std::string, SRef>> heads;  // operator symbols, one node each
  SRef opHeads[kOps];                               // the node of each operation's symbol
  SRef trueNode, falseNode, zeroNode, oneNode;

  // kHasParent: an operation that is an operand of some list.
  static constexpr std::uint8_t kConstant = 1, kNumeral = 2, kHasParent = 4, kList = 8;

  SRef head(std::string_view op);
  SRef constant(const std::string& name, Sort sort);
  SRef number(const FastRational& q);
  SRef number(const Rational& q);
  const FastRational& numeralValue(SRef r) const;
  // The operation `op` on the operands, sort-checked (the messages are the
  // term compiler's); throws hylra::Exception.
  SRef apply(Op op, const SRef* operands, std::size_t count);

  Sort sortOf(SRef r) const { return info[r].sort == NodeSort::Bool ? Sort::Bool : Sort::Real; }
  // The operands of a list term (its children after the operator).
  std::size_t arity(SRef r) const { return pool.isList(r) ? pool.size(r) - 1 : 0; }
  // A name may be a constant or a label unless SMT-LIB gives it a meaning,
  // starts with @ (the printer's own names) or cannot be written in SMT-LIB.
  static void checkName(const std::string& name);
  // True when SMT-LIB writes the name between bars.
  static bool needsBars(const std::string& name);

private:
  // The node of num / den (in lowest terms, den >= 1), made once.
  SRef wordNumber(std::int32_t num, std::uint32_t den);
  SRef makeNumber(const FastRational& q);
  void grow(SRef r, NodeSort sort, std::uint32_t depth, std::uint8_t flags);
  SRef atom(SKind kind, std::string_view text, NodeSort sort, bool quoted = false);
  SRef list(const SRef* children, std::size_t count, NodeSort sort);
};

// The text of a term, subterms that occur more than once bound by let
// (printer.cpp).
void printShared(const SExprPool& pool, SRef root, std::string& out);

// Turns the front end's errors into hylra::Exception.
[[noreturn]] void rethrow();

}  // namespace detail
}  // namespace hylra
