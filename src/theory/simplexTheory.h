// The arithmetic theory of the online engine: a general simplex over the
// rationals extended with an infinitesimal, whose bounds come from the atoms
// that the SAT search assigns.
//
// Every atom is a bound on one theory variable: a numeric variable of the
// formula, or a slack variable standing for one distinct linear form (the
// forms are normalised by the compiler, so equal forms share their slack).
// What a decided atom states is linear/atomBound.h's to say. Asserting a
// literal tightens a bound and remembers the literal as its reason;
// backtracking restores the earlier bounds only, so the values and the basis
// stay where the search left them. check() repairs the basic variables that
// violate a bound by pivoting (fewest-occurrence entering variable, Bland's
// rule after a bounded number of pivots) until every bound holds, or returns
// the row that proves the bounds contradictory as a clause. Every conflict is
// checked against its Farkas certificate before it leaves. Rows also imply
// bounds on their variables, and so atoms (propagateRows, in
// rowPropagation.cpp); those explanations pass the same kind of check.
//
// Invariants. They hold whenever a public member function returns;
// checkInvariants() tests them all, and debug builds run it after check()
// and backtrack() (on large problems after every k-th call only, see
// checkInvariantsNowAndThen).
//  1. Basis: every theory variable is either basic, defined by exactly one
//     row of the tableau, or non-basic; rows mention only non-basic
//     variables, with non-zero coefficients (Tableau::checkInvariants).
//  2. Values: the value of every basic variable is the sum of its row at
//     the current values.
//  3. Bounds of non-basic variables: every non-basic value lies within its
//     bounds. Only basic variables may violate a bound.
//  4. Broken set: every basic variable that violates a bound is in broken.
//     broken may also hold variables that have become non-basic or been
//     repaired since (they are skipped when they come up); inBroken flags
//     exactly its members, and none is in it twice.
//  5. Undo stack: its entries are in increasing order of the trail
//     positions of the literals that pushed them, all below head (one past
//     the last position asserted and not backtracked over). For each bound,
//     its first entry restores "no bound" and each later one the bound that
//     the entry before installed, each strictly tighter than the one it
//     replaced; a bound is present exactly when it has an entry.
//  6. Reasons: the reason of a present bound is the literal asserted at the
//     trail position of the bound's last undo entry; its atom is on the
//     bound's variable and states exactly this bound and side. With a trail
//     attached (attachTrail), the literal stands on it at that position.
//  7. Index maps: numericVar (numeric variable -> theory variable) and
//     numericOf (theory variable -> numeric variable) are inverse; a slack
//     has no numeric variable and a definition, a numeric variable none;
//     an atom is listed in atomsOf of its own variable, at its atomSlot,
//     unless it is retired (atomSlot kNoSlot).
#pragma once

#include <array>
#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

#include "linear/atomBound.h"
#include "linear/linearForm.h"
#include "numbers/numerics.h"
#include "sat/SolverTypes.h"
#include "sat/Vec.h"
#include "theory/indices.h"
#include "theory/tableau.h"

// What a check found.
enum class CheckResult {
  Feasible,    // every variable satisfies its bounds: the values are a model of them
  Conflict,    // the bounds contradict each other; the conflict clause says why
  Interrupted  // the interrupt poll ended the check: nothing is known
};

class SimplexTheory {
public:
  typedef coordinateQ Value;

  // Counters, for the statistics.
  struct Statistics {
    uint64_t checks = 0, pivots = 0, conflicts = 0, boundConflicts = 0, blandSwitches = 0;
    uint64_t optimizations = 0, optimizePivots = 0, rowsDetached = 0;
    uint64_t rowPasses = 0, rowsScanned = 0, rowsScreened = 0, rowImplications = 0, rowConflicts = 0,
             rowExplanations = 0;
  };

  // One term of a linear certificate: a true literal (an atom's bound) and
  // the factor its variable takes in a combination of the slack definitions.
  struct CertificateTerm {
    Lit lit;
    FastRational coeff;
  };

