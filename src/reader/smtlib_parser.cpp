// Productions of the benchmark grammar. Every production looks at the
// pending token first; optional parts (a formula, a term) return null and
// leave the token pending, so lists end at the first token that cannot start
// an element and the caller names that token in its error.
#include "reader/smtlib_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

// The table is indexed by the numeric value of enum token, so its entries must stay in the order
// of the enum: LESS is 6 and names[6] is "<". The lexeme matters only for identifiers and
// integers, the two kinds whose text varies.
std::string token_name(int t, const char* lexeme) {
  static const char* const names[] = {"<none>",
                                      "<EOF>",
                                      "(",
                                      ")",
                                      nullptr,
                                      nullptr,
                                      "<",
                                      ">",
                                      "<=",
                                      ">=",
                                      "'and'",
                                      "'or'",
                                      "iff",
                                      "'not'",
                                      "+",
                                      "-",
                                      "*",
                                      "/",
                                      "flet",
                                      "let",
                                      "=",
                                      "distinct",
                                      "if_then_else",
                                      "ite",
                                      "~",
                                      "benchmark",
                                      "<string>",
                                      ":",
                                      "sat",
                                      "unsat",
                                      "unknown",
                                      "source",
                                      "status",
                                      "category",
                                      "difficulty",
                                      "logic",
                                      "extrapreds",
                                      "extrafuns",
                                      "formula",
                                      "notes",
                                      "implies",
                                      "assumption"};
  // These two tests must come before the table lookup: slots 4 and 5 are null, and building a
  // std::string from a null pointer is undefined behaviour.
  if (t == IDENTIFIER) return std::string("identifier[") + lexeme + "]";
  if (t == INTEGER) return std::string("integer[") + lexeme + "]";
  // The table has 42 entries, for values 0 to 41. A token added to the enum without a name here
  // yields an empty string instead of a read past the end.
  if (t < 0 || t >= int(sizeof names / sizeof names[0])) return std::string();
  return names[t];
}

// Construct the parser on the thread that will do the parsing, because the `stack` member measures
// the depth of the constructing thread.
smtlib_parser::smtlib_parser() = default;

// The scanner is called only when nothing is pending, so repeated calls return the same token.
// Until that next read, smtlib_text keeps the lexeme of the latest token, even after next_token()
// has consumed it.
token smtlib_parser::get_token() {
  if (last_token == NONE) last_token = token(smtlib_lex());
  return last_token;
}

void smtlib_parser::parse_error(const std::string& message) const {
  // Both output buffers are flushed first, so that results already written appear ahead of the
  // error line when the streams share a terminal.
  std::fflush(stdout);
  std::cout.flush();
  std::fprintf(stderr, "parse error at line %d, token %s : %s\n", smtlib_lineno,
               token_name(last_token, smtlib_text).c_str(), message.c_str());
  // exit() does not unwind the stack, so Held destructors of the unfinished productions do not run
  // and their nodes remain listed in the pending vectors.
  std::exit(1);
}

// A mismatch does not return, so callers can go on as if the token had been there. Consuming it
// reads nothing further, which is why identifier_text() still works right after expect(IDENTIFIER,
// ...).
void smtlib_parser::expect(token t, const char* message) {
  if (get_token() != t) parse_error(message);
  next_token();
}

// Makes a copy, because the scanner reuses smtlib_text for the next token. Call it after an
// identifier has been seen and before another get_token() reads on.
std::string smtlib_parser::identifier_text() const { return std::string(smtlib_text, smtlib_leng); }

// Looks the sort up with find() and not operator[], so asking about an undeclared sort adds no
// entry to the map.
std::string smtlib_parser::firstFunctionOfSort(const std::string& sort) const {
  const auto found = firstFunctionBySort.find(sort);
  return found == firstFunctionBySort.end() ? std::string() : found->second;
}

// Every numeric name is decided over the reals, where an integer function
// could take a fractional value and make an unsatisfiable benchmark sat.
std::string integerRefusal(const smtlib_parser& parser) {
  const std::string name = parser.firstFunctionOfSort("Int");
  return name.empty() ? std::string() : "integer sort Int is not supported (" + name + ")";
}

// ---------------------------------------------------------------- benchmark

