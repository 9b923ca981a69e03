// Conflict-driven clause-learning SAT solver: clause database,
// propagation, conflict analysis, search and restarts.
#include "sat/Solver.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <type_traits>

#include "sat/Alg.h"
#include "sat/Sort.h"

//=============================================================================
// Construction

Solver::Solver()
    : var_decay(1 / 0.95),
      clause_decay(1 / 0.999),
      random_var_freq(0.02),
      restart_first(100),
      restart_inc(1.5),
      learntsize_factor(1.0 / 3.0),
      learntsize_inc(1.1),
      order_by_index(false),
      expensive_ccmin(true),
      polarity_mode(polarity_false),
      verbosity(0),
      starts(0),
      decisions(0),
      rnd_decisions(0),
      propagations(0),
      conflicts(0),
      clauses_literals(0),
      learnts_literals(0),
      max_literals(0),
      tot_literals(0),
      ok(true),
      cla_inc(1),
      var_inc(1),
      qhead(0),
      simpDB_assigns(-1),
      simpDB_props(0),
      order_heap(VarOrderLt(activity)),
      random_seed(91648253),
      progress_estimate(0),
      remove_satisfied(true) {
  // An empty clause used for its address alone: reasonOf() compares reason[x] with it to recognise
  // an implication that has no explanation yet. Being non-null, it also keeps such a variable from
  // being taken for a decision.
  vec<Lit> none;
  lazyReasonMark = Clause_new(none, false);
}

// Explanations made by explainLazily() are in neither learnts nor clauses, so they are reached
// through reason and freed separately.
Solver::~Solver() {
  for (int i = 0; i < lazyReasonOwned.size(); i++)
    if (lazyReasonOwned[i]) Clause_free(reason[i]);
  Clause_free(lazyReasonMark);
  for (int i = 0; i < learnts.size(); i++) Clause_free(learnts[i]);
  for (int i = 0; i < clauses.size(); i++) Clause_free(clauses[i]);
}

//=============================================================================
// Building the problem: variables and clauses

Var Solver::newVar(bool sign, bool dvar) {
  // nVars() is the size of assigns, so the index is read before that array grows. Every
  // per-variable array gets one entry here, which lets v index them all.
  const Var v = nVars();
  watches.push();  // for the positive literal
  watches.push();  // for the negative literal
  reason.push(nullptr);
  lazyReasonOwned.push(0);
  assigns.push(static_cast<char>(l_Undef.toInt()));
  level.push(-1);
  // Below every bump (var_inc starts at 1), so that until variables are
  // bumped the earlier ones are decided first.
  activity.push(order_by_index ? 1e-30 / (v + 1) : 0);
  seen.push(0);
  polarity.push(static_cast<char>(sign));
  decision_var.push(static_cast<char>(dvar));
  // Comes after the pushes because it reads decision_var[v], and the heap comparison reads
  // activity[v].
  insertVarOrder(v);
  return v;
}

bool Solver::addClause(vec<Lit>& ps) {
  if (!ok) return false;
  // Level-0 values are what makes dropping literals sound; clauses over
  // unknown variables would index past the per-variable arrays.
  if (decisionLevel() != 0) throw std::logic_error("Solver::addClause called above decision level 0");
  for (int i = 0; i < ps.size(); i++) {
    if (var(ps[i]) < 0 || var(ps[i]) >= nVars())
      throw std::invalid_argument("Solver::addClause: literal of an unknown variable");
  }

  // The loop compares each literal only with p, the last one kept, so it relies on sorting to
  // bring duplicates and opposite literals together. With a and b unassigned, a, b, a becomes a,
  // a, b; the loop ends with i = 3 and j = 2, and one entry is cut off.
  sort(ps);
  Lit p = lit_Undef;
  int i, j;
  for (i = j = 0; i < ps.size(); i++) {
    const lbool val = value(ps[i]);
    if (val == l_True || ps[i] == ~p) return true;  // satisfied or tautology
    if (val != l_False && ps[i] != p) ps[j++] = p = ps[i];
  }
  ps.shrink(i - j);

  // No literal is left that could become true, so the clause set is unsatisfiable for good.
  if (ps.size() == 0) return ok = false;
  if (ps.size() == 1) {
    // A unit clause is not stored, since watching needs two literals. It becomes a level-0 fact,
    // and propagating it at once shows whether it contradicts the other clauses.
    uncheckedEnqueue(ps[0]);
    return ok = (propagate() == nullptr);
  }
  Clause* c = Clause_new(ps, false);
  clauses.push(c);
  attachClause(*c);
  return true;
}

