// Optimisation in the online simplex: primal simplex steps that move one
// variable as far as the present bounds let it go, from values that already
// satisfy every bound (the state check() leaves when it answers Feasible).
// The search of the online solver calls it on every complete assignment it
// finds while an objective is set (onlineSolver.cpp); the engine turns the
// optima of those assignments into the optimum of the formula
// (engine/optimizer.cpp).
//
// The objective is read off the tableau: the row of x when x is basic, x
// itself when it is not. A step picks a non-basic variable whose move
// improves it and that has room to move, and a ratio test over that
// variable's column finds how far it may go before a basic variable meets a
// bound (which then leaves the basis) or it meets its own bound (no pivot).
// Values carry the infinitesimal of strict bounds, so an optimum that a
// strict bound makes unattainable comes out as c - ε (or c + ε below), and
// no ratio ever crosses a strict bound. The entering variable is the
// improving one in the fewest rows (then the one of largest coefficient), as
// in check(): a pivot costs in proportion to its column, and over exact
// rationals a dense tableau is what makes large problems slow (on the LP
// family of bench/smt2/opt_bench.py this took 1.9 s down to 0.16 s against
// the largest coefficient alone, with about as many steps). Degenerate steps
// could cycle under it; Bland's rule (least index entering, least index
// leaving among ties) takes over after as many steps as check() allows
// before it switches.
#include "theory/simplexTheory.h"

bool SimplexTheory::improve(TVar x, const FastRational& sense, bool bland, bool* unbounded) {
  objectiveRow.clear();
  if (tableau.isBasic(x)) {
    for (const Tableau::RowEntry& e : tableau.row(tableau.rowOf(x))) objectiveRow.emplace_back(e.var, e.coeff * sense);
  } else {
    objectiveRow.emplace_back(x, sense);
  }

  // Entering: a variable whose move in the improving direction is not
  // stopped by its own bound at once.
  TVar entering = TVar::none();
  int direction = 0;
  FastRational bestWeight;
  for (const auto& term : objectiveRow) {
    const TVar j = term.first;
    const int d = term.second.sign();
    const Side towards = d > 0 ? Upper : Lower;
    const Bound& own = bounds[towards][j];
    if (own.present() && !tighter(towards, value[j], own.value)) continue;
    const FastRational weight = d > 0 ? term.second : -term.second;
    bool better;
    if (!entering.valid())
      better = true;
    else if (bland)
      better = j < entering;
    else if (tableau.column(j).size() != tableau.column(entering).size())
      better = tableau.column(j).size() < tableau.column(entering).size();
    else
      better = bestWeight < weight || (weight == bestWeight && j < entering);
    if (better) {
      entering = j;
      direction = d;
      bestWeight = weight;
    }
  }
  if (!entering.valid()) return false;

  // Ratio test: the first bound that the move meets, the entering variable's
  // own first (a move without a pivot); then the least variable among ties.
  const FastRational d(direction);
  const Side towards = direction > 0 ? Upper : Lower;
  bool limited = false;
  Value step;
  TVar leaving = TVar::none();  // none: the entering variable's own bound
  RowId leaveRow = RowId::none();
  RowPos leavePos = RowPos::none();
  if (bounds[towards][entering].present()) {
    step = (bounds[towards][entering].value - value[entering]) * d;
    limited = true;
  }
  for (const Tableau::ColEntry& ce : tableau.column(entering)) {
    const TVar y = tableau.basicOf(ce.row);
    const FastRational rate = tableau.row(ce.row)[ce.rowPos].coeff * d;
    const Side meets = rate.sign() > 0 ? Upper : Lower;
    const Bound& b = bounds[meets][y];
    if (!b.present()) continue;
    const Value t = (b.value - value[y]) / rate;
    if (!limited || t < step || (t == step && leaving.valid() && y < leaving)) {
      step = t;
      limited = true;
      leaving = y;
      leaveRow = ce.row;
      leavePos = ce.rowPos;
    }
  }
  if (!limited) {
    *unbounded = true;
    return false;
  }

  const Value theta = step * d;
  value[entering] += theta;
  for (const Tableau::ColEntry& ce : tableau.column(entering)) {
    const TVar y = tableau.basicOf(ce.row);
    value[y] += tableau.row(ce.row)[ce.rowPos].coeff * theta;
  }
  if (leaving.valid()) tableau.pivotAt(leaveRow, leavePos);
  return true;
}

SimplexTheory::OptimizeResult SimplexTheory::optimize(TVar x, bool maximize) {
  ++stats.optimizations;
  const FastRational sense(maximize ? 1 : -1);
  const unsigned blandAfter = blandPivots + blandPivotsPerRow * tableau.numRows();
  OptimizeResult result = OptimizeResult::Optimal;
  for (unsigned steps = 0;; ++steps) {
    if (interruptPoll && (steps & 7) == 7 && interruptPoll(interruptContext)) {
      result = OptimizeResult::Interrupted;
      break;
    }
    bool unbounded = false;
    if (!improve(x, sense, steps >= blandAfter, &unbounded)) {
      if (unbounded) result = OptimizeResult::Unbounded;
      break;
    }
    ++stats.optimizePivots;
  }
#ifndef NDEBUG
  checkInvariantsNowAndThen();
#endif
  return result;
}
