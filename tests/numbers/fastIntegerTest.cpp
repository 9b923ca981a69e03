// FastInteger: reading numerals, the word range of results, the boundary
// between word and GMP forms, gcd/lcm, division and ownership of GMP forms.

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "numbers/fastRationals.h"
#include "numbersTestSupport.h"

namespace {

// One numeral with the two results expected from it. The held forms and the printed value are
// separate columns because the same value can be held as a word, as a GMP number or as both, and
// plain printing does not show which.
struct ReadCase {
  const char* numeral;
  const char* forms;  // print_details after reading
  const char* printed;
};

// The word range is lopsided: 2147483648 needs GMP while -2147483648 still fits. Fit has to be
// decided by value and not by digit count: -000002147483648 has fifteen digits and is a word,
// while 9999999999 has as many digits as 2147483647 and is not.
TEST(FastIntegerRead, WordWhenTheValueFits32Bits) {
  const ReadCase cases[] = {
      {"0", "[WORD(0)]", "0"},
      {"-0", "[WORD(0)]", "0"},
      {"+7", "[WORD(7)]", "7"},
      {"000000000000012", "[WORD(12)]", "12"},
      {"2147483647", "[WORD(2147483647)]", "2147483647"},
      {"2147483648", "[MPZ(2147483648)]", "2147483648"},
      {"-2147483648", "[WORD(-2147483648)]", "-2147483648"},
      {"-000002147483648", "[WORD(-2147483648)]", "-2147483648"},
      {"-2147483649", "[MPZ(-2147483649)]", "-2147483649"},
      {"4294967296", "[MPZ(4294967296)]", "4294967296"},
      {"9999999999", "[MPZ(9999999999)]", "9999999999"},
      {"-123456789012345678901234567890", "[MPZ(-123456789012345678901234567890)]", "-123456789012345678901234567890"},
  };
  for (const ReadCase& c : cases) {
    FastInteger x(c.numeral);
    EXPECT_EQ(details(x), c.forms) << c.numeral;
    EXPECT_EQ(text(x), c.printed) << c.numeral;
    EXPECT_EQ(details(FastInteger(std::string(c.numeral))), c.forms) << c.numeral;
    EXPECT_TRUE(x.isWellFormed()) << c.numeral;
  }
}

// The string with an embedded NUL is written as two adjacent literals, since a 3 directly after
// the backslash zero would be read as part of an octal escape. The explicit length 4 keeps the
// characters behind the NUL in the string.
TEST(FastIntegerRead, RejectsTextThatIsNotANumeral) {
  const std::string bad[] = {"",
                             "-",
                             "+",
                             "--1",
                             "12a",
                             " 12",
                             "12 ",
                             "1.5",
                             "0x10",
                             "1e5",
                             std::string("12\0"
                                         "3",
                                         4),
                             "99999999999999999999x"};
  for (const std::string& s : bad) {
    EXPECT_THROW(FastInteger x(s), std::invalid_argument) << '"' << s << '"';
    // Through c_str() the string with the NUL would end after "12", which is a valid numeral, so
    // the pointer constructor is tried just on strings without one.
    if (s.find('\0') == std::string::npos) {
      EXPECT_THROW(FastInteger x(s.c_str()), std::invalid_argument) << '"' << s << '"';
    }
  }
  // The cast selects the const char* constructor. A null pointer has to end in the same exception
  // as malformed text.
  EXPECT_THROW(FastInteger x(static_cast<const char*>(nullptr)), std::invalid_argument);
}

// The source is a GMP number both times, yet -2147483648 must come out without a GMP form. One
// step past the largest word, 2147483648, it must be held in GMP alone.
TEST(FastIntegerConstruct, FromMpzKeepsOnlyTheWordWhenItFits) {
  mpz_t z;
  mpz_init_set_str(z, "-2147483648", 10);
  EXPECT_EQ(details(FastInteger(z)), "[WORD(-2147483648)]");
  mpz_set_str(z, "2147483648", 10);
  EXPECT_EQ(details(FastInteger(z)), "[MPZ(2147483648)]");
  mpz_clear(z);
  EXPECT_EQ(details(FastInteger()), "[WORD(0)]");
}

// Results of arithmetic stay words only inside [-2^30, 2^30 - 1]; outside
// they are computed in GMP and keep a word as well when they fit 32 bits.
struct BinaryCase {
  // Operands are numerals, so each starts in the form that reading gives it: a word if it fits 32
  // bits, otherwise GMP only.
  const char* a;
  char op;
  const char* b;
  const char* result;  // print_details of the result
};

// The left operand is taken by value, because several of these operations write their result into
// it and the caller compares its own operand afterwards.
FastInteger apply(FastInteger a, char op, const FastInteger& b) {
  switch (op) {
    case '+':
      return a += b;
    case '-':
      return a -= b;
    case '*':
      return a * b;
    case '/':
      return a / b;
    case '%':
      return a % b;
    // Exact division is defined only when b divides a, so rows using this letter must keep to such
    // pairs, as 1099511627776 and 1048576 do (2^40 / 2^20 = 2^20).
    case 'x': {
      FastInteger r;
      divexact(r, a, b);
      return r;
    }
    // gcd and lcm leave their result in the first argument, here the local copy.
    case 'g':
      gcd(a, b);
      return a;
    case 'l':
      lcm(a, b);
      return a;
  }
  // Reached when a table row has a letter without a case; the exception makes the test fail
  // instead of running off the end of a function that must return a value.
  throw std::logic_error("unknown operator");
}

// The form depends on the operands as well as the value. 2147483647 + -2147483647 gives a plain
// word 0, but 4294967296 + -4294967296 gives 0 with a GMP form, since its operands exist only in
// GMP. The lower limit is inclusive: -32768 * 32768 = -2^30 stays a word, while 32768 * 32768 =
// 2^30 gains a GMP form. Dividing -2147483648 by -1 overflows a 32-bit int, so both quotient and
// remainder are covered. Division truncates towards zero and the remainder takes the sign of the
// dividend.
TEST(FastIntegerArithmetic, WordRangeRuleAndGmpFallback) {
  const BinaryCase cases[] = {
      {"1073741822", '+', "1", "[WORD(1073741823)]"},
      {"1073741823", '+', "1", "[WORD(1073741824)MPZ(1073741824)]"},
      {"-1073741824", '+', "0", "[WORD(-1073741824)]"},
      {"-1073741824", '+', "-1", "[WORD(-1073741825)MPZ(-1073741825)]"},
      {"2147483647", '+', "1", "[MPZ(2147483648)]"},
      {"-2147483648", '+', "-2147483648", "[MPZ(-4294967296)]"},
      {"2147483647", '+', "-2147483647", "[WORD(0)]"},
      {"2147483648", '+', "-1", "[WORD(2147483647)MPZ(2147483647)]"},
      {"4294967296", '+', "-4294967296", "[WORD(0)MPZ(0)]"},
      {"-1073741824", '-', "1", "[WORD(-1073741825)MPZ(-1073741825)]"},
      {"-2147483648", '-', "2147483647", "[MPZ(-4294967295)]"},
      {"0", '-', "-2147483648", "[MPZ(2147483648)]"},
      {"65536", '*', "65536", "[MPZ(4294967296)]"},
      {"32768", '*', "32768", "[WORD(1073741824)MPZ(1073741824)]"},
      {"-32768", '*', "32768", "[WORD(-1073741824)]"},
      {"32767", '*', "32768", "[WORD(1073709056)]"},
      {"-1", '*', "-2147483648", "[MPZ(2147483648)]"},
      {"4294967296", '*', "0", "[WORD(0)MPZ(0)]"},
      {"7", '/', "2", "[WORD(3)]"},
      {"-7", '/', "2", "[WORD(-3)]"},
      {"7", '/', "-2", "[WORD(-3)]"},
      {"-2147483648", '/', "-1", "[MPZ(2147483648)]"},
      {"-9223372036854775808", '/', "4294967296", "[WORD(-2147483648)MPZ(-2147483648)]"},
      {"7", '%', "2", "[WORD(1)]"},
      {"-7", '%', "2", "[WORD(-1)]"},
      {"7", '%', "-2", "[WORD(1)]"},
      {"-2147483648", '%', "-1", "[WORD(0)]"},
      {"-9223372036854775807", '%', "10", "[WORD(-7)MPZ(-7)]"},
      {"10", 'x', "5", "[WORD(2)]"},
      {"-2147483648", 'x', "-1", "[MPZ(2147483648)]"},
      {"-2147483648", 'x', "1", "[WORD(-2147483648)MPZ(-2147483648)]"},
      {"1099511627776", 'x', "1048576", "[WORD(1048576)MPZ(1048576)]"},
      {"-1099511627776", 'x', "-1", "[MPZ(1099511627776)]"},
      {"12", 'g', "18", "[WORD(6)]"},
      {"-4", 'g', "6", "[WORD(2)]"},
      {"0", 'g', "0", "[WORD(0)]"},
      {"0", 'g', "-7", "[WORD(7)]"},
      {"1000", 'g', "3", "[WORD(1)]"},
      {"-2147483648", 'g', "0", "[MPZ(2147483648)]"},
      {"-2147483648", 'g', "-2147483648", "[MPZ(2147483648)]"},
      {"-2147483648", 'g', "6", "[WORD(2)]"},
      {"1099511627776", 'g', "34359738368", "[MPZ(34359738368)]"},
      {"1099511627776", 'g', "-6", "[WORD(2)MPZ(2)]"},
      {"4", 'l', "-6", "[WORD(12)]"},
      {"1", 'l', "1", "[WORD(1)]"},
      {"32768", 'l', "32767", "[WORD(1073709056)]"},
      {"1073741823", 'l', "1", "[WORD(1073741823)]"},
      {"1073741824", 'l', "1", "[WORD(1073741824)MPZ(1073741824)]"},
      {"65536", 'l', "65535", "[MPZ(4294901760)]"},
      {"-2147483648", 'l', "3", "[MPZ(6442450944)]"},
      {"4294967296", 'l', "-6", "[MPZ(12884901888)]"},
  };
  for (const BinaryCase& c : cases) {
    FastInteger a(c.a), b(c.b);
    FastInteger r = apply(a, c.op, b);
    EXPECT_EQ(details(r), c.result) << c.a << " " << c.op << " " << c.b;
    EXPECT_TRUE(r.isWellFormed()) << c.a << " " << c.op << " " << c.b;
    // Operands are compared by printed value and not by held forms, so an operation may cache a
    // GMP form in an operand but may not change its number.
    EXPECT_EQ(text(a), text(FastInteger(c.a))) << "left operand changed";
    EXPECT_EQ(text(b), text(FastInteger(c.b))) << "right operand changed";
  }
}

// Negation does not follow the 2^30 rule of addition: -2147483647 stays a plain word. The ends of
// the range swap roles, as -2147483648 has no positive word and moves to GMP, while 2147483648
// enters the word range and holds both forms.
TEST(FastIntegerArithmetic, NegationAtTheWordBoundaries) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "[WORD(0)]"},
      {"5", "[WORD(-5)]"},
      {"2147483647", "[WORD(-2147483647)]"},
      {"-2147483648", "[MPZ(2147483648)]"},
      {"2147483648", "[WORD(-2147483648)MPZ(-2147483648)]"},
      {"-99999999999", "[MPZ(99999999999)]"},
  };
  for (const auto& c : cases) {
    FastInteger r = -FastInteger(c.first);
    EXPECT_EQ(details(r), c.second) << c.first;
    // Equality goes by value, which matters here because the subtraction may leave a GMP form that
    // the negation does not have.
    EXPECT_EQ(r, FastInteger(0) - FastInteger(c.first)) << c.first;
  }
}