// The watched literals are those at positions 0 and 1. Each is filed under its negation, because
// propagate() visits the list of the literal that became true: a clause watching x must be looked
// at when ~x is assigned.
void Solver::attachClause(Clause& c) {
  assert(c.size() > 1);
  watches[toInt(~c[0])].push(&c);
  watches[toInt(~c[1])].push(&c);
  if (c.learnt())
    learnts_literals += c.size();
  else
    clauses_literals += c.size();
}

// Finds the right lists only because propagate() keeps the watched literals at positions 0 and 1
// whenever it moves a watch. The cost is linear in the length of both lists.
void Solver::detachClause(Clause& c) {
  assert(c.size() > 1);
  remove(watches[toInt(~c[0])], &c);
  remove(watches[toInt(~c[1])], &c);
  if (c.learnt())
    learnts_literals -= c.size();
  else
    clauses_literals -= c.size();
}

// Frees the clause but leaves its pointer in clauses or learnts; the calling loops drop that entry
// while compacting their array.
void Solver::removeClause(Clause& c) {
  detachClause(c);
  // A satisfied clause removed at level 0 may be the reason of a level-0
  // fact; forget it so no stale pointer stays behind.
  if (locked(c)) reason[var(c[0])] = nullptr;
  Clause_free(&c);
}

bool Solver::satisfied(const Clause& c) const {
  for (int i = 0; i < c.size(); i++) {
    if (value(c[i]) == l_True) return true;
  }
  return false;
}

//=============================================================================
// Assignment and propagation

void Solver::insertVarOrder(Var x) {
  // The membership test is needed because a variable assigned by propagation stays in the heap
  // until pickBranchLit() pops it, so it may still be there when backtracking offers it again.
  if (!order_heap.inHeap(x) && decision_var[x]) order_heap.insert(x);
}

// trail_lim[k] is where level k + 1 starts. With 5 literals on the trail at level 0, the first
// call stores 5, and level 1 begins at position 5.
void Solver::newDecisionLevel() { trail_lim.push(trail.size()); }

// Keeps levels 0 to lvl. With trail_lim = {3, 7}, 9 literals on the trail and lvl = 1, positions 8
// and 7 are unassigned and trail_lim becomes {3}.
void Solver::cancelUntil(int lvl) {
  if (decisionLevel() <= lvl) return;
  const int start = trail_lim[lvl];
  for (int c = trail.size() - 1; c >= start; c--) {
    const Var x = var(trail[c]);
    assigns[x] = static_cast<char>(l_Undef.toInt());
    // An explanation lives only as long as the assignment it explains. The pointer in reason[x] is
    // not reset, so reason and level are meaningful only while x is assigned; locked() therefore
    // checks the value as well.
    if (lazyReasonOwned[x]) {
      Clause_free(reason[x]);
      lazyReasonOwned[x] = 0;
    }
    insertVarOrder(x);
  }
  // A new level is opened only after propagation has emptied the queue, so everything below start
  // has been propagated already.
  qhead = start;
  trail.shrink(trail.size() - start);
  trail_lim.shrink(trail_lim.size() - lvl);
}

// Makes p true at the current level. A null from marks a decision, an assumption or a level-0
// fact; otherwise p must be the first literal of the clause, because conflict analysis skips
// position 0 of a reason.
void Solver::uncheckedEnqueue(Lit p, Clause* from) {
  assert(value(p) == l_Undef);
  assigns[var(p)] = static_cast<char>(lbool(!sign(p)).toInt());
  level[var(p)] = decisionLevel();
  reason[var(p)] = from;
  trail.push(p);
}

void Solver::assertLiteral(Lit) {}

void Solver::checkForFinalContradiction() {}

bool Solver::propagateTheory(vec<Lit>&) { return true; }

void Solver::explainTheory(Lit p, vec<Lit>& out) {
  out.clear();
  out.push(p);
}

