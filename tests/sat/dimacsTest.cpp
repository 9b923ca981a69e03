// Tests of the DIMACS reader behind the measurement front end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "helpers/dimacsReader.h"

namespace {

// Checks the declared variable count and the exact clauses, with literals in file order.
TEST(Dimacs, ReadsWellFormedInput) {
  struct Case {
    const char* name;
    const char* text;
    int variables;
    std::vector<std::vector<int>> clauses;
  };
  // Only a 0 ends a clause, never a newline: "1", "-2 0 2", "3 0" on three lines give {1, -2} and
  // {2, 3}. A 0 with nothing before it is an empty clause. Reading stops at "%", otherwise the 0
  // after it would count as a second clause.
  const Case cases[] = {
      {"plain", "c comment\np cnf 3 2\n1 -2 0\n2 3 -1 0\n", 3, {{1, -2}, {2, 3, -1}}},
      {"clauses across lines", "p cnf 3 2\n1\n-2 0 2\n3 0\n", 3, {{1, -2}, {2, 3}}},
      {"several per line, blanks, empty clause", "\n  p cnf 2 3\n\t1 0 -2 0\n0\n", 2, {{1}, {-2}, {}}},
      {"no clauses", "p cnf 0 0\n", 0, {}},
      {"end marker", "p cnf 1 1\n1 0\n%\n0\n", 1, {{1}}},
      {"no final newline", "p cnf 1 1\n-1 0", 1, {{-1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    const DimacsCnf cnf = readDimacs(in);
    EXPECT_EQ(cnf.variables, c.variables);
    EXPECT_EQ(cnf.clauses, c.clauses);
  }
}

TEST(Dimacs, RejectsMalformedInput) {
  struct Case {
    const char* text;
    const char* message;  // part of the error text
  };
  // A number too large for an int is reported as no integer at all. The clause count must match
  // the header in both directions.
  const Case cases[] = {
      {"", "missing header"},
      {"1 2 0\n", "line 1: clause before the header"},
      {"p cnf 2\n", "line 1: malformed header"},
      {"p dnf 2 1\n1 0\n", "malformed header"},
      {"p cnf 2 1 7\n1 0\n", "malformed header"},
      {"p cnf -2 1\n", "non-negative"},
      {"p cnf 2 1\np cnf 2 1\n", "line 2: second header"},
      {"p cnf 2 1\n1 x 0\n", "line 2: not an integer: \"x\""},
      {"p cnf 2 1\n1 3 0\n", "literal 3 exceeds"},
      {"p cnf 2 1\n-3 0\n", "literal -3 exceeds"},
      {"p cnf 2 1\n99999999999 0\n", "not an integer"},
      {"p cnf 2 1\n1 2\n", "not terminated"},
      {"p cnf 2 2\n1 2 0\n", "declares 2 clauses, file has 1"},
      {"p cnf 2 1\n1 0 2 0\n", "declares 1 clauses, file has 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    try {
      readDimacs(in);
      // Reached only when readDimacs returns without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const DimacsError& e) {
      // A substring is enough, so cases may leave out the line number.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
