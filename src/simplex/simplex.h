// The exact bounded simplex with explanation rows.
//
// Every variable may carry a lower and an upper bound; basic variables are
// defined by a row over the non-basic ones; every variable has a current
// value. A basic variable whose value lies outside its bounds is broken.
// `check` repairs broken variables by pivoting (Bland's rule over an order
// fixed per call, so it cannot cycle) until every bound holds, or until a
// row proves that the bounds cannot be met: then `getContradictionRow` names
// the variable, `getForm` its row over non-basic variables, and
// `getTrackerRow` the multipliers of the form definitions that yield that row.
//
// The number types are template parameters: coefficient (row entries),
// coordinate (values, a + b·epsilon), upperBound / lowerBound (coordinates or
// plus / minus infinity). `SimplexQ` is the exact rational instantiation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "linear/linearForm.h"
#include "numbers/numerics.h"
#include "simplex/unsignedSet.h"
#include "support/internalError.h"

enum ContradictionKind {
  PROBLEM = 0,
  LOWER_BOUND_CONTRADICTION = 1,    // the row cannot reach its lower bound
  UPPER_BOUND_CONTRADICTION = 2,    // the row cannot get down to its upper bound
  BETWEEN_BOUNDS_CONTRADICTION = 3  // the lower bound exceeds the upper bound
};

enum variableType {
  BASIC = 0,
  ZERO = 1,   // non-basic at value zero
  LOWER = 2,  // non-basic at its lower bound
  UPPER = 3   // non-basic at its upper bound
};

// (count, variable) pairs; ordered by count, then index, smallest first.
typedef std::pair<uint32_t, uint32_t> varP;
typedef std::vector<varP> varV;

// Variables are numbered 0 .. n-1, n being the number of names given at
// construction; every operation taking a variable requires it below n.
// Unless stated otherwise, operations keep the tableau well formed (see
// checkWellFormed).
template <class coefficient, class coordinate, class upperBound, class lowerBound>
class Simplex {
public:
  // The bounds, values and verdict of the simplex, without the tableau: a
  // snapshot taken with getInternalState() and put back with
  // setInternalState() starts the next round of the SMT loop afresh.
  struct _internalState {
    std::vector<lowerBound> lowerBounds;  // minus infinity when there is none
    std::vector<upperBound> upperBounds;  // plus infinity when there is none
    std::vector<coordinate> current;      // current value of every variable
    uint32_t contradictionRow;            // meaningful only when !hasSolution
    ContradictionKind contradictionKind;  // meaningful only when !hasSolution
    bool hasSolution;                     // false once a contradiction is recorded

    explicit _internalState(unsigned n)
        : lowerBounds(n, numeric_type<lowerBound>::minusInfinity()),
          upperBounds(n, numeric_type<upperBound>::plusInfinity()),
          current(n, coordinate()),
          contradictionRow(0),
          contradictionKind(PROBLEM),
          hasSolution(true) {}
  };

  // Every variable starts non-basic, unbounded, at value zero. The names are
  // shared, not copied: they must outlive the simplex. nrTrueVariables is
  // not used by the exact simplex (the GLPK twin needs it). With hasTracker
  // every row carries the multipliers that explain it (getTrackerRow).
  Simplex(const std::vector<std::string>& variableNames0, unsigned nrTrueVariables, bool hasTracker);
  ~Simplex() {
    delete tracker;
    delete trackerVariableNames;
  }
  Simplex(const Simplex&) = delete;
  Simplex& operator=(const Simplex&) = delete;

  // ---- Tableau set-up and accessors -------------------------------------