int Solver::theoryPhase(Var) { return -1; }

bool Solver::stopRequested() { return false; }

// Seed 0 gives 1 + 91648252 = 91648253, the value set by the constructor. The sum is taken in 64
// bits so that a large seed does not wrap before the modulo.
void Solver::setRandomSeed(unsigned seed) {
  // The generator runs modulo 2147483647 and needs a state in 1 .. 2^31-2.
  random_seed = static_cast<double>(1 + (91648252ull + seed) % 2147483646ull);
}

bool Solver::theoryComplete() { return true; }

// Builds p as the literal of x that is currently true, then stores the theory's clause in place of
// the mark. Later calls of reasonOf() return that clause without asking again, until cancelUntil()
// frees it.
Clause* Solver::explainLazily(Var x) {
  const Lit p = Lit(x, value(x) == l_False);
  explanation.clear();
  explainTheory(p, explanation);
  assert(explanation.size() > 0 && explanation[0] == p);
  Clause* c = Clause_new(explanation, false);
  reason[x] = c;
  lazyReasonOwned[x] = 1;
  return c;
}

// If the literals have levels 2, 5 and 3 while the search is at level 7, it backtracks to level 5,
// where all of them are still false. An empty conflict also gives top = 0 and so counts as false
// at level 0.
Clause* Solver::importTheoryConflict() {
  vec<Lit>& c = theoryConflict;
  int top = 0;
  for (int i = 0; i < c.size(); i++) top = std::max(top, level[var(c[i])]);
  if (top == 0) return nullptr;
  // Analysis needs the conflict at the current level; with one literal
  // there it simply learns the clause back, asserting.
  cancelUntil(top);
  return Clause_new(c, false);
}

// Setting stopped ends the loop in solve(), which would otherwise take l_Undef as a request for
// another restart. ok stays as it was, so the solver can be used again.
lbool Solver::interruptSearch() {
  stopped = true;
  cancelUntil(0);
  return l_Undef;
}

Clause* Solver::propagate() {
  Clause* confl = nullptr;
  int num_props = 0;

  while (qhead < trail.size()) {
    const Lit p = trail[qhead];
    // The queue head moves past p only once the hook accepted it, so a
    // literal whose hook threw is propagated again after the restart,
    // also at level 0, where backtracking does not re-queue it.
    assertLiteral(p);
    qhead++;

    // The pushes below never touch this list: they file a clause under the negation of a literal
    // that is not false, while this list belongs to the negation of false_lit. The pointers i and
    // j therefore stay valid.
    vec<Clause*>& ws = watches[toInt(p)];
    // i reads and j writes: a clause that stays watched here is copied down to j, and one that
    // moves to another list is simply not copied.
    Clause** i = ws.begin();
    Clause** j = i;
    Clause** const end = ws.end();
    const Lit false_lit = ~p;

    while (i != end) {
      Clause& c = **i++;
      // Clauses are scattered in memory: start loading the next one.
      if (i != end) __builtin_prefetch(*i);

      // Make sure the false literal is c[1].
      if (c[0] == false_lit) {
        c[0] = c[1];
        c[1] = false_lit;
      }

      // Satisfied by the other watch: keep watching.
      const Lit first = c[0];
      if (value(first) == l_True) {
        *j++ = &c;
        continue;
      }

      // Look for a new literal to watch.
      const int size = c.size();
      // Positions 0 and 1 are the watches, so the search for a replacement starts at 2. A true
      // literal is as good as an unassigned one.
      int k = 2;
      while (k < size && value(c[k]) == l_False) k++;
      if (k < size) {
        c[1] = c[k];
        c[k] = false_lit;
        watches[toInt(~c[1])].push(&c);
        continue;
      }

      // Unit or conflicting under the current assignment.
      *j++ = &c;
      // Both watches and all other literals are false. Moving qhead to the end stops the outer
      // loop, and the unvisited watchers must still be copied or they would be lost from the list.
      if (value(first) == l_False) {
        confl = &c;
        qhead = trail.size();
        while (i != end) *j++ = *i++;
      } else {
        // The implied literal is at position 0, as analyze(), litRedundant() and locked() expect
        // of a reason clause.
        uncheckedEnqueue(first, &c);
      }
    }
    // i has reached end, so i - j is the number of clauses that moved away: of 5 watchers with 2
    // moved, 3 remain.
    ws.shrink(static_cast<int>(i - j));
    num_props++;
  }
  propagations += num_props;
  // Uses up the allowance set by simplify(), which skips its clean-up until this drops to 0 or
  // below.
  simpDB_props -= num_props;
  return confl;
}

