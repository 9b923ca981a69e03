// Conflict-driven clause-learning SAT solver.
//
// Clauses are watched by two literals and propagated with in-place
// compaction of the watch lists; conflicts are analysed to the first
// unique implication point and the learnt clause is minimised; decisions
// follow variable activity with occasional random picks; learnt clauses
// are deleted by activity and the search restarts on a geometric
// schedule. solve() takes assumption literals and reports the failed ones.
//
// The virtual operations (addClause, newDecisionLevel, cancelUntil and the
// hooks assertLiteral, checkForFinalContradiction) let a derived theory
// solver follow the search; a hook reports a contradiction by storing a
// clause in theoryContradiction and throwing TheoryContradiction, and
// solve() then restarts with that clause added.
//
// A derived solver that sets theoryInSearch takes part in the search itself:
// propagateTheory runs at every propagation fixpoint and may imply literals
// (theoryEnqueue; their reason clauses are asked of explainTheory only when
// conflict analysis needs them) or report a conflicting clause, which is
// analysed and learnt like any other conflict; theoryPhase chooses the sign
// of decisions, and stopRequested ends solve() early (interrupted()).
#pragma once

#include <cstdint>

#include "sat/Heap.h"
#include "sat/SolverTypes.h"
#include "sat/Vec.h"

// Thrown by a theory hook after it filled Solver::theoryContradiction.
struct TheoryContradiction {};

class Solver {
public:
  Solver();
  virtual ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Building the problem: variables and clauses.

  // Creates the next variable with polarity sign (used in polarity_user
  // mode) and decision flag dvar.
  Var newVar(bool sign = true, bool dvar = true);
  // Adds a problem clause at decision level 0; ps is sorted and may be
  // shortened. False when the clause set has become unsatisfiable.
  virtual bool addClause(vec<Lit>& ps);

  // Solving.

  // Removes satisfied clauses at level 0; false when unsatisfiable.
  bool simplify();
  // True when the clauses plus assumps are satisfiable (model is then
  // filled); otherwise conflict holds negated assumptions that suffice
  // for unsatisfiability (empty when the clauses alone are unsat).
  bool solve(const vec<Lit>& assumps);
  bool solve();
  bool okay() const { return ok; }
  // Restarts the pseudo-random generator of random decisions from a state
  // given by seed; seed 0 is the state a new solver starts with.
  virtual void setRandomSeed(unsigned seed);
  // True when the last solve() ended because stopRequested() said so; its
  // answer (false) then means nothing.
  bool interrupted() const { return stopped; }
  // stopRequested() asked from outside the search, by a caller that runs
  // solve() in a loop of its own.
  bool shouldStop() { return stopRequested(); }

  // Variable mode.

  void setPolarity(Var v, bool b) { polarity[v] = static_cast<char>(b); }
  virtual void setDecisionVar(Var v, bool b) {
    decision_var[v] = static_cast<char>(b);
    if (b) insertVarOrder(v);
  }

  // Read state.

  lbool value(Var x) const { return toLbool(assigns[x]); }
  lbool value(Lit p) const { return toLbool(assigns[var(p)]) ^ sign(p); }
  lbool modelValue(Lit p) const { return model[var(p)] ^ sign(p); }
  int nAssigns() const { return trail.size(); }
  int nClauses() const { return clauses.size(); }
  int nLearnts() const { return learnts.size(); }
  int nVars() const { return assigns.size(); }

  // Diagnostics, not used while solving.

  // Checks every problem clause against model; writes each unsatisfied
  // clause to standard error and returns false when there is one.
  bool verifyModel() const;
  // Compares clauses_literals with the literals of the problem clauses;
  // writes the two figures to standard error and returns false when they
  // differ.
  bool checkLiteralCount() const;

  // Results.

