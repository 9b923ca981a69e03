// The C++ interface as a program uses it: only <hylra/hylra.h>. Numbers,
// term construction and its errors, every solver call on both engines, with
// every sat answer's model checked against the assertions through the model
// itself, and shared and deep terms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hylra/hylra.h"

using namespace hylra;

namespace {

// The message of the exception f throws, or "" when it throws none.
template <class F>
std::string errorOf(F&& f) {
  // Only the library's Exception is caught; anything else f throws escapes and fails the test
  // under gtest. Because "" stands for no throw, the checks below that accept any message compare
  // with "" by EXPECT_NE.
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

// Every assertion of s holds in its model.
void expectModelSatisfies(const Solver& s) {
  // Callers must have just got Sat and added nothing since: evaluating a compound term throws once
  // the assertions change. EXPECT rather than ASSERT lets one run report every assertion that
  // fails.
  const Model m = s.model();
  for (const Term& a : s.assertions()) EXPECT_TRUE(m.boolValue(a)) << a;
}

// Each TEST_P on this fixture runs once per engine listed in INSTANTIATE_TEST_SUITE_P below; an
// engine kind that is not listed there is not covered.
class Engines : public ::testing::TestWithParam<EngineKind> {};

}  // namespace

TEST(Rational, ConstructionAndText) {
  struct Case {
    Rational q;
    const char* text;
  };
  // The integer cases sit at the edges of the machine types: one past the largest 32-bit int, the
  // smallest 64-bit value (written as a subtraction because its magnitude has no signed literal)
  // and the largest unsigned one. The fractions check normal form: 6/-8 loses the common factor 2
  // and moves its sign to the numerator, and -0.125 is -125/1000, so -1/8. GMP does not reduce
  // mpq_class(-10, 4) by itself, so the last case needs the conversion to do it.
  const Case cases[] = {
      {Rational(), "0"},
      {Rational(-7), "-7"},
      {Rational(2147483647LL + 1), "2147483648"},
      {Rational(-9223372036854775807LL - 1), "-9223372036854775808"},
      {Rational(18446744073709551615ULL), "18446744073709551615"},
      {Rational(6, -8), "-3/4"},
      {Rational("6/8"), "3/4"},
      {Rational("-0.125"), "-1/8"},
      {Rational("+2.50"), "5/2"},
      {Rational("123456789012345678901234567890/10"), "12345678901234567890123456789"},
      {Rational(mpq_class(-10, 4)), "-5/2"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.q.toString(), c.text);
  EXPECT_EQ(Rational("-5/2").toMpq(), mpq_class(-5, 2));
  EXPECT_EQ(Rational("3/4").numerator(), "3");
  EXPECT_EQ(Rational("3/4").denominator(), "4");
  EXPECT_TRUE(Rational("4/2").isInteger());
}

TEST(Rational, RefusesMalformedTextAndZeroDenominators) {
  // A decimal point needs digits on both sides, and a decimal cannot be part of a fraction. Only
  // the refusal is checked, not its wording.
  for (const char* bad : {"", "-", "1/", "/2", "1.", ".5", "1e3", "0x10", "1/2/3", " 1", "1.5/2"})
    EXPECT_NE(errorOf([&] { Rational q(bad); }), "") << bad;
  EXPECT_NE(errorOf([] { Rational q("1/0"); }).find("division by zero"), std::string::npos);
  EXPECT_NE(errorOf([] { Rational q(1, 0); }).find("division by zero"), std::string::npos);
  EXPECT_NE(errorOf([] { Rational(1) / Rational(0); }).find("division by zero"), std::string::npos);
}

TEST(Rational, ArithmeticIsExactBeyondMachineWords) {
  // big is 2^63 - 1, so its square 2^126 - 2^64 + 1 needs far more than 64 bits. An overflow or a
  // detour through floating point would change the last digits.
  const Rational big("9223372036854775807");
  EXPECT_EQ((big * big).toString(), "85070591730234615847396907784232501249");
  EXPECT_EQ((Rational(1, 3) + Rational(1, 6)).toString(), "1/2");
  EXPECT_EQ((Rational(1, 3) - Rational(1, 2)).toString(), "-1/6");
  EXPECT_EQ((Rational(2, 3) / Rational(-4, 9)).toString(), "-3/2");
  EXPECT_LT(Rational(1, 3), Rational("0.3334"));
  EXPECT_EQ(-Rational(5), Rational(-5));
}

// Numbers of 32-bit parts are held in place, larger ones behind a pointer:
// values on both sides of that edge, and arithmetic that crosses it.
TEST(Rational, ValuesAtTheEdgeOfTheInPlaceForm) {
  struct Case {
    Rational q;
    const char* text;
  };
  const Case cases[] = {
      {Rational(2147483647), "2147483647"},
      {Rational(-2147483647 - 1), "-2147483648"},
      {-Rational(-2147483647 - 1), "2147483648"},
      {Rational(-2147483647 - 1) - Rational(1), "-2147483649"},
      {Rational(2147483647) + Rational(1), "2147483648"},
      {Rational("1/2147483647"), "1/2147483647"},
      {Rational("1/2147483648"), "1/2147483648"},
      {Rational("-2147483648/2147483647"), "-2147483648/2147483647"},
      {Rational("1/2147483648") * Rational(2), "1/1073741824"},
      {Rational("4294967296/4294967297") - Rational("4294967296/4294967297"), "0"},
      {Rational(4294967295u), "4294967295"},
      {Rational(65536) * Rational(65536) / Rational(65536), "65536"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.q.toString(), c.text);
    const mpq_class exact(c.text);
    EXPECT_EQ(c.q.toMpq(), exact) << c.text;
    EXPECT_EQ(Rational(exact), c.q) << c.text;
    EXPECT_EQ(c.q.sign(), sgn(exact)) << c.text;
    EXPECT_EQ(c.q.isInteger(), exact.get_den() == 1) << c.text;
    for (const Case& d : cases) {
      const int expected = cmp(exact, mpq_class(d.text));
      EXPECT_EQ(c.q.compare(d.q), (expected > 0) - (expected < 0)) << c.text << " " << d.text;
    }
    Context ctx;
    const Term n = ctx.number(c.q);
    EXPECT_EQ(n.numeral(), c.q) << c.text;
    // The numeral as SMT-LIB writes it, and as the solver reads it.
    const mpz_class p = abs(exact.get_num()), d = exact.get_den();
    std::string written = d == 1 ? p.get_str() : "(/ " + p.get_str() + " " + d.get_str() + ")";
    if (sgn(exact) < 0) written = "(- " + written + ")";
    EXPECT_EQ(n.toString(), written);
    Solver s(ctx);
    const Term x = ctx.real("x");
    s.add(x == n);
    ASSERT_EQ(s.check(), Result::Sat);
    EXPECT_EQ(s.model().value(x), c.q) << c.text;
  }
}

// Terms, solvers and copies of a context keep it alive; the last handle
// to go takes it apart (the sanitizer build checks for the leak and the use
// after free).
TEST(Terms, HandlesKeepTheirContextAlive) {
  Term x, sum;
  std::vector<Term> copies;
  {
    Context ctx;
    x = ctx.real("x");
    sum = x + ctx.real("y") * 2;
    copies.assign(100, sum);
  }
  EXPECT_EQ(sum.toString(), "(+ x (* y 2))");
  Term moved = std::move(copies.back());
  copies.clear();
  EXPECT_TRUE(moved.same(sum));
  Term& alias = moved;
  moved = alias;  // self-assignment keeps it
  EXPECT_EQ(moved.context().constants().size(), 2u);
  {
    Solver s(x.context());
    x = Term();
    sum = Term();
    s.add(moved >= 3);
    moved = Term();
    ASSERT_EQ(s.check(), Result::Sat);
    expectModelSatisfies(s);
  }
}

TEST(Terms, EqualNumeralsAreOneNode) {
  // Enough fractions that the table of numerals grows several times.
  Context ctx;
  std::vector<Term> first;
  for (int k = -3000; k <= 3000; ++k) first.push_back(ctx.number(Rational(k, 7)));
  for (int k = -3000; k <= 3000; ++k) {
    const Term again = ctx.number(Rational(std::to_string(2 * k) + "/14"));
    ASSERT_TRUE(again.same(first[std::size_t(k + 3000)])) << k;
    EXPECT_EQ(again.numeral(), Rational(k, 7));
  }
  EXPECT_FALSE(first[1].same(first[2]));
  EXPECT_TRUE(ctx.number(Rational(0)).same(ctx.number(Rational("0/5"))));
  EXPECT_EQ((ctx.real("x") <= Rational(-1, 7)).toString(), "(<= x (- (/ 1 7)))");
}

TEST(Solver, ModelValuesOfEitherFormOutliveTheirModel) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y");
  Solver s(ctx);
  const Rational big("123456789012345678901/3");
  s.add(x == big);
  s.add(y == Rational(-5, 2));
  ASSERT_EQ(s.check(), Result::Sat);
  Rational bx, by;
  {
    const Model m = s.model();
    bx = m.value(x);
    by = m.value(y);
  }
  s.reset();
  EXPECT_EQ(bx, big);
  EXPECT_EQ(by.toString(), "-5/2");
  EXPECT_EQ((bx * Rational(3)).toString(), "123456789012345678901");
}

// value() and boolValue() read a constant's entry by its sort, in a small
// model (searched in order) and in a large one (searched by an index).
TEST(Solver, ModelReadsRefuseTheOtherSort) {
  for (const int extra : {0, 40}) {
    Context ctx;
    const Term x = ctx.real("x"), p = ctx.boolean("p");
    Solver s(ctx);
    s.add(x == Rational(7, 3) && !p);
    for (int i = 0; i < extra; ++i) s.add(ctx.real("y" + std::to_string(i)) >= i);
    ASSERT_EQ(s.check(), Result::Sat);
    const Model m = s.model();
    EXPECT_EQ(m.value(x), Rational(7, 3)) << extra;
    EXPECT_FALSE(m.boolValue(p)) << extra;
    EXPECT_EQ(errorOf([&] { m.value(p); }), "value expects a Real term") << extra;
    EXPECT_EQ(errorOf([&] { m.boolValue(x); }), "boolValue expects a Bool term") << extra;
    EXPECT_EQ(errorOf([&] { m.value(Term()); }), "value expects a Real term") << extra;
    EXPECT_EQ(errorOf([&] { m.boolValue(x > 2); }), "");
    EXPECT_TRUE(m.boolValue(x > 2)) << extra;
    EXPECT_EQ(m.value(3 * x), Rational(7)) << extra;
    if (extra) {
      EXPECT_GE(m.value(ctx.real("y39")), Rational(39));
    }
  }
}

TEST(Terms, ConstantsAreNamedOnceWithOneSort) {
  Context ctx;
  const Term x = ctx.real("x");
  EXPECT_TRUE(x.same(ctx.real("x")));
  EXPECT_TRUE(x.isConstant() && x.isReal());
  EXPECT_EQ(x.name(), "x");
  // A name is bound to one sort for the whole context: asking again with the same sort returns the
  // same node, with another sort it throws.
  EXPECT_EQ(errorOf([&] { ctx.boolean("x"); }), "symbol x is already declared (of sort Real)");
  EXPECT_EQ(errorOf([&] { ctx.real("and"); }), "cannot declare the predefined symbol and");
  // The printer uses @t1 for shared subterms, as PrintAsSmtLib shows, and a | inside a name would
  // end its quoted form |...| early.
  EXPECT_NE(errorOf([&] { ctx.real("@t1"); }), "");
  EXPECT_NE(errorOf([&] { ctx.real("a|b"); }), "");
  EXPECT_EQ(ctx.real("a b").toString(), "|a b|");
  // The two are x and "a b"; the four refused declarations left nothing behind.
  EXPECT_EQ(ctx.constants().size(), 2u);
}

TEST(Terms, IllSortedTermsAreRefusedWithTheCompilersMessages) {
  Context ctx;
  const Term x = ctx.real("x"), p = ctx.boolean("p");
  struct Case {
    std::function<Term()> make;
    const char* message;
  };
  const Case cases[] = {
      {[&] { return x + p; }, "+ expects Real arguments, found p"},
      {[&] { return p * 2; }, "* expects Real arguments, found p"},
      {[&] { return p <= x; }, "<= expects Real arguments, found p"},
      {[&] { return !x; }, "not expects Bool arguments, found x"},
      {[&] { return x && p; }, "and expects Bool arguments, found x"},
      {[&] { return x == p; }, "= expects Real arguments, found p"},
      {[&] { return ite(x, x, x); }, "the condition of ite must be Bool"},
      {[&] { return ite(p, x, p); }, "the branches of ite have different sorts: (ite p x p)"},
      {[&] { return compare(Comparison::Less, {x}); }, "< given 1 arguments: (< x)"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.make), c.message);
  Context other;
  EXPECT_EQ(errorOf([&] { return x + other.real("x"); }), "terms of different contexts cannot be combined");
  EXPECT_EQ(errorOf([&] { return Term() + x; }), "null term");
}

TEST(Terms, PrintAsSmtLib) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y"), p = ctx.boolean("p");
  // SMT-LIB has no negative or fractional literals for such values, so -1/3 is written as a
  // negation around a division.
  EXPECT_EQ((x + 2 * y <= Rational("-1/3")).toString(), "(<= (+ x (* 2 y)) (- (/ 1 3)))");
  EXPECT_EQ(implies(p, xorOf(p, x != y)).toString(), "(=> p (xor p (distinct x y)))");
  EXPECT_EQ(compare(Comparison::LessEqual, {x, y, ctx.number(3)}).toString(), "(<= x y 3)");
  EXPECT_EQ((-ctx.number(Rational(5, 2))).toString(), "(- (/ 5 2))");
  EXPECT_EQ((-ctx.number(Rational(5, 2))).numeral(), Rational(-5, 2));
  const Term s = (x + y) * 3;
  // s occurs twice and gets a let name. x also occurs more than once but stays as it is, since a
  // plain constant gains nothing from a name.
  EXPECT_EQ((s <= s + x).toString(), "(let ((@t1 (* (+ x y) 3))) (<= @t1 (+ @t1 x)))");
  EXPECT_EQ(s.op(), "*");
  EXPECT_EQ(s.children().size(), 2u);
  // A value made again is the same node; written out it stays a numeral,
  // never a let-bound name.
  const Rational third("-1/3");
  const Term uses = x * third + y * third <= third;
  EXPECT_TRUE(ctx.number(third).same(uses.children()[1]));
  EXPECT_EQ(uses.toString(), "(<= (+ (* x (- (/ 1 3))) (* y (- (/ 1 3)))) (- (/ 1 3)))");
  // Solved with the shared value in three places, across push and pop.
  Solver solver(ctx);
  // Multiplying the shared constraint by -3 turns it into x + y >= 1. That agrees with x >= 1
  // (take y = 0) and contradicts x + y <= 0 after the pop.
  solver.push();
  solver.add(uses && x >= 1);
  ASSERT_EQ(solver.check(), Result::Sat);
  solver.pop();
  solver.add(uses && x + y <= 0);
  EXPECT_EQ(solver.check(), Result::Unsat);
}