//=============================================================================
// Activities

void Solver::varBumpActivity(Var v) {
  // Scaling all activities and var_inc by the same factor keeps their proportions, so the heap
  // order stays valid and only v has to move. Its activity grew, which takes it towards the top.
  if ((activity[v] += var_inc) > 1e100) {
    for (int i = 0; i < nVars(); i++) activity[i] *= 1e-100;
    var_inc *= 1e-100;
  }
  if (order_heap.inHeap(v)) order_heap.decrease(v);
}

// Activities are stored as float, so the rescaling limit is far lower than for variables. The
// clause must already be in learnts, or the rescaling would miss it.
void Solver::claBumpActivity(Clause& c) {
  c.activity() = static_cast<float>(c.activity() + cla_inc);
  if (c.activity() > 1e20) {
    for (int j = 0; j < learnts.size(); j++)
      learnts[j]->activity() = static_cast<float>(learnts[j]->activity() * 1e-20);
    cla_inc *= 1e-20;
  }
}

//=============================================================================
// Conflict analysis

void Solver::analyze(Clause* confl, vec<Lit>& out_learnt, int& out_btlevel) {
  // pathC counts the marked literals of the current level that are still to be resolved. Walking
  // the trail backwards replaces each by its reason until one is left, the first unique
  // implication point.
  int pathC = 0;
  Lit p = lit_Undef;
  out_learnt.push();  // position 0 receives the asserting literal
  int index = trail.size() - 1;

  do {
    assert(confl != nullptr);
    Clause& c = *confl;
    if (c.learnt()) claBumpActivity(c);

    // All literals of the conflict clause count, but in a reason clause position 0 is p itself,
    // which is being resolved away.
    for (int j = (p == lit_Undef) ? 0 : 1; j < c.size(); j++) {
      const Lit q = c[j];
      const Var v = var(q);
      // Level-0 literals are false for good and can be left out of the learnt clause. The mark
      // keeps a variable that occurs in several reasons from being counted twice.
      if (!seen[v] && level[v] > 0) {
        varBumpActivity(v);
        seen[v] = 1;
        if (level[v] >= decisionLevel())
          pathC++;
        else
          out_learnt.push(q);
      }
    }

    // Next marked literal on the trail.
    while (!seen[var(trail[index])]) index--;
    p = trail[index];
    index--;
    // This is null when p is the decision of the level. That literal comes first in its level, so
    // no marked one remains, pathC reaches 0 and the null is never followed.
    confl = reasonOf(var(p));
    seen[var(p)] = 0;
    pathC--;
  } while (pathC > 0);
  out_learnt[0] = ~p;

  // Minimise: drop literals implied by the others.
  int i, j;
  // Copied before minimisation, because the marks of dropped literals must be cleared too.
  // litRedundant() adds the further variables it marks.
  out_learnt.copyTo(analyze_toclear);
  if (expensive_ccmin) {
    // A 32-bit set of the levels in the clause, with level modulo 32 as the bit. Levels 3 and 35
    // share bit 3; such a collision only makes litRedundant() search further before it fails.
    uint32_t abstract_level = 0;
    for (i = 1; i < out_learnt.size(); i++) abstract_level |= abstractLevel(var(out_learnt[i]));
    for (i = j = 1; i < out_learnt.size(); i++) {
      // A decision has no reason and cannot be implied by the others. Reading reason directly
      // avoids asking the theory for an explanation just for this test.
      if (reason[var(out_learnt[i])] == nullptr || !litRedundant(out_learnt[i], abstract_level))
        out_learnt[j++] = out_learnt[i];
    }
  } else {
    for (i = j = 1; i < out_learnt.size(); i++) {
      const Clause* r = reasonOf(var(out_learnt[i]));
      if (r == nullptr) {
        out_learnt[j++] = out_learnt[i];
        continue;
      }
      // The literal is dropped when every other literal of its reason is marked or at level 0; one
      // that is neither keeps it.
      for (int k = 1; k < r->size(); k++) {
        const Var x = var((*r)[k]);
        if (!seen[x] && level[x] > 0) {
          out_learnt[j++] = out_learnt[i];
          break;
        }
      }
    }
  }
  max_literals += out_learnt.size();
  out_learnt.shrink(i - j);
  tot_literals += out_learnt.size();

  // Backtrack level: the highest level among the other literals, whose
  // literal goes to position 1 to be watched.
  if (out_learnt.size() == 1) {
    out_btlevel = 0;
  } else {
    // With levels 2, 7 and 4 at positions 1 to 3, max_i becomes 2, that literal moves to position
    // 1 and the search returns to level 7. Watching the deepest literal means it is unassigned no
    // later than the others on backtracking.
    int max_i = 1;
    for (int k = 2; k < out_learnt.size(); k++) {
      if (level[var(out_learnt[k])] > level[var(out_learnt[max_i])]) max_i = k;
    }
    const Lit q = out_learnt[max_i];
    out_learnt[max_i] = out_learnt[1];
    out_learnt[1] = q;
    out_btlevel = level[var(q)];
  }

  for (int k = 0; k < analyze_toclear.size(); k++) seen[var(analyze_toclear[k])] = 0;
}

