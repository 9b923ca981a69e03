// Sorted sparse vector: the storage of linear forms and simplex rows.
//
// A SparseVector<T> has a fixed dimension and stores entries (index, value)
// with distinct indices below the dimension, kept in two parallel arrays
// sorted by increasing index.  Lookups are binary searches on the index array;
// combining two vectors is a linear merge.  The container never drops an entry
// by itself: a stored value may be zero, and it is up to the caller (see
// LinearForm) to decide which operations keep such entries.
//
// Accumulation (addScaled) merges in place from the back, so it allocates only
// when the arrays must grow beyond their capacity; with word-sized numbers a
// pivot on warm rows performs no allocation at all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

// Zero test and non-zero product test on the coefficient types.  The exact
// numbers answer isZero(); doubles compare with 0 (a product of two non-zero
// doubles may underflow to zero, so for them the product itself is tested).
template <class T>
inline bool isZeroValue(const T& x) {
  return x.isZero();
}
inline bool isZeroValue(double x) { return x == 0.0; }

template <class T>
inline bool productIsNonZero(const T& k, const T& x) {
  (void)k;  // callers have already excluded k == 0
  return !isZeroValue(x);
}
inline bool productIsNonZero(double k, double x) { return k * x != 0.0; }

template <class T>
class SparseVector {
public:
  typedef std::size_t size_type;
  typedef T value_type;
  typedef std::uint32_t stored_index;

  // Bidirectional iterator over the stored entries in increasing index order.
  // index() gives the entry's index, * its value.
  template <class Vec, class Ref>
  class basic_iterator {
  public:
    typedef std::bidirectional_iterator_tag iterator_category;
    typedef T value_type;
    typedef std::ptrdiff_t difference_type;
    typedef typename std::remove_reference<Ref>::type* pointer;
    typedef Ref reference;

    basic_iterator() : vec(nullptr), pos(0) {}
    basic_iterator(Vec* v, size_type p) : vec(v), pos(p) {}
    // iterator converts to const_iterator
    template <class V2, class R2>
    basic_iterator(const basic_iterator<V2, R2>& o) : vec(o.container()), pos(o.position()) {}

    size_type index() const { return vec->idx[pos]; }
    Ref operator*() const { return vec->val[pos]; }
    pointer operator->() const { return &vec->val[pos]; }
    basic_iterator& operator++() {
      ++pos;
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator r(*this);
      ++pos;
      return r;
    }
    basic_iterator& operator--() {
      --pos;
      return *this;
    }
    basic_iterator operator--(int) {
      basic_iterator r(*this);
      --pos;
      return r;
    }
    template <class V2, class R2>
    bool operator==(const basic_iterator<V2, R2>& o) const {
      return pos == o.position();
    }
    template <class V2, class R2>
    bool operator!=(const basic_iterator<V2, R2>& o) const {
      return pos != o.position();
    }

    Vec* container() const { return vec; }
    size_type position() const { return pos; }  // rank among the stored entries

  private:
    Vec* vec;
    size_type pos;
  };
  typedef basic_iterator<SparseVector, T&> iterator;
  typedef basic_iterator<const SparseVector, const T&> const_iterator;

  SparseVector() : dim(0) {}
  explicit SparseVector(size_type n) : dim(n) {}

  size_type size() const { return dim; }
  size_type nnz() const { return idx.size(); }  // number of stored entries
  bool empty() const { return idx.empty(); }

