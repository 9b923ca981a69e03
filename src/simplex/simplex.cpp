// The exact bounded simplex declared in simplex.h: tableau set-up and state
// snapshots, the well-formedness check, bound assertion, the feasibility
// search with its pivots, the row tests against the bounds, and the import of
// a basis found elsewhere. Instantiated for SimplexQ at the end.
#include "simplex/simplex.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "support/internalError.h"

// ===========================================================================
// Tableau and state
// ===========================================================================

template <class C, class X, class U, class L>
Simplex<C, X, U, L>::Simplex(const std::vector<std::string>& variableNames0, unsigned, bool hasTracker0)
    : nrVariables(static_cast<uint32_t>(variableNames0.size())),
      variableNames(&variableNames0),
      forms(variableNames0.size(), LinearForm<C>(variableNames0)),
      state(static_cast<unsigned>(variableNames0.size())),
      trackerDimension(nrVariables),
      trackerVariableNames(alphaVariableNames(nrVariables)),
      tracker(nullptr),
      basicVariables(nrVariables),
      nonBasicVariables(nrVariables),
      brokenVariables(nrVariables),
      pivotAndUpdateCounter(0),
      pivotCounter(0) {
  progressOut = &std::cout;
  // Tracker rows start as the identity: row k holds 1 at alpha k. For a variable k given a row D_k
  // by assignBasic and not yet pivoted, this says that x_k - D_k is once its own definition, which
  // is the relation checkWellFormed tests and pivot carries along.
  if (hasTracker0) {
    tracker = new std::vector<LinearForm<C>>(nrVariables, LinearForm<C>(*trackerVariableNames));
    for (unsigned k = 0; k < nrVariables; ++k) (*tracker)[k].addMonomial(k, C(1));
  }
  // The basis starts empty. assignBasic moves a variable across when it gets a row, so each index
  // stays in exactly one of the two sets.
  for (unsigned k = 0; k < nrVariables; ++k) nonBasicVariables.insert(k);
}

template <class C, class X, class U, class L>
std::vector<std::string>* Simplex<C, X, U, L>::alphaVariableNames(unsigned count) {
  auto* names = new std::vector<std::string>();
  names->reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    std::ostringstream name;
    name << "alpha" << i;
    names->push_back(name.str());
  }
  return names;
}

// Stores the row, moves index from the non-basic to the basic set, then computes its value and
// broken flag from the row. If x0 = 1 and x1 = 2, assigning x2 = x0 + x1 gives x2 the value 3 at
// once.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::assignBasic(unsigned index, const LinearForm<C>& form) {
  if (index >= forms.size()) internalError("assigning too big a linear form");
  // A row may only mention non-basic variables other than its own; anything
  // else would silently break the tableau.
  for (auto it = form.begin(); it != form.end(); ++it) {
    const C& c = *it;
    // A stored zero does not count as a mention, so a form with a cancelled entry at a basic
    // variable is still accepted.
    if (c.isZero()) continue;
    if (it.index() >= nrVariables || it.index() == index || basicVariables.contains(it.index()))
      internalError("assigning a row over a basic variable");
  }
  forms[index] = form;
#ifndef NDEBUG
  if (definitions.empty()) {
    definitions.assign(nrVariables, LinearForm<C>(*variableNames));
    hasDefinition.assign(nrVariables, false);
  }
  // pivot rewrites the rows in forms, so the original definition is kept apart; checkWellFormed
  // needs it to interpret the tracker multipliers.
  definitions[index] = form;
  hasDefinition[index] = true;