TEST_P(Engines, SatModelIsExactAndSatisfiesEveryAssertion) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y"), p = ctx.boolean("p");
  Solver s(ctx, GetParam());
  EXPECT_EQ(s.engine(), GetParam());
  s.add(x + 2 * y <= 3);
  s.add(x > Rational("1/3"));
  s.add(implies(p, y >= x / 7));
  s.add(p || x >= 10);
  s.add(distinct({x, y, ctx.number(0)}));
  s.add(ite(p, y, x) < 100);
  // The assertions leave room for both values of p: true with x = 1, y = 1/2, or false with x =
  // 10, y = -4. The checks below therefore test relations between values and never a particular
  // model.
  ASSERT_EQ(s.check(), Result::Sat);
  expectModelSatisfies(s);
  const Model m = s.model();
  EXPECT_EQ(m.value(x + y), m.value(x) + m.value(y));
  EXPECT_EQ(m.eval(2 * x).numeral(), m.value(x) * 2);
  EXPECT_EQ(m.constants().size(), 3u);
  // Only the text before the value is compared, because p may be true or false here.
  EXPECT_NE(m.toString().find("(define-fun p () Bool "), std::string::npos);
}

// A solver declares a context's constants as its terms first bring them,
// each solver for itself; constants made after all earlier ones were met
// are declared when a term brings them.
TEST(Solver, DeclaresConstantsAsTermsFirstBringThem) {
  Context ctx;
  const Term a = ctx.real("a"), b = ctx.real("b");
  Solver s(ctx), t(ctx);
  s.add(b > 1);
  s.add(a + b < 5);  // every constant of the context met
  const Term c = ctx.real("c");
  const Term p = ctx.boolean("p");
  s.add(a <= 2);  // nothing new
  s.add(implies(p, c >= a));
  t.add(c == 7);
  ASSERT_EQ(s.check(), Result::Sat);
  ASSERT_EQ(t.check(), Result::Sat);
  std::vector<std::string> names;
  for (const Term& k : s.model().constants()) names.push_back(k.name());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "p", "c"}));
  ASSERT_EQ(t.model().constants().size(), 1u);
  EXPECT_EQ(t.model().value(c), Rational(7));
  expectModelSatisfies(s);
}

