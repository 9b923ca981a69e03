// S-expressions of SMT-LIB 2 input, stored flat: a pool holds the nodes, the
// text of the atoms and the child lists, so reading a command allocates only
// when the pool grows, and no operation on an expression recurses on the
// machine stack (inputs nest hundreds of thousands of levels deep). The
// reader builds one top-level expression at a time from the scanner's tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "smt2reader/smt2Scanner.h"
#include "support/podBuffer.h"

enum class SKind : std::uint8_t { List, Symbol, Keyword, Numeral, Decimal, String, Hexadecimal, Binary };

typedef std::uint32_t SRef;

struct SNode {
  SKind kind;
  bool quoted;          // a symbol written between bars
  bool shared;          // a child of more than one list (only terms built by a program, never read ones)
  std::uint32_t begin;  // atoms: offset of the text; lists: offset of the children
  std::uint32_t size;   // atoms: length of the text; lists: number of children
};

// Where a node's first character was read (0, 0 for a node a program made).
struct SPosition {
  std::uint32_t line, column;
};

class SExprPool {
public:
  // Positions in the pool, for dropping everything added after them.
  struct Mark {
    std::size_t nodes, text, children;
  };

  SRef atom(SKind kind, bool quoted, std::string_view text, unsigned line, unsigned column);
  SRef list(const SRef* children, std::size_t count, unsigned line, unsigned column);

  const SNode& node(SRef r) const { return nodes[r]; }
  // Positions are kept apart from the nodes, only for those that have one:
  // the terms a program builds are smaller for it.
  SPosition position(SRef r) const { return r < positions.size() ? positions[r] : SPosition{0, 0}; }
  unsigned line(SRef r) const { return position(r).line; }
  SKind kind(SRef r) const { return nodes[r].kind; }
  bool isList(SRef r) const { return nodes[r].kind == SKind::List; }
  bool isSymbol(SRef r) const { return nodes[r].kind == SKind::Symbol; }
  // Text of an atom (symbols without bars, strings without the outer quotes);
  // valid until the pool grows.
  std::string_view text(SRef r) const { return std::string_view(chars.data() + nodes[r].begin, nodes[r].size); }
  bool isSymbol(SRef r, std::string_view name) const { return isSymbol(r) && text(r) == name; }
  std::size_t size(SRef r) const { return nodes[r].kind == SKind::List ? nodes[r].size : 0; }
  SRef child(SRef r, std::size_t i) const { return kids[nodes[r].begin + i]; }
  // Terms built by a program are DAGs: a node may be a child of several
  // lists. Whoever builds them marks such nodes, so that the compiler and the
  // evaluator compute each once instead of once per path to it.
  void markShared(SRef r) { nodes[r].shared = true; }
  bool isShared(SRef r) const { return nodes[r].shared; }

  // Copies the expression `root` of `from` into this pool.
  SRef copy(const SExprPool& from, SRef root);
  // The expression `root` of `from` in this pool: itself when `from` is this
  // pool, else a copy.
  SRef keep(const SExprPool& from, SRef root) { return &from == this ? root : copy(from, root); }

  Mark mark() const { return Mark{nodes.size(), chars.size(), kids.size()}; }
  void truncate(const Mark& m);
  void clear() { truncate(Mark{0, 0, 0}); }

  // Prints the expression as SMT-LIB text, atoms as written and single spaces
  // between list elements; at most maxLength characters, then "..." (0: all).
  void print(std::ostream& out, SRef r) const;
  std::string toString(SRef r, std::size_t maxLength = 0) const;

private:
  // Appends the text of r to out, stopping once out is longer than `limit`
  // (0: no limit), so that a short excerpt of a large DAG costs little.
  void printTo(std::string& out, SRef r, std::size_t limit) const;

  // Buffers that grow without copying: a pool that keeps a program's terms
  // only grows.
  void place(unsigned line, unsigned column) {
    if (line == 0 && column == 0) return;
    positions.growTo(nodes.size() - 1, SPosition{0, 0});
    positions.push_back(SPosition{line, column});
  }

  PodBuffer<SNode> nodes;
  PodBuffer<SPosition> positions;  // by node, up to the last node that has one
  PodBuffer<char> chars;
  PodBuffer<SRef> kids;
};

// Throws Smt2Error at the position of r.
[[noreturn]] void failAt(const SExprPool& pool, SRef r, const std::string& message);

// Writes a symbol as SMT-LIB text: as it is when it is a simple symbol,
// otherwise between bars.
void printSymbol(std::ostream& out, std::string_view name);

// Reads top-level expressions from a scanner.
class SExprReader {
public:
  explicit SExprReader(Smt2Scanner& scanner) : scanner(scanner) {}

  // Reads the next top-level expression into `pool` and stores it in `out`;
  // false at the end of the input. A syntax error throws Smt2Error after the
  // rest of the expression it occurs in has been read, so the next call starts
  // at the following command.
  bool read(SExprPool& pool, SRef& out);
  bool inputFailed() const { return scanner.readFailed(); }

private:
  // Reads tokens until `depth` open lists are closed (or the input ends).
  void skipToDepthZero(std::size_t depth);

  Smt2Scanner& scanner;
  std::vector<SRef> pending;            // children of the open lists, innermost last
  std::vector<std::size_t> openStarts;  // per open list: where its children start in pending
  std::vector<std::uint32_t> openLines, openColumns;
};
