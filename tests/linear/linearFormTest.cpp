// Linear, affine and hashed forms: arithmetic, the stored-zero rules,
// equality/hash/order consistency, printing and the caller-error aborts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "helpers/text.h"
#include "linear/linearForm.h"

namespace {

// Exercises LinearForm, a sparse list of (index, coefficient) entries, and the hashed and affine
// forms built on it. Operands come from qform, zform and affine; results are read back through
// stored, which shows zero entries that equality and printing pass over. That difference runs
// through the tests: an entry may be stored and zero, and operations, hashing and ordering treat
// it differently from equality. The last tests cover misuse, where nonlinear products and division
// by zero throw while dimension errors end the process.
typedef LinearForm<FastRational> QForm;
typedef LinearForm<FastInteger> ZForm;
typedef std::vector<std::pair<std::size_t, FastRational>> Entries;

// Forms refer to this vector by address, as the converting-copy test checks, so a name list must
// outlive the forms made over it.
const std::vector<std::string> kNames = {"x", "y", "z", "w"};
enum { X, Y, Z, W };

// The denominator is unsigned, so a negative fraction carries its sign in n: q(-3, 2) is -3/2.
FastRational q(int n, unsigned d = 1) { return FastRational(n, d); }

// A form holding exactly the given entries (zeros included), built through
// addMonomial so that a listed zero is stored.
template <class T>
LinearForm<T> form(const std::vector<std::pair<std::size_t, T>>& entries,
                   const std::vector<std::string>& names = kNames) {
  LinearForm<T> f(names);
  for (const auto& e : entries) f.addMonomial(e.first, e.second);
  return f;
}
// T cannot be deduced from a nested braced list, so this wrapper and zform name the coefficient
// type for form.
QForm qform(const Entries& entries, const std::vector<std::string>& names = kNames) {
  return form<FastRational>(entries, names);
}
ZForm zform(const std::vector<std::pair<std::size_t, FastInteger>>& entries,
            const std::vector<std::string>& names = kNames) {
  return form<FastInteger>(entries, names);
}

// The stored entries, zeros included, in iteration order.
template <class T>
std::vector<std::pair<std::size_t, T>> stored(const LinearForm<T>& f) {
  // Tests compare this list rather than the forms when zeros matter, since == treats a stored zero
  // and a missing entry alike.
  std::vector<std::pair<std::size_t, T>> out;
  for (auto it = f.begin(); it != f.end(); ++it) out.emplace_back(it.index(), *it);
  return out;
}

using testhelpers::text;

// ---- the stored-zero rules ----

TEST(LinearForm, CancelledMonomialStaysStoredButCountsAsZero) {
  QForm f(kNames);
  f.addMonomial(Y, q(3, 2));
  f.addMonomial(Y, q(-3, 2));
  // 3/2 - 3/2 leaves an entry behind: filled counts it, while isZero and hasNonZero look at its
  // value.
  EXPECT_EQ(f.filled(), 1u);
  EXPECT_TRUE(f.isZero());
  EXPECT_FALSE(f.hasNonZero(Y));
  // Compared both ways because the extra zero entry then sits once on each side.
  EXPECT_TRUE(f == QForm(kNames));
  EXPECT_TRUE(QForm(kNames) == f);
  EXPECT_EQ(text(f), "(+ )");
  EXPECT_EQ(f[Y], q(0));
}

// Accumulating operations keep entries that become zero; building
// operations store only non-zero results.
TEST(LinearForm, WhichOperationsKeepZeroEntries) {
  // The operands cover the different cases: y cancels under +=, z is already a stored zero, and w
  // is missing from a.
  const QForm a = qform({{X, q(1)}, {Y, q(2)}, {Z, q(0)}});
  const QForm b = qform({{X, q(1)}, {Y, q(-2)}, {W, q(5)}});
  struct Case {
    const char* what;
    QForm result;
    Entries expected;
  };
  QForm added(a);
  added += b;
  QForm times(a);
  // Per index this is a + 2b: x gives 1 + 2 = 3, y gives 2 - 4 = -2, and w enters as 10.
  times.addTimes(q(2), b);
  QForm timesZero(a);
  // A zero factor must not create an entry for w, which a lacks.
  timesZero.addTimes(q(0), b);
  QForm assigned(a);
  // The target starts as a copy of a to show that its old entries are replaced; adding to them
  // would give zeros instead of -1 and -2.
  assigned.assignTimes(q(-1), a);
  QForm assignedZero(b);
  assignedZero.assignTimes(q(0), b);
  const Case cases[] = {
      {"+= keeps y+(-y)", added, {{X, q(2)}, {Y, q(0)}, {Z, q(0)}, {W, q(5)}}},
      {"addTimes keeps zero sums", times, {{X, q(3)}, {Y, q(-2)}, {Z, q(0)}, {W, q(10)}}},
      {"addTimes by 0 changes nothing", timesZero, {{X, q(1)}, {Y, q(2)}, {Z, q(0)}}},
      {"assignTimes drops zero products", assigned, {{X, q(-1)}, {Y, q(-2)}}},
      {"assignTimes by 0 leaves nothing", assignedZero, {}},
      {"a - b", a - b, {{Y, q(4)}, {W, q(-5)}}},
      {"a - a", a - a, {}},
      {"-a", -a, {{X, q(-1)}, {Y, q(-2)}}},
      {"a * 3", a * q(3), {{X, q(3)}, {Y, q(6)}}},
      {"a * 0", a * q(0), {}},
      {"a / 2", a / q(2), {{X, q(1, 2)}, {Y, q(1)}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stored(c.result), c.expected) << c.what;
    // The number of variables survives even when no entry does.
    EXPECT_EQ(c.result.dimension(), kNames.size()) << c.what;
  }
}

TEST(LinearForm, AccumulationWithNumbersBeyondWords) {
  // Just under 2^60, and its square just under 2^120, so both the products and the sums leave the
  // word range.
  const FastRational big = q(1073741823) * q(1073741823);  // beyond the word range
  QForm f = qform({{X, big}, {Z, q(1)}});
  const QForm u = qform({{X, q(-1)}, {Y, big}});
  // x becomes big - big, which must come out as an exact zero; y is inserted between the existing
  // x and z entries.
  f.addTimes(big, u);
  EXPECT_EQ(stored(f), (Entries{{X, q(0)}, {Y, big * big}, {Z, q(1)}}));
  EXPECT_FALSE(f.isZero());
  EXPECT_FALSE(f.hasNonZero(X));
}

TEST(LinearForm, AssignTimesOntoItself) {
  QForm f = qform({{X, q(2)}, {Y, q(0)}, {W, q(-3)}});
  // Source and target are the same object, so an entry must be read before it is overwritten,
  // while the zero on y is dropped on the way.
  f.assignTimes(q(1, 2), f);
  EXPECT_EQ(stored(f), (Entries{{X, q(1)}, {W, q(-3, 2)}}));
  // Adding -1 times itself cancels both entries, and as an accumulating operation it keeps them as
  // zeros.
  f.addTimes(q(-1), f);
  EXPECT_EQ(stored(f), (Entries{{X, q(0)}, {W, q(0)}}));
}

TEST(LinearForm, CoefficientAccess) {
  QForm f = qform({{Y, q(4)}});
  // Indexing a const form gives the coefficient, while indexing a mutable one gives a handle that
  // can also assign; both kinds of access are tested.
  const QForm& cf = f;
  EXPECT_EQ(cf[X], q(0));
  EXPECT_EQ(FastRational(f[X]), q(0));  // reading through the handle creates nothing
  EXPECT_EQ(f.filled(), 1u);
  f[X] = q(7);
  f[Y] = q(0);  // assignment stores even a zero
  // w has no entry yet, so += starts from 0 and stores 1.
  f[W] += q(1);
  EXPECT_EQ(stored(f), (Entries{{X, q(7)}, {Y, q(0)}, {W, q(1)}}));
  f.erase(Y);
  f.erase(Z);  // not stored: no effect
  EXPECT_EQ(stored(f), (Entries{{X, q(7)}, {W, q(1)}}));
  // 7 - 7 leaves a stored zero on x, and the next line stores one on z, so dropZeros has two
  // entries to remove.
  f.addMonomial(X, q(-7));
  f[Z] = q(0);
  f.dropZeros();
  EXPECT_EQ(stored(f), (Entries{{W, q(1)}}));
  // Indices 0 and 1 remain, so the entry on w, index 3, goes with the cut.
  f.resize(2);
  EXPECT_EQ(f.dimension(), 2u);
  EXPECT_EQ(f.filled(), 0u);
}

// find gives the first stored entry at or after the index, not an exact match, so a caller must
// compare it.index() with what it asked for. Asking for z lands on w, whose entry is zero but
// stored.
TEST(LinearForm, FindReturnsNextStoredIndex) {
  const QForm f = qform({{Y, q(1)}, {W, q(0)}});
  const struct {
    std::size_t i;
    int expected;  // -1 for end()
  } cases[] = {{X, Y}, {Y, Y}, {Z, W}, {W, W}};
  for (const auto& c : cases) {
    auto it = f.find(c.i);
    EXPECT_EQ(it == f.end() ? -1 : static_cast<int>(it.index()), c.expected) << c.i;
  }
  EXPECT_TRUE(qform({{X, q(1)}}).find(Y) == qform({{X, q(1)}}).end());
}

TEST(LinearForm, ConvertingCopyIsExactThenRounded) {
  // 12345678901234567890 is above 2^63, about 9.22e18, so it has to come from a string and tests
  // conversion of a big number.
  const ZForm z = zform({{X, FastInteger(-3)}, {Z, FastInteger(0)}, {W, FastInteger("12345678901234567890")}});
  const QForm fq(z);
  EXPECT_EQ(stored(fq), (Entries{{X, q(-3)}, {Z, q(0)}, {W, FastRational(FastInteger("12345678901234567890"))}}));
  const LinearForm<double> fd(qform({{X, q(1, 4)}, {Y, q(-2, 3)}}));
  ASSERT_EQ(fd.filled(), 2u);
  // 1/4 is exact in binary and can be compared exactly; -2/3 is not, hence the tolerant comparison
  // below.
  EXPECT_EQ(fd[X], 0.25);
  EXPECT_DOUBLE_EQ(fd[Y], -2.0 / 3.0);
  // Compares addresses: the converted form shares the name list instead of holding a copy.
  EXPECT_EQ(&fd.getVariableNames(), &kNames);
  const LinearForm<double> fromInteger(z);
  EXPECT_EQ(fromInteger[X], -3.0);
  EXPECT_EQ(fromInteger[W], 12345678901234567890.0);
  // The zero on z is counted, so conversion carries stored zeros over.
  EXPECT_EQ(fromInteger.filled(), 3u);
}

// ---- equality, hashing, ordering ----

TEST(LinearForm, EqualityIgnoresZerosDimensionAndNames) {
  const std::vector<std::string> wider = {"x", "y", "z", "w", "v"};
  struct Case {
    QForm a, b;
    bool equal;
  };
  const Case cases[] = {
      {qform({{X, q(1)}}), qform({{X, q(1)}, {Z, q(0)}}), true},
      {qform({{X, q(0)}}), QForm(kNames), true},
      {qform({{X, q(1)}, {Y, q(2)}}), qform({{X, q(1)}, {Y, q(2)}}, wider), true},
      {qform({{X, q(1)}}), qform({{Y, q(1)}}), false},
      {qform({{X, q(1)}}), qform({{X, q(-1)}}), false},
      {qform({{X, q(1)}}), qform({{X, q(1)}, {Y, q(1)}}), false},
      {qform({{W, q(1, 3)}}), qform({{W, q(2, 6)}}), true},
  };
  for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
    // Both orders are tried, and != separately, since an extra entry can be on either side and the
    // operators could disagree.
    EXPECT_EQ(cases[i].b == cases[i].a, cases[i].equal) << "case " << i;
    EXPECT_EQ(cases[i].a != cases[i].b, !cases[i].equal) << "case " << i;
  }
}

TEST(LinearForm, HashOfIntegerForms) {
  const std::hash<ZForm> h;
  // 1, then per entry (i, c): h*33 + i, then *33 + c.
  EXPECT_EQ(h(ZForm(kNames)), 1u);
  // (1 * 33 + 0) * 33 + 2 = 1091.
  EXPECT_EQ(h(zform({{X, FastInteger(2)}})), 33u * 33u + 2u);
  // A negative coefficient wraps in unsigned arithmetic, so -1 simply subtracts: 34 * 33 - 1 =
  // 1121.
  EXPECT_EQ(h(zform({{Y, FastInteger(-1)}})), (33u + 1u) * 33u - 1u);
  // Equal zero-free forms hash equally whatever their dimension.
  const std::vector<std::string> wider = {"x", "y", "z", "w", "v", "u"};
  EXPECT_EQ(h(zform({{Y, FastInteger(3)}, {W, FastInteger(-7)}})),
            h(zform({{Y, FastInteger(3)}, {W, FastInteger(-7)}}, wider)));
  // A stored zero takes part in the hash.
  EXPECT_NE(h(zform({{X, FastInteger(1)}})), h(zform({{X, FastInteger(1)}, {Y, FastInteger(0)}})));
  // Wrap-around stays within 32 bits.
  ZForm big(kNames);
  // 2000000000 still fits a signed 32-bit integer, while mixing four of them overflows 32 bits
  // many times.
  for (std::size_t i = 0; i < kNames.size(); ++i) big.addMonomial(i, FastInteger(2000000000));
  // size_t may be wider than 32 bits, so this shows that the mixing itself is reduced to 32.
  EXPECT_LE(h(big), 0xffffffffu);
}

TEST(HashedLinearForm, KeysOfAnUnorderedMap) {
  const std::vector<std::string> wider = {"x", "y", "z", "w", "v"};
  const HashedLinearForm<FastInteger> a(zform({{X, FastInteger(1)}, {Z, FastInteger(-2)}}));
  const HashedLinearForm<FastInteger> b(zform({{X, FastInteger(1)}, {Z, FastInteger(-2)}}, wider));
  const HashedLinearForm<FastInteger> c(zform({{X, FastInteger(1)}, {Z, FastInteger(2)}}));
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.hash(), b.hash());
  // The wrapper reports the same hash as the plain form, so the two can be compared with each
  // other.
  EXPECT_EQ(a.hash(), std::hash<ZForm>()(a.getForm()));
  EXPECT_FALSE(a == c);