TEST_P(Engines, OutOfTheLogicIsRefusedAtAdd) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y");
  Solver s(ctx, GetParam());
  EXPECT_EQ(errorOf([&] { s.add(x * y > 1); }), "non-linear term (* x y) (a product of two non-constant terms)");
  EXPECT_EQ(errorOf([&] { s.add(x / y > 1); }), "non-linear term (/ x y) (division by a non-constant term)");
  EXPECT_EQ(errorOf([&] { s.add(x + 1); }), "expected a Bool term, found a Real term: (+ x 1)");
  // A product with a factor that folds to a constant is linear, as in a script.
  s.add((x - x + 2) * y > 1);
  EXPECT_EQ(s.check(), Result::Sat);
  EXPECT_GT(s.model().value(y), Rational(1, 2));
}

// A division by zero is one unspecified function of the dividend, as in
// SMT-LIB 2: equal dividends, equal values; a divisor that folds to zero is
// zero.
TEST_P(Engines, DivisionByZeroIsOneUnspecifiedFunction) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y");
  Solver s(ctx, GetParam());
  s.add(x / 0 == 1);
  s.add(y / (x - x) == 2);
  ASSERT_EQ(s.check(), Result::Sat);
  EXPECT_EQ(s.model().value(x / Rational("0.0")), Rational(1));
  EXPECT_EQ(s.model().value(y / 0 / 4), Rational(1, 2));
  EXPECT_NE(s.model().value(x), s.model().value(y));
  s.push();
  s.add(x == y);
  EXPECT_EQ(s.check(), Result::Unsat);
  s.pop();
  s.add(x - y == 3);
  s.add((y + 3) / 0 == 5);
  EXPECT_EQ(s.check(), Result::Unsat);
}

