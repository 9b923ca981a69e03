// Reader for DIMACS CNF files, used by the measurement tools and tests.
//
// Accepts the usual layout: comment lines starting with 'c', one header
// "p cnf <variables> <clauses>", then clauses as zero-terminated lists of
// non-zero integers. Anything else is rejected with a message naming the
// line, so a truncated or foreign file is never solved as something else.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

struct DimacsError : std::runtime_error {
  explicit DimacsError(const std::string& what) : std::runtime_error(what) {}
};

struct DimacsCnf {
  int variables = 0;
  std::vector<std::vector<int>> clauses;  // literals as signed variable numbers (1-based)
};

// Reads a whole CNF; throws DimacsError on malformed input.
DimacsCnf readDimacs(std::istream& in);