  // Makes variable index basic, defined by form. Requires index < n and a
  // form whose non-zero entries are all non-basic variables other than index
  // (an internal error otherwise); the rows are assigned before any pivot.
  // The value of index becomes the value of its row.
  void assignBasic(unsigned index, const LinearForm<coefficient>& form);
  // The row of basic variable i, over non-basic variables only (entries may
  // be stored zeros). Meaningless for a non-basic i.
  const LinearForm<coefficient>& getForm(unsigned i) const { return forms[i]; }
  bool hasTracker() const { return tracker != nullptr; }
  // Requires hasTracker(). For basic i: multipliers λ over the definitions
  // x_m = D_m given to assignBasic such that x_i - getForm(i) equals
  // Σ λ_m (x_m - D_m); λ_m is zero for a variable that never had a definition.
  const LinearForm<coefficient>& getTrackerRow(unsigned i) const { return (*tracker)[i]; }
  const std::string& variableName(unsigned i) const { return (*variableNames)[i]; }
  unsigned numberOfVariables() const { return nrVariables; }
  bool isBasicVariable(unsigned i) const { return basicVariables.contains(i); }
  bool isNonBasicVariable(unsigned i) const { return nonBasicVariables.contains(i); }
  // Broken: a basic variable whose value may lie outside its bounds (the set
  // may hold stale members, never misses one).
  bool isBrokenVariable(unsigned i) const { return brokenVariables.contains(i); }
  const variableSet& getBrokenVariables() const { return brokenVariables; }
  bool hasBrokenVariables() const { return !brokenVariables.empty(); }
  // True when every value lies within its bounds already: check() needs no pivot.
  bool hasImmediateAnswer() const { return brokenVariables.empty(); }
  // False once a contradiction has been recorded (by a bound assertion or a
  // check) until a state is restored with setInternalState.
  bool isSatisfied() const { return state.hasSolution; }
  // Meaningful only when !isSatisfied(): the variable whose bounds cannot be
  // met, and how (see ContradictionKind). For a lower or upper bound
  // contradiction the variable is basic and its row, with the bounds of the
  // row's variables, proves it.
  unsigned getContradictionRow() const { return state.contradictionRow; }
  ContradictionKind getContradictionKind() const { return state.contradictionKind; }
  const lowerBound& getLowerBound(unsigned i) const { return state.lowerBounds[i]; }
  const upperBound& getUpperBound(unsigned i) const { return state.upperBounds[i]; }
  const coordinate& getCurrent(unsigned i) const { return state.current[i]; }
  // Pivots done so far (all, and those of the feasibility search).
  unsigned getPivotCounter() const { return pivotCounter; }
  unsigned getPivotAndUpdateCounter() const { return pivotAndUpdateCounter; }

  const _internalState& getInternalState() const { return state; }
  // Restores bounds, values and verdict from a snapshot of this simplex; the
  // tableau (basis and rows) stays as it is now. Non-basic values outside the
  // restored bounds move onto them and the basic values are recomputed, so
  // the tableau is well formed afterwards.
  void setInternalState(const _internalState& newState);
  // Records a contradiction (see getContradictionRow); isSatisfied() becomes false.
  void foundContradiction(unsigned row, ContradictionKind kind) {
    state.hasSolution = false;
    state.contradictionRow = row;
    state.contradictionKind = kind;
  }
  // Sets every basic value to the value of its row, then recomputes the
  // broken set exactly.
  void recomputeBasicVariables();
  // Recomputes the broken set from the values and bounds (no stale members).
  void recomputeBrokenVariableSet();
  // Checks the tableau invariants and ends the process with an internal
  // error naming the first one broken: the basic and non-basic variables
  // split the variables; every row is over non-basic variables only; every
  // basic value is the value of its row; with a tracker, every tracker row
  // explains its row (see getTrackerRow). Does nothing in builds with NDEBUG;
  // debug and sanitizer builds run it after every check and basis import.
  void checkWellFormed() const;
  // Writes the pivot counters and the largest coefficient size, one line.
  void printStatistics(std::ostream& out) const;

  // ---- Bounds and feasibility check --------------------------------------