TEST_P(Engines, PushPopAndReset) {
  Context ctx;
  const Term x = ctx.real("x");
  Solver s(ctx, GetParam());
  s.add(x >= 0);
  s.push();
  s.add(x < 0);
  EXPECT_EQ(s.levels(), 1u);
  EXPECT_EQ(s.check(), Result::Unsat);
  // One level is already open, so push(2) makes three and pop(3) removes them all, x < 0 included.
  // Only x >= 0 remains, at level 0, which cannot be popped.
  s.push(2);
  s.pop(3);
  EXPECT_EQ(s.assertions().size(), 1u);
  EXPECT_EQ(s.check(), Result::Sat);
  EXPECT_EQ(errorOf([&] { s.pop(); }), "cannot pop 1 levels, only 0 pushed");
  s.add(x < 0);
  EXPECT_EQ(s.check(), Result::Unsat);
  // The second x < 0 was added at level 0, out of reach of pop, so only reset can remove it.
  s.reset();
  EXPECT_TRUE(s.assertions().empty());
  s.add(x == 5);  // constants stay usable after reset
  ASSERT_EQ(s.check(), Result::Sat);
  EXPECT_EQ(s.model().value(x), Rational(5));
}

TEST_P(Engines, AssumptionsAndUnsatCores) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y"), p = ctx.boolean("p"), q = ctx.boolean("q");
  Solver s(ctx, GetParam());
  s.add(x + y <= 1, "sum");
  s.add(x >= 0, "xpos");
  s.add(y >= 0);
  s.add(implies(p, x >= 2));
  EXPECT_EQ(s.check({q}), Result::Sat);
  // p forces x >= 2, and with y >= 0 the sum is at least 2, against x + y <= 1. q takes no part,
  // so p alone is the failed assumption.
  EXPECT_EQ(s.check({p, q}), Result::Unsat);
  const std::vector<Term> failed = s.failedAssumptions();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].same(p));
  // A core lists named assertions only: y >= 0 and the implication are needed too but have no
  // name, while xpos has a name but is not needed.
  EXPECT_EQ(s.unsatCore(), std::vector<std::string>{"sum"});
  s.push();
  s.add(y >= 2, "ybig");
  EXPECT_EQ(s.check(), Result::Unsat);
  // Here x >= 0 is needed as well: with y >= 2 it makes the sum at least 2. The names are expected
  // in the order in which they were asserted.
  EXPECT_EQ(s.unsatCore(), (std::vector<std::string>{"sum", "xpos", "ybig"}));
  s.pop();
  EXPECT_EQ(s.check({x >= 1 && y >= 1}), Result::Unsat);
  EXPECT_EQ(s.unsatCore(), std::vector<std::string>{"sum"});
  // Names are the solver's for good, and never a constant's.
  EXPECT_EQ(errorOf([&] { s.add(x >= 0, "ybig"); }), "symbol ybig is already declared");
  EXPECT_EQ(errorOf([&] { s.add(x >= 0, "x"); }), "symbol x is already declared");
  EXPECT_NE(errorOf([&] { ctx.real("sum"); }), "");
  // The last check answered unsat, so there is no model to hand out, although earlier checks were
  // sat.
  EXPECT_EQ(errorOf([&] { s.model(); }), "no model: the last check-sat did not answer sat");
}

TEST(Solver, ModelsOutliveChangesForConstantsOnly) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y");
  Solver s(ctx);
  s.add(x == 3);
  s.add(y == x + 1);
  ASSERT_EQ(s.check(), Result::Sat);
  const Model m = s.model();
  s.add(y >= 0);
  // The values of constants stay readable in m after the solver changes, but a compound term is
  // refused, even though the new assertion y >= 0 happens to hold in m.
  EXPECT_EQ(m.value(y), Rational(4));
  EXPECT_EQ(errorOf([&] { m.eval(x + y); }), "no model: the assertions changed since the last check-sat");
  ASSERT_EQ(s.check(), Result::Sat);
  // Declaring z in the context is not enough: the solver learns of a constant through what is
  // added to it.
  EXPECT_EQ(errorOf([&] { s.model().eval(ctx.real("z") > 0); }), "unknown constant z (not in the solver)");
}