TEST(FastIntegerArithmetic, WordResultDropsAStaleGmpForm) {
  FastInteger x(1073741823);
  x += 1;
  EXPECT_EQ(details(x), "[WORD(1073741824)MPZ(1073741824)]");
  // The sum 1073741819 is back inside the word-only range. The GMP form from the previous step
  // still stands for 1073741824, so it must go, or the two forms would disagree.
  x += -5;
  EXPECT_EQ(details(x), "[WORD(1073741819)]");
  FastInteger y("4294967296");
  // Both operands are GMP only, so the small difference 1 keeps a GMP form next to its word. The
  // multiplication that follows has to discard it.
  y -= FastInteger("4294967295");
  EXPECT_EQ(details(y), "[WORD(1)MPZ(1)]");
  y *= 3;
  EXPECT_EQ(details(y), "[WORD(3)]");
  gcd(y, 9);
  EXPECT_EQ(details(y), "[WORD(3)]");
}

// Each step feeds the previous result back as operand and destination, moving from words to GMP:
// 1073741823 doubles to 2147483646, then to 4294967292, which no longer fits a word. Writing the
// destination before the operands are fully read would spoil these values.
TEST(FastIntegerArithmetic, OperandsMayAliasTheDestination) {
  FastInteger a(1073741823);
  a += a;
  EXPECT_EQ(text(a), "2147483646");
  a += a;
  EXPECT_EQ(details(a), "[MPZ(4294967292)]");
  a = a * a;
  EXPECT_EQ(text(a), "18446744039349813264");
  divexact(a, a, FastInteger("4294967292"));
  EXPECT_EQ(details(a), "[MPZ(4294967292)]");
  gcd(a, a);
  EXPECT_EQ(text(a), "4294967292");
  lcm(a, a);
  EXPECT_EQ(text(a), "4294967292");
  FastInteger b(-6);
  // All three arguments are one object: -6 / -6 = 1, on the word path.
  divexact(b, b, b);
  EXPECT_EQ(details(b), "[WORD(1)]");
}