  // Dimension becomes n; all entries are dropped.
  void resize(size_type n) {
    dim = n;
    clear();
  }
  void clear() {
    idx.clear();
    val.clear();
  }
  void reserve(size_type n) {
    idx.reserve(n);
    val.reserve(n);
  }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, idx.size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, idx.size()); }

  // First stored entry whose index is at least i, or end().
  iterator find(size_type i) { return iterator(this, lowerBound(i)); }
  const_iterator find(size_type i) const { return const_iterator(this, lowerBound(i)); }

  // The stored value at index i, or nullptr.
  const T* lookup(size_type i) const {
    const size_type p = lowerBound(i);
    return (p < idx.size() && idx[p] == i) ? &val[p] : nullptr;
  }
  T* lookup(size_type i) {
    const size_type p = lowerBound(i);
    return (p < idx.size() && idx[p] == i) ? &val[p] : nullptr;
  }

  // The stored value at index i, inserting a default (zero) entry when absent.
  T& entry(size_type i) {
    const size_type p = lowerBound(i);
    if (p < idx.size() && idx[p] == i) return val[p];
    idx.insert(idx.begin() + p, static_cast<stored_index>(i));
    val.insert(val.begin() + p, T());
    return val[p];
  }

  // Stores v at index i (replacing or inserting).
  void set(size_type i, const T& v) { entry(i) = v; }

  // Takes the entries of o, keeping this vector's dimension.
  void assignEntries(const SparseVector& o) {
    idx = o.idx;
    val = o.val;
  }
  void assignEntries(SparseVector&& o) {
    idx = std::move(o.idx);
    val = std::move(o.val);
  }

  // Appends an entry whose index is greater than every stored index.
  void push_back(size_type i, const T& v) {
    idx.push_back(static_cast<stored_index>(i));
    val.push_back(v);
  }
  void push_back(size_type i, T&& v) {
    idx.push_back(static_cast<stored_index>(i));
    val.push_back(std::move(v));
  }

  // Removes the entry with index i if one is stored; returns whether it was.
  bool erase(size_type i) {
    const size_type p = lowerBound(i);
    if (p == idx.size() || idx[p] != i) return false;
    idx.erase(idx.begin() + p);
    val.erase(val.begin() + p);
    return true;
  }

  // this := k*this, keeping only the non-zero products, in place.
  void scale(const T& k) {
    size_type w = 0;
    for (size_type p = 0; p < idx.size(); ++p) {
      T product = k * val[p];
      if (isZeroValue(product)) continue;
      idx[w] = idx[p];
      val[w] = std::move(product);
      ++w;
    }
    idx.resize(w);
    val.resize(w);
  }

  // Removes every entry whose value is zero, in one pass; returns how many.
  size_type dropZeros() {
    size_type w = 0;
    for (size_type p = 0; p < idx.size(); ++p) {
      if (isZeroValue(val[p])) continue;
      if (w != p) {
        idx[w] = idx[p];
        val[w] = std::move(val[p]);
      }
      ++w;
    }
    const size_type dropped = idx.size() - w;
    idx.resize(w);
    val.resize(w);
    return dropped;
  }

  // Largest stored index; requires a stored entry.
  size_type lastIndex() const { return idx.back(); }

  // Positional access to the entries (rank p among the stored entries).
  size_type indexAt(size_type p) const { return idx[p]; }
  const T& valueAt(size_type p) const { return val[p]; }
  T& valueAt(size_type p) { return val[p]; }

  // this := this + k*u over the entries of u whose product k*u_i is not zero.
  // Entries are created when absent; a sum of zero stays stored.  u may be this.
  void addScaled(const T& k, const SparseVector& u) {
    if (isZeroValue(k)) return;
    const size_type n = idx.size(), m = u.idx.size();
    // Phase 1: update in place while every index of u is already stored.
    size_type a = 0, b = 0;
    for (; b < m; ++b) {
      if (!productIsNonZero(k, u.val[b])) continue;
      const stored_index ui = u.idx[b];
      while (a < n && idx[a] < ui) ++a;
      if (a == n || idx[a] != ui) break;
      val[a] += k * u.val[b];
    }
    if (b == m) return;
    // Entry b of u is the first one missing here; count the others.
    const size_type first = b;
    size_type extra = 1;
    for (size_type a2 = a, b2 = b + 1; b2 < m; ++b2) {
      if (!productIsNonZero(k, u.val[b2])) continue;
      const stored_index ui = u.idx[b2];
      while (a2 < n && idx[a2] < ui) ++a2;
      if (a2 == n || idx[a2] != ui) ++extra;
    }
    // Phase 2: grow, then merge the rest of u from the back, so that no entry
    // is overwritten before it has moved.  The merge ends once the lowest
    // missing entry (number `first`) is placed: everything below is in place.
    idx.resize(n + extra);
    val.resize(n + extra);
    size_type w = n + extra;
    a = n;
    b = m;
    while (b > first) {
      --b;
      if (!productIsNonZero(k, u.val[b])) continue;
      const stored_index ui = u.idx[b];
      while (a > 0 && idx[a - 1] > ui) {
        --a;
        --w;
        idx[w] = idx[a];
        val[w] = std::move(val[a]);
      }
      --w;
      if (a > 0 && idx[a - 1] == ui) {
        --a;
        val[a] += k * u.val[b];
        idx[w] = idx[a];
        val[w] = std::move(val[a]);
      } else {
        idx[w] = ui;
        val[w] = k * u.val[b];
      }
    }
  }

  // Entry-wise comparison of the stored arrays (zero entries included).
  bool sameEntries(const SparseVector& o) const { return idx == o.idx && val == o.val; }

private:
  size_type lowerBound(size_type i) const {
    return static_cast<size_type>(
        std::lower_bound(idx.begin(), idx.end(), i, [](stored_index a, size_type b) { return a < b; }) - idx.begin());
  }

  size_type dim;
  std::vector<stored_index> idx;  // sorted, distinct, each below dim
  std::vector<T> val;             // val[p] belongs to idx[p]
};