TEST(Solver, EvalCompletesUnseenConstantsOnlyWhenAsked) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y"), p = ctx.boolean("p");
  Solver s(ctx);
  // sum is built and asserted before the check, so the solver knows this node; shared, built later
  // over z, is unknown to it. The cases mix both kinds under one root.
  const Term sum = x + y;
  s.add(x == 3 && y == x + 1 && p && sum >= 0);
  ASSERT_EQ(s.check(), Result::Sat);
  const Model m = s.model();
  // z and q: constants of the context the solver never saw.
  const Term z = ctx.real("z"), q = ctx.boolean("q");
  const Term shared = z + x;
  struct Case {
    Term term;
    const char* value;    // with completion (z is 0, q false), as SMT-LIB text
    const char* refused;  // without: the first constant the solver has not seen
  };
  // With x = 3, y = 4, z = 0 and q false, shared is 3 and sum is 7. So (shared + shared) * 2 is
  // 12, ite(q, z, sum) + sum is 7 + 7 = 14, and the last case takes shared and gives 3/2. Without
  // completion the constant reported is the first one met from left to right: ite(q, z, sum) names
  // q, not z.
  const Case cases[] = {
      {z, "0", "z"},
      {q, "false", "q"},
      {z + x + 1, "4", "z"},
      {2 * z - y, "(- 4)", "z"},
      {z > -1, "true", "z"},
      {q || !p, "false", "q"},
      {(shared + shared) * 2, "12", "z"},
      // sum was copied into the solver: it sits under a copy made for eval.
      {ite(q, z, sum) + sum, "14", "q"},
      {ite(z == 0, shared, sum) / 2, "(/ 3 2)", "z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.eval(c.term, true).toString(), c.value) << c.term;
    EXPECT_EQ(errorOf([&] { m.eval(c.term); }), std::string("unknown constant ") + c.refused + " (not in the solver)")
        << c.term;
  }
  // Completion declared nothing: the model and the solver are as they were.
  EXPECT_EQ(m.eval(sum * 2).toString(), "14");
  EXPECT_EQ(s.toSmt2().find("declare-const z"), std::string::npos);
  // value() on a lone unseen constant gives the default 0, while a compound term such as z + 1 is
  // refused, as by eval without completion.
  EXPECT_EQ(m.value(z), Rational(0));
  EXPECT_EQ(errorOf([&] { m.value(z + 1); }), "unknown constant z (not in the solver)");
  s.add(z > 5);
  EXPECT_EQ(errorOf([&] { m.eval(z + x, true); }), "no model: the assertions changed since the last check-sat");
  ASSERT_EQ(s.check(), Result::Sat);
  // Now that z is asserted it has a real model value: z > 5 and x = 3 put the sum above 8, where
  // completion would have given 3.
  EXPECT_GT(s.model().eval(z + x, true).numeral(), Rational(8));
}

// Pigeonhole: `holes` + 1 pigeons in `holes` holes, unsat.
static void addPigeonhole(Context& ctx, Solver& s, int holes) {
  // in[i][h] says that pigeon i sits in hole h. Each pigeon gets one clause asking for some hole,
  // and each pair of pigeons one clause per hole forbidding both: 5 + 4 * 10 = 45 assertions for 4
  // holes. The constants are named by i and h, so a second call in the same context reuses those
  // it shares with the first.
  std::vector<std::vector<Term>> in(holes + 1);
  for (int i = 0; i <= holes; ++i) {
    for (int h = 0; h < holes; ++h) in[i].push_back(ctx.boolean("p" + std::to_string(i) + "_" + std::to_string(h)));
    s.add(orOf(in[i]));
  }
  for (int h = 0; h < holes; ++h)
    for (int i = 0; i <= holes; ++i)
      for (int j = i + 1; j <= holes; ++j) s.add(!in[i][h] || !in[j][h]);
}

TEST(Solver, TimeLimitAnswersUnknown) {
  // 11 pigeons in 10 holes: far beyond a millisecond.
  Context ctx;
  Solver s(ctx);
  addPigeonhole(ctx, s, 10);
  s.setTimeout(0.001);
  EXPECT_EQ(s.check(), Result::Unknown);
  EXPECT_EQ(s.reasonUnknown(), "timeout");
  EXPECT_NE(errorOf([&] { s.setTimeout(-1); }), "");
}

TEST(Solver, StatisticsCountTheSearch) {
  // 5 pigeons in 4 holes: decided, with conflicts (whatever the machine's speed).
  Context ctx;
  Solver s(ctx);
  addPigeonhole(ctx, s, 4);
  EXPECT_EQ(s.check(), Result::Unsat);
  bool counted = false;
  // Statistics come as pairs of key and text, so the scan relies on no order and takes any text
  // but "0" as a positive count.
  for (const auto& entry : s.statistics()) counted = counted || (entry.first == ":conflicts" && entry.second != "0");
  EXPECT_TRUE(counted);
}

TEST(Solver, SessionTimeIsCountedOnlyWhileOn) {
  Context ctx;
  Solver s(ctx);
  // -1 marks an absent key; neither a time nor a count can be negative, so it cannot be mistaken
  // for a figure.
  auto figure = [&](const char* key) -> double {
    for (const auto& entry : s.statistics())
      if (entry.first == key) return std::stod(entry.second);
    return -1;
  };
  auto sessionTime = [&]() { return figure(":session-time"); };
  addPigeonhole(ctx, s, 4);
  EXPECT_EQ(s.check(), Result::Unsat);
  EXPECT_EQ(sessionTime(), -1);  // off: no figure
  s.setSessionTiming(true);
  EXPECT_EQ(sessionTime(), 0);  // the check before does not count
  s.push();
  addPigeonhole(ctx, s, 5);  // compiling counts, as every check does
  const double compiled = sessionTime();
  EXPECT_GT(compiled, 0);
  EXPECT_EQ(s.check(), Result::Unsat);
  const double checked = sessionTime();
  EXPECT_GT(checked, compiled);
  // A failing command counts too; timing off stops the count.
  EXPECT_NE(errorOf([&] { s.pop(2); }), "");
  const double failed = sessionTime();
  EXPECT_GT(failed, checked);
  s.setSessionTiming(false);
  // This closes the level opened by the timed push. It can succeed only because the refused pop(2)
  // removed nothing. The smaller pigeonhole stays at level 0, so the next check is still unsat.
  s.pop();
  EXPECT_EQ(s.check(), Result::Unsat);
  s.setSessionTiming(true);
  // Exact equality is meant: the pop and the check made while timing was off must add nothing, and
  // turning timing on again must not restart the count.
  EXPECT_EQ(sessionTime(), failed);
  // Every timed call is counted: push, the declarations and assertions, the
  // check and the failed pop at least; the untimed ones are not.
  const double calls = figure(":session-calls");
  EXPECT_GE(calls, 4);
  s.push();
  // Exactly one more call: the push counts, and reading the statistics does not.
  EXPECT_EQ(figure(":session-calls"), calls + 1);
}

