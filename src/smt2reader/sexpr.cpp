// The S-expression pool (storage, copying between pools, printing) and the
// reader that assembles expressions from tokens with explicit stacks.
#include "smt2reader/sexpr.h"

#include <ostream>
#include <sstream>

#include "smt2reader/smt2Error.h"

void failAt(const SExprPool& pool, SRef r, const std::string& message) {
  const SPosition at = pool.position(r);
  throw Smt2Error(at.line, at.column, message);
}

SRef SExprPool::atom(SKind kind, bool quoted, std::string_view text, unsigned line, unsigned column) {
  const SNode n{kind, quoted, false, std::uint32_t(chars.size()), std::uint32_t(text.size())};
  chars.append(text.data(), text.size());
  nodes.push_back(n);
  place(line, column);
  return SRef(nodes.size() - 1);
}

SRef SExprPool::list(const SRef* children, std::size_t count, unsigned line, unsigned column) {
  const SNode n{SKind::List, false, false, std::uint32_t(kids.size()), std::uint32_t(count)};
  kids.append(children, count);
  nodes.push_back(n);
  place(line, column);
  return SRef(nodes.size() - 1);
}

void SExprPool::truncate(const Mark& m) {
  nodes.truncate(m.nodes);
  positions.truncate(m.nodes);
  chars.truncate(m.text);
  kids.truncate(m.children);
}

SRef SExprPool::copy(const SExprPool& from, SRef root) {
  // Post-order walk with an explicit stack: a list is copied once all its
  // children have been.
  struct Frame {
    SRef source;
    std::size_t next;       // next child to copy
    std::size_t firstDone;  // where this list's copied children start in done
  };
  std::vector<Frame> stack;
  std::vector<SRef> done;
  auto visit = [&](SRef r) {
    const SNode& n = from.node(r);
    if (n.kind == SKind::List)
      stack.push_back(Frame{r, 0, done.size()});
    else
      done.push_back(atom(n.kind, n.quoted, from.text(r), from.position(r).line, from.position(r).column));
  };
  visit(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < from.size(f.source)) {
      visit(from.child(f.source, f.next++));
      continue;
    }
    const SPosition at = from.position(f.source);
    const SRef made = list(done.data() + f.firstDone, done.size() - f.firstDone, at.line, at.column);
    done.resize(f.firstDone);
    done.push_back(made);
    stack.pop_back();
  }
  return done.back();
}

void printSymbol(std::ostream& out, std::string_view name) {
  auto symbolChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("~!@$%^&*_+=<>.?/-").find(c) != std::string_view::npos;
  };
  // An empty name or one with a leading digit needs bars: 2x is written |2x|.
  bool simple = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) simple = simple && symbolChar(c);
  if (simple)
    out << name;
  else
    out << '|' << name << '|';
}

void SExprPool::print(std::ostream& out, SRef root) const {
  std::string text;
  printTo(text, root, 0);
  out << text;
}

