// Every operation of FastInteger and FastRational checked against plain GMP
// (mpz_t / mpq_t) on values around the word boundaries (2^30, 2^31, 2^32,
// 2^63), on big values, and on random values of random bit lengths.  Each
// operand is taken in varying forms (word only, word with cached GMP form,
// GMP only), so that the word paths, the GMP paths and the mixed cases all run.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numbers/fastRationals.h"
#include "numbersTestSupport.h"

namespace {

// RAII holders for GMP values.
struct Z {
  mpz_t v;
  Z() { mpz_init(v); }
  explicit Z(const std::string& s) { mpz_init_set_str(v, s.c_str(), 10); }
  Z(const Z& o) { mpz_init_set(v, o.v); }
  Z& operator=(const Z& o) {
    mpz_set(v, o.v);
    return *this;
  }
  ~Z() { mpz_clear(v); }
  std::string str() const {
    std::string s(mpz_sizeinbase(v, 10) + 2, '\0');
    mpz_get_str(&s[0], 10, v);
    return s.c_str();
  }
};

struct Q {
  mpq_t v;
  Q() { mpq_init(v); }
  Q(const Q& o) {
    mpq_init(v);
    mpq_set(v, o.v);
  }
  Q& operator=(const Q& o) {
    mpq_set(v, o.v);
    return *this;
  }
  ~Q() { mpq_clear(v); }
  std::string str() const {
    std::string s(mpz_sizeinbase(mpq_numref(v), 10) + mpz_sizeinbase(mpq_denref(v), 10) + 3, '\0');
    mpq_get_str(&s[0], 10, v);
    return s.c_str();
  }
};

// Integers around every boundary the fast paths test, and a few big ones.
std::vector<Z> boundaryIntegers() {
  std::vector<Z> out;
  auto add = [&out](const Z& z) {
    out.push_back(z);
    Z n;
    mpz_neg(n.v, z.v);
    out.push_back(n);
  };
  for (unsigned long small : {0ul, 1ul, 2ul, 3ul, 6ul, 7ul, 255ul, 256ul, 257ul, 46340ul, 46341ul, 65535ul, 65536ul}) {
    Z z;
    mpz_set_ui(z.v, small);
    add(z);
  }
  for (unsigned bits : {30u, 31u, 32u, 33u, 62u, 63u, 64u, 65u, 100u}) {
    for (int delta : {-1, 0, 1}) {
      Z z;
      mpz_ui_pow_ui(z.v, 2, bits);
      if (delta < 0) mpz_sub_ui(z.v, z.v, 1);
      if (delta > 0) mpz_add_ui(z.v, z.v, 1);
      add(z);
    }
  }
  Z p;
  mpz_ui_pow_ui(p.v, 3, 41);  // odd, between 2^64 and 2^65
  add(p);
  mpz_set_ui(p.v, 1073741823ul * 3ul);
  add(p);
  return out;
}

class RandomNumbers {
public:
  explicit RandomNumbers(unsigned seed) : rng(seed) {}
  // A random integer of 0 to 70 bits (skewed towards the word boundaries)
  // with a random sign, or a boundary value.
  Z integer(const std::vector<Z>& boundary) {
    if (rng() % 4 == 0) return boundary[rng() % boundary.size()];
    static const unsigned lengths[] = {1, 2, 5, 8, 9, 15, 16, 17, 29, 30, 31, 32, 33, 40, 62, 63, 64, 70};
    unsigned bits = lengths[rng() % (sizeof(lengths) / sizeof(lengths[0]))];
    Z z;
    mpz_set_ui(z.v, (unsigned long)(rng()));
    mpz_mul_2exp(z.v, z.v, 64);
    mpz_add_ui(z.v, z.v, (unsigned long)(rng()));
    mpz_fdiv_r_2exp(z.v, z.v, bits);
    if (rng() % 2) mpz_neg(z.v, z.v);
    return z;
  }
  bool coin() { return rng() % 2 == 0; }
  unsigned below(unsigned n) { return unsigned(rng() % n); }

private:
  std::mt19937_64 rng;
};

Z value(const FastInteger& x) {
  Z z;
  x.get_mpz(z.v);
  return z;
}

Q value(const FastRational& x) {
  Q q;
  x.get_mpq(q.v);
  return q;
}

// A FastInteger equal to z, built along one of several paths so that its
// forms vary: from mpz, from text, by arithmetic, with or without cache.
FastInteger make(const Z& z, unsigned path) {
  FastInteger x;
  switch (path % 3) {
    case 0:
      x = FastInteger(z.v);
      break;
    case 1:
      x = FastInteger(z.str());
      break;
    case 2: {
      // (z + 1) - 1: forms left behind by an addition
      x = FastInteger(z.v);
      x += 1;
      x -= 1;
      break;
    }
  }
  if (path / 3 % 2) x.force_make_mpz();
  return x;
}

FastRational make(const Q& q, unsigned path) {
  FastRational x;
  const bool small = mpz_fits_sint_p(mpq_numref(q.v)) && mpz_fits_uint_p(mpq_denref(q.v));
  switch (path % 3) {
    case 0:
      if (small) {
        x = FastRational(word(mpz_get_si(mpq_numref(q.v))), uword(mpz_get_ui(mpq_denref(q.v))));
        break;
      }
      // fall through
    case 1:
      x = FastRational(FastInteger(mpq_numref(q.v))) / FastRational(FastInteger(mpq_denref(q.v)));
      break;
    case 2: {
      // (q + 1/3) - 1/3
      x = FastRational(FastInteger(mpq_numref(q.v))) / FastRational(FastInteger(mpq_denref(q.v)));
      x += FastRational(1, 3);
      x = x - FastRational(1, 3);
      break;
    }
  }
  if (path / 3 % 2) x.force_make_mpq();
  return x;
}

#define EXPECT_SAME_Z(x, z, what)                                                                      \
  do {                                                                                                 \
    EXPECT_EQ(mpz_cmp(value(x).v, (z).v), 0) << what << ": got " << text(x) << ", want " << (z).str(); \
    EXPECT_TRUE((x).isWellFormed()) << what << ": " << details(x);                                     \
  } while (0)

#define EXPECT_SAME_Q(x, q, what)                                                                       \
  do {                                                                                                  \
    EXPECT_TRUE(mpq_equal(value(x).v, (q).v)) << what << ": got " << text(x) << ", want " << (q).str(); \
    EXPECT_TRUE((x).isWellFormed()) << what << ": " << details(x);                                      \
  } while (0)

void checkIntegerPair(const Z& za, const Z& zb, unsigned pathA, unsigned pathB) {
  const FastInteger a = make(za, pathA), b = make(zb, pathB);
  const std::string what = za.str() + " op " + zb.str();
  Z r;

  FastInteger sum = a;
  sum += b;
  mpz_add(r.v, za.v, zb.v);
  EXPECT_SAME_Z(sum, r, what + " (+=)");
  FastInteger plus = a + b;
  EXPECT_SAME_Z(plus, r, what + " (+)");

  FastInteger diff = a;
  diff -= b;
  mpz_sub(r.v, za.v, zb.v);
  EXPECT_SAME_Z(diff, r, what + " (-=)");

  FastInteger product = a * b;
  mpz_mul(r.v, za.v, zb.v);
  EXPECT_SAME_Z(product, r, what + " (*)");

  if (mpz_sgn(zb.v) != 0) {
    FastInteger quotient = a / b;
    mpz_tdiv_q(r.v, za.v, zb.v);
    EXPECT_SAME_Z(quotient, r, what + " (/)");
    FastInteger remainder = a % b;
    mpz_tdiv_r(r.v, za.v, zb.v);
    EXPECT_SAME_Z(remainder, r, what + " (%)");
    FastInteger exact;
    divexact(exact, product, b);
    EXPECT_SAME_Z(exact, za, what + " (divexact)");
  }

  FastInteger g = a;
  gcd(g, b);
  mpz_gcd(r.v, za.v, zb.v);
  EXPECT_SAME_Z(g, r, what + " (gcd)");
  FastInteger l = a;
  lcm(l, b);
  mpz_lcm(r.v, za.v, zb.v);
  EXPECT_SAME_Z(l, r, what + " (lcm)");

  const int c = mpz_cmp(za.v, zb.v);
  EXPECT_EQ(a.compare(b), (c > 0) - (c < 0)) << what;
  EXPECT_EQ(a == b, c == 0) << what;
  EXPECT_EQ(a < b, c < 0) << what;
  EXPECT_EQ(a >= b, c >= 0) << what;
  if (c == 0) {
    EXPECT_EQ(a.hash(), b.hash()) << what;
  }

  // The operands keep their values whatever caches the operations added.
  EXPECT_SAME_Z(a, za, what + " (left operand)");
  EXPECT_SAME_Z(b, zb, what + " (right operand)");
}

void checkInteger(const Z& z, unsigned path) {
  const FastInteger x = make(z, path);
  Z r;
  FastInteger negated = -x;
  mpz_neg(r.v, z.v);
  EXPECT_SAME_Z(negated, r, z.str() + " (negation)");
  EXPECT_EQ(text(x), z.str());
  EXPECT_EQ(x.sign(), mpz_sgn(z.v));
  EXPECT_EQ(x.isZero(), mpz_sgn(z.v) == 0);
  EXPECT_EQ(x.get_d(), mpz_get_d(z.v)) << z.str();
  EXPECT_EQ(x.hash(), size_t(mpz_get_si(z.v))) << z.str();
  // A value that fits a word always has its word form.
  EXPECT_EQ(x.hasWord(), mpz_fits_sint_p(z.v) != 0) << z.str();
  FastInteger twice = x;
  twice += twice;
  mpz_mul_2exp(r.v, z.v, 1);
  EXPECT_SAME_Z(twice, r, z.str() + " (x += x)");
}

TEST(CrossCheckWithGmp, IntegerOperationsOnBoundaryValues) {
  const std::vector<Z> pool = boundaryIntegers();
  for (size_t i = 0; i < pool.size(); ++i) {
    for (unsigned path = 0; path < 6; ++path) checkInteger(pool[i], path);
    for (size_t j = 0; j < pool.size(); ++j) checkIntegerPair(pool[i], pool[j], unsigned(i + j), unsigned(i * 7 + j));
  }
}

TEST(CrossCheckWithGmp, IntegerOperationsOnRandomValues) {
  const std::vector<Z> pool = boundaryIntegers();
  RandomNumbers random(20261214);
  for (int round = 0; round < 20000; ++round) {
    Z a = random.integer(pool), b = random.integer(pool);
    checkInteger(a, random.below(6));
    checkIntegerPair(a, b, random.below(6), random.below(6));
  }
}

Q rationalOf(const Z& n, const Z& d) {
  Q q;
  mpz_set(mpq_numref(q.v), n.v);
  mpz_set(mpq_denref(q.v), d.v);
  if (mpz_sgn(d.v) < 0) {
    mpz_neg(mpq_numref(q.v), mpq_numref(q.v));
    mpz_neg(mpq_denref(q.v), mpq_denref(q.v));
  }
  mpq_canonicalize(q.v);
  return q;
}

void checkRationalPair(const Q& qa, const Q& qb, unsigned pathA, unsigned pathB) {
  const FastRational a = make(qa, pathA), b = make(qb, pathB);
  const std::string what = qa.str() + " op " + qb.str();
  Q r;

  FastRational sum = a;
  sum += b;
  mpq_add(r.v, qa.v, qb.v);
  EXPECT_SAME_Q(sum, r, what + " (+=)");
  FastRational plus = a + b;
  EXPECT_SAME_Q(plus, r, what + " (+)");

  FastRational diff = a - b;
  mpq_sub(r.v, qa.v, qb.v);
  EXPECT_SAME_Q(diff, r, what + " (-)");
  FastRational diffAssign = a;
  diffAssign -= b;
  EXPECT_SAME_Q(diffAssign, r, what + " (-=)");

  FastRational product = a * b;
  mpq_mul(r.v, qa.v, qb.v);
  EXPECT_SAME_Q(product, r, what + " (*)");
  FastRational productAssign = a;
  productAssign *= b;
  EXPECT_SAME_Q(productAssign, r, what + " (*=)");

  if (mpq_sgn(qb.v) != 0) {
    FastRational quotient = a / b;
    mpq_div(r.v, qa.v, qb.v);
    EXPECT_SAME_Q(quotient, r, what + " (/)");
    FastRational quotientAssign = a;
    quotientAssign /= b;
    EXPECT_SAME_Q(quotientAssign, r, what + " (/=)");
  }

  const int c = mpq_cmp(qa.v, qb.v);
  EXPECT_EQ(a.compare(b), (c > 0) - (c < 0)) << what;
  EXPECT_EQ(a == b, c == 0) << what;
  EXPECT_EQ(a != b, c != 0) << what;
  EXPECT_EQ(a < b, c < 0) << what;
  EXPECT_EQ(a <= b, c <= 0) << what;
  if (c == 0) {
    EXPECT_EQ(a.hash(), b.hash()) << what;
  }

  EXPECT_SAME_Q(a, qa, what + " (left operand)");
  EXPECT_SAME_Q(b, qb, what + " (right operand)");
}

// c += a * b, the fused update of tableau rows, in every pairing of forms.
void checkAddProduct(const Q& qc, const Q& qa, const Q& qb, unsigned path) {
  const FastRational a = make(qa, path), b = make(qb, path / 2 + 1);
  FastRational c = make(qc, path + 2);
  Q r;
  mpq_mul(r.v, qa.v, qb.v);
  mpq_add(r.v, r.v, qc.v);
  c.addProduct(a, b);
  EXPECT_SAME_Q(c, r, qc.str() + " += " + qa.str() + " * " + qb.str());
}

void checkRational(const Q& q, unsigned path) {
  const FastRational x = make(q, path);
  const std::string what = q.str();
  Q r;
  FastRational negated = -x;
  mpq_neg(r.v, q.v);
  EXPECT_SAME_Q(negated, r, what + " (negation)");
  if (mpq_sgn(q.v) != 0) {
    FastRational inverted = x.inverse();
    mpq_inv(r.v, q.v);
    EXPECT_SAME_Q(inverted, r, what + " (inverse)");
  }
  FastRational twice = x;
  twice += twice;
  mpq_add(r.v, q.v, q.v);
  EXPECT_SAME_Q(twice, r, what + " (x += x)");
  FastRational square = x * x;
  mpq_mul(r.v, q.v, q.v);
  EXPECT_SAME_Q(square, r, what + " (x * x)");
  FastRational squareAssign = x;
  squareAssign *= squareAssign;
  EXPECT_SAME_Q(squareAssign, r, what + " (x *= x)");
  FastRational zero = x;
  zero -= zero;
  EXPECT_EQ(details(zero).substr(0, 10), "[WORD(0/1)") << what << " (x -= x)";
  if (mpq_sgn(q.v) != 0) {
    FastRational one = x;
    one /= one;
    EXPECT_EQ(details(one).substr(0, 10), "[WORD(1/1)") << what << " (x /= x)";
  }

  EXPECT_EQ(text(x), q.str());
  EXPECT_EQ(x.sign(), mpq_sgn(q.v));
  EXPECT_EQ(x.isZero(), mpq_sgn(q.v) == 0);
  FastInteger num = x.get_num(), den = x.get_den();
  EXPECT_EQ(mpz_cmp(value(num).v, mpq_numref(q.v)), 0) << what;
  EXPECT_EQ(mpz_cmp(value(den).v, mpq_denref(q.v)), 0) << what;
  const bool fits = mpz_fits_sint_p(mpq_numref(q.v)) && mpz_cmp_ui(mpq_denref(q.v), 2147483647ul) <= 0;
  EXPECT_EQ(x.hasWord(), fits) << what;
  EXPECT_EQ(x.size(), fits ? 64u : unsigned(mpz_sizeinbase(mpq_numref(q.v), 2) + mpz_sizeinbase(mpq_denref(q.v), 2)))
      << what;
  EXPECT_EQ(x.hash(), size_t(mpz_get_si(mpq_numref(q.v))) * 33u + size_t(mpz_get_si(mpq_denref(q.v)))) << what;
  const double exact = mpq_get_d(q.v);  // truncated: within one unit in the last place
  EXPECT_LE(std::fabs(x.get_d() - exact), std::fabs(exact) * 0x1p-51) << what;
}

std::vector<Q> boundaryRationals() {
  const std::vector<Z> ints = boundaryIntegers();
  std::vector<Q> out;
  // Numerators and denominators drawn from the boundary integers; a stride
  // keeps the set small while covering every size class.
  for (size_t i = 0; i < ints.size(); i += 3)
    for (size_t j = 1; j < ints.size(); j += 4)
      if (mpz_sgn(ints[j].v) != 0) out.push_back(rationalOf(ints[i], ints[j]));
  return out;
}

TEST(CrossCheckWithGmp, RationalOperationsOnBoundaryValues) {
  const std::vector<Q> pool = boundaryRationals();
  for (size_t i = 0; i < pool.size(); ++i) {
    for (unsigned path = 0; path < 6; ++path) checkRational(pool[i], path);
    for (size_t j = i % 7; j < pool.size(); j += 7)
      checkRationalPair(pool[i], pool[j], unsigned(i + j), unsigned(3 * i + j));
  }
}

// Sums, differences and products of operands that fit one GMP limb are
// computed in 128 bits when numerator and denominator are below 2^63.  Every
// pair of numerators and denominators at that limit (and at the word limit),
// in every form, against GMP: the intermediates reach 2^126, results reach
// two limbs, cancel to zero, or fall back to a word.
TEST(CrossCheckWithGmp, RationalOperationsAtTheOneLimbLimit) {
  auto power = [](unsigned bits, int delta) {
    Z z;
    mpz_ui_pow_ui(z.v, 2, bits);
    if (delta < 0) mpz_sub_ui(z.v, z.v, unsigned(-delta));
    if (delta > 0) mpz_add_ui(z.v, z.v, unsigned(delta));
    return z;
  };
  std::vector<Z> nums, dens;
  for (const Z& z : {Z("0"), Z("1"), Z("6"), power(31, 0), power(62, 1), power(63, -25), power(63, -1), power(63, 0),
                     power(64, -1), power(64, 0)}) {
    nums.push_back(z);
    Z n;
    mpz_neg(n.v, z.v);
    if (mpz_sgn(z.v) != 0) nums.push_back(n);
  }
  for (const Z& z : {Z("1"), Z("3"), power(31, -1), power(32, 0), power(62, 0), power(63, -1), power(63, -3),
                     power(63, 0), power(64, -1)})
    dens.push_back(z);
  std::vector<Q> pool;
  for (const Z& n : nums)
    for (const Z& d : dens) pool.push_back(rationalOf(n, d));
  // x and a neighbour that shares most of its factors: sums cancel to zero or
  // to small values, products to a word.
  const Q third = rationalOf(Z("1"), Z("3"));
  for (size_t i = 0; i < pool.size(); ++i) {
    for (size_t j = 0; j < pool.size(); ++j) checkRationalPair(pool[i], pool[j], unsigned(i + j), unsigned(i + 2 * j));
    Q neighbour;
    mpq_add(neighbour.v, pool[i].v, third.v);
    for (unsigned path = 0; path < 6; ++path) checkRationalPair(pool[i], neighbour, path, path + 1);
    for (size_t j = 0; j < pool.size(); j += 3) {
      checkAddProduct(pool[i], pool[j], neighbour, unsigned(i + j));
      checkAddProduct(neighbour, pool[i], pool[j], unsigned(i + 2 * j));
    }
  }
}

// Word fractions are added by the gcd of their denominators: coprime ones
// need no reduction, shared factors cancel against the sum. Small fractions
// (every shared-factor pattern up to 12), and the same scaled towards the
// word limit so that the sums leave the word range or just stay in it.
TEST(CrossCheckWithGmp, WordSumsOverSharedDenominatorFactors) {
  std::vector<Q> pool;
  for (const char* scale : {"1", "65537", "178956970"})
    for (int n = -12; n <= 12; ++n)
      for (int d = 1; d <= 12; ++d) {
        Z num(std::to_string(n)), den(std::to_string(d)), k(scale);
        mpz_mul(den.v, den.v, k.v);
        pool.push_back(rationalOf(num, den));
        if (n != 0 && d == 1) {
          mpz_mul(num.v, num.v, k.v);
          pool.push_back(rationalOf(num, Z("7")));
        }
      }
  for (size_t i = 0; i < pool.size(); ++i)
    for (size_t j = i % 3; j < pool.size(); j += 3) checkRationalPair(pool[i], pool[j], 0, 0);
}

TEST(CrossCheckWithGmp, RationalOperationsOnRandomValues) {
  const std::vector<Z> ints = boundaryIntegers();
  RandomNumbers random(4242);
  auto rational = [&]() {
    Z n = random.integer(ints), d = random.integer(ints);
    if (mpz_sgn(d.v) == 0) mpz_set_ui(d.v, 1);
    if (random.below(4) == 0) mpz_set_ui(d.v, 1);  // integers are common in practice
    return rationalOf(n, d);
  };
  for (int round = 0; round < 20000; ++round) {
    Q a = rational(), b = rational();
    if (random.below(8) == 0) b = a;
    checkRational(a, random.below(6));
    checkRationalPair(a, b, random.below(6), random.below(6));
    checkAddProduct(rational(), a, b, random.below(6));
    // Word fractions whose sum cancels part of the denominators.
    const Q c = rationalOf(random.integer(ints), Z(std::to_string(1 + random.below(720)).c_str()));
    const Q x =
        rationalOf(Z(std::to_string(random.below(2000)).c_str()), Z(std::to_string(1 + random.below(360)).c_str()));
    checkAddProduct(c, x, rationalOf(Z("-7"), Z(std::to_string(1 + random.below(60)).c_str())), random.below(6));
  }
}

}  // namespace