TEST(Solver, ReadsScriptsAndAdoptsTheirConstants) {
  Context ctx;
  Solver s(ctx);
  const std::string printed = s.readSmt2(
      "(set-logic QF_LRA)\n(declare-const a Real)\n(define-fun twice ((v Real)) Real (* 2 v))\n"
      "(assert (> (twice a) 1))\n(check-sat)\n(get-info :name)\n");
  EXPECT_EQ(printed, "sat\n(:name \"hylra-smt2\")\n");
  // The script declared a in ctx itself, so this call returns that constant. With 2 * a > 1 from
  // the script and a < 1 from here, the value lies strictly between 1/2 and 1.
  const Term a = ctx.real("a");
  s.add(a < 1);
  ASSERT_EQ(s.check(), Result::Sat);
  EXPECT_GT(s.model().value(a), Rational(1, 2));
  // Commands run one by one, so a > 1 is already asserted when the second line fails. Together
  // with a < 1 it makes the next check unsat. The position points at b itself, not at the start of
  // its command.
  EXPECT_EQ(errorOf([&] { s.readSmt2("(assert (> a 1))\n(assert (> b 1))"); }), "line 2 column 12: unknown constant b");
  EXPECT_EQ(s.check(), Result::Unsat);  // the first assertion stayed
  EXPECT_EQ(errorOf([&] { s.readSmt2("(set-option :global-declarations false)"); }),
            "line 1 column 1: option :global-declarations is set by the library");
  EXPECT_EQ(errorOf([&] { s.readSmt2("(declare-const a Bool)"); }), "line 1 column 16: symbol a is already declared");
  s.readSmt2("(reset)");
  EXPECT_EQ(s.check(), Result::Sat);
  EXPECT_EQ(errorOf([&] { s.readSmt2File("/nonexistent/x.smt2"); }), "cannot open /nonexistent/x.smt2");
}

TEST(Solver, PrintedAssertionsReadBackToTheSameAnswers) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("odd name"), p = ctx.boolean("p");
  Solver s(ctx);
  const Term shared = 3 * x - y / 2;
  s.add(shared <= 4 && (p || shared >= Rational("-7/3")), "first");
  s.add(ite(p, x, y) > shared);
  s.push();
  s.add(x >= 100 && y <= 0, "big");
  const std::string script = s.toSmt2();
  // Unsat must come first, while the level holding "big" is open: x >= 100 and y <= 0 make shared
  // at least 300, against shared <= 4. The pop then leaves a satisfiable set, for example p true,
  // x = 0, y = 1.
  for (Result expected : {Result::Unsat, Result::Sat}) {
    if (expected == Result::Sat) s.pop();
    ASSERT_EQ(s.check(), expected);
    // A context of its own ensures that every declaration the copy uses comes from the printed
    // script.
    Context fresh;
    Solver copy(fresh);
    // The answer compared is that of the check-sat contained in the printed text; the copy is
    // never checked directly.
    const std::string printed = copy.readSmt2(s.toSmt2());
    EXPECT_EQ(printed, expected == Result::Sat ? "sat\n" : "unsat\n") << s.toSmt2();
  }
  EXPECT_NE(script.find("(assert (! (and (>= x 100) (<= |odd name| 0)) :named big))"), std::string::npos) << script;
  EXPECT_NE(script.find("(declare-const |odd name| Real)"), std::string::npos) << script;
}

TEST_P(Engines, SharedSubtermsAreCompiledOnce) {
  // t_{i+1} = t_i + t_i: 200 levels are 2^200 paths and 400 nodes; as a tree
  // neither the compiler nor the model check would finish.
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y");
  Term t = x, b = x > 0;
  for (int i = 0; i < 200; ++i) {
    t = t + t;
    b = (b && t >= y) || (b && y >= t);  // Bool DAG: b appears twice in each level
  }
  Solver s(ctx, GetParam());
  // t is 2^200 * x, so this fixes x at 2^-200. b then asks only for x > 0 and, at each level, for
  // t >= y or y >= t, one of which holds whatever y is.
  s.add(t == 1);
  s.add(b);
  ASSERT_EQ(s.check(), Result::Sat);
  expectModelSatisfies(s);
  Rational power(1);
  for (int i = 0; i < 200; ++i) power = power * 2;
  EXPECT_EQ(s.model().value(x), Rational(1) / power);
  // This allows about 200 characters per level. Text that repeated shared terms would double in
  // size with each level.
  EXPECT_LT(s.toSmt2().size(), 40000u);
}

TEST(Solver, DeepTermsAreDecided) {
  // Nested additions beyond the recursion a default stack allows (a
  // sanitizer's frames are many times larger: fewer levels overflow it).
#if defined(__SANITIZE_ADDRESS__)
  const int levels = 20000;
#else
  const int levels = 200000;
#endif
  Context ctx;
  const Term x = ctx.real("x");
  Term t = x;
  for (int i = 0; i < levels; ++i) t = t + 1;
  Solver s(ctx);
  s.add(t == 0);
  ASSERT_EQ(s.check(), Result::Sat);
  // t is x + levels, so t == 0 leaves a single possible value for x. Evaluating t below has to
  // walk the same depth once more.
  EXPECT_EQ(s.model().value(x), Rational(-levels));
  EXPECT_EQ(s.model().value(t), Rational(0));
  // Printing and reading back are part of the test: the script must carry the deep term through
  // the printer and the parser as well.
  Solver again(ctx);
  again.readSmt2(s.toSmt2());
  EXPECT_EQ(again.check(), Result::Sat);
}

