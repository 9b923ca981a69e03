// Normalised linear constraints: the normalisation table, classes of
// equivalent atoms that must become equal constraints, hash/equality/order
// consistency and printing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "helpers/text.h"
#include "linear/constraints.h"

namespace {

// Feeds atoms to LinearConstraint by two routes, genComparison on two affine sides and the
// constructor on a form, comparator and constant, and checks the result through its printed text,
// stored entries, hash and order. The operands come from qform and affine, which share one list of
// variable names. The expected values pin down one normal form: variables on the left, integer
// coefficients, a positive leading coefficient and a rational constant on the right. The equality,
// hash and order tests then rely on equivalent atoms having reached that form.
typedef AffineForm<FastRational, FastRational> Affine;
typedef std::vector<std::pair<std::size_t, FastRational>> Entries;

const std::vector<std::string> kNames = {"x", "y", "z"};
// Positions in kNames, so both must keep the same order.
enum { X, Y, Z };

FastRational q(int n, unsigned d = 1) { return FastRational(n, d); }

// Entries go in through addMonomial, so a listed zero is stored rather than skipped; the
// source-zero test below needs that.
LinearForm<FastRational> qform(const Entries& entries) {
  LinearForm<FastRational> f(kNames);
  for (const auto& e : entries) f.addMonomial(e.first, e.second);
  return f;
}
Affine affine(const Entries& linear, const FastRational& constant = q(0)) { return Affine(qform(linear), constant); }

using testhelpers::text;

// Built as a product because q takes an int, which 2^40 does not fit.
const FastRational kBig = q(1 << 20) * q(1 << 20);  // 2^40, beyond the word range

// One row: the atom `a op b` as given to genComparison, and the text its normal form must print
// as. `atom` serves only to identify the row in failure messages.
struct NormalisationCase {
  const char* atom;
  Affine a;
  comparator op;
  Affine b;
  const char* expected;
};

// The rows follow one procedure. Variables move left and constants right; fractional coefficients
// are multiplied by their common denominator, whereas coefficients that are already integers are
// divided by their common factor. A negative leading coefficient then negates both sides and turns
// the comparator. For -2x + 4y <= 3, dividing by 2 gives -x + 2y <= 3/2, and negating gives x - 2y
// >= -3/2. The constant takes no part in choosing the factor: y - z/5 <= 5/2 is scaled by 5,
// leaving 25/2 on the right.
TEST(LinearConstraint, NormalisationTable) {
  const NormalisationCase cases[] = {
      {"x/2 + y/3 <= 1", affine({{X, q(1, 2)}, {Y, q(1, 3)}}), LESS_OR_EQUAL, affine({}, q(1)),
       "(<= (+ (* 3 x)(* 2 y)) 6)"},
      {"-2x + 4y <= 3", affine({{X, q(-2)}, {Y, q(4)}}), LESS_OR_EQUAL, affine({}, q(3)),
       "(>= (+ (* 1 x)(* -2 y)) -3/2)"},
      {"3 <= x", affine({}, q(3)), LESS_OR_EQUAL, affine({{X, q(1)}}), "(>= (+ (* 1 x)) 3)"},
      {"x >= 3", affine({{X, q(1)}}), GREATER_OR_EQUAL, affine({}, q(3)), "(>= (+ (* 1 x)) 3)"},
      {"x + 1 <= x + 2", affine({{X, q(1)}}, q(1)), LESS_OR_EQUAL, affine({{X, q(1)}}, q(2)), "(<= (+ ) 1)"},
      {"-y <= 0", affine({{Y, q(-1)}}), LESS_OR_EQUAL, affine({}), "(>= (+ (* 1 y)) 0)"},
      {"2x <= 4", affine({{X, q(2)}}), LESS_OR_EQUAL, affine({}, q(4)), "(<= (+ (* 1 x)) 2)"},
      {"2x/3 <= 1", affine({{X, q(2, 3)}}), LESS_OR_EQUAL, affine({}, q(1)), "(<= (+ (* 2 x)) 3)"},
      {"2x/3 + 4y/3 <= 1", affine({{X, q(2, 3)}, {Y, q(4, 3)}}), LESS_OR_EQUAL, affine({}, q(1)),
       "(<= (+ (* 2 x)(* 4 y)) 3)"},
      {"2x + 4y <= 3", affine({{X, q(2)}, {Y, q(4)}}), LESS_OR_EQUAL, affine({}, q(3)), "(<= (+ (* 1 x)(* 2 y)) 3/2)"},
      {"-6x - 9z >= 12", affine({{X, q(-6)}, {Z, q(-9)}}), GREATER_OR_EQUAL, affine({}, q(12)),
       "(<= (+ (* 2 x)(* 3 z)) -4)"},
      {"x - y >= y - x + 2", affine({{X, q(1)}, {Y, q(-1)}}), GREATER_OR_EQUAL, affine({{Y, q(1)}, {X, q(-1)}}, q(2)),
       "(>= (+ (* 1 x)(* -1 y)) 1)"},
      {"-x/2 >= 1/4", affine({{X, q(-1, 2)}}), GREATER_OR_EQUAL, affine({}, q(1, 4)), "(<= (+ (* 1 x)) -1/2)"},
      {"y - 5/2 <= z/5", affine({{Y, q(1)}}, q(-5, 2)), LESS_OR_EQUAL, affine({{Z, q(1, 5)}}),
       "(<= (+ (* 5 y)(* -1 z)) 25/2)"},
      {"z <= -7", affine({{Z, q(1)}}), LESS_OR_EQUAL, affine({}, q(-7)), "(<= (+ (* 1 z)) -7)"},
      {"4 <= 2 (no variables)", affine({}, q(4)), LESS_OR_EQUAL, affine({}, q(2)), "(<= (+ ) -2)"},
      // Denominators whose common multiple leaves the machine word.
      {"x/3 + y/2147483647 <= 1", affine({{X, q(1, 3)}, {Y, q(1, 2147483647u)}}), LESS_OR_EQUAL, affine({}, q(1)),
       "(<= (+ (* 2147483647 x)(* 3 y)) 6442450941)"},
      // A common factor beyond the machine word.
      {"2^40 x + 2^41 y <= 2^40", affine({{X, kBig}, {Y, kBig * q(2)}}), LESS_OR_EQUAL, affine({}, kBig),
       "(<= (+ (* 1 x)(* 2 y)) 1)"},
      {"-2^40 x <= 3", affine({{X, -kBig}}), LESS_OR_EQUAL, affine({}, q(3)), "(>= (+ (* 1 x)) -3/1099511627776)"},
  };
  for (const NormalisationCase& c : cases) {
    const LinearConstraint lc = LinearConstraint::genComparison(c.a, c.op, c.b);
    EXPECT_EQ(text(lc), c.expected) << c.atom;
    // Printing leaves out zero coefficients, so the text comparison cannot reveal a stored zero;
    // the entries have to be walked.
    for (auto it = lc.linearPart().begin(); it != lc.linearPart().end(); ++it)
      EXPECT_FALSE(it->isZero()) << c.atom << ": stored zero at " << it.index();
    // Also holds for rows without variables, where there is no leading coefficient to be negative.
    EXPECT_FALSE(LinearConstraint::leadingSignIsNegative(lc.linearPart())) << c.atom;
  }
}

TEST(LinearConstraint, SourceZerosAreDroppedAndSkippedForTheLeadingSign) {
  // Stored zero on x, then -2y + 4z <= 2: the common factor 2 and the sign
  // of y decide.
  const LinearConstraint c(qform({{X, q(0)}, {Y, q(-2)}, {Z, q(4)}}), LESS_OR_EQUAL, q(2));
  // Dividing by 2 gives -y + 2z <= 1; y is the first non-zero entry and negative, so the signs and
  // the comparator turn.
  EXPECT_EQ(text(c), "(>= (+ (* 1 y)(* -2 z)) -1)");
  // filled counts stored entries, so 2 shows that the zero on x was removed and not merely left
  // out by printing.
  EXPECT_EQ(c.linearPart().filled(), 2u);
  EXPECT_EQ(c, LinearConstraint(qform({{Y, q(-2)}, {Z, q(4)}}), LESS_OR_EQUAL, q(2)));
  // Stricter than the equality above: a form's hash takes stored zeros in, while form equality
  // ignores them.
  EXPECT_EQ(c.hash(), LinearConstraint(qform({{Y, q(-2)}, {Z, q(4)}}), LESS_OR_EQUAL, q(2)).hash());
  // Only zeros: the zero form.
  const LinearConstraint z(qform({{X, q(0)}}), GREATER_OR_EQUAL, q(-1, 3));
  // With no non-zero coefficient there is nothing to scale by, so the constant stays -1/3, and no
  // sign to turn the comparator.
  EXPECT_EQ(text(z), "(>= (+ ) -1/3)");
  EXPECT_EQ(z.linearPart().filled(), 0u);
  // Dropping entries does not shrink the form; it still spans the three names.
  EXPECT_EQ(z.linearPart().dimension(), kNames.size());
}

TEST(LinearConstraint, LeadingSign) {
  LinearForm<FastInteger> f(kNames);
  EXPECT_FALSE(LinearConstraint::leadingSignIsNegative(f));
  f.addMonomial(X, FastInteger(0));
  EXPECT_FALSE(LinearConstraint::leadingSignIsNegative(f));
  f.addMonomial(Z, FastInteger(5));
  f.addMonomial(Y, FastInteger(-1));
  // The 5 on z was added before the -1 on y, yet y decides: the leading entry is the one with the
  // smallest index among the non-zero ones, whatever the order of insertion.
  EXPECT_TRUE(LinearConstraint::leadingSignIsNegative(f));
}

// Atoms in one class must give equal constraints (and equal hashes); atoms of
// different classes must give different constraints.
struct Atom {
  Affine a;
  comparator op;
  Affine b;
};

// Equal constraints mean equivalent atoms, but not the other way round. 2x + 4y <= 3 is divided by
// 2 and gives x + 2y <= 3/2, while 2x/3 + 4y/3 <= 1 is multiplied by 3 and stays at 2x + 4y <= 3,
// with no division by 2 afterwards. The two classes describe the same half-plane and are still
// expected to differ.
TEST(LinearConstraint, EquivalentAtomsNormaliseEqually) {
  const std::vector<std::vector<Atom>> classes = {
      {// x >= 3
       {affine({{X, q(1)}}), GREATER_OR_EQUAL, affine({}, q(3))},
       {affine({}, q(3)), LESS_OR_EQUAL, affine({{X, q(1)}})},
       {affine({{X, q(2)}}), GREATER_OR_EQUAL, affine({}, q(6))},
       {affine({{X, q(-1)}}), LESS_OR_EQUAL, affine({}, q(-3))},
       {affine({{X, q(1, 3)}}), GREATER_OR_EQUAL, affine({}, q(1))},
       {affine({{X, q(1)}, {Y, q(1)}}), GREATER_OR_EQUAL, affine({{Y, q(1)}}, q(3))}},
      {// x <= 3
       {affine({{X, q(1)}}), LESS_OR_EQUAL, affine({}, q(3))},
       {affine({{X, q(-7)}}), GREATER_OR_EQUAL, affine({}, q(-21))}},
      {// x + 2y <= 3/2, from integer coefficients
       {affine({{X, q(2)}, {Y, q(4)}}), LESS_OR_EQUAL, affine({}, q(3))},
       {affine({{X, q(-1)}, {Y, q(-2)}}), GREATER_OR_EQUAL, affine({}, q(-3, 2))},
       {affine({}, q(3)), GREATER_OR_EQUAL, affine({{X, q(2)}, {Y, q(4)}})},
       {affine({{X, q(1, 3)}, {Y, q(2, 3)}}), LESS_OR_EQUAL, affine({}, q(1, 2))}},
      {// 2x + 4y <= 3, from rational coefficients: not merged with the class above
       {affine({{X, q(2, 3)}, {Y, q(4, 3)}}), LESS_OR_EQUAL, affine({}, q(1))},
       {affine({{X, q(-2, 3)}, {Y, q(-4, 3)}}), GREATER_OR_EQUAL, affine({}, q(-1))},
       {affine({{X, q(2, 5)}, {Y, q(4, 5)}}), LESS_OR_EQUAL, affine({}, q(3, 5))}},
      {// y - x <= 0
       {affine({{Y, q(1)}}), LESS_OR_EQUAL, affine({{X, q(1)}})},
       {affine({{X, q(5)}}), GREATER_OR_EQUAL, affine({{Y, q(5)}})}},
      {// 0 <= 0
       {affine({{X, q(1)}}), LESS_OR_EQUAL, affine({{X, q(1)}})},
       {affine({}, q(2)), LESS_OR_EQUAL, affine({}, q(2))}},
      {// 0 >= 0
       {affine({{Z, q(3)}}), GREATER_OR_EQUAL, affine({{Z, q(3)}})}},
  };
  std::vector<LinearConstraint> representatives;
  for (std::size_t k = 0; k < classes.size(); ++k) {
    // The first atom stands for its class and the others are compared with it, so a class needs at
    // least one atom.
    const LinearConstraint first = LinearConstraint::genComparison(classes[k][0].a, classes[k][0].op, classes[k][0].b);
    for (std::size_t i = 1; i < classes[k].size(); ++i) {
      const Atom& atom = classes[k][i];
      const LinearConstraint c = LinearConstraint::genComparison(atom.a, atom.op, atom.b);
      EXPECT_EQ(c, first) << "class " << k << " atom " << i << ": " << c << " vs " << first;
      EXPECT_EQ(c.hash(), first.hash()) << "class " << k << " atom " << i;
      // Neither being less than the other is how an ordered container recognises equal keys, so
      // the order has to agree with ==.
      EXPECT_FALSE(std::less<LinearConstraint>()(c, first)) << "class " << k << " atom " << i;
      EXPECT_FALSE(std::less<LinearConstraint>()(first, c)) << "class " << k << " atom " << i;
    }
    representatives.push_back(first);
  }
  // Distinct classes: unequal, and strictly ordered one way.
  const std::less<LinearConstraint> less;
  for (std::size_t i = 0; i < representatives.size(); ++i)
    for (std::size_t j = 0; j < representatives.size(); ++j) {
      if (i == j) continue;
      const LinearConstraint &a = representatives[i], &b = representatives[j];
      EXPECT_NE(a, b) << a << " vs " << b;
      // Differing answers mean that exactly one direction holds, so distinct constraints are
      // neither tied nor less than each other both ways.
      EXPECT_NE(less(a, b), less(b, a)) << a << " vs " << b;
      // Tries each third constraint for transitivity: a < b and b < c must give a < c, which
      // sorted containers depend on.
      for (std::size_t k = 0; k < representatives.size(); ++k) {
        if (less(a, b) && less(b, representatives[k])) {
          EXPECT_TRUE(less(a, representatives[k]));
        }
      }
    }
  // As keys of a hash set the classes stay apart.
  std::unordered_set<LinearConstraint> set(representatives.begin(), representatives.end());
  // Unequal constraints may share a hash, so this checks that hash and equality together keep the
  // seven classes apart.
  EXPECT_EQ(set.size(), representatives.size());
}

TEST(LinearConstraint, HashValue) {
  // lhs x: (1*33 + 0)*33 + 1; then *33 + op, *33 + hash of 3/1 (3*33 + 1).
  const LinearConstraint c = LinearConstraint::genComparison(affine({{X, q(1)}}), GREATER_OR_EQUAL, affine({}, q(3)));
  // Seed 1, index 0 and coefficient 1 give (1 * 33 + 0) * 33 + 1 = 1090.
  const std::size_t lhsHash = 33u * 33u + 1u;
  // The 1 added after the first factor is the value of >=. The whole comes to (1090 * 33 + 1) * 33
  // + 100 = 1187143, so a change to the mixing or to the comparator values fails here.
  EXPECT_EQ(c.hash(), (lhsHash * 33u + 1u) * 33u + (3u * 33u + 1u));
  EXPECT_EQ(std::hash<LinearConstraint>()(c), c.hash());
}

// The constants are picked to pull against the earlier keys, so comparing in another sequence
// would turn an answer around.
TEST(LinearConstraint, OrderComparesOperatorThenFormThenConstant) {
  const std::less<LinearConstraint> less;
  const LinearConstraint leX3(qform({{X, q(1)}}), LESS_OR_EQUAL, q(3));
  const LinearConstraint leX4(qform({{X, q(1)}}), LESS_OR_EQUAL, q(4));
  const LinearConstraint leY0(qform({{Y, q(1)}}), LESS_OR_EQUAL, q(0));
  const LinearConstraint geX0(qform({{X, q(1)}}), GREATER_OR_EQUAL, q(0));
  EXPECT_TRUE(less(leX3, leX4));
  EXPECT_FALSE(less(leX4, leX3));
  // x comes before y, which outweighs 4 being greater than 0.
  EXPECT_TRUE(less(leX4, leY0));  // the form decides before the constant
  // Comparing forms first would put x before y and reverse this; <= sorting before >= settles it.
  EXPECT_TRUE(less(leY0, geX0));  // the comparator decides first
  EXPECT_FALSE(less(leX3, leX3));
}

TEST(LinearConstraint, Printing) {
  EXPECT_EQ(text(LESS_OR_EQUAL), "<=");
  EXPECT_EQ(text(GREATER_OR_EQUAL), ">=");
  EXPECT_EQ(text(static_cast<comparator>(2)), "");
  // Negating a comparator mirrors it, which is what multiplying both sides of an inequality by -1
  // requires.
  EXPECT_EQ(-LESS_OR_EQUAL, GREATER_OR_EQUAL);
  EXPECT_EQ(-GREATER_OR_EQUAL, LESS_OR_EQUAL);
  const LinearConstraint c(qform({{X, q(2)}, {Y, q(4)}}), LESS_OR_EQUAL, q(3));
  EXPECT_EQ(text(c), "(<= (+ (* 1 x)(* 2 y)) 3/2)");
  EXPECT_EQ(c.getComparator(), LESS_OR_EQUAL);
  // The right side is divided by the common factor 2 along with the coefficients, so it can be a
  // fraction although they are integers.
  EXPECT_EQ(c.rhsPart(), q(3, 2));
}

}  // namespace