  // Tightens the lower (upper) bound of variable i. Returns false, changing
  // nothing, for an infinite bound or one no tighter than the present one.
  // Returns true when the bound was recorded, and also when it contradicts
  // the opposite bound of i: then the contradiction is recorded instead
  // (BETWEEN_BOUNDS_CONTRADICTION on i, isSatisfied() false) and the bound
  // is not stored. The SMT loop relies on this: the literal of every bound
  // that returned true is a possible reason of the next contradiction.
  // A non-basic i moves onto a bound it violates; a basic i becomes broken.
  bool assertLowerBound(unsigned i, const lowerBound& bound);
  bool assertUpperBound(unsigned i, const upperBound& bound);
  // Replace the lower (upper) bound of i by a weaker one (or by infinity);
  // values do not move.
  void relaxLowerBound(unsigned i, const lowerBound& bound);
  void relaxUpperBound(unsigned i, const upperBound& bound);
  // Decides the bounds: true when every value now lies within its bounds
  // (the values are a model), false when a contradiction is recorded (at
  // once when one was recorded before). Terminates: Bland's rule.
  bool check() {
    if (!state.hasSolution) return false;
    propagate();
    checkWellFormed();
    return state.hasSolution;
  }
  // Tests every row against the bounds of its variables without pivoting;
  // false (with the contradiction recorded) when some row cannot meet a bound.
  bool checkTrivial();
  // Exchanges basic i and non-basic j (the coefficient of j in the row of i
  // must be non-zero); values do not change. With checkUnsat, the rows that
  // changed are tested against the bounds afterwards, as in checkTrivial.
  void pivot(unsigned i, unsigned j, bool checkUnsat);
  // Sets basic i to newValue by moving non-basic j, then pivots i and j.
  void pivotAndUpdate(unsigned i, unsigned j, const coordinate& newValue);
  // Moves non-basic i to newValue and every basic value with it.
  void updateNonBasic(unsigned i, const coordinate& newValue);
  // Adds delta to the value of basic j and updates whether j is broken.
  void applyDelta(unsigned j, const coordinate& delta) {
    state.current[j] += delta;
    applyBasicVariable(j, state.current[j]);
  }
  // Whether basic j, at newValue, is broken.
  void applyBasicVariable(unsigned j, const coordinate& newValue) {
    if (belowLower(j, newValue) || aboveUpper(j, newValue))
      brokenVariables.insert(j);
    else
      brokenVariables.erase(j);
  }
  // The feasibility search behind check(): repairs broken variables by
  // pivoting until none is left or a row proves a contradiction.
  void propagate();
  // Adds to counts[j].first the number of rows in which non-basic j occurs.
  void allNonBasicOccurences(varV& counts) const;
  // For basic k: records a contradiction and returns true when the row of k
  // cannot reach the lower or cannot get down to the upper bound of k.
  bool checkBoundsOnRow(unsigned k);
  bool cannotSatisfyLowerBound(unsigned row) const;
  bool cannotSatisfyUpperBound(unsigned row) const;

  // ---- Basis import -------------------------------------------------------

  // Pivots towards the basis given by the statuses (one per variable, as
  // variableTypes() writes them), as far as the rows allow, then places the
  // non-basic variables as their statuses say (within their bounds) and
  // recomputes the basic values. With checkUnsat a row found infeasible on
  // the way stops the import with the contradiction recorded.
  void forcePivot(const std::vector<variableType>& newVariableTypes, bool checkUnsat);
  // Moves each non-basic variable to the place its status names (within its bounds).
  void adjustCurrent(const std::vector<variableType>& newVariableTypes);
  // The number of rows in which non-basic variable nonBasic occurs.
  unsigned nonBasicOccurences(unsigned nonBasic) const;
  // The status of every variable: basic, or non-basic at its upper bound, at
  // its lower bound, or elsewhere (ZERO).
  std::vector<variableType> variableTypes() const;

  template <class C, class X, class U, class L>
  friend std::ostream& operator<<(std::ostream& out, const Simplex<C, X, U, L>& simplex);

  // Where the progress line of a basis import goes (standard output by default).
  void setProgress(std::ostream& out) { progressOut = &out; }

protected:
  std::ostream* progressOut = &std::cout;

  // The names alpha0 .. alpha<count-1> of the tracker's columns (new, owned by the caller).
  static std::vector<std::string>* alphaVariableNames(unsigned count);

  // Bounds and values of variable i: whether a finite bound exists, its
  // value (requires one), and whether a value lies beyond it.
  bool hasFiniteLower(unsigned i) const { return !numeric_type<lowerBound>::isMinusInfinity(state.lowerBounds[i]); }
  bool hasFiniteUpper(unsigned i) const { return !numeric_type<upperBound>::isPlusInfinity(state.upperBounds[i]); }
  const coordinate& lowerValue(unsigned i) const { return state.lowerBounds[i].getFiniteValue(); }
  const coordinate& upperValue(unsigned i) const { return state.upperBounds[i].getFiniteValue(); }
  bool belowLower(unsigned i, const coordinate& v) const { return hasFiniteLower(i) && v < lowerValue(i); }
  bool aboveUpper(unsigned i, const coordinate& v) const { return hasFiniteUpper(i) && upperValue(i) < v; }

