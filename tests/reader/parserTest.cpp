// The parser: the trees it builds, the attributes it records and the exact
// diagnostic and exit status of every syntax error.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "helpers/parseTestSupport.h"
#include "helpers/readerTestSupport.h"
#include "reader/smtlib_parser.h"
#include "support/stackDepth.h"

namespace {

using testsupport::formulaOf;
using testsupport::printed;

// Parses a whole benchmark; syntax errors end the process.
std::unique_ptr<smtlib_parser> benchmarkOf(const std::string& text) {
  // The parser constructor takes no text, so the scanner has to hold the input before the parser
  // is created and used.
  testsupport::scanText(text);
  std::unique_ptr<smtlib_parser> parser(new smtlib_parser);
  parser->parse_benchmark();
  return parser;
}

// One accepted formula and the exact text that printed() must give for the tree built from it.
struct ShapeCase {
  std::string input;
  std::string tree;  // the tree, printed
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ShapeCase. Without it a failing case would be shown as raw bytes instead of its formula.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.input; }

// Holds no state; it only ties the TEST_P body to the list of cases instantiated for it.
class FormulaShape : public ::testing::TestWithParam<ShapeCase> {};

// Comparing printed text checks connectives, nesting, operand order and numeral spelling in one
// step.
TEST_P(FormulaShape, PrintsAsExpected) {
  std::unique_ptr<Formula> f = formulaOf(GetParam().input);
  // A null result means that no formula was found; stopping here keeps the next line from
  // dereferencing it.
  ASSERT_TRUE(f);
  EXPECT_EQ(printed(*f), GetParam().tree);
}

// An empty conjunction adds no operands when it is flattened into its parent: "(and (and) a (and
// (and) (and b)))" leaves just a and b. The constants have no node of their own in the printed
// tree: true is the empty "and", false the empty "or". An implication is stored as a disjunction
// with its premise negated, and since disjunctions stay nested, a chain of implications gives an
// "or" inside an "or".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaShape,
    ::testing::Values(
        // Conjunctions flatten, disjunctions do not.
        ShapeCase{"(and a (and b (and c d)) e)", "(and a b c d e)"},
        ShapeCase{"(and (and) a (and (and) (and b)))", "(and a b)"}, ShapeCase{"(or a (or b c))", "(or a (or b c))"},
        ShapeCase{"(and a (or b (and c d)))", "(and a (or b (and c d)))"}, ShapeCase{"(and)", "(and)"},
        ShapeCase{"true", "(and)"}, ShapeCase{"false", "(or)"}, ShapeCase{"(implies p q)", "(or (not p) q)"},
        ShapeCase{"(implies (and a b) (implies c d))", "(or (not (and a b)) (or (not c) d))"},
        ShapeCase{"(iff a b c)", "(iff a b c)"}, ShapeCase{"(if_then_else a (not b) c)", "(if_then_else a (not b) c)"},
        ShapeCase{"(flet ($p (< x 1)) (and $p q))", "(flet ($p (< x 1)) (and $p q))"},
        ShapeCase{"(let (?x 5) (< ?x 1))", "(let (?x 5)(< ?x 1))"}, ShapeCase{"(= )", "(=)"},
        ShapeCase{"(distinct )", "(distinct)"}, ShapeCase{"(distinct a b c)", "(distinct a b c)"},
        // The four comparisons.
        ShapeCase{"(and (< a b) (> a b) (<= a b) (>= a b))", "(and (< a b) (> a b) (<= a b) (>= a b))"},
        // Terms: '-' adds negations of all but the first operand.
        ShapeCase{"(< (- x y z) 0)", "(< (+ x (~ y) (~ z)) 0)"}, ShapeCase{"(< (- x) (~ x))", "(< (+ x) (~ x))"},
        ShapeCase{"(= (+) (*) (+ 1 x) (* 2 x y))", "(= (+) (*) (+ 1 x) (* 2 x y))"},
        ShapeCase{"(< (/ x 2) (ite (and p q) x -3))", "(< (/ x 2) (ite (and p q) x -3))"},
        // In term position true and false are variable names.
        ShapeCase{"(< true false)", "(< true false)"},
        // Numerals are exact at any size; a '+' sign is dropped.
        ShapeCase{"(< x 123456789012345678901234567890)", "(< x 123456789012345678901234567890)"},
        ShapeCase{"(< +123456789012345678901234567890 -98765432109876543210987654321)",
                  "(< 123456789012345678901234567890 -98765432109876543210987654321)"},
        ShapeCase{"(= +5 -0 2147483648 -2147483649 007)", "(= 5 0 2147483648 -2147483649 7)"}));