void smtlib_parser::parse_benchmark() {
  smtlib_reset_strings();
  expect(LPAREN, "benchmark: opening parenthesis");
  expect(BENCHMARK, "benchmark: missing 'benchmark'");
  expect(IDENTIFIER, "benchmark: missing name");
  for (;;) {
    if (get_token() == RPAREN) {
      next_token();
      break;
    }
    expect(COLON, "benchmark: missing colon prefix");
    switch (get_token()) {
      case SOURCE:
        next_token();
        expect(STRING, "source: missing string");
        break;
      case STATUS:
        next_token();
        switch (get_token()) {
          case KW_SAT:
            status = SAT;
            break;
          case KW_UNSAT:
            status = UNSAT;
            break;
          case KW_UNKNOWN:
            status = UNKNOWN;
            break;
          default:
            parse_error("benchmark: missing status");
        }
        next_token();
        break;
      case CATEGORY:
        next_token();
        expect(STRING, "category: missing string");
        break;
      case DIFFICULTY:
        next_token();
        expect(STRING, "difficulty: missing string");
        break;
      case LOGIC:
        next_token();
        expect(IDENTIFIER, "benchmark: missing logic name");
        break;
      case EXTRAPREDS:
        next_token();
        expect(LPAREN, "extrapreds: missing opening parenthesis(1)");
        expect(LPAREN, "extrapreds: missing opening parenthesis(2)");
        if (get_token() == IDENTIFIER) declarations.emplace_back(identifier_text(), true);
        expect(IDENTIFIER, "extrapreds: missing identifier");
        expect(RPAREN, "extrapreds: missing closing parenthesis(1)");
        expect(RPAREN, "extrapreds: missing closing parenthesis(2)");
        break;
      case EXTRAFUNS: {
        next_token();
        expect(LPAREN, "extrafuns: missing opening parenthesis(1)");
        expect(LPAREN, "extrafuns: missing opening parenthesis(2)");
        expect(IDENTIFIER, "extrafuns: missing identifier(1)");
        std::string name = identifier_text();
        expect(IDENTIFIER, "extrafuns: missing identifier(2)");
        std::string sort = identifier_text();
        expect(RPAREN, "extrafuns: missing closing parenthesis(1)");
        expect(RPAREN, "extrafuns: missing closing parenthesis(2)");
        declarations.emplace_back(name, false);
        firstFunctionBySort.try_emplace(std::move(sort), std::move(name));  // a later one keeps the first
        break;
      }
      case FORMULA: {
        next_token();
        Formula* f = parse_formula();
        if (!f) parse_error("benchmark: missing formula");
        formula.reset(f);
        break;
      }
      case NOTES:
        next_token();
        expect(STRING, "notes: missing string");
        break;
      case ASSUMPTION: {
        next_token();
        Formula* f = parse_formula();
        if (!f) parse_error("benchmark: missing assumption");
        assumptions.push_back(boost::shared_ptr<Formula>(f));
        break;
      }
      default:
        parse_error("benchmark: unknown tag");
    }
  }
  if (get_token() != END_OF_FILE) parse_error("benchmark: missing end of file");
}

// ---------------------------------------------------------------- formulas

Formula* smtlib_parser::parse_formula() {
  switch (get_token()) {
    case IDENTIFIER: {
      std::string name = identifier_text();
      next_token();
      // The constants arrive as ordinary identifiers and become empty nodes: a conjunction of
      // nothing is true and a disjunction of nothing is false. Other names become variables
      // without a lookup among the declarations.
      if (name == "true") return new And;
      if (name == "false") return new Or;
      return new PropositionalVariable(std::move(name));
    }
    case LPAREN:
      // The descent into nested formulas passes through this test before it recurses, so input
      // that nests too deeply ends in a parse error and not in a stack overflow.
      // parse_expression() has the same test for terms.
      if (stack.exhausted()) parse_error("nesting too deep");
      next_token();
      return parse_formula_operator();
    default:
      return nullptr;
  }
}

