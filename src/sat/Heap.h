// Binary heap of variables (non-negative ints) ordered by a comparison.
//
// The heap lives in an array: the children of position i are 2i+1 and
// 2i+2. indices maps each variable to its position, or -1 when it is not
// in the heap, so membership tests and moving an element after its key
// changed take constant and logarithmic time.
#pragma once

#include <cassert>

#include "sat/Vec.h"

template <class Comp>
class Heap {
  Comp lt;           // lt(x, y): x belongs above y
  vec<int> heap;     // heap of variables
  vec<int> indices;  // position of each variable in heap, -1 when absent

  static int left(int i) { return i * 2 + 1; }
  static int right(int i) { return (i + 1) * 2; }
  static int parent(int i) { return (i - 1) >> 1; }

  void percolateUp(int i) {
    const int x = heap[i];
    while (i != 0 && lt(x, heap[parent(i)])) {
      heap[i] = heap[parent(i)];
      indices[heap[i]] = i;
      i = parent(i);
    }
    heap[i] = x;
    indices[x] = i;
  }

  void percolateDown(int i) {
    const int x = heap[i];
    while (left(i) < heap.size()) {
      const int child = right(i) < heap.size() && lt(heap[right(i)], heap[left(i)]) ? right(i) : left(i);
      if (!lt(heap[child], x)) break;
      heap[i] = heap[child];
      indices[heap[i]] = i;
      i = child;
    }
    heap[i] = x;
    indices[x] = i;
  }

public:
  explicit Heap(const Comp& c) : lt(c) {}

  int size() const { return heap.size(); }
  bool empty() const { return heap.size() == 0; }
  bool inHeap(int n) const { return n < indices.size() && indices[n] >= 0; }
  int operator[](int index) const { return heap[index]; }

  // Restores the order after the key of n moved towards the top.
  void decrease(int n) {
    assert(inHeap(n));
    percolateUp(indices[n]);
  }
  // Restores the order after the key of n moved away from the top.
  void increase(int n) {
    assert(inHeap(n));
    percolateDown(indices[n]);
  }

  void insert(int n) {
    assert(n >= 0 && !inHeap(n));
    indices.growTo(n + 1, -1);
    indices[n] = heap.size();
    heap.push(n);
    percolateUp(indices[n]);
  }

  // Removes and returns the top element.
  int removeMin() {
    assert(!empty());
    const int x = heap[0];
    heap[0] = heap.last();
    indices[heap[0]] = 0;
    indices[x] = -1;
    heap.pop();
    if (heap.size() > 1) percolateDown(0);
    return x;
  }

  void clear(bool dealloc = false) {
    for (int i = 0; i < heap.size(); i++) indices[heap[i]] = -1;
    heap.clear(dealloc);
  }

  // Keeps only the elements accepted by filt, then rebuilds the heap.
  template <class F>
  void filter(const F& filt) {
    int j = 0;
    for (int i = 0; i < heap.size(); i++) {
      if (filt(heap[i])) {
        heap[j] = heap[i];
        indices[heap[i]] = j++;
      } else {
        indices[heap[i]] = -1;
      }
    }
    heap.shrink(heap.size() - j);
    for (int i = heap.size() / 2 - 1; i >= 0; i--) percolateDown(i);
  }

  // True when every element is in order with its parent and indices
  // agree with positions (for tests and debugging).
  bool heapProperty() const {
    for (int i = 0; i < heap.size(); i++) {
      if (indices[heap[i]] != i) return false;
      if (i > 0 && lt(heap[i], heap[parent(i)])) return false;
    }
    return true;
  }
};
