// Deeply nested input is read by recursion, so its depth is bounded by the
// stack. StackDepth tells a recursive reader when it has used up its share
// of the current thread's stack, so that it can stop with a diagnostic
// instead of overflowing; runWithLargeStack gives a whole run a stack large
// enough for benchmarks nested hundreds of thousands of levels deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class StackDepth {
public:
  // Allows the caller to use `share` of the stack left at construction.
  explicit StackDepth(double share = 0.25);
  // True when the frame of the caller lies beyond the allowed share.
  bool exhausted() const { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < limit; }

private:
  std::uintptr_t limit;
};

// Runs `body` on a thread with a stack of `bytes` (reserved, committed as
// used) and returns its result; runs it on the current stack if no such
// thread can be created. The environment variable HYLRA_STACK_MB, a whole
// number of megabytes (at least 1), replaces `bytes`: valgrind spends seconds
// on every gigabyte reserved for a thread's stack, so runs under it ask for
// less.
int runWithLargeStack(const std::function<int()>& body, std::size_t bytes = std::size_t(1) << 30);
