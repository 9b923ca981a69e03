// A growable array of trivially copyable values that never copies them to
// grow. A large buffer is its own memory mapping and grows by remapping it
// (Linux's mremap moves the pages, not their contents), so a store that only
// grows (the S-expression pools a program keeps its terms in) touches each of
// its pages once: a vector that doubles copies everything it holds into fresh
// memory at every step, and pays the page faults of that memory again. Small
// buffers, and every buffer where mremap is missing, live in malloc's memory.
// A mapping's pages are made present a run at a time, ahead of use.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

template <class T>
class PodBuffer {
  static_assert(std::is_trivially_copyable<T>::value, "PodBuffer holds values that memcpy can copy");

public:
  PodBuffer() = default;
  PodBuffer(const PodBuffer& o) { append(o.data(), o.size()); }
  PodBuffer(PodBuffer&& o) noexcept { swap(o); }
  PodBuffer& operator=(const PodBuffer& o) {
    if (this != &o) {
      clear();
      append(o.data(), o.size());
    }
    return *this;
  }
  PodBuffer& operator=(PodBuffer&& o) noexcept {
    swap(o);
    return *this;
  }
  ~PodBuffer() { release(); }

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T* data() { return items; }
  const T* data() const { return items; }
  T& operator[](std::size_t i) { return items[i]; }
  const T& operator[](std::size_t i) const { return items[i]; }

  void push_back(const T& v) {
    if (count == capacity) grow(count + 1);
    items[count++] = v;
  }
  void append(const T* from, std::size_t n) {
    if (n == 0) return;
    if (count + n > capacity) grow(count + n);
    std::memcpy(static_cast<void*>(items + count), from, n * sizeof(T));
    count += n;
  }
  // Grows to n values, the new ones v.
  void growTo(std::size_t n, const T& v) {
    if (n > capacity) grow(n);
    for (; count < n; ++count) items[count] = v;
  }
  // Drops the values from n on (n <= size()); the memory stays.
  void truncate(std::size_t n) { count = n < count ? n : count; }
  void clear() { count = 0; }

  void swap(PodBuffer& o) noexcept {
    std::swap(items, o.items);
    std::swap(count, o.count);
    std::swap(capacity, o.capacity);
    std::swap(mappedBytes, o.mappedBytes);
    std::swap(populatedBytes, o.populatedBytes);
  }

private:
  // Buffers from this size on are mappings of their own.
  static constexpr std::size_t kMapBytes = std::size_t(1) << 16;
  static constexpr std::size_t kPage = 4096;

  static std::size_t pages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

  void grow(std::size_t need) {
#if defined(__linux__) && defined(MREMAP_MAYMOVE)
    if (mappedBytes != 0 && need * sizeof(T) <= mappedBytes) {
      populate(need);
      return;
    }
#endif
    // A mapping doubles its whole size, not the part present so far.
    const std::size_t room = mappedBytes != 0 ? mappedBytes / sizeof(T) : capacity;
    std::size_t wanted = room < 8 ? 8 : 2 * room;
    if (wanted < need) wanted = need;
    std::size_t bytes = wanted * sizeof(T);
    void* p = nullptr;
#if defined(__linux__) && defined(MREMAP_MAYMOVE)
    if (bytes >= kMapBytes) {
      bytes = pages(bytes);
      if (mappedBytes != 0) {
        p = mremap(items, mappedBytes, bytes, MREMAP_MAYMOVE);
      } else {
        p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED && count > 0) std::memcpy(p, static_cast<const void*>(items), count * sizeof(T));
        if (p != MAP_FAILED) std::free(items);
        populatedBytes = 0;
      }
      if (p == MAP_FAILED) throw std::bad_alloc();
      items = static_cast<T*>(p);
      mappedBytes = bytes;
      populate(need);
      return;
    }
#endif
    p = std::realloc(static_cast<void*>(items), bytes);
    if (!p) throw std::bad_alloc();
    items = static_cast<T*>(p);
    capacity = wanted;
  }

#if defined(__linux__) && defined(MREMAP_MAYMOVE)
  // Makes the mapping's pages up to at least n values, and a step beyond,
  // present in one call: the kernel fills a run of pages for less than the
  // page faults of touching them one by one. The step (an eighth of the
  // mapping, at least kMapBytes) bounds the memory made present ahead of
  // use. Where the call is unknown the pages come with their faults.
  void populate(std::size_t n) {
    std::size_t step = mappedBytes / 8;
    if (step < kMapBytes) step = kMapBytes;
    std::size_t target = pages(n * sizeof(T));
    if (target < populatedBytes + step) target = populatedBytes + step;
    if (target > mappedBytes) target = mappedBytes;
#if defined(MADV_POPULATE_WRITE)
    if (target > populatedBytes)
      madvise(reinterpret_cast<char*>(items) + populatedBytes, target - populatedBytes, MADV_POPULATE_WRITE);
#endif
    populatedBytes = target;
    capacity = target / sizeof(T);
  }
#endif

  void release() {
#if defined(__linux__) && defined(MREMAP_MAYMOVE)
    if (mappedBytes != 0) {
      munmap(items, mappedBytes);
      items = nullptr;
      return;
    }
#endif
    std::free(items);
    items = nullptr;
  }

  T* items = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;        // values that fit (a mapping: in its populated part)
  std::size_t mappedBytes = 0;     // not 0: items is a mapping of its own, this long
  std::size_t populatedBytes = 0;  // a mapping's pages made present so far
};