// Reads the kind stored in the node directly, so the result does not depend on how the printer
// spells an operator.
TEST(Parser, ComparisonKinds) {
  const struct {
    const char* text;
    Comparison::ComparisonType kind;
  } cases[] = {{"(< a b)", Comparison::LESS},
               {"(> a b)", Comparison::GREATER},
               {"(<= a b)", Comparison::LESS_EQ},
               {"(>= a b)", Comparison::GREATER_EQ}};
  for (const auto& c : cases) {
    std::unique_ptr<Formula> f = formulaOf(c.text);
    // The cast gives null for another node type, which the assertion turns into a failure naming
    // the input. The pointer is borrowed from f and is valid for this iteration only.
    const Comparison* comparison = dynamic_cast<const Comparison*>(f.get());
    ASSERT_NE(comparison, nullptr) << c.text;
    EXPECT_EQ(comparison->readComparisonKind(), c.kind) << c.text;
    // Operands stay in written order for all four kinds: "(> a b)" keeps a in e1 and is not turned
    // into "(< b a)".
    EXPECT_EQ(dynamic_cast<const NumericVariable*>(comparison->e1)->name, "a");
    EXPECT_EQ(dynamic_cast<const NumericVariable*>(comparison->e2)->name, "b");
  }
}

// Compares stored values rather than printed text. The first numeral has 39 digits, far beyond 64
// bits, so any narrowing on the way from the scanner to the node would show. The signs belong to
// the numerals: -5 must arrive as an IntegerConstant, not as a negation node around 5.
TEST(Parser, NumeralsAreExactFastIntegers) {
  std::unique_ptr<Formula> f = formulaOf("(= +170141183460469231731687303715884105727 -5 +7)");
  const Equality* e = dynamic_cast<const Equality*>(f.get());
  ASSERT_NE(e, nullptr);
  // The three index accesses below rely on this count, hence an assertion that ends the test.
  ASSERT_EQ(e->expressions.size(), 3u);
  // The expected value is built from a decimal string because no built-in integer literal can hold
  // it.
  EXPECT_EQ(dynamic_cast<const IntegerConstant*>(e->expressions[0])->value,
            integer("170141183460469231731687303715884105727"));
  EXPECT_EQ(dynamic_cast<const IntegerConstant*>(e->expressions[1])->value, integer(-5));
  EXPECT_EQ(dynamic_cast<const IntegerConstant*>(e->expressions[2])->value, integer(7));
}

// There is no subtraction node: "(- x y)" becomes a Sum whose operands are x and a UnaryNeg around
// y. This test looks at the node types behind the printed form.
TEST(Parser, MinusKeepsItsFirstOperandAndNegatesTheRest) {
  std::unique_ptr<Formula> f = formulaOf("(< (- x y) 0)");
  // The reference cast throws std::bad_cast if the root is not a Comparison, while the pointer
  // cast gives null for a left side that is no Sum, which the next line catches.
  const Sum* sum = dynamic_cast<const Sum*>(dynamic_cast<const Comparison&>(*f).e1);
  ASSERT_NE(sum, nullptr);
  ASSERT_EQ(sum->expressions.size(), 2u);
  // The first operand must be the bare variable, with no negation around it.
  EXPECT_NE(dynamic_cast<const NumericVariable*>(sum->expressions[0]), nullptr);
  const UnaryNeg* neg = dynamic_cast<const UnaryNeg*>(sum->expressions[1]);
  ASSERT_NE(neg, nullptr);
  // Checks which operand was negated, not merely that one was.
  EXPECT_EQ(dynamic_cast<const NumericVariable*>(neg->f)->name, "y");
}