// The divisor is tested against a word and against a number beyond 64 bits, so both paths must
// throw before dividing. A native or GMP division by zero would not raise a C++ exception.
TEST(FastIntegerArithmetic, ZeroDivisorThrows) {
  const FastInteger zero, big("123456789012345678901");
  FastInteger r;
  EXPECT_THROW(divexact(r, FastInteger(5), zero), std::domain_error);
  EXPECT_THROW(divexact(r, big, zero), std::domain_error);
  EXPECT_THROW(FastInteger(5) / zero, std::domain_error);
  EXPECT_THROW(big % zero, std::domain_error);
}

TEST(FastIntegerQueries, CompareSignHashAcrossForms) {
  // Values in increasing order, each given in every form it can take.
  const char* ordered[] = {"-36893488147419103232",
                           "-2147483649",
                           "-2147483648",
                           "-1073741825",
                           "-1",
                           "0",
                           "1",
                           "1073741824",
                           "2147483647",
                           "2147483648",
                           "36893488147419103232"};
  const int n = sizeof(ordered) / sizeof(ordered[0]);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      FastInteger a(ordered[i]), b(ordered[j]);
      if (i % 2) a.force_make_mpz();  // mix word-only and cached forms
      // The array is sorted, so positions stand in for values: i = 2 and j = 5 give 0 - 1 = -1, as
      // -2147483648 is below 0.
      int expected = (i > j) - (i < j);
      EXPECT_EQ(a.compare(b), expected) << ordered[i] << " vs " << ordered[j];
      EXPECT_EQ(a == b, i == j);
      EXPECT_EQ(a != b, i != j);
      EXPECT_EQ(a < b, i < j);
      EXPECT_EQ(a <= b, i <= j);
      EXPECT_EQ(a > b, i > j);
      EXPECT_EQ(a >= b, i >= j);
    }
    FastInteger a(ordered[i]), cached(ordered[i]);
    cached.force_make_mpz();
    // Equal values must hash alike whether or not a GMP form is cached, or hashed containers would
    // treat them as different keys.
    EXPECT_EQ(a.hash(), cached.hash()) << ordered[i];
    // Position 5 holds "0", so smaller positions are negative and larger ones positive. Inserting
    // a value into the array before it shifts this index.
    EXPECT_EQ(a.sign(), (i > 5) - (i < 5)) << ordered[i];
    EXPECT_EQ(a.isZero(), i == 5);
  }
  EXPECT_EQ(FastInteger(-3).hash(), size_t(-3));
  EXPECT_EQ(FastInteger(1000).hash(), size_t(1000));
}