#endif
  columnsValid = false;
  basicVariables.insert(index);
  nonBasicVariables.erase(index);
  // Keep the value consistent with the row (it stays zero in the usual
  // set-up, where rows are assigned before any value moves).
  X value;
  for (auto it = form.begin(); it != form.end(); ++it) {
    const C& c = *it;
    if (!c.isZero()) value += state.current[it.index()] * c;
  }
  state.current[index] = value;
  // Bounds may already exist on index, so the computed value has to be tested against them to set
  // or clear the broken flag.
  applyBasicVariable(index, value);
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::setInternalState(const _internalState& newState) {
  state.lowerBounds = newState.lowerBounds;
  state.upperBounds = newState.upperBounds;
  state.current = newState.current;
  state.contradictionRow = newState.contradictionRow;
  state.contradictionKind = newState.contradictionKind;
  state.hasSolution = newState.hasSolution;
  // The basis may have changed since the snapshot was taken: a variable that
  // was basic then may be non-basic now with a value outside its bounds.
  // Non-basic variables must sit within their bounds, or a check could
  // accept bounds that do not hold; move such values onto the bound.
  for (auto it = nonBasicVariables.begin(); it != nonBasicVariables.end(); ++it) {
    // For example, a variable that was basic and broken in the snapshot at 7 with upper bound 4,
    // and is non-basic now, is set to 4. Values already within their bounds are kept.
    const unsigned k = *it;
    if (belowLower(k, state.current[k]))
      state.current[k] = lowerValue(k);
    else if (aboveUpper(k, state.current[k]))
      state.current[k] = upperValue(k);
  }
  // This must follow the clamping, since the basic values are sums over the non-basic ones. The
  // rows themselves are untouched, so the column index stays valid.
  recomputeBasicVariables();
}

// Rows mention non-basic variables only, so no basic value depends on another and the order of the
// loop does not matter. An empty row gives the value zero.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::recomputeBasicVariables() {
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b) {
    const unsigned i = *b;
    X value;
    for (auto it = forms[i].begin(); it != forms[i].end(); ++it) {
      const C& c = *it;
      if (!c.isZero()) value += state.current[it.index()] * c;
    }
    state.current[i] = value;
  }
  recomputeBrokenVariableSet();
}

// Visits all variables, not just basic ones, so that flags left on variables that have since
// become non-basic are removed too.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::recomputeBrokenVariableSet() {
  for (unsigned k = 0; k < nrVariables; ++k) {
    if (basicVariables.contains(k) && (aboveUpper(k, state.current[k]) || belowLower(k, state.current[k])))
      brokenVariables.insert(k);
    else
      brokenVariables.erase(k);
  }
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::checkWellFormed() const {
#ifndef NDEBUG
  // Equal answers from the two sets mean that the variable is in both or in neither, so one
  // comparison catches both faults.
  for (unsigned i = 0; i < nrVariables; ++i)
    if (basicVariables.contains(i) == nonBasicVariables.contains(i))
      internalError("simplex variable " + std::to_string(i) + " is neither basic nor non-basic, or both");
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b) {
    const unsigned i = *b;
    X value;
    for (auto it = forms[i].begin(); it != forms[i].end(); ++it) {
      const C& c = *it;
      if (c.isZero()) continue;
      if (!nonBasicVariables.contains(static_cast<unsigned>(it.index())))
        internalError("the row of simplex variable " + std::to_string(i) + " holds a basic variable");
      value += state.current[it.index()] * c;
    }
    if (!(value == state.current[i]))
      internalError("the value of simplex variable " + std::to_string(i) + " is not the value of its row");
    if (!tracker) continue;
    // x_i - row_i = sum over m of lambda_m (x_m - D_m); no definition: no term.
    LinearForm<C> claimed(*variableNames), derived(*variableNames);
    // Both sides are built as forms over the variables and compared. With the definition x2 = x0 +
    // x1, pivoting x0 in gives x0 = x2 - x1 and the multiplier -1 on alpha2: claimed is x0 - x2 +
    // x1, derived is -1 times (x2 - x0 - x1), which is the same form.
    claimed.addMonomial(i, C(1));
    claimed.addTimes(C(-1), forms[i]);
    const LinearForm<C>& multipliers = (*tracker)[i];
    for (auto it = multipliers.begin(); it != multipliers.end(); ++it) {
      const C& lambda = *it;
      const unsigned m = static_cast<unsigned>(it.index());
      if (lambda.isZero() || definitions.empty() || !hasDefinition[m]) continue;
      derived.addMonomial(m, lambda);
      derived.addTimes(-lambda, definitions[m]);
    }
    if (!(claimed == derived))
      internalError("the tracker row of simplex variable " + std::to_string(i) + " does not explain its row");
  }