  vec<lbool> model;    // model after a satisfiable solve(), one entry per variable
  vec<Var> modelVars;  // after a satisfiable solve(), the variables it assigned above level 0
  vec<Lit> conflict;   // negated assumptions that made solve() unsatisfiable
  // The assignments at level 0, in order: they only ever grow (between
  // solves, and in a model before modelVars).
  int rootAssignments() const { return trail_lim.size() == 0 ? trail.size() : trail_lim[0]; }
  Var rootVar(int i) const { return var(trail[i]); }

  // Parameters.

  enum { polarity_true = 0, polarity_false = 1, polarity_user = 2, polarity_rnd = 3 };

  double var_decay;          // factor applied to var_inc after each conflict
  double clause_decay;       // factor applied to cla_inc after each conflict
  double random_var_freq;    // probability of a random decision
  int restart_first;         // conflict limit of the first search()
  double restart_inc;        // growth of the conflict limit per restart
  double learntsize_factor;  // initial learnt limit as a fraction of problem clauses
  double learntsize_inc;     // growth of the learnt limit per restart
  bool order_by_index;       // decide unbumped variables in creation order (else heap order)
  bool expensive_ccmin;      // recursive (true) or local (false) minimisation
  int polarity_mode;         // decision polarity, one of polarity_*
  int verbosity;             // above 0: flush standard output before each search()

  // Statistics.

  uint64_t starts, decisions, rnd_decisions, propagations, conflicts;
  uint64_t clauses_literals, learnts_literals;  // literals of attached clauses
  uint64_t max_literals, tot_literals;          // learnt literals before/after minimisation

protected:
  // Orders the decision heap: the most active variable on top.
  struct VarOrderLt {
    const vec<double>& activity;
    bool operator()(Var x, Var y) const { return activity[x] > activity[y]; }
    explicit VarOrderLt(const vec<double>& act) : activity(act) {}
  };

  // Accepts unassigned decision variables.
  struct VarFilter {
    const Solver& s;
    explicit VarFilter(const Solver& s0) : s(s0) {}
    bool operator()(Var v) const { return toLbool(s.assigns[v]) == l_Undef && s.decision_var[v]; }
  };

  bool ok;                      // false once the clause set is unsatisfiable at level 0
  vec<Clause*> clauses;         // problem clauses (size >= 2)
  vec<Clause*> learnts;         // learnt clauses (size >= 2)
  double cla_inc;               // current clause-activity increment
  vec<double> activity;         // variable activities
  double var_inc;               // current variable-activity increment
  vec<vec<Clause*>> watches;    // by literal code: clauses to visit when it becomes true
  vec<char> assigns;            // per variable, the lbool value of its assignment
  vec<char> polarity;           // per variable, the sign used in polarity_user mode
  vec<char> decision_var;       // per variable, whether it may be a decision
  vec<Lit> trail;               // assigned literals in assignment order
  vec<int> trail_lim;           // trail length at the start of each level above 0
  vec<Clause*> reason;          // per variable, the clause that implied it (or null)
  vec<int> level;               // per variable, the level of its assignment
  int qhead;                    // trail position of the next literal to propagate
  int simpDB_assigns;           // trail length at the last simplify()
  int64_t simpDB_props;         // propagations left before the next simplify()
  vec<Lit> assumptions;         // assumptions of the running solve()
  Heap<VarOrderLt> order_heap;  // decision candidates by activity
  double random_seed;           // state of the pseudo-random generator
  double progress_estimate;     // search progress at the last restart
  bool remove_satisfied;        // whether simplify() deletes satisfied problem clauses

  vec<char> seen;  // per variable, scratch mark of conflict analysis
  struct RedundancyFrame {
    int index;  // the literal of lit's reason being looked at
    Lit lit;
  };
  vec<RedundancyFrame> analyze_stack;  // scratch stack of litRedundant()
  vec<Lit> analyze_toclear;            // variables whose seen mark analyze() clears
  vec<Lit> theoryContradiction;        // clause left by a hook before throwing TheoryContradiction
  Clause* lazyReasonMark;              // reason of a theory implication not yet explained (owned, empty)
  vec<char> lazyReasonOwned;           // per variable: its reason is an explanation made by reasonOf
  vec<Lit> explanation;                // scratch of reasonOf
  vec<Lit> theoryConflict;             // scratch: the conflict reported by propagateTheory
  bool stopped = false;                // the last solve() was interrupted