  // The coefficient of variable j in row i when it is stored and non-zero.
  const coefficient* nonZeroAt(unsigned i, unsigned j) const {
    auto it = forms[i].find(j);
    if (it == forms[i].end() || it.index() != j) return nullptr;
    const coefficient& c = *it;
    return c.isZero() ? nullptr : &c;
  }
  // Can non-basic j move in the direction that, through coefficient sign
  // `positive`, raises (raise = true) or lowers the basic row?
  bool hasRoom(unsigned j, bool positive, bool raise) const {
    if (positive == raise)  // j must go up
      return !hasFiniteUpper(j) || state.current[j] < upperValue(j);
    return !hasFiniteLower(j) || lowerValue(j) < state.current[j];
  }
  // The largest (or smallest) value the row of basic `row` can take within
  // the bounds of its variables, into sum; false when that side is unbounded.
  bool rowExtreme(unsigned row, bool largest, coordinate& sum) const;
  // Where adjustCurrent puts non-basic pos for the given status.
  coordinate placeFor(unsigned pos, variableType type) const;
  // row := row + factor·source, without the entry at index drop and
  // without zero entries (cancellations are not kept in the tableau).
  void substitute(LinearForm<coefficient>& row, unsigned drop, const coefficient& factor,
                  const LinearForm<coefficient>& source);

  // The definitions given to assignBasic, kept for checkWellFormed in builds
  // without NDEBUG only (empty otherwise).
  std::vector<LinearForm<coefficient>> definitions;
  std::vector<bool> hasDefinition;
  uint32_t nrVariables;                           // fixed at construction
  const std::vector<std::string>* variableNames;  // shared, not owned
  std::vector<LinearForm<coefficient>> forms;     // row of every basic variable
  // For every variable, the basic variables (increasing) whose row holds a
  // non-zero coefficient at it. Built on demand and dropped whenever rows or
  // the basis change; between two checks only bounds and values move, so the
  // many bound assertions of one round share one build.
  mutable std::vector<std::vector<unsigned>> columns;
  mutable bool columnsValid = false;
  void buildColumns() const;  // fills columns from the rows and marks them valid
  _internalState state;
  uint32_t trackerDimension;                       // width of the tracker rows: n
  std::vector<std::string>* trackerVariableNames;  // owned: alpha0, alpha1, ...
  std::vector<LinearForm<coefficient>>* tracker;   // owned, or null
  variableSet basicVariables;                      // together with the non-basic
  variableSet nonBasicVariables;                   // ones: every variable, once
  variableSet brokenVariables;                     // see isBrokenVariable
  uint32_t pivotAndUpdateCounter;                  // pivots of the feasibility search
  uint32_t pivotCounter;                           // all pivots
  SparseVector<coefficient> scratchRow;            // reused by substitute
};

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
  if (hasTracker0) {
    tracker = new std::vector<LinearForm<C>>(nrVariables, LinearForm<C>(*trackerVariableNames));
    for (unsigned k = 0; k < nrVariables; ++k) (*tracker)[k].addMonomial(k, C(1));
  }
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

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::assignBasic(unsigned index, const LinearForm<C>& form) {
  if (index >= forms.size()) internalError("assigning too big a linear form");
  // A row may only mention non-basic variables other than its own; anything
  // else would silently break the tableau.
  for (auto it = form.begin(); it != form.end(); ++it) {
    const C& c = *it;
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
    const unsigned k = *it;
    if (belowLower(k, state.current[k]))
      state.current[k] = lowerValue(k);
    else if (aboveUpper(k, state.current[k]))
      state.current[k] = upperValue(k);
  }
  recomputeBasicVariables();
}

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
  if (numeric_type<L>::isMinusInfinity(bound)) return false;
  const X& value = bound.getFiniteValue();
  if (hasFiniteLower(i) && value <= lowerValue(i)) return false;
  if (hasFiniteUpper(i) && upperValue(i) < value) {
    foundContradiction(i, BETWEEN_BOUNDS_CONTRADICTION);
    return true;
  }
  state.lowerBounds[i] = bound;
  if (state.current[i] < value) {
    if (basicVariables.contains(i))
      brokenVariables.insert(i);
    else
      updateNonBasic(i, value);
  }
  return true;
}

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

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::updateNonBasic(unsigned i, const X& newValue) {
  const X delta = newValue - state.current[i];
  if (!columnsValid) buildColumns();
  for (const unsigned j : columns[i]) applyDelta(j, delta * *nonZeroAt(j, i));
  state.current[i] = newValue;
}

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
      if (c.isZero() || rank[j] >= bestRank || !nonBasicVariables.contains(j)) continue;
      if (hasRoom(j, c.sign() > 0, raise)) {
        best = j;
        bestRank = rank[j];
      }
    }
    if (best == nrVariables) {
      foundContradiction(i, raise ? LOWER_BOUND_CONTRADICTION : UPPER_BOUND_CONTRADICTION);
      return;
    }
    const X target = raise ? lowerValue(i) : upperValue(i);
    pivotAndUpdate(i, best, target);
  }
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::pivotAndUpdate(unsigned i, unsigned j, const X& newValue) {
  const C a = *nonZeroAt(i, j);
  const X theta = (newValue - state.current[i]) / a;
  state.current[i] = newValue;
  brokenVariables.erase(i);
  for (auto b = basicVariables.begin(); b != basicVariables.end(); ++b) {
    const unsigned k = *b;
    if (k == i) continue;
    if (const C* c = nonZeroAt(k, j)) applyDelta(k, theta * *c);
  }
  pivot(i, j, false);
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
    const std::size_t ia = a < n ? target.indexAt(a) : static_cast<std::size_t>(-1);
    const std::size_t ib = b < m ? add.indexAt(b) : static_cast<std::size_t>(-1);
    if (ia < ib) {
      if (ia != drop && !target.valueAt(a).isZero()) scratchRow.push_back(ia, std::move(target.valueAt(a)));
      ++a;
    } else if (ib < ia) {
      C v = factor * add.valueAt(b);
      if (!v.isZero()) scratchRow.push_back(ib, std::move(v));
      ++b;
    } else {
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
  forms[j].assignTimes(minusInverse, forms[i]);
  forms[j].erase(j);
  forms[j].addMonomial(i, inverse);
  if (tracker) (*tracker)[j].assignTimes(minusInverse, (*tracker)[i]);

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
    const C factor = *nonZeroAt(k, j);
    substitute(forms[k], j, factor, forms[j]);
    if (tracker) substitute((*tracker)[k], nrVariables, factor, (*tracker)[j]);
  }
  ++pivotCounter;

  if (checkUnsat) {
    for (unsigned k : basicVariableIndices)
      if (checkBoundsOnRow(k)) return;
    checkBoundsOnRow(j);
  }
}

