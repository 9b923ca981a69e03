// Tokens of the SMT-LIB 2 concrete syntax and the scanner that produces them
// (the flex rules are in smt2Lexer.l). Each scanner owns its flex state, so
// several inputs can be read in one process, one after the other or at once.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

enum class Smt2Token {
  End,  // end of the input
  LeftParen,
  RightParen,
  Numeral,       // 42
  Decimal,       // 1.5
  Hexadecimal,   // #x1F
  Binary,        // #b101
  String,        // "a ""quoted"" word", text without the outer quotes, "" kept
  Symbol,        // simple symbol
  QuotedSymbol,  // |a b|, text without the bars
  Keyword,       // :named, text with the colon
  Unterminated,  // a string or quoted symbol that the input never closes
  Invalid        // a character that starts no token
};

struct Smt2ScannerState;  // flex's per-scanner data (smt2Lexer.l)

class Smt2Scanner {
public:
  // Reads the open file `input` through its descriptor, taking what each read
  // returns, so on a pipe or terminal a token is returned as soon as it is
  // complete. The caller keeps the file open and closes it.
  explicit Smt2Scanner(std::FILE* input);
  // Reads a copy of `text`.
  explicit Smt2Scanner(std::string_view text);
  ~Smt2Scanner();
  Smt2Scanner(const Smt2Scanner&) = delete;
  Smt2Scanner& operator=(const Smt2Scanner&) = delete;

  // The next token; its text stays valid until the next call.
  Smt2Token next();
  std::string_view text() const { return tokenText; }
  // Position of the first character of the last token (1-based).
  unsigned line() const { return tokenLine; }
  unsigned column() const { return tokenColumn; }
  // True when reading the input failed (not at its end).
  bool readFailed() const;

private:
  void* scanner = nullptr;  // yyscan_t
  Smt2ScannerState* state;
  std::string_view tokenText;
  unsigned tokenLine = 1;
  unsigned tokenColumn = 1;
};
