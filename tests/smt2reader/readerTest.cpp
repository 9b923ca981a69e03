// Table-driven tests of the S-expression reader: what it builds (printed
// back), the errors with their positions, and recovery at the next command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Error.h"

namespace {

// Reads every top-level expression; each one printed, or "error L:C message".
std::vector<std::string> readAll(const std::string& input) {
  Smt2Scanner scanner(input);
  SExprReader reader(scanner);
  std::vector<std::string> out;
  SExprPool pool;
  for (;;) {
    // Refs from the previous round end here. Nothing needs them any more, because each expression
    // was turned into a string before the loop came back.
    pool.clear();
    try {
      SRef r;
      // False means the end of the input. A syntax error throws instead, and the loop then calls
      // read again on the same reader, which is how recovery gets tested.
      if (!reader.read(pool, r)) break;
      out.push_back(pool.toString(r));
    } catch (const Smt2Error& e) {
      out.push_back("error " + std::to_string(e.line()) + ":" + std::to_string(e.column()) + " " + e.what());
    }
  }
  return out;
}

TEST(Smt2Reader, ExpressionsAndErrors) {
  // After an error the rest of that command is skipped, nested parentheses included: in "(a (#b1
  // (c)) d)(e)" the literal at column 5 is reported and the next result is "(e)". Input that ends
  // too early is reported once, at the innermost open parenthesis: 2:3 for the "(b" on the second
  // line.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"(check-sat)", {"(check-sat)"}},
      {"(a (b (c)) ())\n(d)", {"(a (b (c)) ())", "(d)"}},
      {"(echo \"x \"\"y\"\"\")", {"(echo \"x \"\"y\"\"\")"}},
      {"(f |a b| :k 1.50)", {"(f |a b| :k 1.50)"}},
      {"(a\n  (b", {"error 2:3 the input ends inside this expression"}},
      {")", {"error 1:1 unexpected ')'"}},
      {"(a) x (b)", {"(a)", "error 1:5 expected '(' to start a command, found x", "(b)"}},
      {"(assert (> x #x1))\n(next)", {"error 1:14 hexadecimal literal #x1 (bit-vectors are not supported)", "(next)"}},
      {"(a (#b1 (c)) d)(e)", {"error 1:5 binary literal #b1 (bit-vectors are not supported)", "(e)"}},
      {"(a\n \"unclosed)", {"error 2:2 string literal not closed before the end of the input"}},
      {"(a |x)\n", {"error 1:4 quoted symbol not closed before the end of the input"}},
      {"(a # b) (c)", {"error 1:4 unexpected character '#'", "(c)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(readAll(c.first), c.second) << "input: " << c.first;
}

TEST(Smt2Reader, DeepNestingNeedsNoMachineStack) {
  // Reading, copying and printing a million levels use explicit stacks.
  const std::size_t depth = 1000000;
  std::string input(depth, '(');
  input += "x";
  input += std::string(depth, ')');
  Smt2Scanner scanner(input);
  SExprReader reader(scanner);
  SExprPool pool, copy;
  SRef r;
  ASSERT_TRUE(reader.read(pool, r));
  // Printing the copy instead of the original lets one comparison cover reading, copying and
  // printing.
  const SRef c = copy.copy(pool, r);
  EXPECT_EQ(copy.toString(c), input);
}

TEST(Smt2Reader, PoolMarksDropLaterExpressions) {
  SExprPool pool;
  const SRef a = pool.atom(SKind::Symbol, false, "kept", 1, 1);
  const SExprPool::Mark m = pool.mark();
  pool.atom(SKind::Symbol, false, "dropped", 1, 1);
  pool.truncate(m);
  const SRef b = pool.atom(SKind::Numeral, false, "7", 2, 1);
  EXPECT_EQ(pool.text(a), "kept");
  EXPECT_EQ(pool.text(b), "7");
  // The truncated atom gave its place back, so the new atom gets the ref directly after a. Had
  // "dropped" stayed in the pool, b would come later.
  EXPECT_EQ(b, a + 1);
}

}  // namespace