#endif
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::printStatistics(std::ostream& out) const {
  unsigned maxSize = 0;
  // This covers all stored rows, including those that variables leave behind when they become
  // non-basic, so the maximum may come from a row that is no longer in use.
  for (const LinearForm<C>& row : forms)
    for (auto it = row.begin(); it != row.end(); ++it)
      maxSize = std::max<unsigned>(maxSize, numeric_type<C>::size(*it));
  out << "pivot: " << pivotCounter << ", pivot+update: " << pivotAndUpdateCounter << ", max size: " << maxSize
      << std::endl;
}

template <class C, class X, class U, class L>
std::ostream& operator<<(std::ostream& out, const Simplex<C, X, U, L>& s) {
  for (unsigned i = 0; i < s.nrVariables; ++i) {
    out << s.variableName(i);
    if (s.isBasicVariable(i))
      out << " = " << s.forms[i];
    else
      out << " is nonbasic";
    if (s.hasTracker()) out << " [" << s.getTrackerRow(i) << "]";
    out << "\n";
  }
  for (unsigned i = 0; i < s.nrVariables; ++i) {
    if (s.hasFiniteLower(i))
      out << s.lowerValue(i);
    else
      out << "-INF";
    out << " <= (" << s.variableName(i) << " = " << s.getCurrent(i) << ") <= ";
    if (s.hasFiniteUpper(i))
      out << s.upperValue(i);
    else
      out << "+INF";
    out << "\n";
  }
  out << "broken variables:";
  for (auto it = s.brokenVariables.begin(); it != s.brokenVariables.end(); ++it) out << " " << s.variableName(*it);
  out << "\n";
  out << "is satisfied: " << std::boolalpha << s.state.hasSolution << "\n";
  if (!s.state.hasSolution)
    out << "contradiction row: " << s.state.contradictionRow << " kind: " << static_cast<int>(s.state.contradictionKind)
        << "\n";
  return out;
}

// ===========================================================================
// Bound assertion and feasibility check
// ===========================================================================

template <class C, class X, class U, class L>
bool Simplex<C, X, U, L>::assertLowerBound(unsigned i, const L& bound) {
  // An infinite bound says nothing new. It must be ruled out first because getFiniteValue is
  // called on the next step.
  if (numeric_type<L>::isMinusInfinity(bound)) return false;
  const X& value = bound.getFiniteValue();
  // An equal bound counts as no tighter: with x >= 3 recorded, asserting x >= 3 or x >= 2 returns
  // false and x >= 4 goes on.
  if (hasFiniteLower(i) && value <= lowerValue(i)) return false;
  // The comparison is strict, so x >= 4 together with x <= 4 is allowed and fixes x at 4. The
  // return comes before the store, so a crossing pair of bounds is not written to the state here.
  if (hasFiniteUpper(i) && upperValue(i) < value) {
    foundContradiction(i, BETWEEN_BOUNDS_CONTRADICTION);
    return true;
  }
  state.lowerBounds[i] = bound;
  // A basic variable is only flagged, and the repair waits for propagate. A non-basic one is moved
  // at once, because the search and the row proofs rely on non-basic values lying within their
  // bounds.
  if (state.current[i] < value) {
    if (basicVariables.contains(i))
      brokenVariables.insert(i);
    else
      updateNonBasic(i, value);
  }
  return true;
}