template <class C, class X, class U, class L>
bool Simplex<C, X, U, L>::checkBoundsOnRow(unsigned k) {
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
  std::sort(basicVariablesToPivot.begin(), basicVariablesToPivot.end());
  std::sort(nonBasicVariablesToPivot.begin(), nonBasicVariablesToPivot.end());

  for (const varP& leaving : basicVariablesToPivot) {
    const unsigned i = leaving.second;
    for (const varP& entering : nonBasicVariablesToPivot) {
      const unsigned j = entering.second;
      if (!nonBasicVariables.contains(j) || !forms[i].hasNonZero(j)) continue;
      pivot(i, j, checkUnsat);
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
  if (belowLower(pos, target))
    target = lowerValue(pos);
  else if (aboveUpper(pos, target))
    target = upperValue(pos);
  return target;
}

template <class C, class X, class U, class L>
void Simplex<C, X, U, L>::adjustCurrent(const std::vector<variableType>& newVariableTypes) {
  for (auto n = nonBasicVariables.begin(); n != nonBasicVariables.end(); ++n) {
    const unsigned pos = *n;
    const X target = placeFor(pos, newVariableTypes[pos]);
    if (!(target == state.current[pos])) updateNonBasic(pos, target);
  }
}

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

typedef FastRational coefficientQ;
typedef WithInfinitesimal<FastRational> coordinateQ;
typedef WithPlusInfinity<WithInfinitesimal<FastRational>> upperBoundQ;
typedef WithMinusInfinity<WithInfinitesimal<FastRational>> lowerBoundQ;
typedef Simplex<coefficientQ, coordinateQ, upperBoundQ, lowerBoundQ> SimplexQ;

// Instantiated once, in fastSimplex.cpp.
extern template class Simplex<coefficientQ, coordinateQ, upperBoundQ, lowerBoundQ>;
