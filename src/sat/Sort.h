// Sorting of small arrays and vec<T> by a strict "less than".
//
// Arrays of up to 15 elements use selection sort; larger ones are split
// around their middle element with a two-index partition and both parts
// are sorted the same way. Not stable; the result depends only on the
// input order and the comparison, so it is reproducible.
#pragma once

#include <utility>

#include "sat/Vec.h"

template <class T>
struct LessThan_default {
  bool operator()(const T& x, const T& y) const { return x < y; }
};

// For each position, swaps in the first strictly smallest remaining element.
template <class T, class LessThan>
void selectionSort(T* array, int size, LessThan lt) {
  for (int i = 0; i < size - 1; i++) {
    int best = i;
    for (int j = i + 1; j < size; j++) {
      if (lt(array[j], array[best])) best = j;
    }
    std::swap(array[i], array[best]);
  }
}

template <class T>
void selectionSort(T* array, int size) {
  selectionSort(array, size, LessThan_default<T>());
}

template <class T, class LessThan>
void sort(T* array, int size, LessThan lt) {
  while (size > 15) {
    const T pivot = array[size / 2];
    int i = -1;
    int j = size;
    for (;;) {
      do i++;
      while (lt(array[i], pivot));
      do j--;
      while (lt(pivot, array[j]));
      if (i >= j) break;
      std::swap(array[i], array[j]);
    }
    // Recurse into the smaller part and loop on the larger one, which
    // keeps the stack depth logarithmic; the result is the same as
    // sorting the left part first.
    if (i <= size - i) {
      sort(array, i, lt);
      array += i;
      size -= i;
    } else {
      sort(array + i, size - i, lt);
      size = i;
    }
  }
  selectionSort(array, size, lt);
}

template <class T>
void sort(T* array, int size) {
  sort(array, size, LessThan_default<T>());
}

template <class T, class LessThan>
void sort(vec<T>& v, LessThan lt) {
  sort(v.begin(), v.size(), lt);
}

template <class T>
void sort(vec<T>& v) {
  sort(v, LessThan_default<T>());
}
