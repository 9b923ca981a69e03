// The CDCL solver with the simplex inside its search. Atom literals are
// handed to the theory as they appear on the trail; at every propagation
// fixpoint the theory asserts their bounds, propagates the atoms they decide
// and makes the simplex feasible, or reports the conflicting row as a clause
// that the search analyses and learns. Backjumping restores bounds only.
// Decisions on atoms follow the simplex's current values; decisions on other
// variables reuse their last value (phase saving).
#pragma once

#include "sat/Solver.h"
#include "support/deadline.h"
#include "theory/simplexTheory.h"

class OnlineSolver : public Solver {
public:
  OnlineSolver();

  // The default search makes no random decisions; a seed other than 0 asks
  // for another search, so it turns them on, drawn from that seed.
  void setRandomSeed(unsigned seed) override;

  // A variable that stops being decided (a pop retired it) also leaves the
  // theory's rows when it was the last atom of its slack; it comes back
  // with its row (see SimplexTheory::retireAtom).
  void setDecisionVar(Var v, bool b) override {
    Solver::setDecisionVar(v, b);
    if (!simplex.isAtom(v)) return;
    if (b)
      simplex.reviveAtom(v);
    else
      simplex.retireAtom(v);
  }

  SimplexTheory& theory() { return simplex; }
  const SimplexTheory& theory() const { return simplex; }

  // Registers atom v with the theory (see SimplexTheory::registerAtom).
  void registerAtom(Var v, const LinearForm<FastInteger>& form, bool upper, const FastRational& rhs) {
    simplex.registerAtom(v, form, upper, rhs);
  }

  // A solve() that meets `count` more conflicts (from the next solve on;
  // 0: no budget) stops as if interrupted, and budgetSpent() says so.
  void setConflictBudget(uint64_t count) {
    conflictBudget = count;
    budgetEnd = 0;
    spent = false;
  }
  bool budgetSpent() const { return spent; }
  // Starts the budget of the solve about to run.
  void startBudget() {
    budgetEnd = conflictBudget ? conflicts + conflictBudget : 0;
    spent = false;
  }

  // The deadline that the next solve() polls (it must outlive the solve;
  // nullptr: none).
  void setDeadline(const Deadline* when) {
    deadline = when;
    checkInterrupted = false;
  }

  uint64_t theoryPropagations() const { return unatePropagations + rowPropagations; }
  uint64_t rowImplications() const { return rowPropagations; }

  // While an objective is set, every complete assignment the search finds
  // is optimised before solve() answers: the theory moves x as far up
  // (maximize) or down as the bounds of that assignment allow, and
  // regionResult() tells how that went. TVar::none() clears it.
  void setObjective(TVar x, bool maximize) {
    objective = x;
    maximizing = maximize;
  }
  SimplexTheory::OptimizeResult regionResult() const { return lastRegion; }

protected:
  bool propagateTheory(vec<Lit>& conflict) override;
  void explainTheory(Lit p, vec<Lit>& out) override;
  int theoryPhase(Var v) override;
  bool stopRequested() override;
  void cancelUntil(int level) override;
  bool theoryComplete() override;

private:
  bool pastDeadline() const;
  // One pass of propagation from rows (SimplexTheory::propagateRows):
  // enqueues what it implies; the theory keeps the explanations.
  bool propagateFromRows(vec<Lit>& conflict);

  SimplexTheory simplex;
  int theoryHead = 0;             // trail position of the next literal the theory has not seen
  bool needsCheck = false;        // a bound moved since the last check that found the bounds feasible
  bool checkInterrupted = false;  // the last check was ended by the deadline
  vec<Lit> cause;                 // per variable: the literal whose bound implied it; lit_Undef: a row did
  vec<char> savedPhase;           // per variable: 1 when last assigned false
  vec<Lit> implied;               // scratch
  const Deadline* deadline = nullptr;
  unsigned stopPolls = 0;
  uint64_t conflictBudget = 0, budgetEnd = 0;  // budgetEnd: conflicts at which this solve stops (0: none)
  bool spent = false;
  uint64_t unatePropagations = 0;
  uint64_t rowPropagations = 0;
  unsigned rowPassSkip = 0;  // a row pass is made once in 2^rowPassSkip times
  unsigned rowPassesSkipped = 0;
  uint64_t rowPassesMade = 0, windowScanned = 0, windowImplied = 0;
  TVar objective = TVar::none();
  bool maximizing = true;
  SimplexTheory::OptimizeResult lastRegion = SimplexTheory::OptimizeResult::Optimal;
};