// After "(" in formula position: the operator, its operands and ")".
Formula* smtlib_parser::parse_formula_operator() {
  // The mark is taken and cleared at once, since it concerns this operator alone. In (and (not
  // (and a b))) the inner conjunction is an operand of "not"; with the mark still set it would be
  // built unflattened, as if it belonged to the outer one.
  const bool nested = operandOfConjunction;
  operandOfConjunction = false;  // operands of other operators are not marked
  switch (get_token()) {
    case LESS:
      return parse_comparison(Comparison::LESS);
    case GREATER:
      return parse_comparison(Comparison::GREATER);
    case LESS_EQ:
      return parse_comparison(Comparison::LESS_EQ);
    case GREATER_EQ:
      return parse_comparison(Comparison::GREATER_EQ);
    case AND:
      return nested ? parse_nested_conjunction() : parse_compound_formula(new And);
    case OR:
      return parse_compound_formula(new Or);
    case IFF:
      return parse_compound_formula(new Iff);
    // The new node takes over its operand before the next token is read, so holding the node alone
    // is enough while ")" is checked.
    case NOT: {
      next_token();
      Formula* f = parse_formula();
      if (!f) parse_error("not: missing closing parenthesis");
      Not* result = new Not(f);
      Held<Formula> keep(pendingFormulas, result);
      expect(RPAREN, "not: missing closing parenthesis");
      return result;
    }
    // (implies p q) becomes the disjunction of (not p) and q. The node is built and held before
    // the conclusion is read, which keeps the premise reachable through it.
    case IMPLIES: {
      next_token();
      Formula* premise = parse_formula();
      if (!premise) parse_error("implies: missing first formula");
      Or* result = new Or;
      result->addFormulaWithoutLooking(new Not(premise));
      Held<Formula> keep(pendingFormulas, result);
      Formula* conclusion = parse_formula();
      if (!conclusion) parse_error("implies: missing second formula");
      result->addFormulaWithoutLooking(conclusion);
      expect(RPAREN, "implies: missing closing parenthesis");
      return result;
    }
    // The finished parts are held one by one while the later ones are read. The Held objects pop
    // in reverse order of their construction, which leaves pendingFormulas at the size it had on
    // entry.
    case IF_THEN_ELSE: {
      next_token();
      Formula* condition = parse_formula();
      if (!condition) parse_error("if_then_else: missing condition");
      Held<Formula> keepCondition(pendingFormulas, condition);
      Formula* then = parse_formula();
      if (!then) parse_error("if_then_else: missing 'then' subformula");
      Held<Formula> keepThen(pendingFormulas, then);
      Formula* otherwise = parse_formula();
      if (!otherwise) parse_error("if_then_else: missing 'else' subformula");
      FormulaIfThenElse* result = new FormulaIfThenElse(condition, then, otherwise);
      Held<Formula> keep(pendingFormulas, result);
      expect(RPAREN, "if_then_else: missing 'else' subformula");
      return result;
    }
    // The form is (flet (name formula) body). The name is copied before the bound formula is read,
    // and the first ")" closes the pair, not the whole production.
    case FLET: {
      next_token();
      expect(LPAREN, "flet: missing opening parenthesis");
      if (get_token() != IDENTIFIER) parse_error("flet: missing identifier");
      std::string name = identifier_text();
      next_token();
      Formula* binding = parse_formula();
      if (!binding) parse_error("flet: missing bound formula");
      Held<Formula> keepBinding(pendingFormulas, binding);
      expect(RPAREN, "flet: missing closing parenthesis before subformula");
      Formula* body = parse_formula();
      if (!body) parse_error("flet: missing subformula");
      FLet* result = new FLet(std::move(name), binding, body);
      Held<Formula> keep(pendingFormulas, result);
      expect(RPAREN, "flet: missing closing parenthesis after subformula");
      return result;
    }
    // Same shape as flet, but the bound value is a term, so it is held in pendingExpressions while
    // the finished node goes to pendingFormulas.
    case LET: {
      next_token();
      expect(LPAREN, "let: missing opening parenthesis");
      if (get_token() != IDENTIFIER) parse_error("let: missing identifier");
      std::string name = identifier_text();
      next_token();
      Expression* binding = parse_expression();
      if (!binding) parse_error("let: missing bound expression");
      Held<Expression> keepBinding(pendingExpressions, binding);
      expect(RPAREN, "let: missing closing parenthesis before subformula");
      Formula* body = parse_formula();
      if (!body) parse_error("let: missing subformula");
      ExprLet* result = new ExprLet(std::move(name), binding, body);
      Held<Formula> keep(pendingFormulas, result);
      expect(RPAREN, "let: missing closing parenthesis after subformula");
      return result;
    }
    // The operands are read as terms, so an identifier here becomes a numeric variable. Their
    // number is not checked; the list simply ends at the first token that cannot start a term.
    case EQUAL: {
      next_token();
      Equality* result = new Equality;
      Held<Formula> keep(pendingFormulas, result);
      parse_expression_list(*result);
      expect(RPAREN, "equal: missing closing parenthesis");
      return result;
    }
    case DISTINCT: {
      next_token();
      PairwiseDistinct* result = new PairwiseDistinct;
      Held<Formula> keep(pendingFormulas, result);
      parse_expression_list(*result);
      expect(RPAREN, "distinct: missing closing parenthesis");
      return result;
    }
    default:
      // Only the listed operator tokens may follow "(": a redundant pair as in ((and a b)) or an
      // application such as (f x) ends here.
      parse_error("formula: unknown operator");
  }
}