  std::unordered_map<HashedLinearForm<FastInteger>, int> map;
  map.emplace(a, 1);
  map.emplace(c, 2);
  EXPECT_EQ(map.size(), 2u);
  // b has five dimensions and a has four, yet b finds the entry stored under a: the key is the
  // entries alone.
  EXPECT_EQ(map.at(b), 1);
  EXPECT_EQ(a[Z], FastInteger(-2));
  EXPECT_EQ(text(a), "(+ (* 1 x)(* -2 z))");
}

// Entries are compared from the front, index before value, and a form that runs out first is
// smaller. Stored zeros take part, so {x: 0, y: 1} sorts before {y: 1} although == calls them
// equal; forms need their zeros dropped before this order agrees with equality.
TEST(LinearForm, OrderingOnStoredEntries) {
  const std::less<ZForm> less;
  const FastInteger one(1), two(2), zero(0);
  struct Case {
    ZForm a, b;
    // Both directions are listed because equivalence shows only as false in both.
    bool aLess, bLess;
  };
  const Case cases[] = {
      {ZForm(kNames), ZForm(kNames), false, false},
      {ZForm(kNames), zform({{W, one}}), true, false},  // a proper prefix is smaller
      {zform({{X, one}}), zform({{X, one}, {Y, one}}), true, false},
      {zform({{X, one}}), zform({{Y, one}}), true, false},  // smaller index first
      {zform({{X, one}}), zform({{X, two}}), true, false},  // then smaller value
      {zform({{X, FastInteger(-5)}}), zform({{X, one}}), true, false},
      {zform({{Y, two}}), zform({{Y, two}}), false, false},
      {zform({{X, zero}, {Y, one}}), zform({{Y, one}}), true, false},  // zeros are entries here
  };
  for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    EXPECT_EQ(less(cases[i].a, cases[i].b), cases[i].aLess) << "case " << i;
    EXPECT_EQ(less(cases[i].b, cases[i].a), cases[i].bLess) << "case " << i;
  }
}

