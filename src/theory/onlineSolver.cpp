// Glue between the SAT search and the online simplex: feeding trail literals
// to the theory, turning its implications and conflicts into the search's
// terms, explanations on demand, theory-guided phases, the deadline, and the
// optimisation of complete assignments while an objective is set.
#include "theory/onlineSolver.h"

#include <algorithm>

OnlineSolver::OnlineSolver() {
  theoryInSearch = true;
  polarity_mode = polarity_false;
  // No random decisions: on the collection they cost more conflicts than
  // they save (conflicts 76k -> 72k, time 14.9 s -> 10.5 s).
  random_var_freq = 0;
  // Unbumped variables in creation order: chains of definitions are then
  // decided along the chain (SMT-LIB 2 collection, files solved by both:
  // 30.4 s -> 14.5 s; one more file solved).
  order_by_index = true;
  simplex.setInterrupt([](void* self) { return static_cast<OnlineSolver*>(self)->pastDeadline(); }, this);
  simplex.attachTrail(&trail);
  // Bounds implied by rows, on rows of up to 16 variables, at most 1,000
  // row entries a pass, after every check that finds the bounds feasible.
  // On the collection: conflicts 79.5k -> 53.4k, pivots 482k -> 355k; the
  // miplib pair takes 4.7k conflicts instead of 7.6k each. Passes before the
  // check (with or without the check after them) cost more conflicts and
  // time; longer rows cost big-number arithmetic (clock_synch), shorter ones
  // leave implications out (miplib, fischer).
  simplex.setRowPropagation(16, 1000);
}

void OnlineSolver::setRandomSeed(unsigned seed) {
  Solver::setRandomSeed(seed);
  random_var_freq = seed == 0 ? 0 : 0.02;
}

bool OnlineSolver::pastDeadline() const { return deadline && deadline->passed(); }

bool OnlineSolver::propagateTheory(vec<Lit>& conflict) {
  while (theoryHead < trail.size()) {
    const Lit p = trail[theoryHead];
    const int pos = theoryHead++;
    if (!simplex.isAtom(var(p))) continue;
    implied.clear();
    if (!simplex.assertLiteral(p, pos, conflict, implied)) return false;
    needsCheck = true;
    for (int i = 0; i < implied.size(); ++i) {
      const Lit q = implied[i];
      const lbool v = value(q);
      if (v == l_True) continue;
      // An atom the search no longer decides is left open.
      if (v == l_Undef && !decision_var[var(q)]) continue;
      if (v == l_False) {
        conflict.push(q);
        conflict.push(~p);
        return false;
      }
      if (cause.size() <= var(q)) cause.growTo(nVars(), lit_Undef);
      cause[var(q)] = p;
      theoryEnqueue(q);
      ++unatePropagations;
    }
  }
  // needsCheck stays set from the first bound that moves after a feasible
  // check until the next one; without it no variable is broken, since
  // backjumps only loosen bounds.
  if (!needsCheck) return true;
  const CheckResult result = simplex.check(conflict);
  // An interrupted check settles nothing; stopRequested() ends the search.
  checkInterrupted = result == CheckResult::Interrupted;
  if (result == CheckResult::Feasible) needsCheck = false;
  // Rows are read once the check has pivoted: their bounds then already
  // hold, and so do the atoms they imply, which cost no pivots when the
  // search asserts them.
  if (result == CheckResult::Feasible) return propagateFromRows(conflict);
  return result != CheckResult::Conflict;
}

bool OnlineSolver::propagateFromRows(vec<Lit>& conflict) {
  if (!simplex.rowPropagationOn()) return true;
  // Passes that scan many rows and imply little are thinned out: after
  // every 1,024 passes made, when under 1 % of the rows scanned implied an
  // atom, only one pass in twice as many as before is made (up to one in
  // 64); when more did, twice as many again. A skipped pass forgets its
  // rows. A large formula decided in millions of decisions with few
  // conflicts spent 40 % of its time scanning rows.
  if (rowPassSkip > 0 && (++rowPassesSkipped & ((1u << rowPassSkip) - 1)) != 0) {
    simplex.skipRowPass();
    return true;
  }
  const SimplexTheory::Statistics& st = simplex.statistics();
  if (++rowPassesMade % 1024 == 0) {
    const uint64_t scanned = st.rowsScanned - windowScanned, implied = st.rowImplications - windowImplied;
    if (100 * implied < scanned)
      rowPassSkip = std::min(rowPassSkip + 1, 6u);
    else if (rowPassSkip > 0)
      --rowPassSkip;
    windowScanned = st.rowsScanned;
    windowImplied = st.rowImplications;
  }
  implied.clear();
  auto wants = [](void* self, Lit q) {
    const OnlineSolver& s = *static_cast<OnlineSolver*>(self);
    return s.value(q) == l_Undef && s.decision_var[var(q)];
  };
  if (!simplex.propagateRows(trail.size(), wants, this, implied, conflict)) return false;
  if (implied.size() > 0 && cause.size() < nVars()) cause.growTo(nVars(), lit_Undef);
  for (int i = 0; i < implied.size(); ++i) {
    cause[var(implied[i])] = lit_Undef;
    theoryEnqueue(implied[i]);
    ++rowPropagations;
  }
  return true;
}

void OnlineSolver::explainTheory(Lit p, vec<Lit>& out) {
  const Lit c = cause[var(p)];
  if (c == lit_Undef) {
    simplex.explainImplied(p, out);
    return;
  }
  out.clear();
  out.push(p);
  out.push(~c);
}

int OnlineSolver::theoryPhase(Var v) {
  if (simplex.isAtom(v)) return simplex.phase(v);
  if (v < savedPhase.size()) return savedPhase[v];
  return 1;
}

bool OnlineSolver::stopRequested() {
  if (checkInterrupted) return true;
  if (budgetEnd != 0 && conflicts >= budgetEnd) {
    spent = true;
    return true;
  }
  if (!deadline) return false;
  if (++stopPolls % 16 != 0) return false;
  return pastDeadline();
}

void OnlineSolver::cancelUntil(int lvl) {
  if (decisionLevel() <= lvl) return;
  const int start = trail_lim[lvl];
  if (savedPhase.size() < nVars()) savedPhase.growTo(nVars(), 1);
  for (int i = trail.size() - 1; i >= start; --i) savedPhase[var(trail[i])] = sign(trail[i]) ? 1 : 0;
  Solver::cancelUntil(lvl);
  if (theoryHead > start) theoryHead = start;
  simplex.backtrack(start);
}

bool OnlineSolver::theoryComplete() {
  // Every variable is assigned and the last check found the bounds feasible
  // (or was interrupted, and the search is about to stop).
  if (!objective.valid()) return true;
  lastRegion = checkInterrupted || needsCheck ? SimplexTheory::OptimizeResult::Interrupted
                                              : simplex.optimize(objective, maximizing);
  return true;
}