TEST(FastIntegerOutput, PrintDetailsShowsTheHeldForms) {
  EXPECT_EQ(details(FastInteger()), "[WORD(0)]");
  FastInteger five(5);
  five.force_make_mpz();
  EXPECT_EQ(details(five), "[WORD(5)MPZ(5)]");
  EXPECT_EQ(text(five), "5");
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would give an argument of a wider type.
  EXPECT_EQ(text(FastInteger(-2147483647 - 1)), "-2147483648");
}

TEST(FastIntegerOwnership, CopyMoveAndAssignAcrossForms) {
  // Every pair of {word, word with cached GMP form, GMP only} as source and
  // target; leaks and double frees show up under the address sanitizer.
  auto make = [](int kind) {
    if (kind == 0) return FastInteger(7);
    if (kind == 1) {
      FastInteger x(-9);
      x.force_make_mpz();
      return x;
    }
    return FastInteger("-170141183460469231731687303715884105728");
  };
  const char* values[] = {"7", "-9", "-170141183460469231731687303715884105728"};
  for (int s = 0; s < 3; ++s) {
    for (int t = 0; t < 3; ++t) {
      FastInteger source = make(s), target = make(t);
      target = source;
      EXPECT_EQ(text(target), values[s]);
      EXPECT_EQ(text(source), values[s]);
      EXPECT_TRUE(target.isWellFormed());

      // A fresh target is needed, since the first one already took over the forms of the source
      // and would no longer cover kind t.
      FastInteger moved = make(t);
      moved = std::move(source);
      EXPECT_EQ(text(moved), values[s]);
      EXPECT_TRUE(source.isWellFormed());  // moved-from values stay usable
      source = make(t);
      EXPECT_EQ(text(source), values[t]);
    }
    FastInteger original = make(s);
    FastInteger copy(original);
    FastInteger stolen(std::move(original));
    EXPECT_EQ(text(copy), values[s]);
    EXPECT_EQ(text(stolen), values[s]);
    EXPECT_TRUE(original.isWellFormed());
    // The reference makes source and destination the same object. An assignment that released its
    // GMP form before reading the source would lose the value.
    FastInteger& alias = copy;
    copy = alias;
    EXPECT_EQ(text(copy), values[s]);
    copy = std::move(alias);
    EXPECT_EQ(text(copy), values[s]);
  }
  // Growing the vector relocates its elements, which runs the copy or move constructor on GMP
  // values many times.
  std::vector<FastInteger> grown;
  for (int i = 0; i < 100; ++i) grown.push_back(FastInteger("1000000000000000000000") * FastInteger(i));
  EXPECT_EQ(text(grown[99]), "99000000000000000000000");
}

