// The index spaces of the online simplex, each its own type. A theory
// variable, a row of the tableau and a position within a row are all small
// unsigned numbers, and one passed where another is meant would go unnoticed
// as long as all three are plain unsigneds. Each index here is a single
// unsigned, so the types cost nothing at run time; an IndexedVector can only
// be subscripted with the index it is declared for.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// One index space; Tag only tells the spaces apart.
template <class Tag>
struct Index {
  unsigned id;

  static constexpr Index none() { return Index{UINT32_MAX}; }
  constexpr bool valid() const { return id != UINT32_MAX; }

  friend constexpr bool operator==(Index a, Index b) { return a.id == b.id; }
  friend constexpr bool operator!=(Index a, Index b) { return a.id != b.id; }
  friend constexpr bool operator<(Index a, Index b) { return a.id < b.id; }
  friend constexpr bool operator>(Index a, Index b) { return a.id > b.id; }
};

// A theory variable: a numeric variable of the formula or a slack.
typedef Index<struct TheoryVariableTag> TVar;
// A row of the tableau (one per basic variable).
typedef Index<struct RowTag> RowId;
// A position within one row of the tableau.
typedef Index<struct RowPositionTag> RowPos;

// A vector subscripted by one kind of index only.
template <class I, class T>
class IndexedVector {
public:
  T& operator[](I i) { return items[i.id]; }
  const T& operator[](I i) const { return items[i.id]; }
  unsigned size() const { return static_cast<unsigned>(items.size()); }
  bool empty() const { return items.empty(); }
  // The index that the next push_back or emplace_back fills.
  I nextIndex() const { return I{size()}; }

  void push_back(const T& x) { items.push_back(x); }
  void push_back(T&& x) { items.push_back(std::move(x)); }
  template <class... A>
  void emplace_back(A&&... args) {
    items.emplace_back(std::forward<A>(args)...);
  }
  void pop_back() { items.pop_back(); }
  T& back() { return items.back(); }
  const T& back() const { return items.back(); }

  typename std::vector<T>::iterator begin() { return items.begin(); }
  typename std::vector<T>::iterator end() { return items.end(); }
  typename std::vector<T>::const_iterator begin() const { return items.begin(); }
  typename std::vector<T>::const_iterator end() const { return items.end(); }

private:
  std::vector<T> items;
};