// Mirror image of assertLowerBound. The epsilon part takes part in the comparisons, so an upper
// bound of 4 - epsilon, meaning x < 4, contradicts a recorded lower bound of 4.
template <class C, class X, class U, class L>
bool Simplex<C, X, U, L>::assertUpperBound(unsigned i, const U& bound) {
  if (numeric_type<U>::isPlusInfinity(bound)) return false;
  const X& value = bound.getFiniteValue();
  if (hasFiniteUpper(i) && upperValue(i) <= value) return false;
  if (hasFiniteLower(i) && value < lowerValue(i)) {
    foundContradiction(i, BETWEEN_BOUNDS_CONTRADICTION);
    return true;
  }
  state.upperBounds[i] = bound;
  if (value < state.current[i]) {
    if (basicVariables.contains(i))
      brokenVariables.insert(i);
    else
      updateNonBasic(i, value);
  }
  return true;
}

// Weakening a bound cannot break a variable, so a flag is at most cleared here. Both sides are
// tested because the value may still violate the opposite bound.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::relaxLowerBound(unsigned i, const L& bound) {
  state.lowerBounds[i] = bound;
  const X& v = state.current[i];
  if (brokenVariables.contains(i) && !belowLower(i, v) && !aboveUpper(i, v)) brokenVariables.erase(i);
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::relaxUpperBound(unsigned i, const U& bound) {
  state.upperBounds[i] = bound;
  const X& v = state.current[i];
  if (brokenVariables.contains(i) && !belowLower(i, v) && !aboveUpper(i, v)) brokenVariables.erase(i);
}

// A row with coefficient a at i changes by a times the move: if x2 = 3 x0 + x1 and x0 goes from 1
// to 3, x2 rises by 6. The pointer from nonZeroAt is dereferenced unchecked, which holds because
// columns lists just the rows with a non-zero entry at i.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::updateNonBasic(unsigned i, const X& newValue) {
  const X delta = newValue - state.current[i];
  if (!columnsValid) buildColumns();
  for (const unsigned j : columns[i]) applyDelta(j, delta * *nonZeroAt(j, i));
  state.current[i] = newValue;
}

// Must be rerun after any change to the rows or the basis; assignBasic and pivot clear
// columnsValid for this reason. Stored zeros are left out, which updateNonBasic depends on.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::buildColumns() const {
  columns.resize(nrVariables);
  for (auto& column : columns) column.clear();
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b) {
    const LinearForm<C>& row = forms[*b];
    for (auto it = row.begin(); it != row.end(); ++it) {
      const C& c = *it;
      if (!c.isZero()) columns[it.index()].push_back(*b);
    }
  }
  columnsValid = true;
}