bool Solver::litRedundant(Lit p, uint32_t abstract_levels) {
  // Depth first through the reasons of p. A literal is removable when every
  // literal of its reason is in the clause, at level 0 or removable; one
  // without a reason, or at a level no literal of the clause has, fails, and
  // so does every literal on the path to it. Both outcomes stay marked until
  // analyze() clears them, so no part of the graph is walked twice.
  enum : char { kSource = 1, kRemovable = 2, kFailed = 3 };
  analyze_stack.clear();
  const Clause* c = reasonOf(var(p));
  assert(c != nullptr);
  int i = 1;
  for (;;) {
    if (i < c->size()) {
      const Lit l = (*c)[i];
      const Var v = var(l);
      if (level[v] <= 0 || seen[v] == kSource || seen[v] == kRemovable) {
        ++i;
        continue;
      }
      if (seen[v] == kFailed || reason[v] == nullptr || (abstractLevel(v) & abstract_levels) == 0) {
        // p and the literals above it on the path fail.
        analyze_stack.push(RedundancyFrame{0, p});
        for (const RedundancyFrame& f : analyze_stack) {
          if (seen[var(f.lit)] != 0) continue;  // the literal of the clause itself
          seen[var(f.lit)] = kFailed;
          analyze_toclear.push(f.lit);
        }
        return false;
      }
      analyze_stack.push(RedundancyFrame{i, p});
      p = l;
      c = reasonOf(v);
      assert(c != nullptr);
      i = 1;
      continue;
    }
    // Every literal of p's reason is accounted for.
    if (seen[var(p)] == 0) {
      seen[var(p)] = kRemovable;
      analyze_toclear.push(p);
    }
    if (analyze_stack.size() == 0) return true;
    const RedundancyFrame f = analyze_stack.last();
    analyze_stack.pop();
    p = f.lit;
    c = reasonOf(var(p));
    i = f.index + 1;
  }
}

// Called while only assumptions have been decided, so each marked variable without a reason is an
// assumption. With clause ~a or ~b and assumptions a, b, deciding a implies ~b; the call with ~b
// then yields ~b and ~a.
void Solver::analyzeFinal(Lit p, vec<Lit>& out_conflict) {
  out_conflict.clear();
  out_conflict.push(p);
  if (decisionLevel() == 0) return;

  seen[var(p)] = 1;
  for (int i = trail.size() - 1; i >= trail_lim[0]; i--) {
    const Var x = var(trail[i]);
    if (!seen[x]) continue;
    if (reason[x] == nullptr) {
      assert(level[x] > 0);
      out_conflict.push(~trail[i]);
    } else {
      const Clause& c = *reasonOf(x);
      for (int j = 1; j < c.size(); j++) {
        if (level[var(c[j])] > 0) seen[var(c[j])] = 1;
      }
    }
    seen[x] = 0;
  }
  // If p was assigned at level 0, the walk stops above it and has not cleared its mark.
  seen[var(p)] = 0;
}

