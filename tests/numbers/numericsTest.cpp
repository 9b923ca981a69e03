// Values a + b·ε and bounds with infinities: order, arithmetic, traits and
// output.  Every comparison operator is checked against a reference order of
// the extended reals with an infinitesimal.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "numbers/numerics.h"
#include "numbersTestSupport.h"

namespace {

// Checks values of the form a + b·ε, and upper and lower bounds that may be infinite, against a
// small independent model. Each operand is mapped by an overload of at() to a Position, order()
// compares two positions, and expectOrder() requires all six operators to agree with that result.
// The order tests run this over pairs drawn from a shared list of values and from bounds built on
// it. The remaining tests check arithmetic, accessors, traits and printed text against literal
// expectations.
typedef WithInfinitesimal<FastRational> Value;

Value v(const FastRational& a, const FastRational& b = FastRational()) { return Value(a, b); }

// Reference position of a value on the extended line: (infinity, a, b),
// compared lexicographically; infinity is -1, 0 or 1.
struct Position {
  int infinity;
  FastRational a, b;
};
// Two positions at the same infinity are equal whatever a and b hold, so the finite parts are read
// only when both are finite. The coefficient b decides only on equal a: 1 + 5ε comes before 2 - 7ε
// because 1 < 2.
int order(const Position& x, const Position& y) {
  if (x.infinity != y.infinity) return x.infinity < y.infinity ? -1 : 1;
  if (x.infinity != 0) return 0;
  if (x.a != y.a) return x.a < y.a ? -1 : 1;
  if (x.b != y.b) return x.b < y.b ? -1 : 1;
  return 0;
}
Position at(const Value& x) { return {0, x.standardValue, x.epsilonCoefficient}; }
// An infinite bound maps to a fixed position with zero finite parts, so whatever finite value it
// still stores cannot influence the expected order.
Position at(const upperBoundQ& u) { return u.isInfinite ? Position{1, 0, 0} : at(u.finiteValue); }
Position at(const lowerBoundQ& l) { return l.isInfinite ? Position{-1, 0, 0} : at(l.finiteValue); }

// All six comparison operators of x and y agree with the reference order.
template <class X, class Y>
void expectOrder(const X& x, const Y& y) {
  // Argument order matters: x and y may have different types, and each order of types exercises
  // its own operators, which is why callers with mixed types call this twice.
  int c = order(at(x), at(y));
  std::string where = text(x) + " vs " + text(y);
  EXPECT_EQ(x < y, c < 0) << where;
  EXPECT_EQ(x <= y, c <= 0) << where;
  EXPECT_EQ(x > y, c > 0) << where;
  EXPECT_EQ(x >= y, c >= 0) << where;
  EXPECT_EQ(x == y, c == 0) << where;
  EXPECT_EQ(x != y, c != 0) << where;
}

// Built once and returned by reference. The list need not be sorted, since the expected order
// comes from the reference model: 333/1000 stands after 1/3 although it is smaller.
const std::vector<Value>& values() {
  static const std::vector<Value> all = {v(q("-99999999999999999999")),
                                         v(-1),
                                         v(0, -5),
                                         v(0, FastRational(-1, 2)),
                                         v(0),
                                         v(0, 1),
                                         v(FastRational(1, 3), -1000),
                                         v(FastRational(1, 3)),
                                         v(FastRational(333, 1000)),
                                         v(1),
                                         v(1, 1),
                                         v(1, 5),
                                         v(2, -7),
                                         v(2, q("99999999999999999999")),
                                         v(q("4294967296", "3"), -1)};
  return all;
}

TEST(WithInfinitesimal, LexicographicOrder) {
  for (const Value& x : values())
    for (const Value& y : values()) expectOrder(x, y);
  EXPECT_TRUE(v(1, 0) < v(1, 1));
  EXPECT_TRUE(v(1, 5) < v(2, -7));
  EXPECT_TRUE(v(2, -7) <= v(2, -7));
  EXPECT_FALSE(v(2, -7) < v(2, -7));
}

TEST(WithInfinitesimal, ComponentWiseArithmetic) {
  // Here x = 1/2 - ε and y = 3 + ε/4, so the sum is 7/2 - 3/4ε: the standard parts and the
  // coefficients are added separately. Scaling by a rational applies to both parts, as in y /
  // (3/2) = 2 + 1/6ε.
  Value x = v(FastRational(1, 2), -1), y = v(3, FastRational(1, 4));
  EXPECT_EQ(x + y, v(FastRational(7, 2), FastRational(-3, 4)));
  EXPECT_EQ(x - y, v(FastRational(-5, 2), FastRational(-5, 4)));
  EXPECT_EQ(-x, v(FastRational(-1, 2), 1));
  EXPECT_EQ(x * FastRational(4), v(2, -4));
  EXPECT_EQ(FastRational(-4) * x, v(-2, 4));
  EXPECT_EQ(y / FastRational(3, 2), v(2, FastRational(1, 6)));
  EXPECT_EQ(Value(), v(0, 0));
  EXPECT_EQ(Value(FastRational(7)), v(7, 0));
  Value z = x;
  z += y;
  EXPECT_EQ(z, x + y);
  z -= y;
  EXPECT_EQ(z, x);
  z *= FastRational(-2);
  EXPECT_EQ(z, v(-1, 2));
  // Both parts are outside the word range, so the division starts from GMP values and must still
  // equal 1 - ε.
  Value big = v(q("4294967296"), q("-4294967296"));
  EXPECT_EQ(big / q("4294967296"), v(1, -1));
}

TEST(Bounds, ExtendedRealOrderBetweenBoundsAndValues) {
  // The second constructor argument marks the bound infinite. The last entry therefore stores 5
  // yet must rank as plus infinity, equal to the first one.
  std::vector<upperBoundQ> uppers = {upperBoundQ::plusInfinity(), upperBoundQ(v(0, -1)), upperBoundQ(v(5)),
                                     upperBoundQ(v(-3)), upperBoundQ(v(5), true)};
  std::vector<lowerBoundQ> lowers = {lowerBoundQ::minusInfinity(), lowerBoundQ(v(0, 1)), lowerBoundQ(v(5)),
                                     lowerBoundQ(v(7, -1)), lowerBoundQ(v(-3), true)};
  // Adding every value as an upper and as a lower bound makes equal finite positions occur across
  // all the types, not only within one.
  for (const Value& x : values()) {
    uppers.push_back(upperBoundQ(x));
    lowers.push_back(lowerBoundQ(x));
  }
  for (const upperBoundQ& u : uppers) {
    for (const upperBoundQ& w : uppers) expectOrder(u, w);
    for (const lowerBoundQ& l : lowers) {
      expectOrder(u, l);
      expectOrder(l, u);
    }
    for (const Value& x : values()) {
      expectOrder(u, x);
      expectOrder(x, u);
    }
  }
  for (const lowerBoundQ& l : lowers) {
    for (const lowerBoundQ& w : lowers) expectOrder(l, w);
    for (const Value& x : values()) {
      expectOrder(l, x);
      expectOrder(x, l);
    }
  }
  // An infinite bound ignores its stored finite part.
  EXPECT_FALSE(upperBoundQ(v(-100), true) < lowerBoundQ(v(100)));
  // This lower bound is minus infinity although it stores 100; comparing the stored 100 with -100
  // would wrongly report it as greater.
  EXPECT_FALSE(lowerBoundQ(v(100), true) > upperBoundQ(v(-100)));
  EXPECT_FALSE(upperBoundQ::plusInfinity() <= upperBoundQ(v(5)));
  EXPECT_TRUE(upperBoundQ(v(5)) <= upperBoundQ::plusInfinity());
}

TEST(Bounds, AccessorsTraitsAndDefaults) {
  upperBoundQ u(v(3, -1));
  EXPECT_FALSE(u.isPlusInfinity());
  EXPECT_EQ(u.getFiniteValue(), v(3, -1));
  EXPECT_EQ(Value(u), v(3, -1));
  // The accessor hands out a reference to the stored value, so writing through it changes the
  // bound itself.
  u.getFiniteValue() = v(4);
  EXPECT_EQ(u, v(4));
  EXPECT_TRUE(numeric_type<upperBoundQ>::isPlusInfinity(numeric_type<upperBoundQ>::plusInfinity()));
  EXPECT_FALSE(numeric_type<upperBoundQ>::isPlusInfinity(u));
  EXPECT_TRUE(numeric_type<lowerBoundQ>::isMinusInfinity(numeric_type<lowerBoundQ>::minusInfinity()));
  EXPECT_FALSE(numeric_type<lowerBoundQ>::isMinusInfinity(lowerBoundQ(v(0))));
  EXPECT_TRUE(lowerBoundQ::minusInfinity().isMinusInfinity());
  // A default bound is no bound.
  EXPECT_TRUE(upperBoundQ().isInfinite);
  EXPECT_TRUE(lowerBoundQ().isInfinite);
  EXPECT_EQ(numeric_type<FastRational>::size(FastRational(1, 3)), 64u);
  // 4294967296 is 2^32 and takes 33 bits, and the denominator 1 adds one more, giving 34; the word
  // value above counts as 64.
  EXPECT_EQ(numeric_type<FastRational>::size(q("4294967296")), 34u);
  EXPECT_TRUE(numeric_type<FastRational>::hasSize);
}

TEST(NumericsOutput, ValuesAndBounds) {
  // The epsilon term is left out when its coefficient is zero; otherwise the value is printed in
  // prefix form with the coefficient written out, even when it is 1. Finite bounds print exactly
  // like their values.
  const std::tuple<std::string, std::string> cases[] = {
      {text(v(5)), "5"},
      {text(v(5, -1)), "(+ 5 (* -1 epsilon))"},
      {text(v(FastRational(3, 2), FastRational(1, 2))), "(+ 3/2 (* 1/2 epsilon))"},
      {text(v(0)), "0"},
      {text(upperBoundQ(v(5))), "5"},
      {text(upperBoundQ(v(5, -1))), "(+ 5 (* -1 epsilon))"},
      {text(upperBoundQ::plusInfinity()), "+INF"},
      {text(lowerBoundQ(v(-2, 1))), "(+ -2 (* 1 epsilon))"},
      {text(lowerBoundQ::minusInfinity()), "-INF"},
      {text(v(q("4294967296"), q("1", "4294967296"))), "(+ 4294967296 (* 1/4294967296 epsilon))"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::get<0>(c), std::get<1>(c));
}

}  // namespace
