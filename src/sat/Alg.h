// Small algorithms on vec<T>.
#pragma once

#include <cassert>

#include "sat/Vec.h"

// Removes the first occurrence of elem, keeping the order of the others.
// elem must be present; when it is not, the array is left unchanged.
template <class V, class T>
void remove(V& ts, const T& elem) {
  int j = 0;
  while (j < ts.size() && !(ts[j] == elem)) j++;
  assert(j < ts.size());
  if (j == ts.size()) return;
  for (; j < ts.size() - 1; j++) ts[j] = ts[j + 1];
  ts.pop();
}

// True when elem occurs in ts.
template <class V, class T>
bool find(const V& ts, const T& elem) {
  for (int i = 0; i < ts.size(); i++) {
    if (ts[i] == elem) return true;
  }
  return false;
}