//=============================================================================
// Decisions

Lit Solver::pickBranchLit(int mode, double random_freq) {
  Var next = var_Undef;

  // Random decision.
  if (drand(random_seed) < random_freq && !order_heap.empty()) {
    // The variable is only read, not removed from the heap. If it turns out to be assigned or no
    // decision variable, the loop below picks by activity instead.
    next = order_heap[irand(random_seed, order_heap.size())];
    if (toLbool(assigns[next]) == l_Undef && decision_var[next]) rnd_decisions++;
  }

  // Activity-based decision; assigned variables leave the heap here.
  while (next == var_Undef || toLbool(assigns[next]) != l_Undef || !decision_var[next]) {
    // newVar() and cancelUntil() keep unassigned decision variables in the heap, so an empty heap
    // means that none is left to decide.
    if (order_heap.empty()) {
      next = var_Undef;
      break;
    }
    next = order_heap.removeMin();
  }

  bool sgn = false;
  switch (mode) {
    case polarity_true:
      sgn = false;
      break;
    case polarity_false:
      sgn = true;
      break;
    case polarity_user:
      sgn = next != var_Undef && polarity[next];
      break;
    case polarity_rnd:
      sgn = irand(random_seed, 2) != 0;
      break;
    default:
      sgn = false;
      break;
  }
  // A theory preference overrides the mode; here a true sgn gives the negative literal.
  if (theoryInSearch && next != var_Undef) {
    const int phase = theoryPhase(next);
    if (phase >= 0) sgn = phase != 0;
  }

  return next == var_Undef ? lit_Undef : Lit(next, sgn);
}

//=============================================================================
// Clause database

namespace {
// Deletion order of learnt clauses: non-binary ones by increasing
// activity, binary ones last.
struct reduceDB_lt {
  bool operator()(const Clause* x, const Clause* y) const {
    return x->size() > 2 && (y->size() == 2 || x->activity() < y->activity());
  }
};
}  // namespace

void Solver::reduceDB() {
  if (learnts.size() == 0) return;
  int i, j;
  // The limit falls as the database grows: with cla_inc = 1000 and 500 learnt clauses it is 2.
  const double extra_lim = cla_inc / learnts.size();  // remove any clause below this activity

  sort(learnts, reduceDB_lt());
  // The less active half goes, except for binary clauses and for those that are the reason of a
  // current assignment, which analysis may still read.
  for (i = j = 0; i < learnts.size() / 2; i++) {
    if (learnts[i]->size() > 2 && !locked(*learnts[i]))
      removeClause(*learnts[i]);
    else
      learnts[j++] = learnts[i];
  }
  // In the more active half a clause must also fall below extra_lim to be removed.
  for (; i < learnts.size(); i++) {
    if (learnts[i]->size() > 2 && !locked(*learnts[i]) && learnts[i]->activity() < extra_lim)
      removeClause(*learnts[i]);
    else
      learnts[j++] = learnts[i];
  }
  learnts.shrink(i - j);
}

void Solver::removeSatisfied(vec<Clause*>& cs) {
  int i, j;
  for (i = j = 0; i < cs.size(); i++) {
    if (satisfied(*cs[i]))
      removeClause(*cs[i]);
    else
      cs[j++] = cs[i];
  }
  cs.shrink(i - j);
}

bool Solver::simplify() {
  assert(decisionLevel() == 0);
  if (!ok || propagate() != nullptr) return ok = false;
  // Without new level-0 facts no further clause can be satisfied there. The allowance also spreads
  // the cost: a database of 10000 literals is scanned again only after 10000 propagated literals.
  // simpDB_assigns starts at -1, so the first call always gets through.
  if (nAssigns() == simpDB_assigns || simpDB_props > 0) return true;

  removeSatisfied(learnts);
  if (remove_satisfied) removeSatisfied(clauses);
  order_heap.filter(VarFilter(*this));

  simpDB_assigns = nAssigns();
  simpDB_props = static_cast<int64_t>(clauses_literals + learnts_literals);
  return true;
}

//=============================================================================
// Search