  // Registers solver variable v as the atom `form <= rhs` (upper true) or
  // `form >= rhs` over the numeric variables of the formula (indices of
  // form). A new form gets a slack variable and a row; nothing is rebuilt.
  void registerAtom(Var v, const LinearForm<FastInteger>& form, bool upper, const FastRational& rhs);
  bool isAtom(Var v) const { return v < static_cast<Var>(atoms.size()) && atoms[v].tvar.valid(); }
  // The theory variable of a form over the numeric variables: the numeric
  // variable itself for a single unit term, else the slack of the form (made
  // now, with its row, when the form is new). A slack asked for here (an
  // objective's) keeps its row for good.
  TVar formVariable(const LinearForm<FastInteger>& form);

  // Atom v is no longer decided (a pop retired it). When every atom of its
  // slack is retired and the slack has no bound, the slack leaves the
  // tableau (pivoted into the basis first if it is not basic), so that pivots
  // and row propagation stop paying for popped forms. reviveAtom(v), a new
  // atom on the form, or a bound asserted on the slack brings its row back,
  // built against the basis of the time.
  void retireAtom(Var v);
  void reviveAtom(Var v);

  // Optimisation (simplexOptimize.cpp). From values that satisfy every
  // bound, moves variable x as far up (maximize) or down as the present
  // bounds allow, by primal simplex steps that keep every bound satisfied.
  // Optimal: x's value is the optimum under the present bounds (a strict
  // bound leaves an infinitesimal in it). Unbounded: some ray within the
  // bounds improves x without end; the values are still feasible.
  // Interrupted: the interrupt poll ended it; the values are feasible.
  enum class OptimizeResult { Optimal, Unbounded, Interrupted };
  OptimizeResult optimize(TVar x, bool maximize);
  Value valueOf(TVar x) const { return value[x]; }

  // Asserts the bound that literal p (a true atom literal, at trail position
  // trailPos, above every position asserted before and not backtracked over)
  // states. Returns false, with a conflicting clause in conflict, when it
  // contradicts the opposite bound. When the bound is tighter than the
  // present one, every other atom of the same variable that it decides is
  // appended to implied, as the literal that it makes true (p is its reason).
  bool assertLiteral(Lit p, int trailPos, vec<Lit>& conflict, vec<Lit>& implied);
  // Restores the bounds asserted at trail positions below trailSize.
  void backtrack(int trailSize);
  // Makes every variable satisfy its bounds (Feasible), or finds that they
  // cannot be met (Conflict: conflict gets a clause, the negated reasons of
  // one infeasible row). A stop request (see setInterrupt) may end it early
  // (Interrupted); the next check goes on from there.
  CheckResult check(vec<Lit>& conflict);
  // Polled every few pivots of a check; true ends the check.
  void setInterrupt(bool (*poll)(void*), void* context) {
    interruptPoll = poll;
    interruptContext = context;
  }

