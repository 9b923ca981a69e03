// The hylra program as a user runs it: files in order, the running totals
// of the times line, and how each kind of failure ends the run.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "helpers/readerTestSupport.h"

namespace {

using testsupport::RunResult;

// Runs the program on a list of input paths and checks the exit status, standard output and
// standard error that come back. Inputs are written to the fixture's temporary directory and
// passed in order, often with a good file before the failing one. timesLines then counts the files
// that were finished, which shows where the run ended. Status 1 goes with input that was refused,
// status 2 with input that could not be opened or read.
RunResult hylra(const std::vector<std::string>& files) { return testsupport::run(HYLRA_BINARY, files); }

// The "parsing: ... compile: ... solve: ..." lines of a run's output.
std::vector<std::string> timesLines(const std::string& out) {
  // Compiled once, on the first call. regex_match must fit the whole line, so a times line with
  // other text stuck to it is not counted.
  static const std::regex times(R"(^parsing: (\S+) compile: (\S+) solve: (\S+)$)");
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, times)) lines.push_back(line);
  return lines;
}

double parsingTotal(const std::string& line) { return std::stod(line.substr(line.find(' ') + 1)); }

const char* const satisfiable = "(benchmark a :status sat :extrafuns ((x Real)) :formula (< x 1))\n";

class Driver : public ::testing::Test {
protected:
  testsupport::TempDir dir;
};

TEST_F(Driver, NoArgumentNoOutput) {
  const RunResult r = hylra({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(Driver, TimesLineAfterEachFileWithRunningTotals) {
  // A large second file, so that the total visibly grows.
  std::string big = "(benchmark big :formula (and";
  // Each conjunct has its own variable, x0 < 0, x1 < 1 and so on, so the formula is long but still
  // satisfiable.
  for (int i = 0; i < 5000; ++i) big += " (< x" + std::to_string(i) + " " + std::to_string(i) + ")";
  big += "))\n";
  const RunResult r = hylra({dir.write("a.smt", satisfiable), dir.write("b.smt", big)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = timesLines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_LT(parsingTotal(lines[0]), parsingTotal(lines[1]));
  // The last line of the output is the last times line.
  EXPECT_EQ(r.out.substr(r.out.size() - lines[1].size() - 1), lines[1] + "\n");
}

TEST_F(Driver, BenchmarkWithoutFormulaEndsTheRun) {
  const std::string good = dir.write("good.smt", satisfiable);
  const std::string noFormula = dir.write("none.smt", "(benchmark n :assumption (< x 1) :status sat)");
  // If the run went on past the failure, the third file would add a second times line.
  const RunResult r = hylra({good, noFormula, good});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bad formula\n");
  EXPECT_EQ(timesLines(r.out).size(), 1u) << r.out;
}

TEST_F(Driver, SyntaxErrorStopsBeforeLaterFiles) {
  const std::string good = dir.write("good.smt", satisfiable);
  // Line numbers start again in every file.
  const std::string bad = dir.write("bad.smt", "(benchmark b\n:formula (and p\n(foo)))\n");
  // The last path is not created: a run that reached it would end with "cannot open" and status 2
  // instead.
  const RunResult r = hylra({good, bad, dir.path + "/never-read.smt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "parse error at line 3, token identifier[foo] : formula: unknown operator\n");
  EXPECT_EQ(timesLines(r.out).size(), 1u) << r.out;
}

TEST_F(Driver, IntegerDeclarationEndsTheRunWithoutVerdict) {
  const std::string good = dir.write("good.smt", satisfiable);
  // 2x = 1 has no integer solution but x = 1/2 solves it over the reals, so treating Int as Real
  // would give a wrong verdict.
  const std::string integers =
      dir.write("int.smt", "(benchmark i :extrafuns ((x Int)) :status unsat :formula (= (* 2 x) 1))");
  const RunResult r = hylra({good, integers, good});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: integer sort Int is not supported (x)\n");
  EXPECT_EQ(timesLines(r.out).size(), 1u) << r.out;
  const std::size_t first = r.out.find("VERDICT: sat\n");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("VERDICT", first + 1), std::string::npos) << r.out;  // none for the refused file
}

TEST_F(Driver, MissingFileIsNamedOnStandardError) {
  const std::string missing = dir.path + "/missing.smt";
  const RunResult r = hylra({missing});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "cannot open " + missing + ": No such file or directory\n");
}

TEST_F(Driver, UnreadableInputEndsWithStatusTwo) {
  // On Linux a directory can be opened but not read, so the failure comes from the scanner and not
  // from opening the file.
  const RunResult r = hylra({dir.write("good.smt", satisfiable), dir.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "input in flex scanner failed\n");
  EXPECT_EQ(timesLines(r.out).size(), 1u) << r.out;
}

TEST_F(Driver, WindowsLineEndsAreEchoedAndOtherwiseIgnored) {
  const RunResult r = hylra({dir.write("crlf.smt", "(benchmark w\r\n:formula\r\n(< x 1))\r\n")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // One carriage return for each of the three line ends.
  EXPECT_EQ(r.out.substr(0, 3), "\r\r\r");
}

// Processing that recursed once per level could exhaust the stack at this depth. The number of
// nots is even, so the formula is equivalent to p and satisfiable.
TEST_F(Driver, HundredThousandNestedNots) {
  std::string text = "(benchmark deep :formula ";
  for (int i = 0; i < 100000; ++i) text += "(not ";
  text += "p" + std::string(100000, ')') + ")";
  const RunResult r = hylra({dir.write("deep.smt", text)});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
  EXPECT_EQ(timesLines(r.out).size(), 1u);
}

}  // namespace
