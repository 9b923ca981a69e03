// Stack bounds come from the thread's attributes (for the main thread the
// C library derives them from the stack size limit).
#include "support/stackDepth.h"

#include <malloc.h>
#include <pthread.h>

#include <cstdlib>

namespace {

// The lowest address of the calling thread's stack (0: unknown). Asking the
// C library costs a read of /proc/self/maps on the main thread, and term
// compilers and evaluators are made for every command, so each thread asks
// once.
std::uintptr_t stackBottom() {
  thread_local std::uintptr_t bottom = 1;  // 1: not asked yet
  if (bottom != 1) return bottom;
  bottom = 0;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return bottom;
  void* lowest = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && lowest)
    bottom = reinterpret_cast<std::uintptr_t>(lowest);
  pthread_attr_destroy(&attributes);
  return bottom;
}

}  // namespace

StackDepth::StackDepth(double share) : limit(0) {
  const std::uintptr_t bottom = stackBottom();
  // The stack grows downwards from the current frame towards `bottom`.
  const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (bottom && here > bottom) limit = here - std::uintptr_t(double(here - bottom) * share);
}

namespace {

struct Job {
  const std::function<int()>* body;
  int result;
};

void* runJob(void* argument) {
  Job* job = static_cast<Job*>(argument);
  job->result = (*job->body)();
  return nullptr;
}

std::size_t stackBytes(std::size_t bytes) {
  const char* text = std::getenv("HYLRA_STACK_MB");
  if (!text) return bytes;
  char* end = nullptr;
  const unsigned long megabytes = std::strtoul(text, &end, 10);
  if (end == text || *end || megabytes == 0 || megabytes > (std::size_t(1) << 20)) return bytes;
  return std::size_t(megabytes) << 20;
}

}  // namespace

int runWithLargeStack(const std::function<int()>& body, std::size_t bytes) {
  bytes = stackBytes(bytes);
  Job job{&body, 0};
  // The calling thread only waits, so the worker may share the main malloc
  // arena; a thread arena of its own grows by many small mprotect calls.
  mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) == 0) {
    for (std::size_t size = bytes; size >= (std::size_t(1) << 24); size /= 4) {
      pthread_t thread;
      if (pthread_attr_setstacksize(&attributes, size) != 0) continue;
      if (pthread_create(&thread, &attributes, runJob, &job) == 0) {
        pthread_attr_destroy(&attributes);
        pthread_join(thread, nullptr);
        return job.result;
      }
    }
    pthread_attr_destroy(&attributes);
  }
  return body();
}