// Both parse functions return null and consume nothing when the current token cannot start their
// element. Callers depend on this: they choose their own message, and the diagnostic can still
// name the offending token, as in "token ) : benchmark: missing formula".
TEST(Parser, OptionalElementsLeaveTheTokenPending) {
  testsupport::scanText(") 5");
  // No next_token() call is needed before the first parse; the opening ')' is already there to be
  // looked at.
  smtlib_parser parser;
  EXPECT_EQ(parser.parse_formula(), nullptr);
  EXPECT_EQ(parser.parse_expression(), nullptr);
  EXPECT_EQ(parser.get_token(), RPAREN);
  // Steps over the ')' by hand, since neither failed attempt moved past it. The numeral 5 is now
  // current.
  parser.next_token();
  EXPECT_EQ(parser.parse_formula(), nullptr);  // a numeral starts no formula
  // The same numeral that was refused as a formula is accepted as a term, which shows that the
  // refusal left it in place. The caller owns the result.
  std::unique_ptr<Expression> five(parser.parse_expression());
  ASSERT_TRUE(five);
  // A successful parse, unlike a refused one, moves on to the token after the element.
  EXPECT_EQ(parser.get_token(), END_OF_FILE);
}

// Repeats several attributes in one benchmark to fix what repetition means: a later :status or
// :formula replaces the earlier one, while each :assumption is added to a list. Attributes may
// come in any order, and :source and :difficulty take a braced string that can span lines. Those
// that are not checked below must still parse.
TEST(Parser, BenchmarkAttributes) {
  std::unique_ptr<smtlib_parser> p = benchmarkOf(
      "(benchmark b1 :source { who\n wrote it } :status sat :category \"industrial\" :difficulty { 3 }\n"
      " :logic QF_LRA :extrapreds ((p)) :extrafuns ((x Real)) :extrafuns ((y Real))\n"
      " :assumption (< x 1) :formula (and p q) :notes \"n\" :assumption r :formula (or) :status unsat)\n"
      ";;@# \r\n");  // only uncovered characters may follow
  // The benchmark says sat first and unsat last; the last one counts.
  EXPECT_EQ(p->status, UNSAT);
  ASSERT_TRUE(p->formula);
  EXPECT_EQ(printed(*p->formula), "(or)");  // the last :formula wins
  // Both assumptions are kept in text order, although a :formula and a :notes stand between them.
  ASSERT_EQ(p->assumptions.size(), 2u);
  EXPECT_EQ(printed(*p->assumptions[0]), "(< x 1)");
  EXPECT_EQ(printed(*p->assumptions[1]), "r");
}

// A missing :status and an explicit "unknown" give the same value, and a later "unknown" overrides
// an earlier "sat". The formula stays null until a :formula is read; the last case shows that an
// :assumption does not fill it.
TEST(Parser, StatusDefaultsToUnknown) {
  const struct {
    const char* text;
    sat_status status;
    bool hasFormula;
  } cases[] = {{"(benchmark b)", UNKNOWN, false},
               {"(benchmark b :status sat :formula p)", SAT, true},
               {"(benchmark b :status unknown)", UNKNOWN, false},
               {"(benchmark b :status sat :status unknown :assumption p)", UNKNOWN, false}};
  for (const auto& c : cases) {
    std::unique_ptr<smtlib_parser> p = benchmarkOf(c.text);
    EXPECT_EQ(p->status, c.status) << c.text;
    EXPECT_EQ(bool(p->formula), c.hasFormula) << c.text;
  }
}

