// FastRational: canonical word forms, the word/GMP boundary of every
// operation, cross-cancellation, the -2^31 corner, queries and output.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "numbers/fastRationals.h"
#include "numbersTestSupport.h"

namespace {

// Pins down which stored forms FastRational keeps, not just its values: most checks compare the
// print_details text, so a right value held in the wrong form still fails. Table-driven cases feed
// small operands and operands at the edges of the word range through construction, arithmetic,
// negation and inverse, and isWellFormed then checks the result's internal state. WORD marks a
// numerator and denominator held in machine words, MPQ the GMP form, and a value may carry both.
// Later tests force the GMP form onto word values, to show that comparison, hashing, printing,
// copying and moving do not depend on which forms are present.
TEST(FastRationalConstruct, WordFormIsInLowestTerms) {
  const struct {
    word n;
    uword d;
    const char* forms;
  } cases[] = {
      {6, 4, "[WORD(3/2)]"},
      {0, 7, "[WORD(0/1)]"},
      {-6, 4, "[WORD(-3/2)]"},
      {-2147483647 - 1, 1, "[WORD(-2147483648/1)]"},
      {-2147483647 - 1, 2, "[WORD(-1073741824/1)]"},
      {-2147483647 - 1, 6, "[WORD(-1073741824/3)]"},
      {2147483647, 2147483647, "[WORD(1/1)]"},
      {2, 4294967294u, "[WORD(1/2147483647)]"},
      // Denominators above 2^31 - 1 are kept in the GMP form only.
      {1, 4294967295u, "[MPQ(1/4294967295)]"},
      {3, 2147483648u, "[MPQ(3/2147483648)]"},
      {-2147483647 - 1, 4294967295u, "[MPQ(-2147483648/4294967295)]"},
  };
  // The printed fraction is the reduced one, and the choice of form follows reduction. For example
  // 2/4294967294 has a denominator too large for the word form, but dividing by 2 gives
  // 1/2147483647, which fits, whereas 3/2147483648 has no common factor and stays in GMP.
  for (const auto& c : cases) {
    FastRational x(c.n, c.d);
    EXPECT_EQ(details(x), c.forms) << c.n << "/" << c.d;
    EXPECT_TRUE(x.isWellFormed()) << c.n << "/" << c.d;
  }
  // A zero denominator is rejected with an exception rather than stored.
  EXPECT_THROW(FastRational(1, 0), std::domain_error);
  EXPECT_EQ(details(FastRational()), "[WORD(0/1)]");
  EXPECT_EQ(details(FastRational(-5)), "[WORD(-5/1)]");
  // The numerator -4294967296 lies below -2^31, so there is no word form even though the
  // denominator is 1.
  EXPECT_EQ(details(FastRational(FastInteger("-4294967296"))), "[MPQ(-4294967296)]");
  // An integer that carries a cached GMP form still yields a rational with the word form alone;
  // the cache is not carried over.
  FastInteger cached(12);
  cached.force_make_mpz();
  EXPECT_EQ(details(FastRational(cached)), "[WORD(12/1)]");
}

struct OpCase {
  FastRational a;
  char op;
  FastRational b;
  const char* result;  // print_details of the result
};

// Takes the left operand by value, so += changes a private copy and the table entry stays intact.
// Addition goes through the compound operator, while the other three use the binary ones.
FastRational apply(FastRational a, char op, const FastRational& b) {
  switch (op) {
    case '+':
      a += b;
      return a;  // moved out with its forms; a copy would drop a cached GMP form
    case '-':
      return a - b;
    case '*':
      return a * b;
    case '/':
      return a / b;
  }
  // Reached only when a table row holds a character other than the four operators, so a mistyped
  // row fails instead of passing unnoticed.
  throw std::logic_error("unknown operator");
}

TEST(FastRationalArithmetic, WordResultsAndGmpFallback) {
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int. The value has a
  // word form but its negation does not, which makes it the corner case for subtraction,
  // multiplication and division below.
  const FastRational intMin(-2147483647 - 1);
  // Results computed in words show the word form alone while the numerator is within -2^30 to 2^30
  // - 1; beyond that, but still within a word, both forms appear, as in 1073741823 + 1. Results
  // reached through GMP operands that fit a word also show both, as in 4294967296 - 4294967295 =
  // 1. Large intermediates need not force GMP: 3/65536 + 5/65536 is 8/65536 = 1/8192. In -6/35 *
  // 14/15 the factors 3 and 7 cancel crosswise, leaving -2/5 * 2/5 = -4/25.
  const std::vector<OpCase> cases = {
      {FastRational(1, 2), '+', FastRational(1, 3), "[WORD(5/6)]"},
      {FastRational(1, 2), '+', FastRational(1, 2), "[WORD(1/1)]"},
      {FastRational(1, 2), '+', FastRational(-1, 2), "[WORD(0/1)]"},
      {FastRational(0), '+', FastRational(-7, 9), "[WORD(-7/9)]"},
      {FastRational(1073741823), '+', FastRational(1), "[WORD(1073741824/1)MPQ(1073741824)]"},
      {FastRational(2147483647), '+', FastRational(1), "[MPQ(2147483648)]"},
      {intMin, '+', FastRational(2147483647), "[WORD(-1/1)]"},
      {FastRational(1, 46340), '+', FastRational(1, 46341), "[WORD(92681/2147441940)]"},
      {FastRational(1, 65536), '+', FastRational(1, 65537), "[MPQ(131073/4295032832)]"},
      {FastRational(1, 65536), '+', FastRational(-1, 65536), "[WORD(0/1)]"},
      {FastRational(3, 65536), '+', FastRational(5, 65536), "[WORD(1/8192)]"},
      {q("4294967296"), '+', q("-4294967295"), "[WORD(1/1)MPQ(1)]"},
      {q("1", "4294967296"), '+', q("1", "4294967296"), "[MPQ(1/2147483648)]"},
      {FastRational(1, 3), '-', FastRational(1, 3), "[WORD(0/1)]"},
      {FastRational(0), '-', FastRational(5, 7), "[WORD(-5/7)]"},
      {FastRational(0), '-', intMin, "[MPQ(2147483648)]"},
      {FastRational(1, 7), '-', FastRational(0), "[WORD(1/7)]"},
      {FastRational(1073741823), '-', FastRational(-1), "[WORD(1073741824/1)MPQ(1073741824)]"},
      {FastRational(-1073741824), '-', FastRational(1), "[WORD(-1073741825/1)MPQ(-1073741825)]"},
      {FastRational(1, 2), '-', FastRational(1, 3), "[WORD(1/6)]"},
      {FastRational(5), '-', FastRational(1, 3), "[WORD(14/3)]"},
      {FastRational(5, 3), '-', FastRational(2), "[WORD(-1/3)]"},
      {intMin, '-', FastRational(1), "[MPQ(-2147483649)]"},
      {FastRational(2, 3), '*', FastRational(3, 4), "[WORD(1/2)]"},
      {FastRational(65536), '*', FastRational(65536), "[MPQ(4294967296)]"},
      {FastRational(1, 65536), '*', FastRational(1, 65536), "[MPQ(1/4294967296)]"},
      {FastRational(1, 65536), '*', FastRational(1, 32767), "[WORD(1/2147418112)]"},
      {intMin, '*', FastRational(1, 2), "[WORD(-1073741824/1)]"},
      {intMin, '*', FastRational(-1), "[MPQ(2147483648)]"},
      {FastRational(0), '*', q("99999999999999999999"), "[WORD(0/1)]"},
      {FastRational(-6, 35), '*', FastRational(14, 15), "[WORD(-4/25)]"},
      {q("4294967296"), '*', FastRational(1, 4294967295u), "[MPQ(4294967296/4294967295)]"},
      {q("4294967296"), '*', FastRational(1, 2147483647), "[MPQ(4294967296/2147483647)]"},
      {q("4294967296"), '*', FastRational(1, 65536), "[WORD(65536/1)MPQ(65536)]"},
      {FastRational(1, 3), '/', FastRational(-2, 5), "[WORD(-5/6)]"},
      {FastRational(0), '/', FastRational(-2, 5), "[WORD(0/1)]"},
      {FastRational(-4, 9), '/', FastRational(-2, 3), "[WORD(2/3)]"},
      {FastRational(-1073741824), '/', FastRational(-1), "[WORD(1073741824/1)MPQ(1073741824)]"},
      {FastRational(1), '/', FastRational(1, 2147483647), "[WORD(2147483647/1)MPQ(2147483647)]"},
      {FastRational(1), '/', intMin, "[MPQ(-1/2147483648)]"},
      {intMin, '/', intMin, "[WORD(1/1)]"},
      {q("1", "4294967295"), '/', q("1", "4294967295"), "[WORD(1/1)MPQ(1)]"},
  };
  for (const OpCase& c : cases) {
    // The operand texts are taken before the operation so that the last two checks can show that
    // neither operand was altered by it.
    const std::string a = text(c.a), b = text(c.b);
    FastRational r = apply(c.a, c.op, c.b);
    EXPECT_EQ(details(r), c.result) << a << " " << c.op << " " << b;
    EXPECT_TRUE(r.isWellFormed()) << a << " " << c.op << " " << b;
    EXPECT_EQ(text(c.a), a);
    EXPECT_EQ(text(c.b), b);
  }
}

// Adding zero must neither drop an existing GMP form nor create a missing word form, so the text
// is the same before and after, both for a value with two forms and for one held in GMP only.
TEST(FastRationalArithmetic, AddingZeroLeavesTheFormsAlone) {
  FastRational x(1073741823);
  x += FastRational(1);
  EXPECT_EQ(details(x), "[WORD(1073741824/1)MPQ(1073741824)]");
  x += FastRational(0);
  EXPECT_EQ(details(x), "[WORD(1073741824/1)MPQ(1073741824)]");
  FastRational big = q("99999999999999999999");
  big += FastRational();
  EXPECT_EQ(details(big), "[MPQ(99999999999999999999)]");
}

TEST(FastRationalArithmetic, WordResultDropsAStaleGmpForm) {
  FastRational x(1073741823);
  x += FastRational(1);
  // 1073741824 - 1/2 = 2147483647/2. The numerator is above 2^30, so both forms are present and
  // the GMP one must hold the new value, not the previous 1073741824.
  x += FastRational(-1, 2);
  EXPECT_EQ(details(x), "[WORD(2147483647/2)MPQ(2147483647/2)]");  // numerator beyond 2^30
  // 2147483647/2 - 1073741823/2 = 1073741824/2 = 536870912, which is small enough for the word
  // form alone. A GMP form left over from the previous sum would still show up in the text here.
  x += FastRational(-1073741823, 2);
  EXPECT_EQ(details(x), "[WORD(536870912/1)]");
  // Assignment has to discard the target's old GMP form too, or y would print 3/4 next to a cached
  // 1/2.
  FastRational y(1, 2);
  y.force_make_mpq();
  y = FastRational(3, 4);
  EXPECT_EQ(details(y), "[WORD(3/4)]");
}

TEST(FastRationalArithmetic, NegationAndInverse) {
  // The word range is lopsided: negating -2^31 leaves it and needs GMP, while negating 2^31, held
  // in GMP only, enters it and gains a word form.
  const std::pair<FastRational, const char*> negations[] = {
      {FastRational(3, 2), "[WORD(-3/2)]"},
      {FastRational(0), "[WORD(0/1)]"},
      {FastRational(-2147483647 - 1), "[MPQ(2147483648)]"},
      {FastRational(-2147483647 - 1, 3), "[MPQ(2147483648/3)]"},
      {q("2147483648"), "[WORD(-2147483648/1)MPQ(-2147483648)]"},
  };
  for (const auto& c : negations) {
    EXPECT_EQ(details(-c.first), c.second) << text(c.first);
    // Negation is cross-checked against subtraction from zero, which must give an equal value
    // whichever forms the two results hold.
    EXPECT_EQ(-c.first, FastRational(0) - c.first) << text(c.first);
  }
  // Inverting swaps numerator and denominator and moves the sign to the new numerator, so a
  // denominator that was fine in a word can become a numerator beyond 2^30 and bring in the GMP
  // form, as 1/1073741824 does. The inverse of -2^31 would need the denominator 2^31, which only
  // GMP holds.
  const std::pair<FastRational, const char*> inverses[] = {
      {FastRational(2, 3), "[WORD(3/2)]"},
      {FastRational(-2, 3), "[WORD(-3/2)]"},
      {FastRational(1073741824), "[WORD(1/1073741824)]"},
      {FastRational(1, 1073741823), "[WORD(1073741823/1)]"},
      {FastRational(1, 1073741824), "[WORD(1073741824/1)MPQ(1073741824)]"},
      {FastRational(-1, 1073741825), "[WORD(-1073741825/1)MPQ(-1073741825)]"},
      {FastRational(-2147483647 - 1), "[MPQ(-1/2147483648)]"},
      {FastRational(-3, 2147483647), "[WORD(-2147483647/3)MPQ(-2147483647/3)]"},
      {q("1", "2147483648"), "[MPQ(2147483648)]"},
      {q("-1", "2147483648"), "[WORD(-2147483648/1)MPQ(-2147483648)]"},
  };
  for (const auto& c : inverses) {
    FastRational r = c.first.inverse();
    EXPECT_EQ(details(r), c.second) << text(c.first);
    EXPECT_EQ(r * c.first, FastRational(1)) << text(c.first);
  }
  // Zero has no inverse, and division by zero throws the same exception for a word dividend and
  // for one held only in GMP.
  EXPECT_THROW(FastRational(0).inverse(), std::domain_error);
  EXPECT_THROW(FastRational(5) / FastRational(0), std::domain_error);
  EXPECT_THROW(q("99999999999999999999") / FastRational(), std::domain_error);
}

TEST(FastRationalQueries, CompareEqualityAndHashAcrossForms) {
  // Increasing values; each is tried as word only, with a cached GMP form,
  // and (when it has no word) as GMP only.
  const std::vector<FastRational> ordered = {q("-36893488147419103232"),
                                             q("-2147483649"),
                                             FastRational(-2147483647 - 1),
                                             FastRational(-1, 2147483647),
                                             q("-1", "2147483648"),
                                             FastRational(0),
                                             q("1", "4294967295"),
                                             FastRational(1, 2147483647),
                                             FastRational(333, 1000),
                                             FastRational(1, 3),
                                             FastRational(1),
                                             FastRational(1073741824),
                                             q("4294967295", "2"),
                                             q("2147483648"),
                                             q("36893488147419103233", "3")};
  for (size_t i = 0; i < ordered.size(); ++i) {
    for (size_t j = 0; j < ordered.size(); ++j) {
      // Fresh copies are taken on each pass because force_make_mpq changes the object. Using i % 2
      // for one side and j % 3 for the other produces all four mixes of forced and unforced
      // operands.
      FastRational a = ordered[i], b = ordered[j];
      if (i % 2) a.force_make_mpq();
      if (j % 3 == 0) b.force_make_mpq();
      // The list is strictly increasing, so the indices give the expected sign: i = 2, j = 7
      // yields 0 - 1 = -1. A new value must be inserted at its sorted place.
      int expected = (i > j) - (i < j);
      EXPECT_EQ(a.compare(b), expected) << text(a) << " vs " << text(b);
      EXPECT_EQ(a == b, i == j) << text(a) << " vs " << text(b);
      EXPECT_EQ(a != b, i != j);
      EXPECT_EQ(a < b, i < j);
      EXPECT_EQ(a <= b, i <= j);
      EXPECT_EQ(a > b, i > j);
      EXPECT_EQ(a >= b, i >= j);
    }
    FastRational cached = ordered[i];
    cached.force_make_mpq();
    // Equal values must hash alike whether or not the GMP form is cached, otherwise hashed
    // containers would lose entries.
    EXPECT_EQ(cached.hash(), ordered[i].hash()) << text(cached);
    // Index 5 is the zero in the list; inserting a value before it means changing the 5 here and
    // in the next check.
    EXPECT_EQ(ordered[i].sign(), (i > 5) - (i < 5)) << text(ordered[i]);
    EXPECT_EQ(ordered[i].isZero(), i == 5);
  }
  EXPECT_EQ(FastRational(1, 3).compare(FastRational(333, 1000)), 1);
  // Both expected hashes fit numerator * 33 + denominator: 3 * 33 + 2 = 101, and for -1 the
  // numerator wraps around as a size_t before the multiplication.
  EXPECT_EQ(FastRational(3, 2).hash(), 101u);
  EXPECT_EQ(FastRational(-1).hash(), size_t(-1) * 33 + 1);
}

TEST(FastRationalQueries, NumeratorDenominatorSizeAndDouble) {
  FastRational big = q("1099511627777", "34359738368");
  EXPECT_EQ(details(big.get_num()), "[MPZ(1099511627777)]");
  EXPECT_EQ(details(big.get_den()), "[MPZ(34359738368)]");
  // For this GMP value the size is the bit length of both parts: 2^40 + 1 takes 41 bits and 2^35
  // takes 36.
  EXPECT_EQ(big.size(), 41u + 36u);
  EXPECT_DOUBLE_EQ(big.get_d(), 1099511627777.0 / 34359738368.0);

  FastRational small(-3, 2);
  EXPECT_EQ(details(small.get_num()), "[WORD(-3)]");
  EXPECT_EQ(details(small.get_den()), "[WORD(2)]");
  // A word value counts as a flat 64, however few bits -3/2 really needs.
  EXPECT_EQ(small.size(), 64u);
  EXPECT_EQ(small.get_d(), -1.5);
  EXPECT_EQ(details(FastRational(1, 2147483647).get_den()), "[WORD(2147483647)]");
  EXPECT_EQ(details(q("1", "4294967295").get_den()), "[MPZ(4294967295)]");
  EXPECT_EQ(FastRational(1, 3).get_d(), 1.0 / 3.0);
}

TEST(FastRationalOutput, PrintAndPrintDetails) {
  EXPECT_EQ(text(FastRational(5)), "5");
  EXPECT_EQ(text(FastRational(-3, 2)), "-3/2");
  EXPECT_EQ(text(q("-36893488147419103232", "3")), "-36893488147419103232/3");
  // The quotient is an integer, so it prints without a denominator.
  EXPECT_EQ(text(q("36893488147419103232", "2")), "18446744073709551616");
  FastRational half(1, 2);
  half.force_make_mpq();
  EXPECT_EQ(details(half), "[WORD(1/2)MPQ(1/2)]");
  EXPECT_EQ(text(half), "1/2");
}

TEST(FastRationalOwnership, CopiesDoNotTakeTheCacheAndNothingLeaks) {
  FastRational half(1, 2);
  half.force_make_mpq();
  FastRational copy(half);
  EXPECT_EQ(details(copy), "[WORD(1/2)]");
  FastRational assigned(7);
  assigned = half;
  EXPECT_EQ(details(assigned), "[WORD(1/2)]");

  // Builds a value in one of three states: word form only, word form with a cached GMP form, or
  // GMP form only. The loops below pair each state as source with each as target, since assignment
  // has to release or reuse different storage in each pairing.
  auto make = [](int kind) {
    if (kind == 0) return FastRational(7, 3);
    if (kind == 1) {
      FastRational x(-9, 4);
      x.force_make_mpq();
      return x;
    }
    return q("-170141183460469231731687303715884105728", "3");
  };
  const char* values[] = {"7/3", "-9/4", "-170141183460469231731687303715884105728/3"};
  for (int s = 0; s < 3; ++s) {
    for (int t = 0; t < 3; ++t) {
      FastRational source = make(s), target = make(t);
      target = source;
      EXPECT_EQ(text(target), values[s]);
      EXPECT_TRUE(target.isWellFormed());
      FastRational moved = make(t);
      moved = std::move(source);
      EXPECT_EQ(text(moved), values[s]);
      // The moved-from object's value is left open; it only has to be well formed and accept a new
      // assignment, which the next lines confirm.
      EXPECT_TRUE(source.isWellFormed());
      source = make(t);
      EXPECT_EQ(text(source), values[t]);
    }
    FastRational original = make(s);
    FastRational stolen(std::move(original));
    EXPECT_EQ(text(stolen), values[s]);
    EXPECT_TRUE(original.isWellFormed());
    // The reference puts the same object on both sides, so copy and move self-assignment must both
    // keep the value.
    FastRational& alias = stolen;
    stolen = alias;
    stolen = std::move(alias);
    EXPECT_EQ(text(stolen), values[s]);
    stolen -= stolen;
    // Only the first ten characters are compared, because a cached GMP zero may or may not follow
    // the word form depending on the starting state.
    EXPECT_EQ(details(stolen).substr(0, 10), "[WORD(0/1)") << details(stolen);
  }
  std::vector<FastRational> grown;
  // The vector reallocates as it grows, relocating GMP-backed elements; the last one was divided
  // by 100 and must still read correctly.
  for (int i = 1; i <= 100; ++i) grown.push_back(q("1000000000000000000000") / FastRational(i));
  EXPECT_EQ(text(grown[99]), "10000000000000000000");
}

}  // namespace
