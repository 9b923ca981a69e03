// Syntax trees: printing of every node, flattening with its ownership
// transfers, the variable collectors with let/flet scoping, node counts,
// and print/parse round trips (hand-written formulas and the accepted
// benchmarks).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>

#include "helpers/parseTestSupport.h"
#include "helpers/readerTestSupport.h"
#include "reader/smtlib_parser.h"
#include "syntax/smtlib_syntax.h"

namespace {

using testsupport::formulaOf;
using testsupport::printed;

// These three helpers return bare pointers on purpose: the node that receives one becomes its
// owner and deletes it.
NumericVariable* var(const char* name) { return new NumericVariable(name); }
PropositionalVariable* prop(const char* name) { return new PropositionalVariable(name); }
// Takes digits as text, not as a machine integer, so that cases can use numerals wider than 64
// bits.
IntegerConstant* num(const char* digits) { return new IntegerConstant(integer(digits)); }

// ------------------------------------------------------------ printing

struct PrintCase {
  // The case holds a function that builds the tree, not the tree itself. Test parameters get
  // copied, and a bare pointer in them would have no clear owner; this way each test builds its
  // own tree and frees it.
  const char* name;
  std::function<Formula*()> build;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup and shows the case by name; without it a
// failure would list the parameter's raw bytes.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class Printing : public ::testing::TestWithParam<PrintCase> {};

TEST_P(Printing, WritesBenchmarkSyntax) {
  std::unique_ptr<Formula> f(GetParam().build());
  EXPECT_EQ(printed(*f), GetParam().text);
}

// The expected text is compared character by character, so spacing counts too. Lists without
// operands are valid nodes and print as the bare operator in parentheses, such as "(and)".
INSTANTIATE_TEST_SUITE_P(
    Nodes, Printing,
    ::testing::Values(
        PrintCase{"emptyLists", [] { return new And(new And, new Or(new Iff, new Or)); },
                  "(and (and) (or (iff) (or)))"},
        PrintCase{"nestedAndFromConstructor", [] { return new And(prop("a"), new And(prop("b"), prop("c"))); },
                  "(and a (and b c))"},
        PrintCase{"notAndIff", [] { return new Not(new Iff(prop("p"), prop("q"))); }, "(not (iff p q))"},
        PrintCase{"comparisons",
                  [] {
                    // The constructors used here take at most two children, so longer lists are
                    // filled afterwards. addFormulaWithoutLooking appends the child as it is and
                    // never dissolves it.
                    And* a = new And;
                    a->addFormulaWithoutLooking(new Comparison(var("x"), Comparison::GREATER_EQ, num("3")));
                    a->addFormulaWithoutLooking(new Comparison(var("x"), Comparison::GREATER, num("3")));
                    a->addFormulaWithoutLooking(new Comparison(var("x"), Comparison::LESS_EQ, num("3")));
                    a->addFormulaWithoutLooking(new Comparison(var("x"), Comparison::LESS, num("3")));
                    return a;
                  },
                  "(and (>= x 3) (> x 3) (<= x 3) (< x 3))"},
        PrintCase{"equalityAndDistinct", [] { return new Or(new Equality(var("x"), var("y")), new PairwiseDistinct); },
                  "(or (= x y) (distinct))"},
        PrintCase{"emptyEquality", [] { return new Equality; }, "(=)"},
        PrintCase{"formulaIte", [] { return new FormulaIfThenElse(prop("c"), prop("t"), new Not(prop("e"))); },
                  "(if_then_else c t (not e))"},
        PrintCase{"flet", [] { return new FLet("$p", prop("q"), prop("$p")); }, "(flet ($p q) $p)"},
        PrintCase{"letHasNoSpaceBeforeItsBody",
                  [] { return new ExprLet("?x", num("5"), new Comparison(var("?x"), Comparison::LESS, num("1"))); },
                  "(let (?x 5)(< ?x 1))"},
        PrintCase{"terms",
                  [] {
                    // Operands after the first two go in through addExpression. The Sum and the
                    // Product built without operands check that empty terms print as "(+)" and
                    // "(*)".
                    Sum* s = new Sum(var("x"), new UnaryNeg(var("y")));
                    s->addExpression(new Product(num("2"), new Quotient(var("z"), num("-7"))));
                    s->addExpression(new ExpressionIfThenElse(prop("p"), var("a"), new Sum));
                    return new Comparison(s, Comparison::LESS_EQ, new Product);
                  },
                  "(<= (+ x (~ y) (* 2 (/ z -7)) (ite p a (+))) (*))"},
        PrintCase{"bigNumerals",
                  [] { return new Equality(num("4294967296"), num("-123456789012345678901234567890123456789")); },
                  "(= 4294967296 -123456789012345678901234567890123456789)"}));

TEST(Printing, ComparisonKindsAndIdentifiers) {
  std::ostringstream kinds;
  kinds << Comparison::LESS_EQ << ' ' << Comparison::LESS << ' ' << Comparison::GREATER_EQ << ' '
        << Comparison::GREATER;
  EXPECT_EQ(kinds.str(), "<= < >= >");

  // The identifier is "@" followed by the node's own address, so it differs between runs. The
  // expected text is therefore built from &p with the same stream formatting, and only the prefix
  // is compared with a literal.
  PropositionalVariable p("p");
  std::ostringstream id, address;
  p.printIdentifier(id);
  address << '@' << static_cast<const void*>(&p);
  EXPECT_EQ(id.str(), address.str());
  EXPECT_EQ(id.str().substr(0, 3), "@0x");
}

// ------------------------------------------------------------ flattening

int deletedLeaves = 0;
// Counts deleted CountedAnd and CountedOr nodes alike; no test here needs to tell the two apart.
int deletedAnds = 0;

// A leaf that records its own deletion. Nodes are deleted through base pointers, so the count
// depends on the virtual destructor of the base class.
struct CountedLeaf : PropositionalVariable {
  explicit CountedLeaf(const char* name) : PropositionalVariable(name) {}
  ~CountedLeaf() override { ++deletedLeaves; }
};

struct CountedAnd : And {
  CountedAnd() = default;
  CountedAnd(Formula* a, Formula* b) : And(a, b) {}
  ~CountedAnd() override { ++deletedAnds; }
};

struct CountedOr : Or {
  CountedOr(Formula* a, Formula* b) : Or(a, b) {}
  ~CountedOr() override { ++deletedAnds; }
};

class Flattening : public ::testing::Test {
protected:
  // The counters are globals shared by the tests of this fixture, so each test has to start them
  // at zero again.
  void SetUp() override { deletedLeaves = deletedAnds = 0; }
};

TEST_F(Flattening, NestedConjunctionsDissolveInOrder) {
  And target;
  target.addFormula(new CountedLeaf("a"));
  // Built with the two-child constructor, which does not flatten.
  target.addFormula(new CountedAnd(new CountedLeaf("b"), new CountedAnd(new CountedLeaf("c"), new CountedLeaf("d"))));
  EXPECT_EQ(printed(target), "(and a b c d)");
  EXPECT_EQ(deletedAnds, 2);    // both added conjunctions are gone
  EXPECT_EQ(deletedLeaves, 0);  // their children moved, not deleted
  // Still being CountedLeaf objects shows that the leaves were handed over and not rebuilt as
  // plain variables with the same names.
  for (const Formula* f : target) EXPECT_NE(dynamic_cast<const CountedLeaf*>(f), nullptr);
}

TEST_F(Flattening, EmptyConjunctionLeavesNoTrace) {
  And target(prop("a"), prop("b"));
  // With no children to move, only the node itself has to go: the target still prints two operands
  // and one deletion is counted.
  target.addFormula(new CountedAnd);
  EXPECT_EQ(printed(target), "(and a b)");
  EXPECT_EQ(deletedAnds, 1);
}

TEST_F(Flattening, OtherFormulasAreAppendedAsTheyAre) {
  And target;
  target.addFormula(new Or(prop("a"), prop("b")));
  // Only a conjunction passed directly to addFormula dissolves. Here the And lies below a Not,
  // where joining its children to the target would change the meaning.
  target.addFormula(new Not(new And(prop("c"), prop("d"))));
  EXPECT_EQ(printed(target), "(and (or a b) (not (and c d)))");

  Or disjunction;
  disjunction.addFormula(new Or(prop("a"), prop("b")));  // addFormula never flattens an Or
  disjunction.addFormula(new And(prop("c"), prop("d")));
  EXPECT_EQ(printed(disjunction), "(or (or a b) (and c d))");
}

TEST_F(Flattening, DisjunctionsDissolveThroughAddToDisjunction) {
  Or target;
  target.addFormulaWithoutLooking(new CountedLeaf("a"));
  Formula* nested = new CountedOr(new CountedLeaf("b"), new CountedOr(new CountedLeaf("c"), new And));
  // The call moves the operands into target and deletes nested along with the Or inside it, so
  // nested must not be used afterwards. The empty And is no disjunction and arrives as a single
  // operand.
  nested->addToDisjunction(target);
  EXPECT_EQ(printed(target), "(or a b c (and))");
  EXPECT_EQ(deletedAnds, 2);
  EXPECT_EQ(deletedLeaves, 0);
}

TEST_F(Flattening, DestructionFreesEveryNodeOnce) {
  {
    // The inner block destroys target before the counters are read. The CountedAnd is already gone
    // by then, deleted when addFormula dissolved it; the five leaves a to e die with the tree,
    // also those below Not and FLet.
    And target;
    target.addFormula(new CountedLeaf("a"));
    target.addFormula(new CountedAnd(new CountedLeaf("b"), new Not(new CountedLeaf("c"))));
    target.addFormula(new FLet("$p", new CountedLeaf("d"), new CountedLeaf("e")));
  }
  EXPECT_EQ(deletedLeaves, 5);
  EXPECT_EQ(deletedAnds, 1);
}

// ------------------------------------------------------------ collectors

struct CollectCase {
  // The expected sets hold free names only. As sets they ignore order and repetition, so a name
  // used twice is listed once.
  std::string formula;
  std::set<std::string> numeric;
  std::set<std::string> propositional;
};

void PrintTo(const CollectCase& c, std::ostream* os) { *os << c.formula; }

class Collectors : public ::testing::TestWithParam<CollectCase> {};

TEST_P(Collectors, FreeNamesOnly) {
  std::unique_ptr<Formula> f = formulaOf(GetParam().formula);
  ASSERT_TRUE(f);
  std::set<std::string> numeric, propositional;
  // The two collectors are separate walks, each adding to the set it is given, so both have to
  // handle the scoping of let and flet.
  f->collectNumericVariables(numeric);
  f->collectPropositionalVariables(propositional);
  EXPECT_EQ(numeric, GetParam().numeric);
  EXPECT_EQ(propositional, GetParam().propositional);
}

// A binding is evaluated outside its own scope: in "(let (?x ?x) (< ?x 1))" the second ?x is free,
// but inside an outer let of ?x it refers to that one, which leaves only a. The pairs with a use
// of ?x before and after a let check that leaving the scope neither erases a free name already
// collected nor keeps hiding later ones. As terms, true and false are ordinary numeric names; as
// formulas they add no name.
INSTANTIATE_TEST_SUITE_P(
    Scoping, Collectors,
    ::testing::Values(
        CollectCase{"(and p (< x 1) (= y z 2) (distinct w))", {"w", "x", "y", "z"}, {"p"}},
        CollectCase{"(not (if_then_else p (< (* 2 (/ a b)) (~ c)) (iff q r)))", {"a", "b", "c"}, {"p", "q", "r"}},
        // A let binds its name in the body only.
        CollectCase{"(let (?x (+ y 1)) (< ?x z))", {"y", "z"}, {}},
        CollectCase{"(and (< ?x 0) (let (?x y) (< ?x 1)))", {"?x", "y"}, {}},
        CollectCase{"(and (let (?x y) (< ?x 1)) (< ?x 0))", {"?x", "y"}, {}},
        CollectCase{"(let (?x ?x) (< ?x 1))", {"?x"}, {}},
        CollectCase{"(let (?x a) (let (?x ?x) (< ?x 1)))", {"a"}, {}},
        CollectCase{"(let (?x a) (and p (< b 1)))", {"a", "b"}, {"p"}},
        // A flet binds a propositional name the same way.
        CollectCase{"(flet ($p (< x 1)) (and $p q))", {"x"}, {"q"}},
        CollectCase{"(and $p (flet ($p q) $p))", {}, {"$p", "q"}}, CollectCase{"(flet ($p $p) $p)", {}, {"$p"}},
        CollectCase{"(flet ($p a) (flet ($p $p) (and $p b)))", {}, {"a", "b"}},
        // Numeric and propositional names live apart.
        CollectCase{"(flet (x (< x 1)) x)", {"x"}, {}}, CollectCase{"(let (p 1) (and p (< p 2)))", {}, {"p"}},
        CollectCase{"(< true false)", {"false", "true"}, {}}, CollectCase{"(and true false)", {}, {}}));

TEST(Collectors, ConditionalTermsAddTheirOwnVariables) {
  // The conditional terms stand both in a let binding and twice in a comparison, so their
  // conditions c and p must be found in each place. The bound ?v must not appear in either set.
  std::unique_ptr<Formula> f = formulaOf("(let (?v (ite c 1 2)) (and d (< (ite p x y) (ite p x y)) (< ?v 0)))");
  std::set<std::string> numeric, propositional;
  f->collectNumericVariables(numeric);
  f->collectPropositionalVariables(propositional);
  EXPECT_EQ(propositional, (std::set<std::string>{"c", "d", "p"}));

  // x, y and one name per conditional term: three of them, all distinct
  // although two are written identically, and sorted before every identifier.
  ASSERT_EQ(numeric.size(), 5u);
  auto it = numeric.begin();
  // rfind with position 0 matches only at the start, so this is a prefix test. The rest of the
  // name is an address and cannot be predicted.
  for (int i = 0; i < 3; ++i, ++it) EXPECT_EQ(it->rfind("#@ite_var@0x", 0), 0u) << *it;
  EXPECT_EQ(*it++, "x");
  EXPECT_EQ(*it++, "y");

  // The name comes from the address of the node, which is why two identically written terms get
  // different names while asking one node twice gives the same name.
  const ExpressionIfThenElse ite(prop("c"), var("a"), var("b"));
  std::ostringstream expected;
  expected << "#@ite_var@" << static_cast<const void*>(&ite);
  EXPECT_EQ(ite.variableName(), expected.str());
  EXPECT_EQ(ite.variableName(), ite.variableName());
}

// ------------------------------------------------------------ node counts

TEST(Size, CountsFormulaNodesNotTerms) {
  // Connectives and let nodes count as one plus their formula parts, and an flet counts its
  // binding too: 1 + 3 + 3 = 7. Atoms such as comparisons count as one whatever terms they hold. A
  // negation adds one without its operand, so the third case is 1 + 1 + 3 + 1 = 6.
  const struct {
    const char* formula;
    int size;
  } cases[] = {{"p", 1},
               {"true", 1},
               {"(and p (or q r) (not (and s t)))", 6},
               {"(< (+ x y z) 1)", 1},
               {"(= x y z)", 1},
               {"(iff p (distinct x y))", 3},
               {"(flet ($p (and a b)) (or $p c))", 7},
               {"(let (?x 1) (and p q))", 4},
               {"(if_then_else a (and b c) d)", 6}};
  for (const auto& c : cases) EXPECT_EQ(formulaOf(c.formula)->size(), c.size) << c.formula;
  // Terms report one as well, with or without operands of their own.
  EXPECT_EQ(NumericVariable("x").size(), 1);
  EXPECT_EQ(Sum(var("x"), var("y")).size(), 1);
}

// ------------------------------------------------------------ round trips

// Structural equality of two trees, node class by node class.
bool sameTree(const Expression* a, const Expression* b);

// Two null pointers do not count as equal, so a missing child is reported as a difference.
bool sameTree(const Formula* a, const Formula* b) {
  // The exact class is compared first. This tells And from Or, which share a branch below, and
  // makes the later casts of b valid once a has matched.
  if (!a || !b || typeid(*a) != typeid(*b)) return false;
  if (auto m = dynamic_cast<const ManySubFormulas*>(a)) {
    auto n = static_cast<const ManySubFormulas*>(b);
    if (m->subFormulas.size() != n->subFormulas.size()) return false;
    for (size_t i = 0; i < m->subFormulas.size(); ++i)
      if (!sameTree(m->subFormulas[i], n->subFormulas[i])) return false;
    return true;
  }
  // The cast of b cannot give null here, since both nodes have the same dynamic type.
  if (auto m = dynamic_cast<const ManyExpressionFormula*>(a)) {
    auto n = dynamic_cast<const ManyExpressionFormula*>(b);
    if (m->expressions.size() != n->expressions.size()) return false;
    for (size_t i = 0; i < m->expressions.size(); ++i)
      if (!sameTree(m->expressions[i], n->expressions[i])) return false;
    return true;
  }
  if (auto m = dynamic_cast<const Not*>(a)) return sameTree(m->f, static_cast<const Not*>(b)->f);
  if (auto m = dynamic_cast<const PropositionalVariable*>(a))
    return m->name == static_cast<const PropositionalVariable*>(b)->name;
  if (auto m = dynamic_cast<const Comparison*>(a)) {
    auto n = static_cast<const Comparison*>(b);
    // All four relations share one class, so typeid cannot tell "<" from ">="; the kind has to be
    // compared as well.
    return m->comparisonKind == n->comparisonKind && sameTree(m->e1, n->e1) && sameTree(m->e2, n->e2);
  }
  if (auto m = dynamic_cast<const FormulaIfThenElse*>(a)) {
    auto n = static_cast<const FormulaIfThenElse*>(b);
    return sameTree(m->condition, n->condition) && sameTree(m->e1, n->e1) && sameTree(m->e2, n->e2);
  }
  if (auto m = dynamic_cast<const FLet*>(a)) {
    auto n = static_cast<const FLet*>(b);
    // Bound names are compared literally: trees that differ only in the name of a bound variable
    // count as different.
    return m->boundVariable == n->boundVariable && sameTree(m->binding, n->binding) &&
           sameTree(m->subFormula, n->subFormula);
  }
  if (auto m = dynamic_cast<const ExprLet*>(a)) {
    auto n = static_cast<const ExprLet*>(b);
    return m->boundVariable == n->boundVariable && sameTree(m->binding, n->binding) &&
           sameTree(m->subFormula, n->subFormula);
  }
  // A formula class without a branch here fails the test with its name, so a new node class has to
  // be added to this function before it can take part in round trips.
  ADD_FAILURE() << "unknown formula class " << typeid(*a).name();
  return false;
}

// The counterpart for terms. The two overloads call each other, since formulas contain terms and a
// conditional term contains a formula as its condition.
bool sameTree(const Expression* a, const Expression* b) {
  if (!a || !b || typeid(*a) != typeid(*b)) return false;
  if (auto m = dynamic_cast<const ManyExpressionExpression*>(a)) {
    auto n = dynamic_cast<const ManyExpressionExpression*>(b);
    if (m->expressions.size() != n->expressions.size()) return false;
    for (size_t i = 0; i < m->expressions.size(); ++i)
      if (!sameTree(m->expressions[i], n->expressions[i])) return false;
    return true;
  }
  if (auto m = dynamic_cast<const Quotient*>(a)) {
    auto n = static_cast<const Quotient*>(b);
    return sameTree(m->e1, n->e1) && sameTree(m->e2, n->e2);
  }
  if (auto m = dynamic_cast<const UnaryNeg*>(a)) return sameTree(m->f, static_cast<const UnaryNeg*>(b)->f);
  // Constants are equal by value, not by spelling, so a leading plus sign makes no difference.
  if (auto m = dynamic_cast<const IntegerConstant*>(a))
    return m->value == static_cast<const IntegerConstant*>(b)->value;
  if (auto m = dynamic_cast<const NumericVariable*>(a)) return m->name == static_cast<const NumericVariable*>(b)->name;
  if (auto m = dynamic_cast<const ExpressionIfThenElse*>(a)) {
    auto n = static_cast<const ExpressionIfThenElse*>(b);
    return sameTree(m->condition, n->condition) && sameTree(m->e1, n->e1) && sameTree(m->e2, n->e2);
  }
  ADD_FAILURE() << "unknown term class " << typeid(*a).name();
  return false;
}

// Checks both structure and text. Equal text alone would miss two different trees that print
// alike, so the parsed tree is compared with the original node by node.
void expectRoundTrip(const Formula& f, const std::string& where) {
  const std::string text = printed(f);
  std::unique_ptr<Formula> again = formulaOf(text);
  // Benchmark formulas can be very long, so the failure message shows just the first 200
  // characters.
  EXPECT_TRUE(sameTree(&f, again.get())) << where << ": " << text.substr(0, 200);
  EXPECT_EQ(printed(*again), text) << where;
}

TEST(RoundTrip, HandWrittenFormulas) {
  // These texts only serve to build the first tree; the comparison starts from what that tree
  // prints. They may therefore use spellings that printing does not keep, such as "(= )", which
  // comes out as "(=)".
  const char* formulas[] = {
      "(and p (and q (or r (or s t))) true false)",
      "(implies (iff a b c) (if_then_else a (not b) (and)))",
      "(flet ($p (< x 1)) (let (?y (- x y z)) (and $p (>= ?y (~ 3)))))",
      "(let (?x 5) (< ?x 1))",
      "(and (= ) (distinct ) (= x) (= (+) (*) (- x)))",
      "(< (ite (and p (< x 0)) (/ x 3) (* 2 x y)) +99999999999999999999999999)",
      "(<= true false)",
      "(> -2147483648 2147483648)",
  };
  for (const char* text : formulas) {
    std::unique_ptr<Formula> f = formulaOf(text);
    // Ends the test before the null pointer of a failed parse is dereferenced in the next step.
    ASSERT_TRUE(f) << text;
    expectRoundTrip(*f, text);
  }
}

TEST(RoundTrip, AcceptedBenchmarks) {
  const std::string collection = HYLRA_BENCHMARKS;
  const std::vector<std::string> paths = testsupport::acceptedBenchmarks(collection);
  // With an empty list the loop would run zero times and the test would pass without checking
  // anything.
  ASSERT_FALSE(paths.empty()) << "no accepted benchmarks listed under " << collection;
  for (const std::string& path : paths) {
    // The text has to be handed to the scanner before parsing, because the parser is constructed
    // and called without any input of its own.
    testsupport::scanText(testsupport::readFile(collection + "/" + path));
    // A new parser for each benchmark keeps the formula and assumptions of one file from reaching
    // the next. It stays alive through the checks below, which only borrow its trees.
    smtlib_parser parser;
    parser.parse_benchmark();
    ASSERT_TRUE(parser.formula) << path;
    expectRoundTrip(*parser.formula, path);
    // Assumptions are kept apart from the main formula, so the check above does not reach them.
    for (const auto& a : parser.assumptions) expectRoundTrip(*a, path);
  }
}

}  // namespace