// ------------------------------------------------- integer declarations

struct IntegerCase {
  std::string attributes;  // between the name and the end of the benchmark
  std::string refusal;     // what integerRefusal says; empty: accepted
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.attributes; }

// A fixture type of its own keeps these cases apart from FormulaShape, so both can use the
// instantiation name "Cases".
class IntegerDeclarations : public ::testing::TestWithParam<IntegerCase> {};

// The parser itself accepts the sort Int; the refusal is a separate question put to the finished
// benchmark. That is why benchmarkOf returns here even for the refused cases instead of ending the
// process.
TEST_P(IntegerDeclarations, RefusedOnlyForAFunctionOfSortInt) {
  std::unique_ptr<smtlib_parser> p = benchmarkOf("(benchmark b " + GetParam().attributes + ")");
  EXPECT_EQ(integerRefusal(*p), GetParam().refusal);
}

// In the second case r is skipped because its sort is Real, n is reported, and m is not mentioned
// although it is an Int too. The third case declares x after the formula that uses it, so the
// answer can only be known once the whole benchmark has been read.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerDeclarations,
    ::testing::Values(
        IntegerCase{":logic QF_LIA :extrafuns ((x Int)) :formula (= (* 2 x) 1)",
                    "integer sort Int is not supported (x)"},
        // The first Int declaration is named, wherever it stands.
        IntegerCase{":extrafuns ((r Real)) :extrafuns ((n Int)) :extrafuns ((m Int)) :formula (< r n)",
                    "integer sort Int is not supported (n)"},
        IntegerCase{":formula (< x 1) :extrafuns ((x Int))", "integer sort Int is not supported (x)"},
        // Declared but unused is still an integer unknown of the benchmark.
        IntegerCase{":logic QF_LRA :extrafuns ((unused Int)) :formula p", "integer sort Int is not supported (unused)"},
        // No declaration or only Real ones: the logic name does not matter.
        IntegerCase{":logic QF_LIA :formula (= (* 2 3) 6)", ""},
        IntegerCase{":logic QF_LIRA :extrafuns ((x Real)) :formula (= (* 2 x) 1)", ""},
        IntegerCase{":logic QF_IDL :status sat :formula (< 1 2)", ""},
        IntegerCase{":extrafuns ((x Real)) :formula (< x 1)", ""}, IntegerCase{":formula p", ""},
        // Int anywhere but in the sort of :extrafuns is an ordinary name.
        IntegerCase{":extrafuns ((Int Real)) :formula (< Int 1)", ""},
        IntegerCase{":extrapreds ((Int)) :formula Int", ""},
        IntegerCase{":notes \"(x Int)\" :source { :extrafuns ((x Int)) } :formula (< Int 1)", ""},
        // Sorts are compared exactly.
        IntegerCase{":extrafuns ((x int)) :extrafuns ((y INT)) :extrafuns ((z Integer)) :formula (< x y)", ""}));

// The lookup goes by sort and follows declaration order. Since x is declared twice, as Real and
// later as Sort, it is the first Real function, but s precedes it for Sort. The second declaration
// of x is accepted without a diagnostic.
TEST(Parser, FirstFunctionOfEachDeclaredSort) {
  std::unique_ptr<smtlib_parser> p = benchmarkOf(
      "(benchmark b :extrafuns ((x Real)) :extrafuns ((s Sort)) :extrafuns ((y Real)) :extrafuns ((x Sort))"
      " :formula (< x y))");
  EXPECT_EQ(p->firstFunctionOfSort("Real"), "x");
  EXPECT_EQ(p->firstFunctionOfSort("Sort"), "s");
  // An empty string means that no function has the sort.
  EXPECT_EQ(p->firstFunctionOfSort("Int"), "");
  EXPECT_EQ(p->firstFunctionOfSort("x"), "");  // names are not sorts
}

// ------------------------------------------------------------ syntax errors

