// The set of small unsigned indices used for the simplex variable sets.
#include <gtest/gtest.h>

#include <vector>

#include "simplex/unsignedSet.h"

namespace {

// Collects members in the order the iterators visit them, without sorting, so the comparisons
// below test the iteration order too.
std::vector<unsigned> members(const unsignedSet& s) {
  std::vector<unsigned> out;
  for (auto it = s.begin(); it != s.end(); ++it) out.push_back(*it);
  return out;
}

TEST(UnsignedSet, IteratesMembersInIncreasingOrder) {
  unsignedSet s(10);
  EXPECT_TRUE(s.begin() == s.end());
  // 7 is inserted twice but counted once, and 9 is the largest index a set of capacity 10 can
  // hold.
  for (unsigned i : {7u, 0u, 9u, 3u, 7u}) s.insert(i);
  EXPECT_EQ(members(s), (std::vector<unsigned>{0, 3, 7, 9}));
  EXPECT_EQ(s.size(), 4u);
  s.erase(0);
  s.erase(s.find(9));
  s.erase(5);  // not a member: no effect
  EXPECT_EQ(members(s), (std::vector<unsigned>{3, 7}));
  EXPECT_EQ(s.size(), 2u);
  EXPECT_FALSE(s.empty());
}

TEST(UnsignedSet, FindGivesEndForNonMembers) {
  unsignedSet s(4);
  s.insert(2);
  EXPECT_EQ(*s.find(2), 2u);
  EXPECT_TRUE(s.find(1) == s.end());
  EXPECT_TRUE(s.find(3) == s.end());
  // The end iterator can be dereferenced here and yields the capacity.
  EXPECT_EQ(*s.end(), 4u);
  auto it = s.find(2);
  // Advancing from 2 skips the absent 3 and lands on the end.
  ++it;
  EXPECT_TRUE(it == s.end());
}

TEST(UnsignedSet, EmptyCapacityAndClear) {
  // Zero capacity must still give a valid, empty range.
  unsignedSet none(0);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.begin() == none.end());
  unsignedSet s(3);
  s.insert(0);
  s.insert(2);
  s.clear();
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(members(s).empty());
}

}  // namespace
