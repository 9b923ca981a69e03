// The online simplex: atom registration (slack rows built against the
// current basis), bound assertion with unate propagation, backtracking of
// bounds, the feasibility check with its pivoting rules, conflict
// explanations from one row and their certificate check.
#include "theory/simplexTheory.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "support/internalError.h"

unsigned SimplexTheory::newVariable() {
  const unsigned x = tableau.addVariable();
  value.emplace_back();
  lower.emplace_back();
  upper.emplace_back();
  atomsOf.emplace_back();
  definition.emplace_back();
  numericOf.push_back(noVar);
  inBroken.push_back(0);
  return x;
}

unsigned SimplexTheory::theoryVarOfNumeric(unsigned i) {
  if (i >= numericVar.size()) numericVar.resize(i + 1, noVar);
  if (numericVar[i] == noVar) {
    const unsigned x = newVariable();
    numericVar[i] = x;
    numericOf[x] = i;
  }
  return numericVar[i];
}

void SimplexTheory::registerAtom(Var v, const LinearForm<FastInteger>& form, bool isUpper, const FastRational& rhs) {
  unsigned t = noVar;
  unsigned entries = 0, only = 0;
  bool unit = false;
  for (auto it = form.begin(); it != form.end(); ++it) {
    if ((*it).isZero()) continue;
    ++entries;
    only = static_cast<unsigned>(it.index());
    unit = *it == FastInteger(1);
  }
  if (entries == 0) internalError("atom over an empty form");
  if (entries == 1 && unit) {
    t = theoryVarOfNumeric(only);
  } else {
    HashedLinearForm<FastInteger> key(form);
    auto found = slackOf.find(key);
    if (found != slackOf.end()) {
      t = found->second;
    } else {
      // Numeric variables first (they may be new), then the slack.
      scratchDef.clear();
      for (auto it = form.begin(); it != form.end(); ++it) {
        if ((*it).isZero()) continue;
        scratchDef.emplace_back(theoryVarOfNumeric(static_cast<unsigned>(it.index())), FastRational(*it));
      }
      t = newVariable();
      slackOf.emplace(key, t);
      Value sum;
      for (const auto& term : scratchDef) {
        sum += term.second * value[term.first];
        definition[t].emplace_back(numericOf[term.first], term.second);
      }
      tableau.addRow(t, scratchDef);
      value[t] = sum;
    }
  }
  if (atoms.size() <= static_cast<size_t>(v)) atoms.resize(static_cast<size_t>(v) + 1);
  atoms[v].tvar = t;
  atoms[v].upper = isUpper;
  atoms[v].rhs = rhs;
  atomsOf[t].push_back(v);
}

void SimplexTheory::boundOf(Lit p, unsigned& tvar, bool& isUpper, Value& v) const {
  const Atom& a = atoms[var(p)];
  tvar = a.tvar;
  if (!sign(p)) {
    isUpper = a.upper;
    v = Value(a.rhs);
  } else if (a.upper) {
    isUpper = false;  // not (t <= d): t > d
    v = Value(a.rhs, FastRational(1));
  } else {
    isUpper = true;  // not (t >= d): t < d
    v = Value(a.rhs, FastRational(-1));
  }
}

bool SimplexTheory::violated(unsigned x) const {
  return (lower[x].present() && value[x] < lower[x].value) || (upper[x].present() && upper[x].value < value[x]);
}

void SimplexTheory::markIfBroken(unsigned x) {
  if (!inBroken[x] && violated(x)) {
    inBroken[x] = 1;
    broken.push(x);
  }
}

void SimplexTheory::setValue(unsigned x, const Value& v) {
  const Value delta = v - value[x];
  value[x] = v;
  for (const Tableau::ColEntry& ce : tableau.column(x)) {
    const unsigned y = tableau.basicOf(ce.row);
    value[y] += tableau.row(ce.row)[ce.rowPos].coeff * delta;
    markIfBroken(y);
  }
}