std::string escapeRegex(const std::string& s) {
  // Diagnostics contain brackets, parentheses and question marks that a regular expression would
  // read as operators. Unescaped, "identifier[x]" would match "identifierx" instead of the real
  // message; the result here is "identifier\[x\]".
  std::string r;
  for (char c : s) {
    // Puts a backslash before a character found in the set; others, such as the angle brackets of
    // <EOF>, are copied unchanged.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) r += '\\';
    r += c;
  }
  return r;
}

// The input is the complete text given to the scanner, so a case can also stop in the middle of a
// benchmark.
struct ErrorCase {
  std::string input;
  std::string line;  // the whole diagnostic, without its newline
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.input; }

// Shared by the four instantiations below, which group the cases by the level of the grammar that
// reports the error.
class ParseErrors : public ::testing::TestWithParam<ErrorCase> {};

// The parser ends the process on a syntax error, so EXPECT_EXIT runs it in a child process and
// inspects the exit status and the standard error output there. A crash by signal does not count
// as status 1.
TEST_P(ParseErrors, OneLineAndStatusOne) {
  const ErrorCase& c = GetParam();
  // The match is a search, so both anchors are needed: with them, any extra output before or after
  // the single diagnostic line makes the case fail.
  EXPECT_EXIT(benchmarkOf(c.input), ::testing::ExitedWithCode(1), "^" + escapeRegex(c.line) + "\n$") << c.input;
}

// Supplies the closing parenthesis of the benchmark, so errors at the end of the formula see ")"
// and not the end of the input.
std::string withFormula(const std::string& formula) { return "(benchmark b :formula " + formula + ")"; }
// The attribute is followed by a valid formula, so an attribute without its value meets the colon
// of ":formula". For ":status" alone the reported token is therefore ":".
std::string withAttribute(const std::string& attribute) { return "(benchmark b " + attribute + " :formula p)"; }
ErrorCase formulaError(const std::string& formula, const std::string& token, const std::string& message) {
  return {withFormula(formula), "parse error at line 1, token " + token + " : " + message};
}
// As formulaError, but for text that stands in attribute position; it too must stay on one line.
ErrorCase attributeError(const std::string& attribute, const std::string& token, const std::string& message) {
  return {withAttribute(attribute), "parse error at line 1, token " + token + " : " + message};
}

INSTANTIATE_TEST_SUITE_P(
    Benchmark, ParseErrors,
    ::testing::Values(
        ErrorCase{"", "parse error at line 1, token <EOF> : benchmark: opening parenthesis"},
        ErrorCase{"x", "parse error at line 1, token identifier[x] : benchmark: opening parenthesis"},
        ErrorCase{"(bench", "parse error at line 1, token identifier[bench] : benchmark: missing 'benchmark'"},
        ErrorCase{"(benchmark 5", "parse error at line 1, token integer[5] : benchmark: missing name"},
        ErrorCase{"(benchmark b x)", "parse error at line 1, token identifier[x] : benchmark: missing colon prefix"},
        ErrorCase{"(benchmark b :formula p", "parse error at line 1, token <EOF> : benchmark: missing colon prefix"},
        ErrorCase{"(benchmark b :foo)", "parse error at line 1, token identifier[foo] : benchmark: unknown tag"},
        ErrorCase{"(benchmark b :(", "parse error at line 1, token ( : benchmark: unknown tag"},
        ErrorCase{"(benchmark b :formula p) x",
                  "parse error at line 1, token identifier[x] : benchmark: missing end of file"},
        ErrorCase{"(benchmark b :formula p))", "parse error at line 1, token ) : benchmark: missing end of file"},
        // Lines are those of the scanner: strings' newlines do not count.
        ErrorCase{"(benchmark b :notes {one\ntwo\nthree}\n\n:formula\n(and p\n (foo x)))",
                  "parse error at line 5, token identifier[foo] : formula: unknown operator"},
        ErrorCase{"\n\n\n\n\n\n(foo x)",
                  "parse error at line 7, token identifier[foo] : benchmark: missing 'benchmark'"},
        ErrorCase{"(benchmark b\r\n:formula\r\n (foo x)))",
                  "parse error at line 3, token identifier[foo] : formula: unknown operator"}));

