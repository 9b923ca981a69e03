// Tests of the solver's building blocks: literals, lbool, clauses, the
// growable array, sorting, the variable heap and remove().
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "helpers/text.h"
#include "sat/Alg.h"
#include "sat/Heap.h"
#include "sat/SolverTypes.h"
#include "sat/Sort.h"
#include "sat/Vec.h"

namespace {

using testhelpers::text;

template <class T>
std::vector<T> contents(const vec<T>& v) {
  return std::vector<T>(v.begin(), v.end());
}

TEST(Lit, CodesAccessorsAndText) {
  struct Case {
    Var v;
    bool sign;
    // The code is 2 * v + sign: variable 3 negated gives 2 * 3 + 1 = 7.
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0, false, 0, "#0"},
      {0, true, 1, "!#0"},
      {3, false, 6, "#3"},
      {3, true, 7, "!#3"},
      {123456, true, 246913, "!#123456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Lit p(c.v, c.sign);
    EXPECT_EQ(toInt(p), c.code);
    EXPECT_EQ(var(p), c.v);
    EXPECT_EQ(sign(p), c.sign);
    EXPECT_EQ(text(p), c.text);
    EXPECT_EQ(~p, Lit(c.v, !c.sign));
    EXPECT_EQ(~~p, p);
    EXPECT_EQ(toLit(c.code), p);
    EXPECT_EQ(mkLit(c.v, c.sign), p);
  }
}

TEST(Lit, SpecialCodesAndOrder) {
  EXPECT_EQ(toInt(Lit()), -2);
  EXPECT_EQ(Lit(), lit_Undef);
  EXPECT_EQ(toInt(lit_Error), -1);
  EXPECT_NE(lit_Undef, lit_Error);

  // Sorting by code puts the two literals of a variable together, positive first.
  std::vector<Lit> lits = {Lit(2, true), Lit(0, true), Lit(2), Lit(1), Lit(0)};
  std::sort(lits.begin(), lits.end());
  const std::vector<Lit> expected = {Lit(0), Lit(0, true), Lit(1), Lit(2), Lit(2, true)};
  EXPECT_EQ(lits, expected);
}

TEST(Lbool, ValuesNegationAndText) {
  struct Case {
    lbool b;
    int value;
    lbool flipped;
    const char* text;
  };
  const Case cases[] = {
      {l_True, 1, l_False, "true"},
      {l_False, -1, l_True, "false"},
      {l_Undef, 0, l_Undef, "undef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.b.toInt(), c.value);
    EXPECT_EQ(toLbool(c.value), c.b);
    EXPECT_EQ(c.b ^ true, c.flipped);
    EXPECT_EQ(c.b ^ false, c.b);
    EXPECT_EQ(text(c.b), c.text);
  }
  EXPECT_EQ(lbool(true), l_True);
  EXPECT_EQ(lbool(false), l_False);
  EXPECT_EQ(lbool(), l_Undef);
  EXPECT_NE(l_True, l_Undef);
}

TEST(ClauseRecord, HeaderLiteralsAndAbstraction) {
  vec<Lit> ps;
  ps.push(Lit(0));
  ps.push(Lit(33, true));  // 33 mod 32 = 1
  ps.push(Lit(5));

  Clause* problem = Clause_new(ps, false);
  EXPECT_EQ(problem->size(), 3);
  EXPECT_FALSE(problem->learnt());
  EXPECT_EQ(problem->mark(), 0u);
  // Each literal sets bit var mod 32 and its sign is ignored; the code of the second one, 67,
  // would have given bit 3. The result is 1 + 2 + 32 = 35.
  EXPECT_EQ(problem->abstraction(), (1u << 0) | (1u << 1) | (1u << 5));
  for (int i = 0; i < ps.size(); i++) EXPECT_EQ((*problem)[i], ps[i]);

  // The mark lives between the learnt flag and the size; setting it
  // must disturb neither.
  problem->mark(3);
  EXPECT_EQ(problem->mark(), 3u);
  EXPECT_EQ(problem->size(), 3);
  EXPECT_FALSE(problem->learnt());
  // Going back to 0 shows that a new mark replaces the old one instead of being or-ed into it.
  problem->mark(0);
  EXPECT_EQ(problem->mark(), 0u);

  Clause* learnt = Clause_new(ps, true);
  EXPECT_TRUE(learnt->learnt());
  EXPECT_EQ(learnt->size(), 3);
  EXPECT_EQ(learnt->activity(), 0.0f);
  learnt->activity() = 2.5f;
  EXPECT_EQ(learnt->size(), 3);

  Clause_free(problem);
  Clause_free(learnt);
}

TEST(Vec, CapacityGrowth) {
  // A push into a full array grows to max(2, (3 cap + 1) / 2).
  vec<int> v;
  std::vector<int> caps;
  for (int i = 0; i < 30; i++) {
    v.push(i);
    if (caps.empty() || caps.back() != v.capacity()) caps.push_back(v.capacity());
  }
  // From 2: (6 + 1) / 2 = 3, (9 + 1) / 2 = 5, (15 + 1) / 2 = 8, and so on. Capacity 27 is full
  // after 27 pushes, so the 28th grows it to 41, which lasts to the end.
  EXPECT_EQ(caps, (std::vector<int>{2, 3, 5, 8, 12, 18, 27, 41}));
  for (int i = 0; i < 30; i++) EXPECT_EQ(v[i], i);

  struct GrowCase {
    int pushes;  // elements pushed first (fixes the starting capacity)
    int target;
    int capacity;
  };
  // An array without storage takes max(2, target) at once, so growing from 0 to 10 gives 10. One
  // that has storage repeats the push step until the target fits: one push leaves capacity 2, then
  // come 3, 5, 8, 12. A target that already fits changes nothing.
  const GrowCase grow[] = {
      {0, 1, 2}, {0, 10, 10}, {1, 10, 12}, {3, 4, 5}, {3, 3, 3}, {5, 2, 5},
  };
  for (const GrowCase& g : grow) {
    SCOPED_TRACE(std::to_string(g.pushes) + " -> " + std::to_string(g.target));
    vec<int> w;
    for (int i = 0; i < g.pushes; i++) w.push(7);
    w.growTo(g.target, 9);
    EXPECT_EQ(w.capacity(), g.capacity);
    EXPECT_EQ(w.size(), std::max(g.pushes, g.target));
    for (int i = 0; i < w.size(); i++) EXPECT_EQ(w[i], i < g.pushes ? 7 : 9);
  }
}

TEST(Vec, PushOfOwnElementAndNonTrivialElements) {
  // Pushing an element of the array itself while it reallocates.
  vec<int> v;
  v.push(41);
  v.push(42);
  // The next push reallocates only if the array is full, so the test would prove nothing without
  // this.
  ASSERT_EQ(v.size(), v.capacity());
  // The argument refers into the storage that this push replaces, so its value must be taken
  // before the old storage goes.
  v.push(v[0]);
  // The fill value is a reference into the array too, and it must still read 42 for all 37 new
  // slots, from index 3 to 39.
  v.growTo(40, v[1]);
  EXPECT_EQ(v[2], 41);
  EXPECT_EQ(v[39], 42);

  // Elements with their own storage survive reallocation (strings with
  // a small-string buffer would break if moved as raw bytes).
  vec<std::string> s;
  for (int i = 0; i < 100; i++) s.push(std::to_string(i) + (i % 2 ? "" : std::string(40, 'x')));
  for (int i = 0; i < 100; i++) EXPECT_EQ(s[i], std::to_string(i) + (i % 2 ? "" : std::string(40, 'x')));

  vec<vec<int>> nested;
  for (int i = 0; i < 20; i++) {
    nested.push();
    for (int j = 0; j <= i; j++) nested.last().push(j);
  }
  for (int i = 0; i < 20; i++) ASSERT_EQ(nested[i].size(), i + 1);

  vec<std::string> copy;
  copy.push("old");
  s.copyTo(copy);
  EXPECT_EQ(contents(copy), contents(s));
  // shrink takes the number of elements to drop, not the new size: 100 - 98 = 2.
  s.shrink(98);
  EXPECT_EQ(s.size(), 2);
  s.clear();
  EXPECT_EQ(s.size(), 0);
  EXPECT_GT(s.capacity(), 0);  // storage kept
  s.clear(true);
  EXPECT_EQ(s.capacity(), 0);
}

TEST(Remove, FirstOccurrenceOrderKept) {
  struct Case {
    std::vector<int> in;
    int elem;
    std::vector<int> out;
  };
  const Case cases[] = {
      {{1, 2, 3, 2}, 2, {1, 3, 2}},
      {{1, 2, 3, 2}, 1, {2, 3, 2}},
      {{1, 2, 3, 4}, 4, {1, 2, 3}},
      {{5}, 5, {}},
  };
  for (const Case& c : cases) {
    vec<int> v;
    for (int x : c.in) v.push(x);
    // Only the first match goes, and the elements after it move up one place: the later 2 of {1,
    // 2, 3, 2} stays. Every case contains its element.
    remove(v, c.elem);
    EXPECT_EQ(contents(v), c.out);
  }
}

TEST(Sort, AgreesWithStdSort) {
  std::mt19937 rng(7);
  const int sizes[] = {0, 1, 2, 14, 15, 16, 17, 31, 100, 1000};
  for (int size : sizes) {
    for (int range : {3, 1000000}) {  // many duplicates, few duplicates
      SCOPED_TRACE(std::to_string(size) + "/" + std::to_string(range));
      std::uniform_int_distribution<int> d(0, range);
      std::vector<int> ref;
      vec<int> v;
      for (int i = 0; i < size; i++) {
        ref.push_back(d(rng));
        v.push(ref.back());
      }
      std::sort(ref.begin(), ref.end());
      sort(v);
      EXPECT_EQ(contents(v), ref);

      std::reverse(ref.begin(), ref.end());
      sort(v.begin(), v.size(), [](int a, int b) { return a > b; });
      EXPECT_EQ(contents(v), ref);
      sort(v.begin(), v.size(), [](int a, int b) { return a > b; });  // already sorted input
      EXPECT_EQ(contents(v), ref);
    }
  }
}

TEST(Sort, SelectionSortTakesFirstOfEqualKeys) {
  // Equal keys keep a fixed, reproducible order: each position receives
  // the first strictly smallest remaining element.
  std::vector<std::pair<int, char>> items = {{1, 'a'}, {0, 'b'}, {1, 'c'}, {0, 'd'}};
  auto byKey = [](const std::pair<int, char>& x, const std::pair<int, char>& y) { return x.first < y.first; };
  sort(items.data(), static_cast<int>(items.size()), byKey);
  std::string order;
  for (const auto& it : items) order += it.second;
  // b is the first 0 and swaps with a, giving b a c d; d then swaps with a, giving b d c a; c is
  // the first of the remaining 1s and stays. A stable sort would give bdac instead.
  EXPECT_EQ(order, "bdca");
}

struct ByActivity {
  // The heap compares through this reference, so a changed activity takes effect at once. The
  // vector must outlive the heap, and each change to a stored element needs a decrease or increase
  // before the heap is used again.
  const std::vector<double>& act;
  // Greater activity counts as smaller, so removeMin returns the most active element.
  bool operator()(int x, int y) const { return act[x] > act[y]; }
};

TEST(HeapTest, RemovesMostActiveFirstAndFollowsKeyChanges) {
  std::mt19937 rng(11);
  std::vector<double> act(200);
  std::uniform_real_distribution<double> d(0, 100);
  for (double& a : act) a = std::floor(d(rng));  // ties on purpose
  Heap<ByActivity> heap{ByActivity{act}};
  for (int v = 199; v >= 0; v--) heap.insert(v);
  ASSERT_TRUE(heap.heapProperty());

  // Raise some keys and move them up.
  for (int v = 0; v < 200; v += 7) {
    act[v] += 50;
    // decrease refers to the heap order, not to the number: a higher activity sorts earlier and
    // moves towards the root. It runs after each single change, since moving one element relies on
    // the rest being in order.
    heap.decrease(v);
  }
  // Lower some and move them down.
  for (int v = 3; v < 200; v += 11) {
    act[v] -= 60;
    // Some elements change twice: 14 gained 50 above and loses 60 here.
    heap.increase(v);
  }
  ASSERT_TRUE(heap.heapProperty());

  double last = 1e300;
  int n = 0;
  while (!heap.empty()) {
    const int v = heap.removeMin();
    EXPECT_FALSE(heap.inHeap(v));
    EXPECT_LE(act[v], last);
    last = act[v];
    n++;
    if (n % 37 == 0) {
      ASSERT_TRUE(heap.heapProperty());
    }
  }
  EXPECT_EQ(n, 200);
}

TEST(HeapTest, FilterKeepsAcceptedElements) {
  std::vector<double> act(50);
  for (int i = 0; i < 50; i++) act[i] = (i * 17) % 23;
  Heap<ByActivity> heap{ByActivity{act}};
  for (int v = 0; v < 50; v++) heap.insert(v);
  heap.filter([](int v) { return v % 3 == 0; });
  EXPECT_TRUE(heap.heapProperty());
  // Multiples of 3 from 0 to 48: 48 / 3 + 1 = 17.
  EXPECT_EQ(heap.size(), 17);
  for (int v = 0; v < 50; v++) EXPECT_EQ(heap.inHeap(v), v % 3 == 0);
  heap.insert(4);  // a filtered-out element may come back
  EXPECT_TRUE(heap.inHeap(4));
  EXPECT_TRUE(heap.heapProperty());
  heap.clear();
  EXPECT_TRUE(heap.empty());
  // Element 0 was in the heap until clear(), which must therefore reset membership as well as the
  // size.
  EXPECT_FALSE(heap.inHeap(0));
}

}  // namespace
