// The arithmetic theory of the online engine: a general simplex over the
// rationals extended with an infinitesimal, whose bounds come from the atoms
// that the SAT search assigns.
//
// Every atom is a bound on one theory variable: a numeric variable of the
// formula, or a slack variable standing for one distinct linear form (the
// forms are normalised by the compiler, so equal forms share their slack).
// Asserting a literal tightens a bound and remembers the literal as its
// reason; backtracking restores the earlier bounds only, so the values and
// the basis stay where the search left them. check() repairs the basic
// variables that violate a bound by pivoting (fewest-occurrence entering
// variable, Bland's rule after a bounded number of pivots) until every bound
// holds, or returns the row that proves the bounds contradictory as a clause.
// Every conflict is checked against its Farkas certificate before it leaves.
#pragma once

#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

#include "linear/linearForm.h"
#include "numbers/numerics.h"
#include "sat/SolverTypes.h"
#include "sat/Vec.h"
#include "theory/tableau.h"

class SimplexTheory {
public:
  typedef coordinateQ Value;

  // Counters, for the statistics.
  struct Statistics {
    uint64_t checks = 0, pivots = 0, conflicts = 0, boundConflicts = 0, blandSwitches = 0;
  };

  // Registers solver variable v as the atom `form <= rhs` (upper true) or
  // `form >= rhs` over the numeric variables of the formula (indices of
  // form). A new form gets a slack variable and a row; nothing is rebuilt.
  void registerAtom(Var v, const LinearForm<FastInteger>& form, bool upper, const FastRational& rhs);
  bool isAtom(Var v) const { return v < static_cast<Var>(atoms.size()) && atoms[v].tvar != noVar; }

  // Asserts the bound that literal p (a true atom literal, at trail position
  // trailPos) states. Returns false, with a conflicting clause in conflict,
  // when it contradicts the opposite bound. When the bound is tighter than
  // the present one, every other atom of the same variable that it decides
  // is appended to implied, as the literal that it makes true (p is its
  // reason).
  bool assertLiteral(Lit p, int trailPos, vec<Lit>& conflict, vec<Lit>& implied);
  // Restores the bounds asserted at trail positions below trailSize.
  void backtrack(int trailSize);
  // Makes every variable satisfy its bounds; false with a conflicting clause
  // (the negated reasons of one infeasible row) otherwise. With a stop
  // request (see setInterrupt) it may end early: then it returns true with
  // interrupted() set, and the bounds are not known to be consistent.
  bool check(vec<Lit>& conflict) { return check(conflict, 0); }
  // The same with at most maxPivots pivots (0: no limit); a check that runs
  // out of pivots returns true with complete() false.
  bool check(vec<Lit>& conflict, unsigned maxPivots);
  bool complete() const { return broken.empty() || !checkCutShort; }
  bool interrupted() const { return checkInterrupted; }
  void clearInterrupted() { checkInterrupted = false; }
  // Polled every few pivots of a check; true ends the check.
  void setInterrupt(bool (*poll)(void*), void* context) {
    interruptPoll = poll;
    interruptContext = context;
  }
  bool hasPendingCheck() const { return !broken.empty(); }

  // 0 when the current values satisfy atom v, 1 when they violate it.
  int phase(Var v) const;

  // The value of numeric variable i (0 when it is in no atom).
  Value numericValue(unsigned i) const;
  unsigned numNumeric() const { return static_cast<unsigned>(numericVar.size()); }

  // Bound on the pivots of one check before Bland's rule takes over.
  void setBlandThreshold(unsigned pivots) { blandThreshold = pivots; }
  const Statistics& statistics() const { return stats; }
  // Tableau invariants plus values equal to row sums; for tests.
  bool wellFormed() const;

private:
  static constexpr unsigned noVar = UINT32_MAX;
  struct Atom {
    unsigned tvar = noVar;
    bool upper = false;  // form <= rhs (else form >= rhs)
    FastRational rhs;
  };
  struct Bound {
    Value value;
    Lit reason = lit_Undef;  // lit_Undef: no bound
    bool present() const { return reason != lit_Undef; }
  };
  struct BoundUndo {
    unsigned tvar;
    bool upper;
    int trailPos;
    Bound old;
  };

  unsigned newVariable();
  unsigned theoryVarOfNumeric(unsigned i);
  // The bound that true literal p states: its variable, side and value.
  void boundOf(Lit p, unsigned& tvar, bool& upper, Value& value) const;
  void setValue(unsigned x, const Value& v);  // x non-basic: moves the basic variables of its column
  void markIfBroken(unsigned x);
  bool violated(unsigned x) const;
  // Position in x's row of the entering variable for repairing basic x
  // (raise: its value must grow); noVar when the row leaves no room.
  unsigned selectEntering(unsigned x, bool raise, bool bland) const;
  // Moves basic x to target through the entry at position pos of its row,
  // then pivots on it.
  void pivotAndUpdate(unsigned x, unsigned pos, const Value& target);
  void explainRow(unsigned x, bool raise, vec<Lit>& conflict);
  // Aborts unless the conflict's row follows from the definitions and its
  // reason bounds cannot hold together.
  void verifyRowConflict(unsigned x, bool raise) const;

  Tableau tableau;
  std::vector<Value> value;
  std::vector<Bound> lower, upper;
  std::vector<BoundUndo> undo;
  std::vector<std::vector<Var>> atomsOf;  // by theory variable
  std::vector<Atom> atoms;                // by solver variable
  std::vector<unsigned> numericVar;       // numeric variable -> theory variable (noVar: none yet)
  // Slack definitions over the numeric variables, for the certificate check.
  std::vector<std::vector<std::pair<unsigned, FastRational>>> definition;  // by theory variable; empty for numerics
  std::vector<unsigned> numericOf;  // theory variable -> numeric variable, noVar for slacks
  std::unordered_map<HashedLinearForm<FastInteger>, unsigned> slackOf;
  std::priority_queue<unsigned, std::vector<unsigned>, std::greater<unsigned>> broken;
  std::vector<char> inBroken;
  unsigned blandThreshold = 1000;
  bool (*interruptPoll)(void*) = nullptr;
  void* interruptContext = nullptr;
  bool checkInterrupted = false;
  bool checkCutShort = false;  // the last check ran out of pivots
  Statistics stats;
  std::vector<std::pair<unsigned, FastRational>> scratchDef;
};
