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

// The sort of a node: that of the term it is, or None for a node that is
// no term of its own (the operator symbol at the head of a list).
enum class NodeSort : std::uint8_t { Bool, Real, None };

// No node (an empty slot of a node table).
constexpr SRef kNone = SRef(-1);

// The operations a context makes, in the order of kOpNames.
enum class Op : std::uint8_t { Not, And, Or, Xor, Implies, Eq, Distinct, Ite, Add, Sub, Mul, Div, Le, Lt, Ge, Gt };
constexpr std::size_t kOps = 16;
extern const char* const kOpNames[kOps];

struct ContextData {
  ContextData();

  SExprPool pool;
  // By node (they only grow, as the pool does):
  PodBuffer<NodeSort> sorts;
  PodBuffer<std::uint32_t> depth;  // 1 for an atom, 1 + the deepest child for a list
  PodBuffer<std::uint8_t> flags;   // kConstant, kNumeral, kHasParent
  // The value of every numeral node, in the order they were made (by node,
  // so a binary search finds one): a vector grows cheaper than a hash map.
  std::vector<std::pair<SRef, FastRational>> numerals;
  // The node of every word-sized numeral made so far: a coefficient or a
  // bound met again is the same node, which the solvers copy and compile once.
  std::unordered_map<FastRational, SRef> numeralNodes;
  static constexpr int kSmallNumerals = 1024;  // integers in [-kSmallNumerals, kSmallNumerals]:
  std::vector<SRef> smallNumeralNodes;         // their nodes by value (or kNone), without hashing
  std::unordered_map<std::string, SRef> constantsByName;
  std::vector<SRef> constantOrder;
  std::unordered_set<std::string> labels;           // names of named assertions, in any solver
  std::vector<std::pair<std::string, SRef>> heads;  // operator symbols, one node each
  SRef opHeads[kOps];                               // the node of each operation's symbol
  SRef trueNode, falseNode, zeroNode, oneNode;

  // kHasParent: an operation that is an operand of some list.
  static constexpr std::uint8_t kConstant = 1, kNumeral = 2, kHasParent = 4;

  SRef head(std::string_view op);
  SRef constant(const std::string& name, Sort sort);
  SRef number(const FastRational& q);
  const FastRational& numeralValue(SRef r) const;
  // The operation `op` on the operands, sort-checked (the messages are the
  // term compiler's); throws hylra::Exception.
  SRef apply(Op op, const SRef* operands, std::size_t count);

  Sort sortOf(SRef r) const { return sorts[r] == NodeSort::Bool ? Sort::Bool : Sort::Real; }
  // The operands of a list term (its children after the operator).
  std::size_t arity(SRef r) const { return pool.isList(r) ? pool.size(r) - 1 : 0; }
  // A name may be a constant or a label unless SMT-LIB gives it a meaning,
  // starts with @ (the printer's own names) or cannot be written in SMT-LIB.
  static void checkName(const std::string& name);
  // True when SMT-LIB writes the name between bars.
  static bool needsBars(const std::string& name);

private:
  void grow(SRef r, NodeSort sort, std::uint32_t depth);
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