// ---- printing ----

TEST(LinearForm, Printing) {
  EXPECT_EQ(text(zform({{X, FastInteger(2)}, {Y, FastInteger(-3)}})), "(+ (* 2 x)(* -3 y))");
  // A zero is left out at the front as well as at the end, without leaving a gap in the text.
  EXPECT_EQ(text(qform({{X, q(0)}, {Z, q(-1, 2)}, {W, q(0)}})), "(+ (* -1/2 z))");
  EXPECT_EQ(text(ZForm(kNames)), "(+ )");
  LinearForm<double> d(kNames);
  d.addMonomial(Y, 0.5);
  d.addMonomial(W, -2.0);
  EXPECT_EQ(text(d), "(+ (* 0.5 y)(* -2 w))");
  const AffineForm<FastRational, FastRational> a(qform({{X, q(3)}}), q(-1, 2));
  // The linear part prints as a complete sum of its own, nested in an outer sum with the constant.
  EXPECT_EQ(text(a), "(+ (+ (* 3 x)) -1/2)");
}

// ---- assignment ----

TEST(LinearForm, AssignmentReplacesEntriesAndKeepsDimension) {
  const std::vector<std::string> narrow = {"x", "y"};
  QForm to = qform({{Z, q(4)}});
  // A source with fewer dimensions fits: its entries, including the zero, replace the old z, while
  // the target keeps its own dimension and names. The opposite direction aborts, as the first
  // death test shows.
  to = qform({{X, q(1)}, {Y, q(0)}}, narrow);
  EXPECT_EQ(stored(to), (Entries{{X, q(1)}, {Y, q(0)}}));
  EXPECT_EQ(to.dimension(), kNames.size());
  EXPECT_EQ(&to.getVariableNames(), &kNames);
  to = to;  // self-assignment keeps the entries
  EXPECT_EQ(stored(to), (Entries{{X, q(1)}, {Y, q(0)}}));
  QForm moved = qform({{W, q(9)}});
  // Assigning from a temporary must also discard the old entry on w.
  moved = qform({{Y, q(-1)}});
  EXPECT_EQ(stored(moved), (Entries{{Y, q(-1)}}));
}