// Each :extrapreds or :extrafuns list takes exactly one declaration, so a second one is reported
// at its "(" where the list should close; further names need a further attribute. The numbers in
// the messages tell the outer and inner parentheses apart. Keywords such as status are tokens of
// their own and cannot serve as function names.
INSTANTIATE_TEST_SUITE_P(
    Attributes, ParseErrors,
    ::testing::Values(
        attributeError(":source x", "identifier[x]", "source: missing string"),
        attributeError(":status maybe", "identifier[maybe]", "benchmark: missing status"),
        attributeError(":status", ":", "benchmark: missing status"),
        attributeError(":category 1", "integer[1]", "category: missing string"),
        attributeError(":difficulty x", "identifier[x]", "difficulty: missing string"),
        attributeError(":logic 5", "integer[5]", "benchmark: missing logic name"),
        attributeError(":notes (", "(", "notes: missing string"),
        attributeError(":extrapreds p", "identifier[p]", "extrapreds: missing opening parenthesis(1)"),
        attributeError(":extrapreds (p)", "identifier[p]", "extrapreds: missing opening parenthesis(2)"),
        attributeError(":extrapreds (())", ")", "extrapreds: missing identifier"),
        attributeError(":extrapreds ((p q))", "identifier[q]", "extrapreds: missing closing parenthesis(1)"),
        attributeError(":extrapreds ((p) (q))", "(", "extrapreds: missing closing parenthesis(2)"),
        attributeError(":extrafuns x", "identifier[x]", "extrafuns: missing opening parenthesis(1)"),
        attributeError(":extrafuns (x Real)", "identifier[x]", "extrafuns: missing opening parenthesis(2)"),
        attributeError(":extrafuns (())", ")", "extrafuns: missing identifier(1)"),
        attributeError(":extrafuns ((x))", ")", "extrafuns: missing identifier(2)"),
        attributeError(":extrafuns ((x Real Real))", "identifier[Real]", "extrafuns: missing closing parenthesis(1)"),
        attributeError(":extrafuns ((x Real) (y Real))", "(", "extrafuns: missing closing parenthesis(2)"),
        attributeError(":extrafuns ((status Real))", "status", "extrafuns: missing identifier(1)"),
        attributeError(":formula )", ")", "benchmark: missing formula"),
        attributeError(":formula 5", "integer[5]", "benchmark: missing formula"),
        attributeError(":assumption 5", "integer[5]", "benchmark: missing assumption")));