void SExprPool::printTo(std::string& out, SRef root, std::size_t limit) const {
  struct Frame {
    SRef list;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto printAtom = [&](SRef r) {
    const SNode& n = nodes[r];
    switch (n.kind) {
      case SKind::String:
        out += '"';
        out += text(r);
        out += '"';
        break;
      case SKind::Symbol:
        if (n.quoted) {
          out += '|';
          out += text(r);
          out += '|';
        } else {
          out += text(r);
        }
        break;
      default:
        out += text(r);
    }
  };
  if (!isList(root)) {
    printAtom(root);
    return;
  }
  out += '(';
  stack.push_back(Frame{root, 0});
  while (!stack.empty()) {
    // Tested between elements, so the text can overshoot the limit by an atom. Stopping only
    // beyond the limit lets toString tell a cut text from one that fits exactly.
    if (limit && out.size() > limit) return;
    Frame& f = stack.back();
    if (f.next == size(f.list)) {
      out += ')';
      stack.pop_back();
      continue;
    }
    if (f.next > 0) out += ' ';
    const SRef c = child(f.list, f.next++);
    if (isList(c)) {
      out += '(';
      stack.push_back(Frame{c, 0});
    } else {
      printAtom(c);
    }
  }
}

std::string SExprPool::toString(SRef r, std::size_t maxLength) const {
  std::string s;
  printTo(s, r, maxLength);
  // With maxLength 3, (abc d) stops at "(abc" and becomes "(ab...", so the dots come on top of
  // maxLength.
  if (maxLength && s.size() > maxLength) s = s.substr(0, maxLength) + "...";
  return s;
}

namespace {

std::string describe(Smt2Token t, std::string_view text) {
  switch (t) {
    case Smt2Token::Hexadecimal:
      return "hexadecimal literal " + std::string(text) + " (bit-vectors are not supported)";
    case Smt2Token::Binary:
      return "binary literal " + std::string(text) + " (bit-vectors are not supported)";
    case Smt2Token::Unterminated:
      return text[0] == '"' ? "string literal not closed before the end of the input"
                            : "quoted symbol not closed before the end of the input";
    case Smt2Token::Invalid: {
      // Unsigned, so that a byte such as 0xE9 is not negative where char is signed and prints as
      // e9.
      const unsigned char c = static_cast<unsigned char>(text[0]);
      if (c == '|') return "backslash in a quoted symbol";
      if (c >= 32 && c < 127) return std::string("unexpected character '") + char(c) + "'";
      std::ostringstream o;
      o << "unexpected byte 0x" << std::hex << unsigned(c);
      return o.str();
    }
    default:
      return "unexpected token";
  }
}

}  // namespace

// Refused tokens met on the way are dropped silently, so one expression yields one error. A depth
// of 0 reads nothing.
void SExprReader::skipToDepthZero(std::size_t depth) {
  while (depth > 0) {
    const Smt2Token t = scanner.next();
    if (t == Smt2Token::End) return;
    if (t == Smt2Token::LeftParen) ++depth;
    if (t == Smt2Token::RightParen) --depth;
  }
}

bool SExprReader::read(SExprPool& pool, SRef& out) {
  // An earlier call that threw may have left open lists behind. Nodes it had already added stay in
  // the pool.
  pending.clear();
  openStarts.clear();
  openLines.clear();
  openColumns.clear();
  for (;;) {
    const Smt2Token t = scanner.next();
    const unsigned line = scanner.line(), column = scanner.column();
    SKind kind;
    bool quoted = false;
    std::string_view text = scanner.text();
    switch (t) {
      case Smt2Token::End:
        if (openStarts.empty()) return false;
        // The position is that of the innermost open list: for "(a (b" it is column 4.
        throw Smt2Error(openLines.back(), openColumns.back(), "the input ends inside this expression");
      case Smt2Token::LeftParen:
        openStarts.push_back(pending.size());
        openLines.push_back(line);
        openColumns.push_back(column);
        continue;
      // The closed list's children are the tail of pending from its start. For (f (g x) y), the
      // inner list starts at 1: pending f, g, x shrinks to f, then gains the new list as the
      // second child of the outer one.
      case Smt2Token::RightParen: {
        if (openStarts.empty()) throw Smt2Error(line, column, "unexpected ')'");
        const std::size_t start = openStarts.back();
        const SRef made =
            pool.list(pending.data() + start, pending.size() - start, openLines.back(), openColumns.back());
        pending.resize(start);
        openStarts.pop_back();
        openLines.pop_back();
        openColumns.pop_back();
        if (openStarts.empty()) {
          out = made;
          return true;
        }
        pending.push_back(made);
        continue;
      }
      case Smt2Token::Numeral:
        kind = SKind::Numeral;
        break;
      case Smt2Token::Decimal:
        kind = SKind::Decimal;
        break;
      case Smt2Token::String:
        kind = SKind::String;
        // Only the outer quotes go; doubled quotes inside stay, so printing just puts the outer
        // pair back.
        text = text.substr(1, text.size() - 2);
        break;
      case Smt2Token::Symbol:
        kind = SKind::Symbol;
        break;
      case Smt2Token::QuotedSymbol:
        kind = SKind::Symbol;
        quoted = true;
        text = text.substr(1, text.size() - 2);
        break;
      case Smt2Token::Keyword:
        kind = SKind::Keyword;
        break;
      default: {
        // Refused literals and characters: report them, then drop the rest of
        // the expression they occur in.
        const std::string message = describe(t, text);
        // The message is built first because skipping advances the scanner, which ends the life of
        // text.
        skipToDepthZero(openStarts.size());
        throw Smt2Error(line, column, message);
      }
    }
    if (openStarts.empty()) {
      // A command is a list; a lone atom at the top is reported and dropped.
      throw Smt2Error(line, column, "expected '(' to start a command, found " + std::string(scanner.text()));
    }
    pending.push_back(pool.atom(kind, quoted, text, line, column));
  }
}
