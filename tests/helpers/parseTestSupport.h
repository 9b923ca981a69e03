// Parsing helpers shared by the parser and syntax-tree tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "helpers/readerTestSupport.h"
#include "reader/smtlib_parser.h"

namespace testsupport {

// The benchmark-syntax text of a formula or term.
template <class Node>
std::string printed(const Node& n) {
  std::ostringstream o;
  n.print(o);
  return o.str();
}

// Parses `text` as one formula that must take the whole input.
inline std::unique_ptr<Formula> formulaOf(const std::string& text) {
  scanText(text);
  smtlib_parser parser;
  std::unique_ptr<Formula> f(parser.parse_formula());
  EXPECT_EQ(parser.get_token(), END_OF_FILE) << text;
  return f;
}

}  // namespace testsupport