// ---- affine forms ----

typedef AffineForm<FastRational, FastRational> Affine;

Affine affine(const Entries& linear, const FastRational& constant) { return Affine(qform(linear), constant); }

TEST(AffineForm, Arithmetic) {
  const Affine x1 = affine({{X, q(1)}}, q(1));
  const Affine x2 = affine({{X, q(1)}}, q(2));
  const Affine three = affine({}, q(3));
  const Affine xy = affine({{X, q(1)}, {Y, q(-1)}}, q(0));

  // (x + 1) - (x + 2): subtraction builds its result without zeros, so x leaves no entry behind
  // and -1 is the constant.
  const Affine diff = x1 - x2;
  EXPECT_EQ(diff.filled(), 0u);
  EXPECT_TRUE(diff.isConstant());
  EXPECT_EQ(diff.constantPart(), q(-1));

  struct Case {
    const char* what;
    Affine result;
    Entries linear;
    FastRational constant;
  };
  // The compound operators change their left side, so they work on copies and x1 and x2 stay
  // intact for the rows below.
  Affine sum(x1);
  sum += xy;
  Affine scaled(x2);
  // An affine form without a linear part acts as a number, so multiplying by it scales both parts:
  // 3x + 6.
  scaled *= three;
  const Case cases[] = {
      {"3 * (x+1)", three * x1, {{X, q(3)}}, q(3)},
      {"(x+1) * 3", x1 * three, {{X, q(3)}}, q(3)},
      {"x / 2", affine({{X, q(1)}}, q(0)) / affine({}, q(2)), {{X, q(1, 2)}}, q(0)},
      {"(x+2) / 4", x2 / q(4), {{X, q(1, 4)}}, q(1, 2)},
      {"(x+2) * -1/2", x2 * q(-1, 2), {{X, q(-1, 2)}}, q(-1)},
      {"-1/2 * (x+2)", q(-1, 2) * x2, {{X, q(-1, 2)}}, q(-1)},
      {"-(x-y)", -xy, {{X, q(-1)}, {Y, q(1)}}, q(0)},
      {"(x+1) += (x-y)", sum, {{X, q(2)}, {Y, q(-1)}}, q(1)},
      {"(x+2) *= 3", scaled, {{X, q(3)}}, q(6)},
      {"0 * (x+1)", affine({}, q(0)) * x1, {}, q(0)},
  };
  for (const Case& c : cases) {
    // Comparing stored entries also proves that no zeros remain, as in 0 * (x + 1), which must
    // have no entries at all.
    EXPECT_EQ(stored(c.result.linearPart()), c.linear) << c.what;
    EXPECT_EQ(c.result.constantPart(), c.constant) << c.what;
  }
}