  // Bound propagation from rows. For a row 0 = sum c_i y_i of the tableau
  // (the basic variable with factor -1), the bounds of all terms but y_k
  // that keep the sum of the others low (high) bound c_k y_k from above
  // (below). propagateRows looks at the rows of the variables whose bounds
  // were tightened since the last pass (at most a budget of row entries, rows
  // longer than a limit skipped) and appends to implied the atom literals
  // that such a derived bound decides and that wants(context, literal)
  // accepts (the search: unassigned and open); each literal at most once per
  // pass. The derived bounds themselves are not installed. trailSize is the
  // trail's length: the implied literals take the positions from there on,
  // and their explanations live until a backtrack below it. Returns false
  // with a clause in conflict when a derived bound contradicts a present one.
  typedef bool (*WantsLiteral)(void* context, Lit p);
  // Forgets the bounds tightened since the last pass, for a pass not made.
  void skipRowPass() { touched.clear(); }
  bool propagateRows(int trailSize, WantsLiteral wants, void* context, vec<Lit>& implied, vec<Lit>& conflict);
  // The reason clause of p, implied by the last propagateRows that implied
  // it and not backtracked over since: p, then the negated reasons of the
  // bounds that derived it. Its certificate is checked first (internalError
  // when it does not imply p).
  void explainImplied(Lit p, vec<Lit>& out);
  // Rows longer than maxRowLength are skipped; a pass reads at most budget
  // row entries. Zero for either turns propagation from rows off.
  void setRowPropagation(unsigned maxRowLength, unsigned budget) {
    rowLengthLimit = maxRowLength;
    rowBudget = budget;
  }
  bool rowPropagationOn() const { return rowLengthLimit > 0 && rowBudget > 0; }
  // Rows are first screened in doubles (on by default; tests turn it off to
  // compare).
  void setRowScreening(bool on) { rowScreening = on; }
  // Ends the process through internalError (naming `what`) unless the terms
  // are a certificate that their literals cannot hold together: the sum of
  // coeff times the definition of each literal's variable vanishes over the
  // numeric variables, and the literals' bounds keep that sum above zero, or
  // keep it below zero.
  void verifyCertificate(const std::vector<CertificateTerm>& terms, const char* what) const;

  // 0 when the current values satisfy atom v, 1 when they violate it.
  int phase(Var v) const;

  // The value of numeric variable i (0 when it is in no atom).
  Value numericValue(unsigned i) const;
  unsigned numNumeric() const { return static_cast<unsigned>(numericVar.size()); }

  // Bland's rule takes over in a check after 1,000 pivots plus four per row,
  // or once a variable has left the basis 100 times in it (which is how
  // cycling shows); on tableaux of up to 768 rows it also runs for bursts
  // of 8 pivots when a variable leaves twice (a stall), which saves pivots
  // and conflicts on real problems. A large tableau needs thousands of
  // pivots to become feasible, and Bland's rule makes every one of them
  // expensive. Tests set the limits to `pivots` to exercise the switch.
  void setBlandThreshold(unsigned pivots) {
    blandPivots = pivots;
    blandPivotsPerRow = 0;
    blandLeaves = pivots;
    blandStallLeaves = pivots;
    blandBurst = 0;
  }
  const Statistics& statistics() const { return stats; }
  unsigned numRows() const { return tableau.numRows(); }

  // The trail whose positions assertLiteral is given (it must outlive the
  // theory), for checkInvariants to find every reason on; none by default.
  void attachTrail(const vec<Lit>* trail) { attachedTrail = trail; }
  // Ends the process through internalError, naming the first invariant (see
  // above) that does not hold.
  void checkInvariants() const;

private:
  static constexpr unsigned noNumeric = UINT32_MAX;

  // The two bounds of a variable, and the two sides of a row.
  enum Side : unsigned { Lower = 0, Upper = 1 };
  static Side opposite(Side s) { return s == Lower ? Upper : Lower; }
  static Side sideOf(const AtomBound& b) { return b.lower ? Lower : Upper; }
  // Whether a is strictly tighter than b as a bound on side s: below it for
  // an upper bound, above it for a lower one. With a the bound and b a value,
  // whether the value lies beyond the bound.
  static bool tighter(Side s, const Value& a, const Value& b) {
    const Value& less = s == Upper ? a : b;
    const Value& greater = s == Upper ? b : a;
    return less < greater;
  }

