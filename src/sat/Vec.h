// Growable array used throughout the SAT solver and by its callers.
//
// vec<T> keeps its elements in one block obtained from malloc/realloc.
// Capacity grows by a factor of about 1.5 (cap := (3 cap + 1) / 2, at
// least 2), so repeated push() is amortised constant time. clear() keeps
// the storage unless asked to release it, which lets scratch arrays be
// reused without allocating.
#pragma once

#include <cassert>
#include <climits>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class vec {
  T* data;  // element storage (owned), null when cap == 0
  int sz;   // number of elements
  int cap;  // number of element slots in data

  // Moves the elements to a block of newCap slots.
  void reallocTo(int newCap) {
    if (newCap > INT_MAX / static_cast<int>(sizeof(T))) throw std::bad_alloc();
    const size_t bytes = static_cast<size_t>(newCap) * sizeof(T);
    if constexpr (std::is_trivially_copyable<T>::value) {
      void* p = std::realloc(static_cast<void*>(data), bytes);
      if (p == nullptr) throw std::bad_alloc();
      data = static_cast<T*>(p);
    } else {
      T* p = static_cast<T*>(std::malloc(bytes));
      if (p == nullptr) throw std::bad_alloc();
      for (int i = 0; i < sz; i++) {
        new (&p[i]) T(std::move(data[i]));
        data[i].~T();
      }
      std::free(static_cast<void*>(data));
      data = p;
    }
    cap = newCap;
  }

  // Next capacity after cap: (3 cap + 1) / 2 computed without overflow.
  static int grown(int c) {
    const long long next = (3LL * c + 1) / 2;
    if (next > INT_MAX) throw std::bad_alloc();
    return static_cast<int>(next);
  }

  // Capacity after a push into a full array: max(2, (3 cap + 1) / 2).
  int pushCapacity() const {
    const int next = grown(cap);
    return next < 2 ? 2 : next;
  }

  void growCapacity(int min) {
    if (min <= cap) return;
    int newCap = cap;
    if (newCap == 0) {
      newCap = min < 2 ? 2 : min;
    } else {
      while (newCap < min) newCap = grown(newCap);
    }
    reallocTo(newCap);
  }

public:
  vec() : data(nullptr), sz(0), cap(0) {}
  explicit vec(int size) : vec() { growTo(size); }
  vec(int size, const T& pad) : vec() { growTo(size, pad); }
  vec(const vec&) = delete;
  vec& operator=(const vec&) = delete;
  vec(vec&& other) noexcept : data(other.data), sz(other.sz), cap(other.cap) {
    other.data = nullptr;
    other.sz = other.cap = 0;
  }
  vec& operator=(vec&& other) noexcept {
    if (this != &other) {
      clear(true);
      data = other.data;
      sz = other.sz;
      cap = other.cap;
      other.data = nullptr;
      other.sz = other.cap = 0;
    }
    return *this;
  }
  ~vec() { clear(true); }

  int size() const { return sz; }
  int capacity() const { return cap; }

  T& operator[](int index) {
    assert(index >= 0 && index < sz);
    return data[index];
  }
  const T& operator[](int index) const {
    assert(index >= 0 && index < sz);
    return data[index];
  }
  T& last() {
    assert(sz > 0);
    return data[sz - 1];
  }
  const T& last() const {
    assert(sz > 0);
    return data[sz - 1];
  }

  T* begin() { return data; }
  T* end() { return data + sz; }
  const T* begin() const { return data; }
  const T* end() const { return data + sz; }

  void push() {
    if (sz == cap) reallocTo(pushCapacity());
    new (&data[sz]) T();
    sz++;
  }
  void push(const T& elem) {
    if (sz == cap) {
      // elem may live inside this array: copy it before reallocating.
      T copy(elem);
      reallocTo(pushCapacity());
      new (&data[sz]) T(std::move(copy));
    } else {
      new (&data[sz]) T(elem);
    }
    sz++;
  }
  void pop() {
    assert(sz > 0);
    sz--;
    data[sz].~T();
  }
  // Drops the last n elements.
  void shrink(int n) {
    assert(n >= 0 && n <= sz);
    if constexpr (std::is_trivially_destructible<T>::value) {
      sz -= n;
    } else {
      for (int i = 0; i < n; i++) pop();
    }
  }

  // Extends to size elements (default-constructed or copies of pad);
  // nothing happens when the array is already that long.
  void growTo(int size) {
    if (size <= sz) return;
    growCapacity(size);
    for (int i = sz; i < size; i++) new (&data[i]) T();
    sz = size;
  }
  void growTo(int size, const T& pad) {
    if (size <= sz) return;
    T copy(pad);  // pad may live inside this array
    growCapacity(size);
    for (int i = sz; i < size; i++) new (&data[i]) T(copy);
    sz = size;
  }

  // Empties the array; the storage is released only when dealloc is set.
  void clear(bool dealloc = false) {
    if (data == nullptr) return;
    if constexpr (!std::is_trivially_destructible<T>::value) {
      for (int i = 0; i < sz; i++) data[i].~T();
    }
    sz = 0;
    if (dealloc) {
      std::free(static_cast<void*>(data));
      data = nullptr;
      cap = 0;
    }
  }

  // Makes copy an element-wise copy of this array.
  void copyTo(vec& copy) const {
    if (&copy == this) return;
    copy.clear();
    copy.growCapacity(sz);
    for (int i = 0; i < sz; i++) new (&copy.data[i]) T(data[i]);
    copy.sz = sz;
  }
};
