// The CDCL solver with the simplex inside its search. Atom literals are
// handed to the theory as they appear on the trail; at every propagation
// fixpoint the theory asserts their bounds, propagates the atoms they decide
// and makes the simplex feasible, or reports the conflicting row as a clause
// that the search analyses and learns. Backjumping restores bounds only.
// Decisions on atoms follow the simplex's current values; decisions on other
// variables reuse their last value (phase saving).
#pragma once

#include <chrono>

#include "sat/Solver.h"
#include "theory/simplexTheory.h"

class OnlineSolver : public Solver {
public:
  OnlineSolver();

  SimplexTheory& theory() { return simplex; }
  const SimplexTheory& theory() const { return simplex; }

  // Registers atom v with the theory (see SimplexTheory::registerAtom).
  void registerAtom(Var v, const LinearForm<FastInteger>& form, bool upper, const FastRational& rhs) {
    simplex.registerAtom(v, form, upper, rhs);
  }

  // Wall-clock deadline of the running solve(); none by default.
  void setDeadline(std::chrono::steady_clock::time_point when) {
    deadline = when;
    hasDeadline = true;
    simplex.clearInterrupted();
  }
  void clearDeadline() {
    hasDeadline = false;
    simplex.clearInterrupted();
  }

  uint64_t theoryPropagations() const { return unatePropagations; }

  // Pivots allowed to the check at a propagation fixpoint before the
  // assignment is complete (0: no limit, every fixpoint is checked fully);
  // the complete assignment is always checked fully.
  void setPartialCheckPivots(unsigned pivots) { partialPivots = pivots; }

protected:
  bool propagateTheory(vec<Lit>& conflict) override;
  void explainTheory(Lit p, vec<Lit>& out) override;
  int theoryPhase(Var v) override;
  bool stopRequested() override;
  bool theoryComplete() override;
  void cancelUntil(int level) override;

private:
  bool pastDeadline() const;

  SimplexTheory simplex;
  int theoryHead = 0;       // trail position of the next literal the theory has not seen
  bool needsCheck = false;  // a bound moved since the last successful check
  vec<Lit> cause;           // per variable: the literal whose bound implied it
  vec<char> savedPhase;     // per variable: 1 when last assigned false
  vec<Lit> implied;         // scratch
  std::chrono::steady_clock::time_point deadline;
  bool hasDeadline = false;
  unsigned stopPolls = 0;
  unsigned partialPivots = 0;
  bool finalCheck = false;  // the next check runs without a pivot limit
  uint64_t unatePropagations = 0;
};
