// A set of small unsigned indices below a fixed capacity, kept as a flag
// array. Membership tests and updates cost one array access; iteration
// walks the flags in increasing index order, so every loop of the simplex
// over basic, non-basic or broken variables sees them in that order. A
// member count makes the emptiness test constant-time.
#pragma once

#include <cstdint>
#include <iterator>

class unsignedSet {
public:
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = unsigned;
    using difference_type = std::ptrdiff_t;
    using pointer = const unsigned*;
    using reference = unsigned;

    const_iterator(const unsignedSet& set0, unsigned index0) : set(&set0), index(index0) {}
    unsigned operator*() const { return index; }
    const_iterator& operator++() {
      index = set->nextMember(index + 1);
      return *this;
    }
    bool operator==(const const_iterator& other) const { return index == other.index; }
    bool operator!=(const const_iterator& other) const { return index != other.index; }

  protected:
    friend class unsignedSet;
    const unsignedSet* set;
    unsigned index;
  };

  class iterator : public const_iterator {
  public:
    iterator(const unsignedSet& set0, unsigned index0) : const_iterator(set0, index0) {}
    iterator& operator++() {
      const_iterator::operator++();
      return *this;
    }
  };

  explicit unsignedSet(unsigned maxSize0) : maxSize(maxSize0), tab(new bool[maxSize0]()) {}
  ~unsignedSet() { delete[] tab; }
  unsignedSet(const unsignedSet&) = delete;
  unsignedSet& operator=(const unsignedSet&) = delete;

  unsigned capacity() const { return maxSize; }
  unsigned size() const { return members; }
  bool empty() const { return members == 0; }
  bool contains(unsigned i) const { return tab[i]; }

  void insert(unsigned i) {
    if (!tab[i]) {
      tab[i] = true;
      ++members;
    }
  }
  void erase(unsigned i) {
    if (tab[i]) {
      tab[i] = false;
      --members;
    }
  }
  void erase(const const_iterator& it) { erase(it.index); }
  void clear() {
    for (unsigned i = 0; i < maxSize; ++i) tab[i] = false;
    members = 0;
  }

  iterator find(unsigned i) const { return iterator(*this, i < maxSize && tab[i] ? i : maxSize); }
  iterator begin() const { return iterator(*this, nextMember(0)); }
  iterator end() const { return iterator(*this, maxSize); }

private:
  // Smallest member at or above i, or maxSize when there is none.
  unsigned nextMember(unsigned i) const {
    while (i < maxSize && !tab[i]) ++i;
    return i;
  }

  const uint32_t maxSize;  // capacity: valid indices are 0 .. maxSize-1
  bool* tab;               // tab[i] is true when i is a member
  uint32_t members = 0;    // number of flags set
};

typedef unsignedSet variableSet;
