// The scanner on its own: token kinds and lexemes, what is echoed, how lines
// are counted, the end of input and the switch to the next file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "helpers/readerTestSupport.h"
#include "reader/smtlib_lexer.h"
#include "reader/smtlib_parser.h"

extern FILE* smtlib_out;  // where the scanner echoes uncovered characters

namespace {

struct Scan {
  std::string tokens;  // token names as in parse errors, space-separated
  std::string echoed;
  int lines;
};

// Scans `text` up to the end of input.
Scan scanAll(const std::string& text) {
  testsupport::scanText(text);
  char* echoBuffer = nullptr;
  size_t echoSize = 0;
  smtlib_out = open_memstream(&echoBuffer, &echoSize);
  Scan result;
  for (int t; (t = smtlib_lex()) != END_OF_FILE;) {
    if (!result.tokens.empty()) result.tokens += ' ';
    result.tokens += token_name(t, smtlib_text);
  }
  std::fclose(smtlib_out);
  smtlib_out = stdout;
  result.echoed.assign(echoBuffer, echoSize);
  std::free(echoBuffer);
  result.lines = smtlib_lineno;
  return result;
}

struct LexCase {
  std::string input;
  std::string tokens;
  std::string echoed;
  int lines;
};

void PrintTo(const LexCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.input); }

class LexerTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, TokensEchoAndLines) {
  const LexCase& c = GetParam();
  const Scan s = scanAll(c.input);
  EXPECT_EQ(s.tokens, c.tokens);
  EXPECT_EQ(s.echoed, c.echoed);
  EXPECT_EQ(s.lines, c.lines);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, LexerTable,
    ::testing::Values(
        // Every fixed word and symbol, and the longest-match ties.
        LexCase{"( ) and or iff not flet implies let distinct if_then_else ite benchmark assumption",
                "( ) 'and' 'or' iff 'not' flet implies let distinct if_then_else ite benchmark assumption", "", 1},
        LexCase{"= < > <= >= + - * / ~ :", "= < > <= >= + - * / ~ :", "", 1},
        LexCase{"sat unsat unknown source status category logic difficulty extrapreds extrafuns notes formula",
                "sat unsat unknown source status category logic difficulty extrapreds extrafuns notes formula", "", 1},
        // Keywords are whole words and case-sensitive.
        LexCase{"and1 notes2 AND And formulas lets $ _ ?k1 $p x_1.2 true",
                "identifier[and1] identifier[notes2] identifier[AND] identifier[And] identifier[formulas] "
                "identifier[lets] identifier[$] identifier[_] identifier[?k1] identifier[$p] identifier[x_1.2] "
                "identifier[true]",
                "", 1},
        // Signs belong to a numeral only when a digit follows at once.
        LexCase{"-5 +5 - 5 +-5 -x", "integer[-5] integer[+5] - integer[5] + integer[-5] - identifier[x]", "", 1},
        LexCase{"x-1 1a <=5 =>", "identifier[x] integer[-1] integer[1] identifier[a] <= integer[5] = >", "", 1},
        // No decimals: the dot is an uncovered character.
        LexCase{"1.5 .5", "integer[1] integer[5] integer[5]", "..", 1},
        LexCase{"0007 123456789012345678901234567890", "integer[0007] integer[123456789012345678901234567890]", "", 1},
        // Strings of both kinds; their newlines are not counted.
        LexCase{"{a\nb} \"c\nd\" {}\"\"", "<string> <string> <string> <string>", "", 1},
        LexCase{"{ \"x\" } \"{ }\"", "<string> <string>", "", 1},
        // An unclosed opener is an uncovered character; scanning goes on.
        LexCase{"\"unclosed x", "identifier[unclosed] identifier[x]", "\"", 1},
        LexCase{"{ open (", "identifier[open] (", "{", 1},
        // Once an opener has no partner left, later openers of that kind
        // have none either; the other kind of string still scans.
        LexCase{"{ a { b \"s\" \" c", "identifier[a] identifier[b] <string> identifier[c]", "{{\"", 1},
        LexCase{"\" { a } \"", "<string>", "", 1}, LexCase{"{ x { y } z {", "<string> identifier[z]", "{", 1},
        // Comments are not recognised: ';' is echoed and the words scanned.
        LexCase{"; a comment\n(", "identifier[a] identifier[comment] (", ";", 2},
        LexCase{"a\r\nb\r\n", "identifier[a] identifier[b]", "\r\r", 3},
        LexCase{"@#,[]|!%&^`\\'", "", "@#,[]|!%&^`\\'", 1},
        // NUL and bytes 128-255 are echoed like any uncovered character.
        LexCase{"a\x80\xff"
                "b\0c"s,
                "identifier[a] identifier[b] identifier[c]", "\x80\xff\0"s, 1},
        LexCase{"x\xc3\xa9y", "identifier[x] identifier[y]", "\xc3\xa9", 1},
        // Line counting: only newlines between tokens, tabs are blanks.
        LexCase{"a\n\n\tb \n", "identifier[a] identifier[b]", "", 4}, LexCase{"", "", "", 1}));