bool SimplexTheory::assertLiteral(Lit p, int trailPos, vec<Lit>& conflict, vec<Lit>& implied) {
  unsigned t;
  bool isUpper;
  Value v;
  boundOf(p, t, isUpper, v);
  if (isUpper) {
    if (upper[t].present() && upper[t].value <= v) return true;
    if (lower[t].present() && v < lower[t].value) {
      conflict.push(~p);
      conflict.push(~lower[t].reason);
      ++stats.boundConflicts;
      return false;
    }
    undo.push_back(BoundUndo{t, true, trailPos, upper[t]});
    upper[t].value = v;
    upper[t].reason = p;
    if (!tableau.isBasic(t)) {
      if (v < value[t]) setValue(t, v);
    } else {
      markIfBroken(t);
    }
  } else {
    if (lower[t].present() && v <= lower[t].value) return true;
    if (upper[t].present() && upper[t].value < v) {
      conflict.push(~p);
      conflict.push(~upper[t].reason);
      ++stats.boundConflicts;
      return false;
    }
    undo.push_back(BoundUndo{t, false, trailPos, lower[t]});
    lower[t].value = v;
    lower[t].reason = p;
    if (!tableau.isBasic(t)) {
      if (value[t] < v) setValue(t, v);
    } else {
      markIfBroken(t);
    }
  }

  // Unate propagation: the atoms of t that the new bound decides.
  const Var pv = var(p);
  for (Var w : atomsOf[t]) {
    if (w == pv) continue;
    const Atom& a = atoms[w];
    const Value d(a.rhs);
    if (isUpper) {
      if (a.upper) {
        if (v <= d) implied.push(Lit(w));  // t <= v <= d
      } else if (v < d) {
        implied.push(~Lit(w));  // t <= v < d: not t >= d
      }
    } else {
      if (!a.upper) {
        if (d <= v) implied.push(Lit(w));  // t >= v >= d
      } else if (d < v) {
        implied.push(~Lit(w));  // t >= v > d: not t <= d
      }
    }
  }
  return true;
}

void SimplexTheory::backtrack(int trailSize) {
  while (!undo.empty() && undo.back().trailPos >= trailSize) {
    const BoundUndo& u = undo.back();
    (u.upper ? upper : lower)[u.tvar] = u.old;
    undo.pop_back();
  }
}

unsigned SimplexTheory::selectEntering(unsigned x, bool raise, bool bland) const {
  const Tableau::Row& row = tableau.row(tableau.rowOf(x));
  unsigned best = noVar;
  size_t bestCount = 0;
  for (unsigned pos = 0; pos < row.size(); ++pos) {
    const unsigned j = row[pos].var;
    // x grows with j when the coefficient is positive.
    const bool up = (row[pos].coeff.sign() > 0) == raise;
    const bool room =
        up ? (!upper[j].present() || value[j] < upper[j].value) : (!lower[j].present() || lower[j].value < value[j]);
    if (!room) continue;
    // Bland's rule: least index; otherwise the variable in fewest rows.
    const size_t count = bland ? 0 : tableau.column(j).size();
    if (best == noVar || count < bestCount || (count == bestCount && j < row[best].var)) {
      best = pos;
      bestCount = count;
    }
  }
  return best;
}

void SimplexTheory::pivotAndUpdate(unsigned x, unsigned pos, const Value& target) {
  const unsigned r = tableau.rowOf(x);
  const unsigned e = tableau.row(r)[pos].var;
  const Value theta = (target - value[x]) / tableau.row(r)[pos].coeff;
  value[e] += theta;
  for (const Tableau::ColEntry& ce : tableau.column(e)) {
    const unsigned y = tableau.basicOf(ce.row);
    value[y] += tableau.row(ce.row)[ce.rowPos].coeff * theta;
    if (y != x) markIfBroken(y);
  }
  tableau.pivotAt(r, pos);
  markIfBroken(e);
}