lbool Solver::search(int nof_conflicts, int nof_learnts) {
  // Returns l_True with the model still on the trail for solve() to copy, l_False when
  // unsatisfiable, or l_Undef after a restart limit or a stop.
  assert(ok);
  int backtrack_level;
  int conflictC = 0;
  vec<Lit> learnt_clause;

  starts++;
  for (;;) {
    Clause* confl = propagate();
    bool theoryConflictClause = false;  // confl is a temporary copy of a theory conflict
    if (confl == nullptr && theoryInSearch) {
      theoryConflict.clear();
      if (!propagateTheory(theoryConflict)) {
        confl = importTheoryConflict();
        if (confl == nullptr) {  // false at level 0
          conflicts++;
          return l_False;
        }
        theoryConflictClause = true;
      } else if (qhead < trail.size()) {
        continue;  // the theory implied literals: propagate them first
      } else if (stopRequested()) {
        return interruptSearch();
      }
    }
    if (confl != nullptr) {
      conflicts++;
      conflictC++;
      // No assumption is involved at level 0, so conflict stays empty and solve() marks the solver
      // unsatisfiable.
      if (decisionLevel() == 0) return l_False;  // a theory conflict is never at level 0 here

      learnt_clause.clear();
      analyze(confl, learnt_clause, backtrack_level);
      // The copy was never attached or stored, and analyze() keeps no pointer to it.
      if (theoryConflictClause) Clause_free(confl);
      // Backtracking must come before the enqueue: it unassigns learnt_clause[0] while the other
      // literals stay false, so the clause implies it.
      cancelUntil(backtrack_level);
      if (learnt_clause.size() == 1) {
        uncheckedEnqueue(learnt_clause[0]);
      } else {
        Clause* c = Clause_new(learnt_clause, true);
        learnts.push(c);
        attachClause(*c);
        claBumpActivity(*c);
        uncheckedEnqueue(learnt_clause[0], c);
      }
      // Instead of shrinking every activity, the increment grows: with the default 1 / 0.95, each
      // conflict makes later bumps about 5% heavier.
      varDecayActivity();
      claDecayActivity();
      if (stopRequested()) return interruptSearch();
    } else {
      if (nof_conflicts >= 0 && conflictC >= nof_conflicts) {
        progress_estimate = progressEstimate();
        cancelUntil(0);
        return l_Undef;
      }

      // Level-0 clean-up.
      if (decisionLevel() == 0 && !simplify()) return l_False;

      // Assigned variables raise the limit: with nof_learnts = 1000 and 300 literals on the trail,
      // reduction starts at 1300 learnt clauses.
      if (nof_learnts >= 0 && learnts.size() - nAssigns() >= nof_learnts) reduceDB();

      // Assumptions first, one decision level each.
      Lit next = lit_Undef;
      while (decisionLevel() < assumptions.size()) {
        // Assumption i belongs to level i + 1. One that is already true still opens an empty
        // level, so that decisionLevel() keeps pointing at the next assumption.
        const Lit a = assumptions[decisionLevel()];
        if (value(a) == l_True) {
          newDecisionLevel();
        } else if (value(a) == l_False) {
          analyzeFinal(~a, conflict);
          return l_False;
        } else {
          next = a;
          break;
        }
      }

      if (next == lit_Undef) {
        checkForFinalContradiction();
        decisions++;
        next = pickBranchLit(polarity_mode, random_var_freq);
        if (next == lit_Undef) {
          // Going round again without a new level gives propagateTheory() another turn on the same
          // full assignment.
          if (theoryInSearch && !theoryComplete()) continue;
          return l_True;  // model found
        }
      }

      newDecisionLevel();
      uncheckedEnqueue(next);
    }
  }
}

// Literals at level i weigh (1/n)^i, so deep assignments hardly count. With n = 10, 5 literals at
// level 0 and 2 at level 1, the result is (5 + 0.2) / 10 = 0.52.
double Solver::progressEstimate() const {
  const int n = nVars();
  if (n == 0) return 0;
  double progress = 0;
  const double F = 1.0 / n;
  for (int i = 0; i <= decisionLevel(); i++) {
    const int beg = i == 0 ? 0 : trail_lim[i - 1];
    const int end = i == decisionLevel() ? trail.size() : trail_lim[i];
    progress += std::pow(F, i) * (end - beg);
  }
  return progress / n;
}