// The comparisons take exactly two operands, whereas "=" and "distinct" accept any number, even
// none, and can only fail at a token that starts no term. The keyword ite is known in terms only,
// so it is an unknown operator here. The unfinished iff case is spelled out in full because
// withFormula would add a closing parenthesis and hide the end of the input.
INSTANTIATE_TEST_SUITE_P(
    Formulas, ParseErrors,
    ::testing::Values(
        formulaError("(foo x)", "identifier[foo]", "formula: unknown operator"),
        formulaError("(ite p q r)", "ite", "formula: unknown operator"),
        formulaError("((and))", "(", "formula: unknown operator"),
        formulaError("(and p 5)", "integer[5]", "expecting formula in list of formulas"),
        formulaError("(or p status)", "status", "expecting formula in list of formulas"),
        ErrorCase{"(benchmark b :formula (iff p",
                  "parse error at line 1, token <EOF> : expecting formula in list of formulas"},
        formulaError("(< )", ")", "comparison: missing first expression"),
        formulaError("(< x)", ")", "comparison: missing second expression"),
        formulaError("(< x (and))", "'and'", "expression: unknown operator"),
        formulaError("(<= x y z)", "identifier[z]", "comparison: missing closing parenthesis"),
        formulaError("(not)", ")", "not: missing closing parenthesis"),
        formulaError("(not p q)", "identifier[q]", "not: missing closing parenthesis"),
        formulaError("(implies)", ")", "implies: missing first formula"),
        formulaError("(implies p)", ")", "implies: missing second formula"),
        formulaError("(implies p q r)", "identifier[r]", "implies: missing closing parenthesis"),
        formulaError("(if_then_else)", ")", "if_then_else: missing condition"),
        formulaError("(if_then_else p)", ")", "if_then_else: missing 'then' subformula"),
        formulaError("(if_then_else p q)", ")", "if_then_else: missing 'else' subformula"),
        formulaError("(if_then_else p q r s)", "identifier[s]", "if_then_else: missing 'else' subformula"),
        formulaError("(flet p q)", "identifier[p]", "flet: missing opening parenthesis"),
        formulaError("(flet (5 p) q)", "integer[5]", "flet: missing identifier"),
        formulaError("(flet ($p) q)", ")", "flet: missing bound formula"),
        formulaError("(flet ($p q r) s)", "identifier[r]", "flet: missing closing parenthesis before subformula"),
        formulaError("(flet ($p q))", ")", "flet: missing subformula"),
        formulaError("(flet ($p q) r s)", "identifier[s]", "flet: missing closing parenthesis after subformula"),
        formulaError("(let ?x q)", "identifier[?x]", "let: missing opening parenthesis"),
        formulaError("(let (5 1) q)", "integer[5]", "let: missing identifier"),
        formulaError("(let (?x) q)", ")", "let: missing bound expression"),
        formulaError("(let (?x 1 2) q)", "integer[2]", "let: missing closing parenthesis before subformula"),
        formulaError("(let (?x 1))", ")", "let: missing subformula"),
        formulaError("(let (?x 1) p q)", "identifier[q]", "let: missing closing parenthesis after subformula"),
        formulaError("(= x y status)", "status", "equal: missing closing parenthesis"),
        formulaError("(distinct x :)", ":", "distinct: missing closing parenthesis")));

// Terms are reached only through a formula, hence the comparison around each one. "(-5)" fails
// because -5 is scanned as one numeral, leaving no operator after the parenthesis. Unlike "+" and
// "*", which may be empty, "-" needs a first operand; "~" takes just one and "/" exactly two.
INSTANTIATE_TEST_SUITE_P(
    Terms, ParseErrors,
    ::testing::Values(formulaError("(< (foo) x)", "identifier[foo]", "expression: unknown operator"),
                      formulaError("(< (-5) x)", "integer[-5]", "expression: unknown operator"),
                      formulaError("(< (if_then_else p x y) 1)", "if_then_else", "expression: unknown operator"),
                      formulaError("(< (+ x status) y)", "status", "expression: missing closing parenthesis"),
                      formulaError("(< (/ x y z) 1)", "identifier[z]", "expression: missing closing parenthesis"),
                      formulaError("(< (~ x y) 1)", "identifier[y]", "expression: missing closing parenthesis"),
                      formulaError("(< (/) x)", ")", "division: missing numerator"),
                      formulaError("(< (/ x) y)", ")", "division: missing denominator"),
                      formulaError("(< (ite) x)", ")", "ite: missing condition"),
                      formulaError("(< (ite 1 x y) z)", "integer[1]", "ite: missing condition"),
                      formulaError("(< (ite p) x)", ")", "ite: missing 'then' expression"),
                      formulaError("(< (ite p x) y)", ")", "ite: missing 'else' expression"),
                      formulaError("(< (~) x)", ")", "expecting expression in neg"),
                      formulaError("(< (- ) x)", ")", "minus: missing first expression")));

