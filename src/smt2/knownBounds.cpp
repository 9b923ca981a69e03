// Keeping the bounds of permanent facts (see knownBounds.h).
#include "smt2/knownBounds.h"

void KnownBounds::tighten(unsigned v, bool upper, const coordinateQ& value) {
  Range& r = ranges[v];
  Bound& b = upper ? r.upper : r.lower;
  if (b.known && !(upper ? value < b.value : b.value < value)) return;
  b.known = true;
  b.value = value;
}

void KnownBounds::add(const LinearTerm& d, bool below, bool strict) {
  // a*v + k <= 0 is v <= -k/a for a > 0 and v >= -k/a for a < 0.
  const auto& m = d.monomials.front();
  const bool upper = below == (m.second.sign() > 0);
  const int eps = strict ? (upper ? -1 : 1) : 0;
  tighten(m.first, upper, coordinateQ(-d.constant / m.second, FastRational(eps)));
}

void KnownBounds::merge(const KnownBounds& other) {
  for (const auto& entry : other.ranges) {
    const Range& r = entry.second;
    if (r.lower.known) tighten(entry.first, false, r.lower.value);
    if (r.upper.known) tighten(entry.first, true, r.upper.value);
  }
}
