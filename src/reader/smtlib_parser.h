// Recursive-descent parser of SMT-LIB 1.x benchmarks with one token of
// lookahead. It builds the syntax trees of the :formula and :assumption
// attributes and records the :status. Declarations are checked for shape;
// of :extrafuns it keeps, for each sort, the first name declared with it
// (see integerRefusal below). A syntax error prints one line on standard
// error and ends the process with status 1.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "reader/smtlib_lexer.h"
#include "support/stackDepth.h"
#include "syntax/smtlib_syntax.h"

enum sat_status { SAT = 0, UNSAT = 1, UNKNOWN = 2 };

// How a parse error names a token: "(", "identifier[x]", "<EOF>", ...
// The lexeme is that of the last token read; empty for values outside the
// token table.
std::string token_name(int t, const char* lexeme);

class smtlib_parser {
public:
  token last_token = NONE;                              // pending lookahead
  boost::shared_ptr<Formula> formula;                   // last :formula
  std::vector<boost::shared_ptr<Formula>> assumptions;  // :assumption, in order
  sat_status status = UNKNOWN;                          // declared :status
  // The names :extrafuns and :extrapreds declare, in the order of the
  // declarations, each with whether it is a predicate.
  std::vector<std::pair<std::string, bool>> declarations;

  smtlib_parser();

  // The pending token, read from the lexer if none is pending.
  token get_token();
  // Consumes the pending token.
  void next_token() { last_token = NONE; }

  // One whole benchmark up to the end of the input.
  void parse_benchmark();
  // A new formula, or null (nothing consumed) if the pending token cannot
  // start one.
  Formula* parse_formula();
  // A new term, or null (nothing consumed) if the pending token cannot
  // start one.
  Expression* parse_expression();
  ManySubFormulas* parse_compound_formula(ManySubFormulas* f);
  Comparison* parse_comparison(Comparison::ComparisonType kind);
  void parse_expression_list(ManyExpression& f);

  [[noreturn]] void parse_error(const std::string& message) const;

  // The first name that :extrafuns declares with the sort `sort` (compared
  // exactly, case included), in the order of the input; empty if none.
  std::string firstFunctionOfSort(const std::string& sort) const;

private:
  Formula* parse_formula_operator();
  std::size_t gather_formulas(bool operandsOfConjunction);
  And* parse_nested_conjunction();
  Expression* parse_expression_operator();
  void expect(token t, const char* message);
  std::string identifier_text() const;

  // Keeps a node reachable from the parser while the rest of its production
  // is read. A syntax error ends the process from deep inside the descent,
  // and a node then held only by a local variable would count as leaked.
  template <class T>
  class Held {
  public:
    Held(std::vector<T*>& stack0, T* node) : stack(stack0) { stack.push_back(node); }
    ~Held() { stack.pop_back(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

  private:
    std::vector<T*>& stack;
  };

  StackDepth stack;  // of the constructing thread: refuses nesting deeper than it can take
  // Elements of the lists being read and the operands of unfinished nodes
  // (see Held), innermost last.
  std::vector<Formula*> pendingFormulas;
  std::vector<Expression*> pendingExpressions;
  bool operandOfConjunction = false;                       // the formula being read is an operand of an And
  std::map<std::string, std::string> firstFunctionBySort;  // sort -> first name declared with it
};

// Why a parsed benchmark cannot be decided over the reals: one line without
// the "error: " prefix, such as "integer sort Int is not supported (x)",
// naming the first function declared of sort Int; empty when the benchmark
// is acceptable. The logic name is not consulted: in a well-formed benchmark
// every unknown is declared, so without an Int declaration there is no
// integer unknown, and a formula over numerals alone has the same truth over
// the integers and over the reals.
std::string integerRefusal(const smtlib_parser& parser);