  // An atom's shape; what it states when decided is atomBound's to say.
  struct Atom {
    TVar tvar = TVar::none();
    bool upper = false;  // form <= rhs (else form >= rhs)
    FastRational rhs;
  };
  struct Bound {
    Value value;
    Lit reason = lit_Undef;  // lit_Undef: no bound
    double approx = 0;       // value's standard part as a double: row passes screen rows with it
    bool present() const { return reason != lit_Undef; }
  };
  struct BoundUndo {
    TVar tvar;
    Side side;
    int trailPos;  // of the literal that replaced old
    Bound old;
  };
  // Candidates for repair, least variable first; items() shows them to
  // checkInvariants.
  struct BrokenQueue : std::priority_queue<TVar, std::vector<TVar>, std::greater<TVar>> {
    const std::vector<TVar>& items() const { return c; }
  };

  TVar newVariable();
  // Atom v into (out of) the list of its variable's atoms.
  void listAtom(Var v);
  // The bound the atom states on its variable's lower side (atomsByBound's key).
  Value lowerValue(Var v) const;
  void unlistAtom(Var v);
  TVar slackOfForm(const LinearForm<FastInteger>& form);
  // Makes slack t (in no row) basic with the row of its definition, against
  // the current basis: for a new form, and for a detached slack again.
  void attachRow(TVar t);
  TVar theoryVarOfNumeric(unsigned i);
  void setValue(TVar x, const Value& v);  // x non-basic: moves the basic variables of its column
  void markIfBroken(TVar x);
  // Whether the value of x lies beyond its bound on side s.
  bool beyond(Side s, TVar x) const {
    const Bound& b = bounds[s][x];
    return b.present() && tighter(s, b.value, value[x]);
  }
  bool violated(TVar x) const { return beyond(Lower, x) || beyond(Upper, x); }
  // For a row whose basic variable must move away from its bound on side s:
  // the bound of a row variable with coefficient c that limits the row.
  static Side limiting(Side s, const FastRational& c) { return c.sign() > 0 ? opposite(s) : s; }
  // The pivots of check(), without the invariant check.
  CheckResult repair(vec<Lit>& conflict);
  // Position in x's row of the entering variable for repairing basic x,
  // which lies beyond its bound on side s; none when the row leaves no room.
  RowPos selectEntering(TVar x, Side s, bool bland) const;
  // Moves basic x to target through the entry at position pos of its row,
  // then pivots on it.
  void pivotAndUpdate(TVar x, RowPos pos, const Value& target);
  // The conflict clause of the row of basic x, which cannot reach its bound
  // on side s; its certificate is checked (verifyCertificate).
  void explainRow(TVar x, Side s, vec<Lit>& conflict);
  // The literal of atom w whose bound lies on side s (w true or false).
  Lit literalOnSide(Var w, Side s) const {
    const Atom& o = atoms[w];
    return atomStatesLower(o.upper, true) == (s == Lower) ? Lit(w) : ~Lit(w);
  }
  // The propagation of one row in one direction (see propagateRows): the
  // derived bounds on side d of c_k y_k.
  bool propagateRow(RowId r, Side d, WantsLiteral wants, void* context, vec<Lit>& implied, vec<Lit>& conflict);
  // checkInvariants, after every call while the theory is small, and after
  // every k-th call, k growing with its size, once it is large.
  void checkInvariantsNowAndThen();
  // One improving step of optimize(); false when none is left (optimal) or
  // with *unbounded set when the chosen direction is a ray.
  bool improve(TVar x, const FastRational& sense, bool bland, bool* unbounded);