// Adds to the counts rather than setting them, so the caller must pass one initialised entry per
// variable, with entry j standing for variable j; it has to run before any sorting.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::allNonBasicOccurences(varV& counts) const {
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b) {
    const LinearForm<C>& row = forms[*b];
    for (auto it = row.begin(); it != row.end(); ++it) {
      const C& c = *it;
      if (!c.isZero()) ++counts[it.index()].first;
    }
  }
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::propagate() {
  // The pivot order of this call: basic variables keyed by row length,
  // non-basic ones by the number of rows they occur in.
  varV variablesToPivot;
  // Basic variables start with their row length and non-basic ones with 0. The counting step then
  // raises non-basic entries only, since rows hold no non-zero basic entry. Sorting pairs breaks
  // ties by index, so the order is total, and rank is its inverse: rank[v] is the position of v.
  // Neither may be recomputed inside the loop, because termination rests on one fixed order.
  variablesToPivot.reserve(nrVariables);
  for (unsigned j = 0; j < nrVariables; ++j)
    variablesToPivot.emplace_back(basicVariables.contains(j) ? static_cast<uint32_t>(forms[j].filled()) : 0u, j);
  allNonBasicOccurences(variablesToPivot);
  std::sort(variablesToPivot.begin(), variablesToPivot.end());
  std::vector<uint32_t> rank(nrVariables);
  for (unsigned r = 0; r < nrVariables; ++r) rank[variablesToPivot[r].second] = r;

  while (state.hasSolution) {
    if (brokenVariables.empty()) return;
    unsigned i = nrVariables;
    for (const varP& p : variablesToPivot)
      if (brokenVariables.contains(p.second)) {
        i = p.second;
        break;
      }
    // The flag is dropped before the test, so a stale one simply disappears. A variable that is
    // really out of bounds is either moved onto its bound below or ends the search with a
    // contradiction.
    brokenVariables.erase(i);
    const X& value = state.current[i];
    bool raise;
    if (belowLower(i, value))
      raise = true;
    else if (aboveUpper(i, value))
      raise = false;
    else
      continue;  // stale flag

    // Entering variable: the eligible entry of the row of i that comes
    // first in the pivot order. Row entries are all non-basic.
    unsigned best = nrVariables;
    uint32_t bestRank = nrVariables;
    const LinearForm<C>& row = forms[i];
    for (auto it = row.begin(); it != row.end(); ++it) {
      const C& c = *it;
      const unsigned j = static_cast<unsigned>(it.index());
      // bestRank starts at nrVariables, above every rank, so the first eligible entry is taken and
      // later ones replace it only with a smaller rank.
      if (c.isZero() || rank[j] >= bestRank || !nonBasicVariables.contains(j)) continue;
      // For x2 = x0 - x1 with x2 too low, x0 qualifies if it can still go up and x1 if it can
      // still go down.
      if (hasRoom(j, c.sign() > 0, raise)) {
        best = j;
        bestRank = rank[j];
      }
    }
    // With no room anywhere, each variable in the row already sits at the bound that limits it, so
    // the row is at its extreme value. For x2 = x0 + x1 with x0 at its upper bound 1 and x1 at its
    // upper bound 2, x2 cannot exceed 3, and a lower bound of 4 is refuted.
    if (best == nrVariables) {
      foundContradiction(i, raise ? LOWER_BOUND_CONTRADICTION : UPPER_BOUND_CONTRADICTION);
      return;
    }
    // The target is exactly the violated bound, so variable i leaves the basis with a value that a
    // non-basic variable may have.
    const X target = raise ? lowerValue(i) : upperValue(i);
    pivotAndUpdate(i, best, target);
  }
}

