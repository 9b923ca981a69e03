// Keeping the bounds of permanent facts (see knownBounds.h).
#include "smt2/knownBounds.h"

void KnownBounds::tighten(unsigned v, bool upper, const FastRational& value, bool strict) {
  Range& r = ranges[v];
  Bound& b = upper ? r.upper : r.lower;
  if (b.known) {
    const int c = value.compare(b.value);
    const bool tighter = upper ? c < 0 : c > 0;
    if (!tighter && !(c == 0 && strict && !b.strict)) return;
  }
  b.known = true;
  b.strict = strict;
  b.value = value;
}

void KnownBounds::add(const LinearTerm& d, bool below, bool strict) {
  // a*v + k <= 0 is v <= -k/a for a > 0 and v >= -k/a for a < 0.
  const auto& m = d.monomials.front();
  const FastRational value = -d.constant / m.second;
  tighten(m.first, below == (m.second.sign() > 0), value, strict);
}

void KnownBounds::merge(const KnownBounds& other) {
  for (const auto& entry : other.ranges) {
    const Range& r = entry.second;
    if (r.lower.known) tighten(entry.first, false, r.lower.value, r.lower.strict);
    if (r.upper.known) tighten(entry.first, true, r.upper.value, r.upper.strict);
  }
}