TEST(Lexer, LexemeOfLongTokensIsKeptWhole) {
  // Lexemes far beyond the scanner's initial buffer.
  const std::string digits(50000, '7');
  const std::string body(100000, 'q');
  testsupport::scanText("-" + digits + " {" + body + "} x");
  ASSERT_EQ(smtlib_lex(), INTEGER);
  EXPECT_EQ(std::string(smtlib_text), "-" + digits);
  ASSERT_EQ(smtlib_lex(), STRING);
  EXPECT_EQ(std::string(smtlib_text), "{" + body + "}");
  ASSERT_EQ(smtlib_lex(), IDENTIFIER);
  EXPECT_EQ(std::string(smtlib_text), "x");
  EXPECT_EQ(smtlib_lex(), END_OF_FILE);
}

TEST(Lexer, ManyUnclosedOpenersScanInLinearTime) {
  // Each opener once scanned the whole rest of the input for its partner:
  // a million of them took about an hour, beyond the test time limit.
  const std::string braces(1000000, '{');
  testsupport::scanText(braces + "x");
  ASSERT_EQ(smtlib_lex(), IDENTIFIER);
  EXPECT_STREQ(smtlib_text, "x");
  EXPECT_EQ(smtlib_lex(), END_OF_FILE);
}

// Points smtlib_in at a new temporary file holding `text` and changes
// nothing else, as the program does between two benchmark files.
FILE* switchToNextFile(const char* text) {
  FILE* next = std::tmpfile();
  if (!next) std::abort();
  std::fputs(text, next);
  std::rewind(next);
  smtlib_in = next;
  return next;
}

TEST(Lexer, StringsScanAgainInTheNextFile) {
  testsupport::scanText("{ unclosed");
  EXPECT_EQ(smtlib_lex(), IDENTIFIER);
  EXPECT_EQ(smtlib_lex(), END_OF_FILE);

  FILE* next = switchToNextFile("{ closed }");
  EXPECT_EQ(smtlib_lex(), STRING);
  EXPECT_EQ(smtlib_lex(), END_OF_FILE);
  std::fclose(next);
}

TEST(Lexer, EndOfInputRepeatsUntilTheNextFileIsSet) {
  testsupport::scanText("first");
  EXPECT_EQ(smtlib_lex(), IDENTIFIER);
  EXPECT_EQ(smtlib_lex(), END_OF_FILE);
  EXPECT_EQ(smtlib_lex(), END_OF_FILE);

  FILE* next = switchToNextFile("second (");
  ASSERT_EQ(smtlib_lex(), IDENTIFIER);
  EXPECT_STREQ(smtlib_text, "second");
  EXPECT_EQ(smtlib_lex(), LPAREN);
  EXPECT_EQ(smtlib_lex(), END_OF_FILE);
  std::fclose(next);
}

TEST(LexerDeathTest, UnreadableInputEndsWithStatusTwo) {
  testsupport::TempDir dir;
  EXPECT_EXIT(
      {
        FILE* directory = std::fopen(dir.path.c_str(), "r");
        if (!directory) std::exit(99);
        smtlib_in = directory;
        smtlib_restart(directory);
        smtlib_lex();
      },
      ::testing::ExitedWithCode(2), "^input in flex scanner failed\n$");
}

}  // namespace
