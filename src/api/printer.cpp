// Terms as SMT-LIB 2 text. Terms made by a program are DAGs, and a DAG
// written out as a tree can be exponentially long, so every list that occurs
// more than once under the root (and is more than a short list of atoms) is
// written once, bound by a let to a name @tN, innermost first. Walks use
// explicit stacks: terms nest as deep as a program makes them.
#include <sstream>
#include <unordered_map>

#include "api/contextData.h"

namespace hylra {
namespace detail {

namespace {

// A negative or fractional numeral: (- n), (/ n d), (- (/ n d)). A context
// makes each such value once, so one may occur many times under a root.
bool numeral(const SExprPool& pool, SRef r) {
  if (!pool.isList(r)) return pool.kind(r) == SKind::Numeral;
  const std::string_view op = pool.text(pool.child(r, 0));
  if (pool.size(r) == 3 && op == "/") return numeral(pool, pool.child(r, 1)) && numeral(pool, pool.child(r, 2));
  return pool.size(r) == 2 && op == "-" && numeral(pool, pool.child(r, 1));
}

bool small(const SExprPool& pool, SRef r) {
  if (numeral(pool, r)) return true;
  if (pool.size(r) > 3) return false;
  for (std::size_t i = 0; i < pool.size(r); ++i)
    if (pool.isList(pool.child(r, i))) return false;
  return true;
}

void printAtom(const SExprPool& pool, SRef r, std::string& out) {
  std::ostringstream o;
  pool.print(o, r);
  out += o.str();
}

// r with the bound lists other than r itself written as their names.
void printWith(const SExprPool& pool, SRef r, const std::unordered_map<SRef, std::size_t>& names, std::string& out) {
  struct Frame {
    SRef list;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto visit = [&](SRef c, bool top) {
    if (!pool.isList(c)) {
      printAtom(pool, c, out);
      return;
    }
    auto named = names.find(c);
    if (!top && named != names.end()) {
      out += "@t" + std::to_string(named->second);
      return;
    }
    out += '(';
    stack.push_back(Frame{c, 0});
  };
  visit(r, true);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == pool.size(f.list)) {
      out += ')';
      stack.pop_back();
      continue;
    }
    if (f.next > 0) out += ' ';
    visit(pool.child(f.list, f.next++), false);
  }
}

}  // namespace

void printShared(const SExprPool& pool, SRef root, std::string& out) {
  if (!pool.isList(root)) {
    printAtom(pool, root, out);
    return;
  }
  // How often each list occurs as a child under the root, every list's
  // children counted once; and the lists in post-order.
  std::unordered_map<SRef, std::size_t> uses;
  std::vector<SRef> postOrder;
  struct Frame {
    SRef list;
    std::size_t next;
  };
  std::vector<Frame> stack{Frame{root, 0}};
  uses[root] = 1;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == pool.size(f.list)) {
      postOrder.push_back(f.list);
      stack.pop_back();
      continue;
    }
    const SRef c = pool.child(f.list, f.next++);
    if (!pool.isList(c)) continue;
    if (uses[c]++ == 0) stack.push_back(Frame{c, 0});
  }
  std::unordered_map<SRef, std::size_t> names;
  std::vector<SRef> bound;
  for (SRef r : postOrder)
    if (r != root && uses[r] > 1 && !small(pool, r)) {
      names.emplace(r, names.size() + 1);
      bound.push_back(r);
    }
  for (SRef r : bound) {
    out += "(let ((@t" + std::to_string(names[r]) + ' ';
    printWith(pool, r, names, out);
    out += ")) ";
  }
  printWith(pool, root, names, out);
  out.append(bound.size(), ')');
}

}  // namespace detail
}  // namespace hylra