// Lists are gathered on a stack shared by all nesting levels first, so that
// each node's vector is allocated once at its final size. Operands of a
// conjunction are marked, so that a conjunction among them is built without
// flattening: the outermost conjunction then dissolves the whole nest in one
// pass, linear in its size even when conjunctions nest thousands deep.
std::size_t smtlib_parser::gather_formulas(bool operandsOfConjunction) {
  // Everything from index mark upwards will be the operands of this list. That holds because a
  // nested production restores the vector to its entry size before it returns, so nothing but the
  // operand itself is pushed here. The caller must cut the vector back to mark.
  const std::size_t mark = pendingFormulas.size();
  for (;;) {
    // Set afresh for each operand, because parse_formula_operator() clears the mark whenever an
    // operand is parenthesized.
    operandOfConjunction = operandsOfConjunction;
    Formula* sub = parse_formula();
    // An identifier, or the token that ends the list, never reaches parse_formula_operator(), so
    // the mark would otherwise stay set and leak into an unrelated formula.
    operandOfConjunction = false;
    if (!sub) break;
    pendingFormulas.push_back(sub);
  }
  return mark;
}

// Expects the operator token to be pending and takes a freshly made node, which it fills and
// returns. No minimum number of operands is required: (and) gives an empty And, the same node as
// for "true".
ManySubFormulas* smtlib_parser::parse_compound_formula(ManySubFormulas* f) {
  next_token();
  Held<Formula> keep(pendingFormulas, f);
  // The node is pushed by Held before the mark is taken, so it lies below its own operands. The
  // cast finds out whether this is a conjunction; operands of "or" and "iff" stay unmarked.
  const std::size_t mark = gather_formulas(dynamic_cast<And*>(f) != nullptr);
  f->subFormulas.reserve(f->subFormulas.size() + (pendingFormulas.size() - mark));
  for (std::size_t i = mark; i < pendingFormulas.size(); ++i) f->addFormula(pendingFormulas[i]);
  // The operands must leave the vector before `keep` is destroyed, because its pop_back() has to
  // remove f and not the last operand.
  pendingFormulas.resize(mark);
  // The list stopped at a token that cannot start a formula. In (and a 5) that token is the
  // integer, and the error names it as integer[5].
  expect(RPAREN, "expecting formula in list of formulas");
  return f;
}

// A conjunction that is itself an operand of a conjunction.
And* smtlib_parser::parse_nested_conjunction() {
  // For (and a (and b c) d) this builds the inner node with b and c as they are, bypassing
  // addFormula(). The outer call then receives three operands: a, this node and d.
  next_token();
  const std::size_t mark = gather_formulas(true);
  And* result = new And;
  result->subFormulas.assign(pendingFormulas.begin() + mark, pendingFormulas.end());
  pendingFormulas.resize(mark);
  Held<Formula> keep(pendingFormulas, result);
  expect(RPAREN, "expecting formula in list of formulas");
  return result;
}

// Takes exactly two terms, so (< a b c) fails at c, where ")" is expected. The right operand needs
// no holding because the node that owns it is built before another token is read.
Comparison* smtlib_parser::parse_comparison(Comparison::ComparisonType kind) {
  next_token();
  Expression* left = parse_expression();
  if (!left) parse_error("comparison: missing first expression");
  Held<Expression> keepLeft(pendingExpressions, left);
  Expression* right = parse_expression();
  if (!right) parse_error("comparison: missing second expression");
  Comparison* result = new Comparison(left, kind, right);
  Held<Formula> keep(pendingFormulas, result);
  expect(RPAREN, "comparison: missing closing parenthesis");
  return result;
}

// ---------------------------------------------------------------- terms

