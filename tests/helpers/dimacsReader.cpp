// Reading DIMACS CNF text: comments, the header, zero-terminated clauses,
// with a message naming the line for anything else.
#include "helpers/dimacsReader.h"

#include <cctype>
#include <climits>
#include <sstream>

namespace {

// Builds a DimacsCnf in one forward pass over the stream. The first non-blank character decides
// what a line is; clause tokens go through parseInt into a pending clause, which moves to the
// result at a 0. The header must come before the clauses because its variable count bounds their
// literals, while its clause count can be compared only once reading has ended. Errors found
// within a line go through fail; the checks after the loop throw without a line number.
[[noreturn]] void fail(long line, const std::string& what) {
  throw DimacsError("line " + std::to_string(line) + ": " + what);
}

// Parses a decimal integer token; false when it is not one or overflows.
bool parseInt(const std::string& tok, long long& out) {
  size_t i = 0;
  bool neg = false;
  if (i < tok.size() && (tok[i] == '-' || tok[i] == '+')) neg = tok[i++] == '-';
  if (i == tok.size()) return false;
  long long v = 0;
  for (; i < tok.size(); i++) {
    if (!std::isdigit(static_cast<unsigned char>(tok[i]))) return false;
    v = v * 10 + (tok[i] - '0');
    // Tested after each digit, so v is at most 10 * INT_MAX + 9 here and cannot overflow long
    // long. Accepted values lie within -INT_MAX..INT_MAX, so the casts to int in readDimacs lose
    // nothing.
    if (v > INT_MAX) return false;
  }
  out = neg ? -v : v;
  return true;
}

}  // namespace

DimacsCnf readDimacs(std::istream& in) {
  DimacsCnf cnf;
  long long declaredClauses = -1;
  bool header = false;
  // Kept outside the line loop because a clause may span lines: "1 -2" followed by "3 0" gives the
  // single clause {1, -2, 3}.
  std::vector<int> current;
  std::string line;
  long lineNo = 0;

  while (std::getline(in, line)) {
    lineNo++;
    size_t start = 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) start++;
    if (start == line.size()) continue;
    if (line[start] == 'c') continue;
    if (line[start] == '%') break;  // end marker used by some generators
    std::istringstream words(line.substr(start));
    std::string tok;
    if (line[start] == 'p') {
      if (header) fail(lineNo, "second header line");
      std::string p, fmt, extra;
      long long vars = 0, cls = 0;
      std::string vtok, ctok;
      if (!(words >> p >> fmt >> vtok >> ctok) || p != "p" || fmt != "cnf" || (words >> extra))
        fail(lineNo, "malformed header, expected \"p cnf <variables> <clauses>\"");
      if (!parseInt(vtok, vars) || !parseInt(ctok, cls) || vars < 0 || cls < 0)
        fail(lineNo, "header counts must be non-negative integers");
      cnf.variables = static_cast<int>(vars);
      declaredClauses = cls;
      header = true;
      continue;
    }
    if (!header) fail(lineNo, "clause before the header line");
    while (words >> tok) {
      long long lit = 0;
      if (!parseInt(tok, lit)) fail(lineNo, "not an integer: \"" + tok + "\"");
      if (lit == 0) {
        cnf.clauses.push_back(current);
        current.clear();
        continue;
      }
      const long long v = lit < 0 ? -lit : lit;
      if (v > cnf.variables) fail(lineNo, "literal " + tok + " exceeds the declared variable count");
      current.push_back(static_cast<int>(lit));
    }
  }
  // A read error also ends the getline loop, so it is told apart first; otherwise it would show up
  // as a wrong clause count.
  if (in.bad()) throw DimacsError("read error");
  if (!header) throw DimacsError("missing header line \"p cnf <variables> <clauses>\"");
  if (!current.empty()) throw DimacsError("last clause is not terminated by 0");
  if (static_cast<long long>(cnf.clauses.size()) != declaredClauses)
    throw DimacsError("header declares " + std::to_string(declaredClauses) + " clauses, file has " +
                      std::to_string(cnf.clauses.size()));
  return cnf;
}