// The coefficient of j in row i must be non-zero, since it is the divisor. With x2 = 2 x0 + x1 and
// x2 going from 1 to 5, theta is 2, the step x0 has to take while x1 stays.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::pivotAndUpdate(unsigned i, unsigned j, const X& newValue) {
  const C a = *nonZeroAt(i, j);
  const X theta = (newValue - state.current[i]) / a;
  state.current[i] = newValue;
  brokenVariables.erase(i);
  // The other rows must be moved before the pivot, which removes j from them and with it the
  // coefficients needed here.
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b) {
    const unsigned k = *b;
    if (k == i) continue;
    if (const C* c = nonZeroAt(k, j)) applyDelta(k, theta * *c);
  }
  pivot(i, j, false);
  // Variable j is updated after the pivot, when it is basic. The step may carry it past one of its
  // own bounds; applyDelta then flags it as broken and the search goes on to repair it.
  applyDelta(j, theta);
  ++pivotAndUpdateCounter;
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::substitute(LinearForm<C>& row, unsigned drop, const C& factor, const LinearForm<C>& source) {
  // One merge of the two sorted entry lists into the scratch vector, which
  // then trades places with the row: no entry is shifted, and the scratch
  // keeps the old row's storage for the next substitution.
  SparseVector<C>& target = row.getCoefficients();
  const SparseVector<C>& add = source.getCoefficients();
  scratchRow.resize(target.size());
  const std::size_t n = target.nnz(), m = add.nnz();
  std::size_t a = 0, b = 0;
  while (a < n || b < m) {
    // An exhausted list reports the largest possible index, so the other list is always taken
    // first and no separate loops for the leftovers are needed.
    const std::size_t ia = a < n ? target.indexAt(a) : static_cast<std::size_t>(-1);
    const std::size_t ib = b < m ? add.indexAt(b) : static_cast<std::size_t>(-1);
    if (ia < ib) {
      if (ia != drop && !target.valueAt(a).isZero()) scratchRow.push_back(ia, std::move(target.valueAt(a)));
      ++a;
    } else if (ib < ia) {
      // The drop index is not tested in this branch: pivot erases j from its own row before
      // passing it as source.
      C v = factor * add.valueAt(b);
      if (!v.isZero()) scratchRow.push_back(ib, std::move(v));
      ++b;
    } else {
      // Common entries are added and vanish if they cancel. Substituting x0 = x2 - x1 into x3 = 2
      // x0 + x1 with factor 2 gives 1 - 2 = -1 at x1, so the result is x3 = 2 x2 - x1.
      C& v = target.valueAt(a);
      v += factor * add.valueAt(b);
      if (ia != drop && !v.isZero()) scratchRow.push_back(ia, std::move(v));
      ++a;
      ++b;
    }
  }
  std::swap(target, scratchRow);
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::pivot(unsigned i, unsigned j, bool checkUnsat) {
  const C p = *nonZeroAt(i, j);
  const C inverse = C(1) / p;
  const C minusInverse = -inverse;

  // x_i = p x_j + rest  gives  x_j = (1/p) x_i - rest/p.
  columnsValid = false;
  // For x2 = 2 x0 + x1 and j = 0, scaling by -1/2 gives -x0 - 1/2 x1; erasing x0 and adding 1/2 x2
  // leaves x0 = 1/2 x2 - 1/2 x1. The tracker row takes the same factor, because x0 minus its new
  // row is -1/2 times x2 minus its old row.
  forms[j].assignTimes(minusInverse, forms[i]);
  forms[j].erase(j);
  forms[j].addMonomial(i, inverse);
  if (tracker) (*tracker)[j].assignTimes(minusInverse, (*tracker)[i]);

  // The sets are exchanged before the scan below, so that it walks the new basis: i is no longer
  // visited, and its old row stays in forms without meaning.
  basicVariables.insert(j);
  basicVariables.erase(i);
  nonBasicVariables.insert(i);
  nonBasicVariables.erase(j);

  // Substitute the new row of j into every other row that mentions j.
  std::vector<unsigned> basicVariableIndices;
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b) {
    const unsigned k = *b;
    if (k == j) continue;
    auto it = forms[k].find(j);
    if (it == forms[k].end() || it.index() != j) continue;
    const C& c = *it;
    if (c.isZero())
      forms[k].erase(j);  // a cancelled entry: j is basic now
    else
      basicVariableIndices.push_back(k);
  }
  for (unsigned k : basicVariableIndices) {
    // The factor is copied because substitute rewrites the row that holds it. The tracker row is
    // combined with the same factor; its drop index nrVariables matches no column, so nothing is
    // removed there on purpose.
    const C factor = *nonZeroAt(k, j);
    substitute(forms[k], j, factor, forms[j]);
    if (tracker) substitute((*tracker)[k], nrVariables, factor, (*tracker)[j]);
  }
  ++pivotCounter;

  // Only the rows this pivot changed are tested, and the first conflict ends the tests, so a later
  // row does not overwrite the recorded contradiction.
  if (checkUnsat) {
    for (unsigned k : basicVariableIndices)
      if (checkBoundsOnRow(k)) return;
    checkBoundsOnRow(j);
  }
}