// Nesting deeper than the parser's share of the stack is a parse error, not
// a crash; the same depth parses on a larger stack.
std::string nestedNots(int depth) {
  // For depth 2 the text is "(benchmark deep :formula (not (not p)))". Negations are used because
  // each one keeps its own node, while nested conjunctions would be merged.
  std::string text = "(benchmark deep :formula ";
  for (int i = 0; i < depth; ++i) text += "(not ";
  text += "p";
  text += std::string(depth, ')');
  return text + ")";
}

// 16 MiB shared by 300000 levels leaves about 56 bytes for each, so the parser must notice the
// shortage and report it before the stack runs out.
TEST(ParserDeathTest, NestingBeyondTheStackIsAParseError) {
  const std::string text = nestedNots(300000);
  // If the parse succeeded, the lambda's 0 would become the exit status and fail the check for
  // status 1.
  EXPECT_EXIT(std::exit(runWithLargeStack(
                  [&] {
                    benchmarkOf(text);
                    return 0;
                  },
                  std::size_t(16) << 20)),
              ::testing::ExitedWithCode(1), "^parse error at line 1, token \\( : nesting too deep\n$");
}

// Flattening has to work at any depth and keep the operands in text order, whichever side the
// nesting is on.
TEST(Parser, DeepConjunctionsFlattenInOrder) {
  // Nested to the right and to the left, with other connectives in between.
  const int depth = 100000;
  // Both texts start with the same prefix; left is copied before right grows.
  std::string right = "(benchmark r :formula ", left = right;
  for (int i = 0; i < depth; ++i) right += "(and p" + std::to_string(i) + " ";
  // The "or" ends the flattening, so it is one operand of the result and the "and" inside it stays
  // where it is.
  right += "(or q (and r s))" + std::string(depth, ')') + ")";
  // With depth 3 the left text holds "(and (and (and p0 p1) p2) (not ...))": the remaining opening
  // parentheses come first, and each later variable closes one of them.
  left += "(and ";
  for (int i = 1; i < depth; ++i) left += "(and ";
  left += "p0";
  for (int i = 1; i < depth; ++i) left += " p" + std::to_string(i) + ")";
  left += " (not (and (and t)))))";
  // The checks inside return codes instead of using assertions: -1 for a wrong root or operand
  // count, -2 for a wrong or misplaced variable. The parser lives inside the lambda, so its tree
  // is also destroyed on the large stack.
  const int flattened = runWithLargeStack([&] {
    int leaves = 0;
    for (const std::string* text : {&right, &left}) {
      std::unique_ptr<smtlib_parser> p = benchmarkOf(*text);
      const And* conjunction = dynamic_cast<const And*>(p->formula.get());
      // The operands are the depth variables plus the final "or" or "not". Testing the size first
      // also makes the indexing below valid.
      if (!conjunction || conjunction->subFormulas.size() != std::size_t(depth) + 1) return -1;
      for (int i = 0; i < depth; ++i) {
        const auto* v = dynamic_cast<const PropositionalVariable*>(conjunction->subFormulas[i]);
        if (!v || v->name != "p" + std::to_string(i)) return -2;
      }
      leaves += depth;
    }
    return leaves;
  });
  // Reached only if both texts passed: 100000 variables from each.
  EXPECT_EQ(flattened, 2 * depth);
}

// Counts the negations that arrive in the tree, so a parse that dropped or merged levels would not
// pass.
TEST(Parser, DeepNestingParsesOnALargeStack) {
  const std::string text = nestedNots(100000);
  const int depth = runWithLargeStack([&] {
    std::unique_ptr<smtlib_parser> p = benchmarkOf(text);
    int d = 0;
    // Walks down in a loop rather than by recursion, so counting needs no stack. The cast gives
    // null at the innermost p, which ends the loop with one count for each "not".
    for (const Formula* f = p->formula.get(); const Not* n = dynamic_cast<const Not*>(f); f = n->f) ++d;
    return d;
  });
  EXPECT_EQ(depth, 100000);
}

}  // namespace