TEST(WordGcd, MatchesEuclidAroundTheTableAndWordLimits) {
  // The table is compared in full, including the row and column for zero, where gcd(0, j) = j.
  for (unsigned i = 0; i < precomputed_gcd_t::threshold; ++i)
    for (unsigned j = 0; j < precomputed_gcd_t::threshold; ++j)
      ASSERT_EQ(precomputed_gcd.tab[i][j], std::gcd(i, j)) << i << " " << j;

  EXPECT_EQ(gcd(0u, 0u), 0u);
  EXPECT_EQ(gcd(12u, 18u), 6u);
  EXPECT_EQ(gcd(1000u, 3u), 1u);
  EXPECT_EQ(gcd(0u, 4294967295u), 4294967295u);
  EXPECT_EQ(gcd(0ull, 0ull), 0ull);
  EXPECT_EQ(gcd(1ull << 63, 1ull << 40), 1ull << 40);
  // Both arguments have 32 zero low bits, so cutting them to a word would give 0 instead of 3 *
  // 2^32.
  EXPECT_EQ(gcd(3ull << 32, 6ull << 32), 3ull << 32);

  const unsigned long long edges[] = {0,          1,          2,     3,          255,         256,         257,
                                      510,        65535,      65536, 2147483647, 2147483648u, 4294967295u, 4294967296,
                                      6442450941, 1ull << 62, ~0ull, ~0ull - 1,  600851475143};
  for (unsigned long long a : edges) {
    for (unsigned long long b : edges) {
      // The common multiplier gives pairs a shared factor, as many edge values are otherwise
      // coprime: 2 and 3 times 6 become 12 and 18, with gcd 6.
      for (unsigned long long m : {1ull, 6ull, 255ull, 4096ull}) {
        unsigned long long x = a * m, y = b * m;  // wraps for big a; still a valid pair
        EXPECT_EQ(gcd(x, y), std::gcd(x, y)) << x << " " << y;
        // Keeping the low 32 bits reuses the pairs for the unsigned overload and adds zeros, as
        // 2^62 becomes 0.
        unsigned ux = unsigned(x), uy = unsigned(y);
        EXPECT_EQ(gcd(ux, uy), std::gcd(ux, uy)) << ux << " " << uy;
      }
    }
  }
}

}  // namespace