  // The reason clause of x, asking the theory to explain an implication
  // that has none yet.
  Clause* reasonOf(Var x) {
    Clause* r = reason[x];
    return r == lazyReasonMark ? explainLazily(x) : r;
  }
  Clause* explainLazily(Var x);
  // Brings a conflict of the theory into the search: backtracks to the
  // highest level in it and returns a copy to analyse there (the caller
  // frees it), or null when the conflict is at level 0.
  Clause* importTheoryConflict();
  // Ends the running search() without an answer (interrupted()).
  lbool interruptSearch();

  // Theory hooks; empty here.
  virtual void assertLiteral(Lit p);
  virtual void checkForFinalContradiction();

  // Hooks of a theory that takes part in the search; used only when
  // theoryInSearch is set.
  bool theoryInSearch = false;
  // Called at every propagation fixpoint. Returns false with the literals
  // of a clause that is false under the current assignment in conflict;
  // otherwise may have implied literals through theoryEnqueue.
  virtual bool propagateTheory(vec<Lit>& conflict);
  // The reason of a literal p implied by theoryEnqueue: p first, then
  // literals that were false before p was implied.
  virtual void explainTheory(Lit p, vec<Lit>& out);
  // The sign for a decision on v: 0 (positive), 1 (negative) or -1 (no
  // preference: the polarity mode decides).
  virtual int theoryPhase(Var v);
  // Asked after every conflict (and, with theoryInSearch, at propagation
  // fixpoints): true ends solve() without an answer.
  virtual bool stopRequested();
  // Asked when every variable is assigned and propagateTheory raised no
  // conflict: false when the theory has not fully checked the assignment
  // yet, and the search then goes round once more before answering.
  virtual bool theoryComplete();
  // Implies p (unassigned) with a reason produced on demand.
  void theoryEnqueue(Lit p) { uncheckedEnqueue(p, lazyReasonMark); }

  // Main internal operations.

  void insertVarOrder(Var x);
  Lit pickBranchLit(int polarity_mode, double random_var_freq);
  virtual void newDecisionLevel();
  void uncheckedEnqueue(Lit p, Clause* from = nullptr);
  Clause* propagate();
  virtual void cancelUntil(int level);
  void analyze(Clause* confl, vec<Lit>& out_learnt, int& out_btlevel);
  void analyzeFinal(Lit p, vec<Lit>& out_conflict);
  bool litRedundant(Lit p, uint32_t abstract_levels);
  lbool search(int nof_conflicts, int nof_learnts);
  void reduceDB();
  void removeSatisfied(vec<Clause*>& cs);

  // Activities.

  void varDecayActivity() { var_inc *= var_decay; }
  void varBumpActivity(Var v);
  void claDecayActivity() { cla_inc *= clause_decay; }
  void claBumpActivity(Clause& c);

  // Clause operations.

  void attachClause(Clause& c);
  void detachClause(Clause& c);
  void removeClause(Clause& c);
  bool locked(const Clause& c) const { return reason[var(c[0])] == &c && value(c[0]) == l_True; }
  bool satisfied(const Clause& c) const;

  // Misc.

  int decisionLevel() const { return trail_lim.size(); }
  uint32_t abstractLevel(Var x) const { return 1u << (level[x] & 31); }
  double progressEstimate() const;

  // Pseudo-random numbers: the seed runs through seed * 1389796 mod
  // 2147483647, which is exact in doubles, so runs are reproducible.
  // The division by 2147483647 is done as a multiplication by the
  // double nearest to its inverse.
  static double drand(double& seed) {
    seed *= 1389796;
    const int q = static_cast<int>(seed * 4.656612875245797e-10);
    seed -= static_cast<double>(q) * 2147483647;
    return seed * 4.656612875245797e-10;
  }
  static int irand(double& seed, int size) { return static_cast<int>(drand(seed) * size); }
};