// A product needs a constant on at least one side, and a quotient needs a constant divisor; one /
// x throws even though its numerator is constant.
TEST(AffineForm, NonlinearProductsThrow) {
  const Affine x = affine({{X, q(1)}}, q(0));
  const Affine y = affine({{Y, q(1)}}, q(1));
  const Affine one = affine({}, q(1));
  EXPECT_THROW(x * y, NonlinearProduct);
  EXPECT_THROW(one / x, NonlinearProduct);
  Affine z(x);
  EXPECT_THROW(z *= y, NonlinearProduct);
  // A linear part whose entries cancelled is constant.
  const Affine cancelled = x - affine({{X, q(1)}}, q(-5));
  // x - (x - 5) is the constant 5, so the product with y + 1 is allowed and its constant part is 5
  // * 1.
  EXPECT_EQ((cancelled * y).constantPart(), q(5));
}

// A zero divisor throws instead of ending the process, both for a constant affine divisor and for
// a plain number dividing a linear form.
TEST(AffineForm, DivisionByZeroConstantIsReported) {
  const Affine x = affine({{X, q(1)}}, q(2));
  EXPECT_THROW(x / affine({}, q(0)), std::domain_error);
  EXPECT_THROW(x.linearPart() / q(0), std::domain_error);
}

// ---- caller errors ----

