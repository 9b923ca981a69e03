// Token kinds of the benchmark language and the globals of the generated
// scanner (smtlib_lexer.l). The scanner is table-driven, non-reentrant and
// keeps its state in these globals across files: after the end of one input
// it returns END_OF_FILE and reads the file next put into smtlib_in from its
// beginning.
#pragma once

#include <cstdio>

enum token {
  NONE = 0,  // no token pending (parser lookahead only)
  END_OF_FILE = 1,
  LPAREN = 2,
  RPAREN = 3,
  IDENTIFIER = 4,
  INTEGER = 5,
  LESS = 6,
  GREATER = 7,
  LESS_EQ = 8,
  GREATER_EQ = 9,
  AND = 10,
  OR = 11,
  IFF = 12,
  NOT = 13,
  PLUS = 14,
  MINUS = 15,
  MULTIPLY = 16,
  DIVIDE = 17,
  FLET = 18,
  LET = 19,
  EQUAL = 20,
  DISTINCT = 21,
  IF_THEN_ELSE = 22,
  ITE = 23,
  NEG = 24,
  BENCHMARK = 25,
  STRING = 26,
  COLON = 27,
  KW_SAT = 28,
  KW_UNSAT = 29,
  KW_UNKNOWN = 30,
  SOURCE = 31,
  STATUS = 32,
  CATEGORY = 33,
  DIFFICULTY = 34,
  LOGIC = 35,
  EXTRAPREDS = 36,
  EXTRAFUNS = 37,
  FORMULA = 38,
  NOTES = 39,
  IMPLIES = 40,
  ASSUMPTION = 41
};

// Input of the scanner, set before each file. It is read with read(2) on its
// file descriptor in blocks, so it must have one (fmemopen streams do not).
extern FILE* smtlib_in;
extern FILE* smtlib_out;   // where characters outside any token are echoed (standard output when null)
extern char* smtlib_text;  // lexeme of the last token, NUL-terminated
extern int smtlib_leng;    // its length in bytes
extern int smtlib_lineno;  // newlines skipped between tokens, from 1

// Returns the next token (a value of enum token) and leaves its text in
// smtlib_text. Characters that no rule covers are copied to standard output.
int smtlib_lex();

// Discards any buffered input and reads `file` from its beginning.
void smtlib_restart(FILE* file);

// Puts every string rule back in force: the scanner drops one for the rest
// of an input once it knows that no string of that kind can start there.
// The end of the input does this too; call it when a new input replaces one
// that was not read to its end.
void smtlib_reset_strings();