template <class C, class X, class U, class L>
bool Simplex<C, X, U, L>::checkBoundsOnRow(unsigned k) {
  // The row stored for a non-basic variable is meaningless, so it must not be used as a proof.
  if (!basicVariables.contains(k)) return false;
  if (cannotSatisfyUpperBound(k)) {
    foundContradiction(k, UPPER_BOUND_CONTRADICTION);
    return true;
  }
  if (cannotSatisfyLowerBound(k)) {
    foundContradiction(k, LOWER_BOUND_CONTRADICTION);
    return true;
  }
  return false;
}

// The caller passes sum as zero, since terms are added to it; on a false return it holds a partial
// sum. For 2 x0 - x1 with x0 <= 3 and x1 >= 1, the largest value is 2*3 - 1 = 5: a negative
// coefficient takes the opposite bound. An empty row gives true and zero.
template <class C, class X, class U, class L>
bool Simplex<C, X, U, L>::rowExtreme(unsigned row, bool largest, X& sum) const {
  const LinearForm<C>& form = forms[row];
  for (auto it = form.begin(); it != form.end(); ++it) {
    const C& c = *it;
    if (c.isZero()) continue;
    const unsigned k = static_cast<unsigned>(it.index());
    if ((c.sign() > 0) == largest) {
      if (!hasFiniteUpper(k)) return false;
      sum += upperValue(k) * c;
    } else {
      if (!hasFiniteLower(k)) return false;
      sum += lowerValue(k) * c;
    }
  }
  return true;
}

// Current values play no part, just bounds. The strict comparison lets a row pass that can exactly
// reach its bound, and a row unbounded above can never be refuted this way.
template <class C, class X, class U, class L>
bool Simplex<C, X, U, L>::cannotSatisfyLowerBound(unsigned row) const {
  if (!hasFiniteLower(row)) return false;
  X sum;
  return rowExtreme(row, true, sum) && sum < lowerValue(row);
}

template <class C, class X, class U, class L>
bool Simplex<C, X, U, L>::cannotSatisfyUpperBound(unsigned row) const {
  if (!hasFiniteUpper(row)) return false;
  X sum;
  return rowExtreme(row, false, sum) && upperValue(row) < sum;
}

// True does not mean that the bounds can be met, because rows are tested one by one. With x0 <= 1
// and x1 between -5 and 5, x0 + x1 >= 2 and x0 - x1 >= 2 each pass alone, yet they need x1 >= 1
// and x1 <= -1. The search in propagate settles such cases.
template <class C, class X, class U, class L>
bool Simplex<C, X, U, L>::checkTrivial() {
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b)
    if (checkBoundsOnRow(*b)) return false;
  return true;
}

// ===========================================================================
// Basis import
// ===========================================================================

template <class C, class X, class U, class L>
unsigned Simplex<C, X, U, L>::nonBasicOccurences(unsigned nonBasic) const {
  if (!columnsValid) buildColumns();
  return static_cast<unsigned>(columns[nonBasic].size());
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::forcePivot(const std::vector<variableType>& newVariableTypes, bool checkUnsat) {
  varV basicVariablesToPivot, nonBasicVariablesToPivot;
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b)
    if (newVariableTypes[*b] != BASIC)
      basicVariablesToPivot.emplace_back(static_cast<uint32_t>(forms[*b].filled()), *b);
  for (auto n = nonBasicVariables.begin(); n != nonBasicVariables.end(); ++n)
    if (newVariableTypes[*n] == BASIC) nonBasicVariablesToPivot.emplace_back(nonBasicOccurences(*n), *n);
  // Short rows and rarely used columns come first, with ties broken by index. The keys are taken
  // once and are not refreshed as the pivots change the rows.
  std::sort(basicVariablesToPivot.begin(), basicVariablesToPivot.end());
  std::sort(nonBasicVariablesToPivot.begin(), nonBasicVariablesToPivot.end());

  for (const varP& leaving : basicVariablesToPivot) {
    const unsigned i = leaving.second;
    for (const varP& entering : nonBasicVariablesToPivot) {
      const unsigned j = entering.second;
      // An entering variable that an earlier row has taken is skipped because it is basic by now.
      // A row that matches none keeps its variable basic and is not tried again, so the basis
      // reached may differ from the one requested.
      if (!nonBasicVariables.contains(j) || !forms[i].hasNonZero(j)) continue;
      pivot(i, j, checkUnsat);
      // Stopping here leaves all values as they were, since a pivot moves none. A check that
      // follows returns false at once.
      if (!state.hasSolution) {
        *progressOut << "found contradiction when pivoting row " << i << "\n";
        return;
      }
      break;
    }
  }
  // Same end state as adjustCurrent followed by the recomputation, without
  // pushing every move through the rows one variable at a time: the basic
  // values are recomputed from the rows right after anyway.
  for (auto n = nonBasicVariables.begin(); n != nonBasicVariables.end(); ++n)
    state.current[*n] = placeFor(*n, newVariableTypes[*n]);
  // pivot does not maintain the broken flags, and the non-basic values have just been moved, so
  // both the basic values and the broken set are rebuilt.
  recomputeBasicVariables();
  checkWellFormed();
}