void smtlib_parser::parse_expression_list(ManyExpression& f) {
  // Works like gather_formulas(). If one held node is already pending, mark is 1, three operands
  // take indices 1 to 3, and the final resize leaves the held node alone. The closing parenthesis
  // is left to the caller.
  const std::size_t mark = pendingExpressions.size();
  while (Expression* e = parse_expression()) pendingExpressions.push_back(e);
  f.expressions.reserve(f.expressions.size() + (pendingExpressions.size() - mark));
  for (std::size_t i = mark; i < pendingExpressions.size(); ++i) f.addExpression(pendingExpressions[i]);
  pendingExpressions.resize(mark);
}

Expression* smtlib_parser::parse_expression() {
  switch (get_token()) {
    case IDENTIFIER: {
      Expression* result = new NumericVariable(identifier_text());
      next_token();
      return result;
    }
    case INTEGER: {
      // GMP reads no '+' sign, and the value does not need one.
      const char* digits = smtlib_text[0] == '+' ? smtlib_text + 1 : smtlib_text;
      // The digits still lie in the scanner's buffer, so they are converted before anything reads
      // the next token.
      Expression* result = new IntegerConstant(integer(digits));
      next_token();
      return result;
    }
    case LPAREN: {
      if (stack.exhausted()) parse_error("nesting too deep");
      next_token();
      Expression* result = parse_expression_operator();
      // Term productions leave ")" to this place, unlike those for formulas. The returned node is
      // held by nobody until here, which is sound because no token is read in between.
      Held<Expression> keep(pendingExpressions, result);
      expect(RPAREN, "expression: missing closing parenthesis");
      return result;
    }
    default:
      return nullptr;
  }
}

// After "(" in term position: the operator and its operands, without ")".
Expression* smtlib_parser::parse_expression_operator() {
  switch (get_token()) {
    case PLUS: {
      next_token();
      Sum* result = new Sum;
      Held<Expression> keep(pendingExpressions, result);
      parse_expression_list(*result);
      return result;
    }
    case MINUS: {
      // (- a b c) is a + ~b + ~c; (- a) is a itself.
      next_token();
      Expression* first = parse_expression();
      if (!first) parse_error("minus: missing first expression");
      Sum* result = new Sum;
      // The first operand enters the sum unnegated before the sum is held, so it stays reachable
      // while the remaining operands are read.
      result->addExpression(first);
      Held<Expression> keep(pendingExpressions, result);
      // Taken after the sum was pushed, so only the subtracted operands lie above it. For (- a b
      // c) these are b and c, and the reserve below asks for 1 + 2 = 3 places.
      const std::size_t mark = pendingExpressions.size();
      while (Expression* e = parse_expression()) pendingExpressions.push_back(e);
      result->expressions.reserve(1 + (pendingExpressions.size() - mark));
      for (std::size_t i = mark; i < pendingExpressions.size(); ++i)
        result->addExpression(new UnaryNeg(pendingExpressions[i]));
      pendingExpressions.resize(mark);
      return result;
    }
    case MULTIPLY: {
      next_token();
      Product* result = new Product;
      Held<Expression> keep(pendingExpressions, result);
      parse_expression_list(*result);
      return result;
    }
    // Reads exactly two operands. A third one is rejected by the check for ")" in
    // parse_expression().
    case DIVIDE: {
      next_token();
      Expression* numerator = parse_expression();
      if (!numerator) parse_error("division: missing numerator");
      Held<Expression> keepNumerator(pendingExpressions, numerator);
      Expression* denominator = parse_expression();
      if (!denominator) parse_error("division: missing denominator");
      return new Quotient(numerator, denominator);
    }
    // The condition is a formula and the branches are terms, so the parts are held in two
    // different vectors. Each vector is balanced separately, and the order between them does not
    // matter.
    case ITE: {
      next_token();
      Formula* condition = parse_formula();
      if (!condition) parse_error("ite: missing condition");
      Held<Formula> keepCondition(pendingFormulas, condition);
      Expression* then = parse_expression();
      if (!then) parse_error("ite: missing 'then' expression");
      Held<Expression> keepThen(pendingExpressions, then);
      Expression* otherwise = parse_expression();
      if (!otherwise) parse_error("ite: missing 'else' expression");
      return new ExpressionIfThenElse(condition, then, otherwise);
    }
    // Takes a single operand, which goes straight into its node with no token read in between, so
    // it needs no Held.
    case NEG: {
      next_token();
      Expression* operand = parse_expression();
      if (!operand) parse_error("expecting expression in neg");
      return new UnaryNeg(operand);
    }
    default:
      parse_error("expression: unknown operator");
  }
}