bool SimplexTheory::check(vec<Lit>& conflict, unsigned maxPivots) {
  ++stats.checks;
  unsigned pivots = 0;
  bool bland = false;
  checkInterrupted = false;
  checkCutShort = false;
  while (!broken.empty()) {
    if (maxPivots != 0 && pivots >= maxPivots) {
      checkCutShort = true;
      return true;
    }
    if (interruptPoll && (pivots & 7) == 7 && interruptPoll(interruptContext)) {
      checkInterrupted = true;
      return true;
    }
    const unsigned x = broken.top();
    broken.pop();
    inBroken[x] = 0;
    if (!tableau.isBasic(x) || !violated(x)) continue;
    const bool raise = lower[x].present() && value[x] < lower[x].value;
    if (!bland && pivots >= blandThreshold) {
      bland = true;
      ++stats.blandSwitches;
    }
    const unsigned pos = selectEntering(x, raise, bland);
    if (pos == noVar) {
      explainRow(x, raise, conflict);
      markIfBroken(x);  // still broken: repaired after the backjump
      ++stats.conflicts;
      return false;
    }
    pivotAndUpdate(x, pos, raise ? lower[x].value : upper[x].value);
    ++pivots;
    ++stats.pivots;
  }
  return true;
}

void SimplexTheory::explainRow(unsigned x, bool raise, vec<Lit>& conflict) {
  verifyRowConflict(x, raise);
  conflict.push(~(raise ? lower[x].reason : upper[x].reason));
  for (const Tableau::RowEntry& e : tableau.row(tableau.rowOf(x))) {
    const bool atUpper = (e.coeff.sign() > 0) == raise;
    conflict.push(~(atUpper ? upper[e.var].reason : lower[e.var].reason));
  }
}

void SimplexTheory::verifyRowConflict(unsigned x, bool raise) const {
  // The row x = sum a_j x_j must follow from the definitions of the slacks:
  // def(x) - sum a_j def(x_j) vanishes over the numeric variables.
  std::map<unsigned, FastRational> identity;
  auto addDefinition = [&](unsigned t, const FastRational& k) {
    if (numericOf[t] != noVar) {
      identity[numericOf[t]] += k;
      return;
    }
    for (const auto& term : definition[t]) identity[term.first] += k * term.second;
  };
  addDefinition(x, FastRational(1));
  const Tableau::Row& row = tableau.row(tableau.rowOf(x));
  for (const Tableau::RowEntry& e : row) addDefinition(e.var, -e.coeff);
  for (const auto& entry : identity)
    if (!entry.second.isZero()) internalError("conflict row does not follow from the definitions");

  // The reason bounds: the row's extreme value lies beyond x's own bound.
  auto reasonBound = [&](Lit reason, unsigned t, bool wantUpper) {
    if (reason == lit_Undef) internalError("conflict row with an unbounded variable");
    unsigned bt;
    bool bu;
    Value bv;
    boundOf(reason, bt, bu, bv);
    if (bt != t || bu != wantUpper) internalError("conflict with a reason on another bound");
    return bv;
  };
  Value extreme;
  for (const Tableau::RowEntry& e : row) {
    const bool atUpper = (e.coeff.sign() > 0) == raise;
    extreme += e.coeff * reasonBound(atUpper ? upper[e.var].reason : lower[e.var].reason, e.var, atUpper);
  }
  const Value own = raise ? reasonBound(lower[x].reason, x, false) : reasonBound(upper[x].reason, x, true);
  if (!(raise ? extreme < own : own < extreme)) internalError("conflict whose bounds are compatible");
}

int SimplexTheory::phase(Var v) const {
  const Atom& a = atoms[v];
  const Value d(a.rhs);
  const bool holds = a.upper ? value[a.tvar] <= d : d <= value[a.tvar];
  return holds ? 0 : 1;
}

SimplexTheory::Value SimplexTheory::numericValue(unsigned i) const {
  if (i >= numericVar.size() || numericVar[i] == noVar) return Value();
  return value[numericVar[i]];
}

bool SimplexTheory::wellFormed() const {
  if (!tableau.wellFormed()) return false;
  for (unsigned r = 0; r < tableau.numRows(); ++r) {
    Value sum;
    for (const Tableau::RowEntry& e : tableau.row(r)) sum += e.coeff * value[e.var];
    if (sum != value[tableau.basicOf(r)]) return false;
  }
  for (unsigned x = 0; x < tableau.numVariables(); ++x) {
    if (tableau.isBasic(x)) continue;
    if (violated(x)) return false;  // non-basic variables always satisfy their bounds
  }
  return true;
}