  Tableau tableau;
  IndexedVector<TVar, Value> value;
  std::array<IndexedVector<TVar, Bound>, 2> bounds;  // by side, then variable
  std::vector<BoundUndo> undo;
  int head = 0;                                   // one past the last trail position asserted
  IndexedVector<TVar, std::vector<Var>> atomsOf;  // the atoms of each variable that are not retired
  // The same atoms in order of the lower bound each can state (also the order
  // of the upper bounds, since an atom's upper bound is its lower one less
  // the infinitesimal), for unate propagation to find those a bound decides.
  IndexedVector<TVar, std::vector<Var>> atomsByBound;
  std::vector<Var> scratchAtoms;
  static constexpr size_t kFewAtoms = 16;  // up to this many atoms on a variable, unate propagation looks at all
  std::vector<unsigned> atomSlot;          // by atom: its position in atomsOf; kNoSlot: retired, not revived
  static constexpr unsigned kNoSlot = ~0u;
  IndexedVector<TVar, char> detached;       // a slack whose row was removed (retireAtom)
  IndexedVector<TVar, char> pinned;         // a slack that keeps its row (formVariable)
  std::vector<Atom> atoms;                  // by solver variable
  std::vector<TVar> numericVar;             // numeric variable -> theory variable (none: none yet)
  IndexedVector<TVar, unsigned> numericOf;  // theory variable -> numeric variable, noNumeric for slacks
  // Slack definitions over the numeric variables, for the certificate check.
  IndexedVector<TVar, std::vector<std::pair<unsigned, FastRational>>> definition;  // empty for numerics
  std::unordered_map<HashedLinearForm<FastInteger>, TVar> slackOf;
  BrokenQueue broken;
  IndexedVector<TVar, char> inBroken;
  unsigned blandPivots = 1000;               // pivots of one check before Bland's rule,
  unsigned blandPivotsPerRow = 4;            // plus this many per row of the tableau
  unsigned blandLeaves = 2;                  // times one variable may leave the basis in a check,
  unsigned blandStallLeaves = 100;           // or for good when one variable leaves this often,
  unsigned blandBurst = 8;                   // or for this many pivots against a stall
  unsigned blandBurstRows = 768;             // on tableaux of at most this many rows
  IndexedVector<TVar, unsigned> leaveCount;  // per variable, in the running check (zero outside it)
  std::vector<TVar> leftBasis;               // the variables whose leaveCount is not zero
  bool (*interruptPoll)(void*) = nullptr;
  void* interruptContext = nullptr;
  const vec<Lit>* attachedTrail = nullptr;
  size_t invariantCountdown = 0;  // calls of checkInvariantsNowAndThen until the next check
  Statistics stats;
  Tableau::Definition scratchDef;
  // Propagation from rows.
  unsigned rowLengthLimit = 0, rowBudget = 0;
  bool rowScreening = true;
  struct Touched {
    TVar tvar;
    Side side;
    int trailPos;
  };
  std::vector<Touched> touched;     // bounds tightened since the last pass
  std::vector<unsigned> rowStamp;   // by row and direction (2 r + d): the pass that last queued it
  std::vector<unsigned> atomStamp;  // by atom: the pass that last implied it
  unsigned passStamp = 0;
  std::vector<std::pair<RowId, Side>> passRows;  // scratch: the rows of one pass, with their directions
  // The explanations of implied literals. A segment of the arena is one
  // derived bound: its first term holds c_k (literal lit_Undef: the implied
  // literal's negation goes there), the rest the reasons of the bounds used
  // with their factors. impliedSegment tells each implied atom its segment
  // (start, length). Segments made by a pass at trail length T serve
  // literals at positions T and above, so a backtrack below T drops them.
  std::vector<CertificateTerm> arena;
  std::vector<std::pair<unsigned, unsigned>> impliedSegment;  // by atom
  std::vector<std::pair<int, size_t>> arenaMarks;             // (trail length of a pass, arena size before it)
  std::vector<CertificateTerm> scratchCertificate;
  std::vector<Value> rowTerms;         // scratch of propagateRow: each term's factor times the bound used
  std::vector<double> rowTermsApprox;  // the same in doubles, scratch of mayImply
  // Whether row r, summed in direction d in doubles, may imply an atom the
  // search wants or cross a bound: when not, the exact pass over it would
  // find nothing (a wrong guess can only lose an implication, never make a
  // false one).
  bool mayImply(RowId r, Side d, unsigned missing, unsigned missingAt, WantsLiteral wants, void* context);
  std::vector<std::pair<TVar, FastRational>> objectiveRow;  // scratch of improve()
};
