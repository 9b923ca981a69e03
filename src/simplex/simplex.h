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
//
// This header is the interface; the member definitions are in simplex.cpp,
// which instantiates the template for SimplexQ, the only instantiation used.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "linear/linearForm.h"
#include "numbers/numerics.h"
#include "simplex/unsignedSet.h"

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
  std::ostream* progressOut;  // set to standard output by the constructor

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

typedef FastRational coefficientQ;
typedef WithInfinitesimal<FastRational> coordinateQ;
typedef WithPlusInfinity<WithInfinitesimal<FastRational>> upperBoundQ;
typedef WithMinusInfinity<WithInfinitesimal<FastRational>> lowerBoundQ;
typedef Simplex<coefficientQ, coordinateQ, upperBoundQ, lowerBoundQ> SimplexQ;

// Instantiated once, in simplex.cpp.
extern template class Simplex<coefficientQ, coordinateQ, upperBoundQ, lowerBoundQ>;
