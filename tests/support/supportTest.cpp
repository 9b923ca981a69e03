// The helpers every subsystem shares: the hash step, the stage timer, the
// internal-error exit, the size of the large stack and the buffer that grows
// without copying.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/hash.h"
#include "support/internalError.h"
#include "support/podBuffer.h"
#include "support/stackDepth.h"
#include "support/stageTimer.h"

namespace {

TEST(Hash, StepIsTimes33PlusXIn32Bits) {
  EXPECT_EQ(djb2(0, 0), 0u);
  EXPECT_EQ(djb2(1, 2), 35u);
  EXPECT_EQ(djb2(0xffffffffu, 1u), static_cast<std::uint32_t>(0xffffffffu * 33u + 1u));  // wraps in 32 bits
  // Only the low 32 bits of each argument count, whatever the width of size_t.
  const std::size_t high = sizeof(std::size_t) > 4 ? (std::size_t(1) << 32) : 0;
  EXPECT_EQ(djb2(7 + high, 5 + high), djb2(7, 5));
}

// A buffer keeps every value as it grows from malloc's memory into a mapping
// of its own and is remapped again and again; copies are deep, moves steal,
// truncation keeps the memory for what is appended next.
TEST(PodBuffer, KeepsItsValuesThroughEveryWayOfGrowing) {
  struct Item {
    std::uint32_t a;
    std::uint8_t b;
  };
  PodBuffer<Item> items;
  const std::uint32_t n = 300000;  // several megabytes: mapped and remapped
  for (std::uint32_t i = 0; i < n; ++i) items.push_back(Item{i * 7u, std::uint8_t(i)});
  ASSERT_EQ(items.size(), n);
  bool intact = true;
  for (std::uint32_t i = 0; i < n; ++i) intact = intact && items[i].a == i * 7u && items[i].b == std::uint8_t(i);
  EXPECT_TRUE(intact);

  PodBuffer<Item> copy(items);
  copy[0].a = 1;
  EXPECT_EQ(items[0].a, 0u);
  EXPECT_EQ(copy[n - 1].a, (n - 1) * 7u);
  PodBuffer<Item> moved(std::move(copy));
  EXPECT_EQ(moved.size(), n);
  EXPECT_EQ(moved[0].a, 1u);
  copy = moved;  // a moved-from buffer takes a copy again
  EXPECT_EQ(copy.size(), n);

  items.truncate(10);
  items.truncate(20);  // never longer
  EXPECT_EQ(items.size(), 10u);
  const Item more[3] = {{1, 1}, {2, 2}, {3, 3}};
  items.append(more, 3);
  EXPECT_EQ(items.size(), 13u);
  EXPECT_EQ(items[9].a, 63u);
  EXPECT_EQ(items[12].a, 3u);

  PodBuffer<char> text;
  text.growTo(5, 'x');
  text.append("yz", 2);
  text.growTo(3, 'q');  // never shorter
  EXPECT_EQ(std::string(text.data(), text.size()), "xxxxxyz");
  text.clear();
  EXPECT_TRUE(text.empty());
}

// A mapping's pages are made present a run at a time: appends and growths
// that jump past the present part, or past the whole mapping, in one call,
// with values whose size does not divide a page.
TEST(PodBuffer, LargeStepsPastThePresentPagesKeepEveryValue) {
  struct Item {
    std::uint32_t a, b, c;
  };
  PodBuffer<Item> items;
  std::vector<Item> block;
  std::uint32_t next = 0;
  for (std::size_t step : {1u, 7000u, 1u, 150000u, 3u, 40000u, 900000u, 2u}) {
    block.clear();
    for (std::size_t i = 0; i < step; ++i, ++next) block.push_back(Item{next, ~next, next * 3u});
    items.append(block.data(), block.size());
  }
  items.growTo(3000000, Item{1, 2, 3});
  ASSERT_EQ(items.size(), 3000000u);
  bool intact = true;
  for (std::uint32_t i = 0; i < next; ++i)
    intact = intact && items[i].a == i && items[i].b == ~i && items[i].c == i * 3u;
  for (std::size_t i = next; i < items.size(); ++i) intact = intact && items[i].a == 1 && items[i].c == 3;
  EXPECT_TRUE(intact);
  PodBuffer<Item> other;
  other.push_back(Item{9, 9, 9});
  other.swap(items);
  other.push_back(Item{4, 5, 6});  // grows the swapped-in mapping
  items.push_back(Item{7, 7, 7});
  EXPECT_EQ(other.size(), 3000001u);
  EXPECT_EQ(other[3000000].b, 5u);
  EXPECT_EQ(other[next - 1].a, next - 1);
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].a, 7u);
}

TEST(StageTimer, AddsTheTimeOfEachScopeToItsTotal) {
  double total = 1.0;
  {
    StageTimer timer(total);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(total, 1.0 + 0.015);
  const double afterFirst = total;
  { StageTimer timer(total); }
  EXPECT_GE(total, afterFirst);
}

TEST(Stopwatch, RestartStartsAgainFromZero) {
  Stopwatch watch;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double before = watch.seconds();
  EXPECT_GE(before, 0.015);
  watch.restart();
  EXPECT_LT(watch.seconds(), before);
}

TEST(InternalErrorDeathTest, NamesTheErrorInOneLineOnStandardError) {
  EXPECT_DEATH(internalError("broken invariant"), "^internal error: broken invariant\n$");
}

TEST(InternalErrorDeathTest, FlushesStandardOutputFirst) {
  // Standard output goes to a file (fully buffered): what was written before
  // the error must be in it, although abort flushes nothing.
  const std::string path = ::testing::TempDir() + "hylra-internal-error-stdout.txt";
  EXPECT_DEATH(
      {
        if (!std::freopen(path.c_str(), "w", stdout)) std::_Exit(3);
        std::cout << "written before";
        internalError("late");
      },
      "internal error: late");
  std::ifstream in(path);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "written before");
  std::remove(path.c_str());
}

// The size of the stack that runWithLargeStack gives its body.
std::size_t stackSizeOfRun(std::size_t bytes) {
  std::size_t size = 0;
  runWithLargeStack(
      [&size]() -> int {
        pthread_attr_t attributes;
        void* lowest = nullptr;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
          pthread_attr_getstack(&attributes, &lowest, &size);
          pthread_attr_destroy(&attributes);
        }
        return 0;
      },
      bytes);
  return size;
}

TEST(RunWithLargeStack, EnvironmentReplacesTheSizeOnlyWhenItIsAWholeNumberOfMegabytes) {
  const std::size_t mb = std::size_t(1) << 20;
  const struct {
    const char* value;  // nullptr: unset
    std::size_t expected;
  } cases[] = {{nullptr, 64 * mb}, {"32", 32 * mb}, {"48x", 64 * mb}, {"", 64 * mb}, {"0", 64 * mb}, {"-5", 64 * mb}};
  for (const auto& c : cases) {
    if (c.value)
      setenv("HYLRA_STACK_MB", c.value, 1);
    else
      unsetenv("HYLRA_STACK_MB");
    EXPECT_EQ(stackSizeOfRun(64 * mb), c.expected) << (c.value ? c.value : "unset");
  }
  unsetenv("HYLRA_STACK_MB");
}

}  // namespace
