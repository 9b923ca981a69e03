// The sorted sparse store: lookups, insertion, erasure and the in-place
// accumulation k*u, checked against a std::map model.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "linear/sparseVector.h"
#include "numbers/fastRationals.h"

namespace {

typedef std::map<std::size_t, FastRational> Model;

Model entriesOf(const SparseVector<FastRational>& v) {
  Model m;
  std::size_t last = 0;
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    EXPECT_TRUE(first || it.index() > last) << "indices not strictly increasing";
    EXPECT_LT(it.index(), v.size());
    first = false;
    last = it.index();
    m[it.index()] = *it;
  }
  return m;
}

SparseVector<FastRational> build(std::size_t dim, const Model& m) {
  SparseVector<FastRational> v(dim);
  for (const auto& e : m) v.push_back(e.first, e.second);
  return v;
}

TEST(SparseVector, FindLookupAndErase) {
  SparseVector<FastRational> v = build(20, {{2, 5}, {7, -1}, {11, 0}});
  struct Case {
    std::size_t i;
    bool stored;
    std::size_t foundIndex;  // index of find(i), 20 meaning end()
  };
  const Case cases[] = {{0, false, 2},  {2, true, 2},   {3, false, 7},   {7, true, 7},
                        {8, false, 11}, {11, true, 11}, {12, false, 20}, {19, false, 20}};
  for (const Case& c : cases) {
    EXPECT_EQ(v.lookup(c.i) != nullptr, c.stored) << c.i;
    auto it = v.find(c.i);
    EXPECT_EQ(it == v.end() ? 20u : it.index(), c.foundIndex) << c.i;
  }
  EXPECT_EQ(*v.lookup(11), FastRational(0));  // a stored zero is an entry like any other

  EXPECT_FALSE(v.erase(3));
  EXPECT_TRUE(v.erase(7));
  EXPECT_EQ(entriesOf(v), (Model{{2, 5}, {11, 0}}));

  v.set(0, 4);
  v.set(11, 6);
  v.entry(15) += FastRational(3);
  EXPECT_EQ(entriesOf(v), (Model{{0, 4}, {2, 5}, {11, 6}, {15, 3}}));

  v.resize(30);
  EXPECT_EQ(v.size(), 30u);
  EXPECT_EQ(v.nnz(), 0u);
}

// Values mixing words and numbers beyond the word range, so that moves and
// copies of GMP values inside the merge are exercised.
FastRational randomValue(std::mt19937& g) {
  switch (g() % 8) {
    case 0:
      return FastRational(0);
    case 1:
      return FastRational(1073741823) * FastRational(1073741823) * FastRational(static_cast<int>(g() % 5) - 2);
    default:
      return FastRational(static_cast<int>(g() % 7) - 3, 1 + g() % 3);
  }
}

TEST(SparseVector, AddScaledMatchesModel) {
  std::mt19937 g(2024);
  const std::size_t dim = 24;
  for (int round = 0; round < 4000; ++round) {
    Model a, b;
    const unsigned na = g() % 12, nb = g() % 12;
    for (unsigned i = 0; i < na; ++i) a[g() % dim] = randomValue(g);
    for (unsigned i = 0; i < nb; ++i) b[g() % dim] = randomValue(g);
    FastRational k = randomValue(g);
    const bool self = g() % 8 == 0;
    if (self) b = a;

    SparseVector<FastRational> v = build(dim, a);
    const SparseVector<FastRational> u = build(dim, b);
    if (self)
      v.addScaled(k, v);
    else
      v.addScaled(k, u);

    // Model: every entry of u with a non-zero product is added, creating
    // the entry when absent; existing entries are never removed.
    Model expected = a;
    for (const auto& e : b) {
      FastRational p = k * e.second;
      if (!p.isZero()) expected[e.first] += p;
    }
    ASSERT_EQ(entriesOf(v), expected) << "round " << round;
    ASSERT_EQ(v.size(), dim);
  }
}

TEST(SparseVector, AddScaledKeepsCancelledEntries) {
  SparseVector<FastRational> v = build(10, {{1, 2}, {4, 3}});
  const SparseVector<FastRational> u = build(10, {{1, 1}, {4, 0}, {6, 5}});
  v.addScaled(FastRational(-2), u);
  EXPECT_EQ(entriesOf(v), (Model{{1, 0}, {4, 3}, {6, -10}}));
  v.addScaled(FastRational(0), u);  // zero factor: nothing changes
  EXPECT_EQ(entriesOf(v), (Model{{1, 0}, {4, 3}, {6, -10}}));
}

TEST(SparseVector, DoubleProductsThatUnderflowAreSkipped) {
  SparseVector<double> v(4), u(4);
  u.push_back(1, 1e-200);
  u.push_back(2, 1.0);
  v.addScaled(1e-200, u);
  ASSERT_EQ(v.nnz(), 1u);
  EXPECT_EQ(v.begin().index(), 2u);
}

}  // namespace