TEST(LinearFormDeathTest, AssignmentIntoSmallerDimensionAborts) {
  const std::vector<std::string> narrow = {"x", "y"};
  // The statement runs in a child process, and the pattern is searched for in its error output.
  // The target's dimension is printed first. The source holds only x, which would fit, so the
  // check is on dimensions and not on the entries present.
  EXPECT_DEATH(
      {
        QForm to(narrow);
        to = qform({{X, q(1)}});
      },
      "form assignment error: 2!=4");
}

TEST(LinearFormDeathTest, IndicesOutsideTheDimensionAbort) {
  const std::vector<std::string> narrow = {"x", "y"};
  // Dimension 2 allows indices 0 and 1, so 2 is the first one refused.
  EXPECT_DEATH(
      {
        QForm f(narrow);
        f.addMonomial(2, q(1));
      },
      "form index error: 2 outside dimension 2");
  // Here the bad index comes from the other operand: a wider form may be added, but its entry on
  // w, index 3, has no place in the target.
  EXPECT_DEATH(
      {
        QForm f(narrow);
        f.addTimes(q(1), qform({{W, q(1)}}));
      },
      "form index error: 3 outside dimension 2");
  // Writing through the handle is checked as well, so indexing offers no way around the bound.
  EXPECT_DEATH(
      {
        QForm f(narrow);
        f[3] = q(1);
      },
      "form index error");
}

}  // namespace
