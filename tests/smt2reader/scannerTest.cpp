// Table-driven tests of the SMT-LIB 2 scanner: token kinds, texts and
// positions, refused literals, and two scanners reading at the same time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "smt2reader/smt2Scanner.h"

namespace {

// One scanned token with the position of its first character. The text is an owned string, so it
// stays valid while the scanner moves on.
struct Tok {
  Smt2Token kind;
  std::string text;
  unsigned line, column;
};

// Collects tokens up to End, which is not stored. Unterminated and Invalid do not stop the loop,
// so a case also shows where scanning resumes after a bad token.
std::vector<Tok> scanAll(const std::string& input) {
  Smt2Scanner s(input);
  std::vector<Tok> out;
  for (;;) {
    const Smt2Token t = s.next();
    if (t == Smt2Token::End) break;
    out.push_back(Tok{t, std::string(s.text()), s.line(), s.column()});
  }
  return out;
}

struct Case {
  const char* input;
  std::vector<Tok> expected;
};

TEST(Smt2Scanner, TokensTextsAndPositions) {
  using T = Smt2Token;
  // Lines and columns count from 1, and a tab is one column wide: "\ty" puts y at column 2. A
  // token that spans lines keeps its starting position, while the next one counts from the last
  // newline: after "|two\nlines| x" the x is at 2:8. A backslash ends a quoted symbol as Invalid,
  // so "|a\b|" goes on with b at column 4 and a lone, unclosed bar at column 5.
  const std::vector<Case> cases = {
      {"(assert x)",
       {{T::LeftParen, "(", 1, 1}, {T::Symbol, "assert", 1, 2}, {T::Symbol, "x", 1, 9}, {T::RightParen, ")", 1, 10}}},
      {"0 42 007", {{T::Numeral, "0", 1, 1}, {T::Numeral, "42", 1, 3}, {T::Numeral, "007", 1, 6}}},
      {"1.5 0.25", {{T::Decimal, "1.5", 1, 1}, {T::Decimal, "0.25", 1, 5}}},
      {"-5", {{T::Symbol, "-5", 1, 1}}},  // not a numeral: a symbol
      {"<= => ~x! a.b?c",
       {{T::Symbol, "<=", 1, 1}, {T::Symbol, "=>", 1, 4}, {T::Symbol, "~x!", 1, 7}, {T::Symbol, "a.b?c", 1, 11}}},
      {"|a b| ||", {{T::QuotedSymbol, "|a b|", 1, 1}, {T::QuotedSymbol, "||", 1, 7}}},
      {"|two\nlines| x", {{T::QuotedSymbol, "|two\nlines|", 1, 1}, {T::Symbol, "x", 2, 8}}},
      {":named :a-b", {{T::Keyword, ":named", 1, 1}, {T::Keyword, ":a-b", 1, 8}}},
      {"\"a \"\"b\"\" c\" \"\"", {{T::String, "\"a \"\"b\"\" c\"", 1, 1}, {T::String, "\"\"", 1, 13}}},
      {"\"multi\nline\" y", {{T::String, "\"multi\nline\"", 1, 1}, {T::Symbol, "y", 2, 7}}},
      {"; comment (x\n  x ; more\n\ty", {{T::Symbol, "x", 2, 3}, {T::Symbol, "y", 3, 2}}},
      {"\r\n(\r\n)", {{T::LeftParen, "(", 2, 1}, {T::RightParen, ")", 3, 1}}},
      {"#x1F #b101", {{T::Hexadecimal, "#x1F", 1, 1}, {T::Binary, "#b101", 1, 6}}},
      {"\"open", {{T::Unterminated, "\"open", 1, 1}}},
      {"|open", {{T::Unterminated, "|open", 1, 1}}},
      {"|a\\b|", {{T::Invalid, "|a\\", 1, 1}, {T::Symbol, "b", 1, 4}, {T::Unterminated, "|", 1, 5}}},
      {"x # y", {{T::Symbol, "x", 1, 1}, {T::Invalid, "#", 1, 3}, {T::Symbol, "y", 1, 5}}},
      {"a\x01", {{T::Symbol, "a", 1, 1}, {T::Invalid, "\x01", 1, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<Tok> got = scanAll(c.input);
    // Must be an ASSERT: the loop below indexes both vectors by the same i, so a difference in
    // length has to end the test first.
    ASSERT_EQ(got.size(), c.expected.size()) << "input: " << c.input;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.expected[i].kind) << "input: " << c.input << ", token " << i;
      EXPECT_EQ(got[i].text, c.expected[i].text) << "input: " << c.input << ", token " << i;
      EXPECT_EQ(got[i].line, c.expected[i].line) << "input: " << c.input << ", token " << i;
      EXPECT_EQ(got[i].column, c.expected[i].column) << "input: " << c.input << ", token " << i;
    }
  }
}

TEST(Smt2Scanner, TwoScannersInterleaved) {
  // The calls alternate between the two objects, so state shared by the scanners would mix up
  // their texts or make one continue in the other's input.
  Smt2Scanner a("(a b)");
  Smt2Scanner b("(c)");
  EXPECT_EQ(a.next(), Smt2Token::LeftParen);
  EXPECT_EQ(b.next(), Smt2Token::LeftParen);
  EXPECT_EQ(a.next(), Smt2Token::Symbol);
  EXPECT_EQ(a.text(), "a");
  EXPECT_EQ(b.next(), Smt2Token::Symbol);
  EXPECT_EQ(b.text(), "c");
  EXPECT_EQ(a.next(), Smt2Token::Symbol);
  EXPECT_EQ(a.text(), "b");
}

TEST(Smt2Scanner, ReadsAFileLargerThanItsBuffer) {
  // A symbol split over buffer refills keeps its text; counts stay right.
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string longSymbol(700000, 'v');
  std::fputs("(a\n", f);
  std::fputs(longSymbol.c_str(), f);
  std::fputs("\n b)", f);
  // The stream stands at its end after the writes; without going back to the start the scanner
  // would find nothing to read.
  std::rewind(f);
  Smt2Scanner s(f);
  EXPECT_EQ(s.next(), Smt2Token::LeftParen);
  EXPECT_EQ(s.next(), Smt2Token::Symbol);
  EXPECT_EQ(s.next(), Smt2Token::Symbol);
  EXPECT_EQ(s.text().size(), longSymbol.size());
  EXPECT_EQ(s.line(), 2u);
  EXPECT_EQ(s.next(), Smt2Token::Symbol);
  EXPECT_EQ(s.line(), 3u);
  EXPECT_EQ(s.column(), 2u);
  EXPECT_EQ(s.next(), Smt2Token::RightParen);
  EXPECT_EQ(s.next(), Smt2Token::End);
  EXPECT_FALSE(s.readFailed());
  // The test closes the file itself, after the last use of the scanner that reads from it. Closing
  // also removes the temporary file.
  std::fclose(f);
}

}  // namespace