template <class C, class X, class U, class L>
X Simplex<C, X, U, L>::placeFor(unsigned pos, variableType type) const {
  // The statuses come from a floating-point solver whose bounds are rounded
  // copies of ours, so a status may name a bound that does not exist here or
  // a value outside our bounds. Non-basic variables must end within their
  // exact bounds whatever the statuses say: the target is clamped.
  X target = state.current[pos];  // BASIC: not brought into the basis, stays put
  switch (type) {
    case LOWER:
      if (hasFiniteLower(pos)) target = lowerValue(pos);
      break;
    case UPPER:
      if (hasFiniteUpper(pos)) target = upperValue(pos);
      break;
    case ZERO:
      target = X();
      break;
    case BASIC:
      break;
  }
  // A ZERO status for a variable with lower bound 3 ends at 3, not at 0. A variable that left the
  // basis with a value out of bounds is brought back here too, even if its status names a missing
  // bound.
  if (belowLower(pos, target))
    target = lowerValue(pos);
  else if (aboveUpper(pos, target))
    target = upperValue(pos);
  return target;
}

// Unlike forcePivot, this goes through updateNonBasic, so basic values and broken flags are right
// after each single move. The skip saves a pass over the column when nothing changes.
template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::adjustCurrent(const std::vector<variableType>& newVariableTypes) {
  for (auto n = nonBasicVariables.begin(); n != nonBasicVariables.end(); ++n) {
    const unsigned pos = *n;
    const X target = placeFor(pos, newVariableTypes[pos]);
    if (!(target == state.current[pos])) updateNonBasic(pos, target);
  }
}

// The upper bound is tested first, so a variable fixed by equal bounds reports UPPER. ZERO is also
// the answer for a non-basic value strictly between its bounds: at 2 within 0 and 5 it yields
// ZERO, and placeFor would then move it to 0.
template <class C, class X, class U, class L>
std::vector<variableType> Simplex<C, X, U, L>::variableTypes() const {
  std::vector<variableType> types(nrVariables, ZERO);
  for (unsigned i = 0; i < nrVariables; ++i) {
    if (basicVariables.contains(i))
      types[i] = BASIC;
    else if (hasFiniteUpper(i) && upperValue(i) == state.current[i])
      types[i] = UPPER;
    else if (hasFiniteLower(i) && lowerValue(i) == state.current[i])
      types[i] = LOWER;
  }
  return types;
}

// The header declares this instantiation extern, so users link against the members generated here;
// another set of number types would need its own line. The output operator is a free function
// template, which instantiating the class does not cover, hence the separate line for it.
template class Simplex<coefficientQ, coordinateQ, upperBoundQ, lowerBoundQ>;
template std::ostream& operator<<(std::ostream& out, const SimplexQ& simplex);