TEST(Solver, ManySmallIncrementalChecks) {
  Context ctx;
  Solver s(ctx);
  std::vector<Term> xs;
  for (int i = 0; i < 20; ++i) xs.push_back(ctx.real("v" + std::to_string(i)));
  // The 19 constraints chain into v19 - v0 >= 19.
  for (int i = 0; i + 1 < 20; ++i) s.add(xs[i] + 1 <= xs[i + 1]);
  for (int k = 0; k < 100; ++k) {
    s.push();
    // A bound of 18 is unsat, and 19 is sat with every link of the chain tight. k % 40 passes this
    // threshold several times, so a bound left behind by an earlier pop would turn a later sat
    // into unsat.
    s.add(xs[19] - xs[0] <= Rational(k % 40));
    ASSERT_EQ(s.check(), k % 40 >= 19 ? Result::Sat : Result::Unsat) << k;
    if (k % 40 >= 19) expectModelSatisfies(s);
    s.pop();
  }
}

INSTANTIATE_TEST_SUITE_P(Api, Engines, ::testing::Values(EngineKind::Online, EngineKind::Offline),
                         [](const ::testing::TestParamInfo<EngineKind>& info) {
                           return info.param == EngineKind::Online ? "online" : "offline";
                         });

// Optimisation. A check of the optimum on its model: an attained optimum is
// the objective's value in the model, one out of reach is strictly beyond
// it, and every assertion holds.
namespace {

void expectModelAgrees(const Optimize& o, const OptimizeObjective& h) {
  const Model m = o.model();
  for (const Term& a : o.assertions()) EXPECT_TRUE(m.boolValue(a)) << a;
  const OptimumValue v = h.value();
  // An unbounded optimum has no finite number to compare with; the assertions were still checked
  // above.
  if (v.isUnbounded()) return;
  const Rational got = m.value(h.term());
  if (v.epsilon == 0)
    EXPECT_EQ(got, v.value) << h.term();
  else if (h.isMaximize())
    EXPECT_LT(got, v.value) << h.term();
  else
    EXPECT_GT(got, v.value) << h.term();
}

}  // namespace

TEST(Optimize, OneObjectiveFindsItsExactOptimum) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y"), p = ctx.boolean("p");
  struct Case {
    std::vector<Term> assertions;
    Term objective;
    bool maximize;
    const char* optimum;
  };
  // In the second case x + 3 * y is 2 * (x + y) + (y - x), at least 2 - 1/2 = 3/2, reached at x =
  // 3/4, y = 1/4. In the case with p, y <= -1 makes p false, so the limit is 4 and not 10. In the
  // last one 0 * x vanishes and the objective is the constant 3.
  const Case cases[] = {
      {{x + 2 * y <= 3, y >= Rational("1/3")}, x, true, "7/3"},
      {{x + y >= 1, x - y <= Rational(1, 2), y <= 5}, x + 3 * y, false, "3/2"},
      {{x >= 0}, x, true, "oo"},
      {{x <= y, y <= 4}, x - y, false, "-oo"},
      {{x<3, x> - 1}, 2 * x + 1, true, "7 - epsilon"},
      {{x > Rational("-2/5")}, x, false, "-2/5 + epsilon"},
      // Strictness inside a disjunction: the best region is open, the other closed.
      {{(x < 7 && x > 5) || x <= 3}, x, true, "7 - epsilon"},
      {{implies(p, x <= 10), implies(!p, x <= 4), p == (y > 0), y <= -1}, x, true, "4"},
      {{x == 5}, ctx.number(Rational(3)) + 0 * x, true, "3"},
  };
  for (const Case& c : cases) {
    // A new Optimize per case keeps the assertions and objectives of one case out of the next; the
    // terms can be shared because the context is the same.
    Optimize o(ctx);
    for (const Term& a : c.assertions) o.add(a);
    const OptimizeObjective h = c.maximize ? o.maximize(c.objective) : o.minimize(c.objective);
    ASSERT_EQ(o.check(), Result::Sat) << c.objective;
    EXPECT_EQ(h.value().toString(), c.optimum) << c.objective;
    EXPECT_EQ(h.lower(), h.value());
    EXPECT_EQ(h.upper(), h.value());
    expectModelAgrees(o, h);
  }
}

TEST(Optimize, OptimumValueFields) {
  Context ctx;
  const Term x = ctx.real("x");
  Optimize o(ctx);
  o.add(x < Rational(5, 2));
  o.add(x >= -1);
  // y occurs in no assertion, so nothing bounds it and its minimum is -oo.
  const OptimizeObjective up = o.maximize(x), down = o.minimize(x), ray = o.minimize(ctx.real("y"));
  ASSERT_EQ(o.check(), Result::Sat);
  EXPECT_TRUE(up.value().isFinite());
  EXPECT_EQ(up.value().value, Rational(5, 2));
  // x < 5/2 is strict: the optimum is approached from below and not reached, which is an epsilon
  // of -1. The closed bound x >= -1 gives 0.
  EXPECT_EQ(up.value().epsilon, -1);
  EXPECT_EQ(down.value().value, Rational(-1));
  EXPECT_EQ(down.value().epsilon, 0);
  EXPECT_TRUE(ray.value().isUnbounded());
  EXPECT_FALSE(ray.value().maximize);
  EXPECT_EQ(ray.value().toString(), "-oo");
  EXPECT_TRUE(up.isMaximize() && !down.isMaximize());
  EXPECT_TRUE(up.term().same(x));
}