namespace {
// A limit handed to search(): truncated toward zero, or INT_MIN (no limit)
// when the grown value no longer fits an int.
int searchLimit(double limit) {
  // Converting a double outside the range of int is undefined, hence the test before the cast.
  // search() ignores negative limits, which makes INT_MIN mean unlimited.
  if (limit > -2147483649.0 && limit < 2147483648.0) return static_cast<int>(limit);
  return INT_MIN;
}
}  // namespace

bool Solver::solve(const vec<Lit>& assumps) {
  model.clear();
  modelVars.clear();
  conflict.clear();
  stopped = false;
  if (!ok) return false;
  for (int i = 0; i < assumps.size(); i++) {
    if (var(assumps[i]) < 0 || var(assumps[i]) >= nVars())
      throw std::invalid_argument("Solver::solve: assumption on an unknown variable");
  }

  assumps.copyTo(assumptions);

  double nof_conflicts = restart_first;
  double nof_learnts = nClauses() * learntsize_factor;
  lbool status = l_Undef;

  while (status == l_Undef && !stopped) {
    if (verbosity > 0) {
      std::cout.flush();
      std::fflush(stdout);
    }
    try {
      status = search(searchLimit(nof_conflicts), searchLimit(nof_learnts));
      nof_conflicts *= restart_inc;
      nof_learnts *= learntsize_inc;
    } catch (const TheoryContradiction&) {
      std::cout << "found theory contradiction, restarting\n";
      cancelUntil(0);
      try {
        addClause(theoryContradiction);
        theoryContradiction.clear();
        // A clause that is false at level 0 settles the answer;
        // search() must not run on a solver that is not ok.
        if (!ok) status = l_False;
      } catch (const TheoryContradiction&) {
        status = l_False;
      }
    }
  }

  if (status == l_True) {
    // value(v) is toLbool(assigns[v]), the same byte: the model is a copy of
    // the assignment (a long incremental run has many variables, and every
    // satisfiable check copies them all).
    static_assert(sizeof(lbool) == sizeof(char) && std::is_trivially_copyable<lbool>::value,
                  "an lbool is the byte of its assignment");
    model.growTo(nVars());
    if (nVars() > 0) std::memcpy(static_cast<void*>(&model[0]), &assigns[0], static_cast<size_t>(nVars()));
    // The ones assigned above level 0, for whoever walks the model: in a long
    // incremental run most variables belong to popped levels and have no
    // value, and level 0 holds the guards of every popped level.
    modelVars.clear();
    for (int i = rootAssignments(); i < trail.size(); ++i) modelVars.push(var(trail[i]));
  } else if (status == l_False && conflict.size() == 0) {
    ok = false;
  }

  cancelUntil(0);
  return status == l_True;
}

bool Solver::solve() {
  vec<Lit> none;
  return solve(none);
}

//=============================================================================
// Diagnostics

bool Solver::verifyModel() const {
  bool failed = false;
  for (int i = 0; i < clauses.size(); i++) {
    const Clause& c = *clauses[i];
    bool sat = false;
    for (int j = 0; j < c.size() && !sat; j++) {
      // The size test makes every literal count as unsatisfied when model is empty, as after an
      // unsatisfiable solve().
      sat = var(c[j]) < model.size() && modelValue(c[j]) == l_True;
    }
    if (sat) continue;
    failed = true;
    std::cerr << "clause not satisfied by the model:";
    for (int j = 0; j < c.size(); j++) std::cerr << ' ' << c[j];
    std::cerr << '\n';
  }
  return !failed;
}

bool Solver::checkLiteralCount() const {
  // Recounts from scratch what attachClause() and detachClause() maintain step by step.
  uint64_t cnt = 0;
  for (int i = 0; i < clauses.size(); i++) {
    if (clauses[i]->mark() == 0) cnt += clauses[i]->size();
  }
  if (clauses_literals != cnt) {
    std::fprintf(stderr, "literal count: %" PRIu64 ", real value = %" PRIu64 "\n", clauses_literals, cnt);
    return false;
  }
  return true;
}