// x + y <= 10, x <= 6, y <= 8: maximising x then y gives 6 and 4 in
// lexicographic order, 6 and 8 each on its own.
TEST(Optimize, LexicographicAndBoxPriorities) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y");
  for (ObjectivePriority priority : {ObjectivePriority::Lexicographic, ObjectivePriority::Box}) {
    Optimize o(ctx);
    const bool box = priority == ObjectivePriority::Box;
    // The priority is set only for box, so the other round also checks that lexicographic is the
    // default.
    if (box) o.setPriority(priority);
    EXPECT_EQ(o.priority(), priority);
    o.add(x + y <= 10);
    o.add(x <= 6);
    o.add(y <= 8);
    const OptimizeObjective hx = o.maximize(x), hy = o.maximize(y);
    ASSERT_EQ(o.check(), Result::Sat);
    EXPECT_EQ(hx.value().toString(), "6");
    // In lexicographic order x is held at 6, which leaves y <= 4. In box order y is optimised
    // alone and reaches 8, where x is at most 2, so that model cannot also show the optimum of hx.
    EXPECT_EQ(hy.value().toString(), box ? "8" : "4");
    // The model attains both optima in lexicographic order, the last one in box.
    expectModelAgrees(o, hy);
    if (!box) expectModelAgrees(o, hx);
  }
  // An unbounded or unreached optimum keeps nothing for the objectives after it.
  Optimize o(ctx);
  o.add((x < 3) || (x > 5 && x < 7));
  o.add(y >= 0);
  // If x were held near 7 after the first objective, x + y could not fall below 5. The expected
  // -oo shows that x is free again, and the 0 for y that the unbounded sum holds nothing either.
  const OptimizeObjective hx = o.maximize(x), hs = o.minimize(x + y), hy = o.minimize(y);
  ASSERT_EQ(o.check(), Result::Sat);
  EXPECT_EQ(hx.value().toString(), "7 - epsilon");
  EXPECT_EQ(hs.value().toString(), "-oo");
  EXPECT_EQ(hy.value().toString(), "0");
  expectModelAgrees(o, hy);
}

TEST(Optimize, ObjectivesArePushedAndPoppedLikeAssertions) {
  Context ctx;
  const Term x = ctx.real("x"), y = ctx.real("y");
  Optimize o(ctx);
  o.add(x <= 10);
  o.add(y <= 3);
  const OptimizeObjective hx = o.maximize(x);
  o.push();
  o.add(x <= y);
  // Inside the level x <= y <= 3, so x reaches 3. Keeping that forces y = 3, and y - x is 0.
  const OptimizeObjective hy = o.minimize(y - x);
  ASSERT_EQ(o.objectives().size(), 2u);
  ASSERT_EQ(o.check(), Result::Sat);
  EXPECT_EQ(hx.value().toString(), "3");
  EXPECT_EQ(hy.value().toString(), "0");
  o.pop();
  ASSERT_EQ(o.objectives().size(), 1u);
  EXPECT_TRUE(o.objectives()[0].term().same(x));
  EXPECT_EQ(hy.value().toString(), "0");  // the last check's optima stay readable
  ASSERT_EQ(o.check(), Result::Sat);
  EXPECT_EQ(hx.value().toString(), "10");
  EXPECT_EQ(o.model().value(x), Rational(10));
  // The check after the pop ran without this objective, so its handle no longer has a value to
  // read.
  EXPECT_EQ(errorOf([&] { hy.value(); }), "no optimum: the objective was not declared at the last check");
  // Without objectives an Optimize decides like a Solver.
  o.reset();
  EXPECT_TRUE(o.objectives().empty());
  o.add(x > 1);
  EXPECT_EQ(o.check(), Result::Sat);
  EXPECT_EQ(errorOf([&] { hx.value(); }), "no optimum: the objective was not declared at the last check");
  // Assumptions restrict the optimum of one check only.
  const OptimizeObjective h = o.minimize(x);
  ASSERT_EQ(o.check({x >= 4}), Result::Sat);
  EXPECT_EQ(h.value().toString(), "4");
  ASSERT_EQ(o.check(), Result::Sat);
  // Without the assumption only x > 1 remains, whose lower end is open: the 4 of the check before
  // must not persist.
  EXPECT_EQ(h.value().toString(), "1 + epsilon");
}

TEST(Optimize, ErrorsAndAnswersWithoutOptima) {
  Context ctx, other;
  const Term x = ctx.real("x"), y = ctx.real("y"), p = ctx.boolean("p");
  Optimize o(ctx);
  o.add(x <= 1);
  const OptimizeObjective h = o.maximize(x);
  EXPECT_EQ(errorOf([&] { h.value(); }), "no optimum: the last check did not answer sat");
  EXPECT_EQ(errorOf([&] { o.maximize(p); }), "the objective of maximize must be a Real term, not Bool");
  EXPECT_EQ(errorOf([&] { o.minimize(x <= y); }), "the objective of minimize must be a Real term, not Bool");
  EXPECT_EQ(errorOf([&] { o.maximize(x * y); }), "non-linear term (* x y) (a product of two non-constant terms)");
  EXPECT_EQ(errorOf([&] { o.maximize(other.real("x")); }), "the term belongs to another context than the solver");
  EXPECT_EQ(errorOf([&] { o.maximize(Term()); }), "null term");
  EXPECT_EQ(errorOf([] { OptimizeObjective().value(); }), "no objective");
  // A refused objective is not declared.
  EXPECT_EQ(o.objectives().size(), 1u);
  ASSERT_EQ(o.check(), Result::Sat);
  EXPECT_EQ(h.value().toString(), "1");
  // x <= 1 and x > 2 conflict. The optimum 1 from the earlier check must not be readable after the
  // unsat answer.
  o.add(x > 2);
  EXPECT_EQ(o.check(), Result::Unsat);
  EXPECT_EQ(errorOf([&] { h.value(); }), "no optimum: the last check did not answer sat");
}

// An objective with shared subterms: ((x + x) + (x + x)) ... 64 times, 2^64 x,
// is a DAG of 65 sums and is neither compiled nor labelled along its paths.
TEST(Optimize, SharedObjectiveIsOptimisedOnItsDag) {
  Context ctx;
  const Term x = ctx.real("x");
  Term t = x;
  for (int i = 0; i < 64; ++i) t = t + t;
  Optimize o(ctx);
  o.add(x <= Rational(3, 4));
  const OptimizeObjective h = o.maximize(t);
  ASSERT_EQ(o.check(), Result::Sat);
  // The objective is 2^64 * x, and its coefficient is one too large for an unsigned 64-bit word.
  // The optimum 13835058055282163712 is therefore computed with exact numbers on both sides.
  EXPECT_EQ(h.value().value, Rational("18446744073709551616") * Rational(3, 4));
  EXPECT_EQ(o.model().value(x), Rational(3, 4));
}
