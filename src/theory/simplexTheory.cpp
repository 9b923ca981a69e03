// The online simplex: atom registration (slack rows built against the
// current basis), bound assertion with unate propagation, backtracking of
// bounds, the feasibility check with its pivoting rules, conflict
// explanations from one row and their certificate check, and the check of
// the invariants stated in simplexTheory.h.
#include "theory/simplexTheory.h"

#include <algorithm>

#include <string>

#include "support/internalError.h"

TVar SimplexTheory::newVariable() {
  const TVar x = tableau.addVariable();
  value.emplace_back();
  bounds[Lower].emplace_back();
  bounds[Upper].emplace_back();
  atomsOf.emplace_back();
  atomsByBound.emplace_back();
  detached.push_back(0);
  pinned.push_back(0);
  definition.emplace_back();
  numericOf.push_back(noNumeric);
  inBroken.push_back(0);
  leaveCount.push_back(0);
  return x;
}

TVar SimplexTheory::theoryVarOfNumeric(unsigned i) {
  if (i >= numericVar.size()) numericVar.resize(i + 1, TVar::none());
  if (!numericVar[i].valid()) {
    const TVar x = newVariable();
    numericVar[i] = x;
    numericOf[x] = i;
  }
  return numericVar[i];
}

TVar SimplexTheory::formVariable(const LinearForm<FastInteger>& form) {
  const TVar t = slackOfForm(form);
  pinned[t] = 1;
  if (detached[t]) attachRow(t);
  return t;
}

void SimplexTheory::attachRow(TVar t) {
  scratchDef.clear();
  Value sum;
  for (const auto& term : definition[t]) {
    const TVar x = theoryVarOfNumeric(term.first);
    scratchDef.emplace_back(x, term.second);
    sum += term.second * value[x];
  }
  tableau.addRow(t, scratchDef);
  value[t] = sum;
  detached[t] = 0;
  markIfBroken(t);
}

void SimplexTheory::unlistAtom(Var v) {
  unsigned& slot = atomSlot[v];
  if (slot == kNoSlot) return;
  const TVar t = atoms[v].tvar;
  std::vector<Var>& list = atomsOf[t];
  list[slot] = list.back();
  atomSlot[list[slot]] = slot;
  list.pop_back();
  slot = kNoSlot;
  std::vector<Var>& ordered = atomsByBound[t];
  const Value key = lowerValue(v);
  auto at =
      std::lower_bound(ordered.begin(), ordered.end(), key, [&](Var w, const Value& k) { return lowerValue(w) < k; });
  while (at != ordered.end() && *at != v) ++at;
  if (at == ordered.end()) internalError("atom " + std::to_string(v) + " is missing from the order of its variable");
  ordered.erase(at);
}

void SimplexTheory::listAtom(Var v) {
  unsigned& slot = atomSlot[v];
  if (slot != kNoSlot) return;
  const TVar t = atoms[v].tvar;
  std::vector<Var>& list = atomsOf[t];
  slot = static_cast<unsigned>(list.size());
  list.push_back(v);
  std::vector<Var>& ordered = atomsByBound[t];
  const Value key = lowerValue(v);
  ordered.insert(
      std::upper_bound(ordered.begin(), ordered.end(), key, [&](const Value& k, Var w) { return k < lowerValue(w); }),
      v);
}

SimplexTheory::Value SimplexTheory::lowerValue(Var v) const {
  const Atom& a = atoms[v];
  return atomBound(a.upper, a.rhs, !a.upper).value;  // the literal that states a lower bound
}

void SimplexTheory::retireAtom(Var v) {
  // Out of its variable's list: the bounds asserted on the variable in the
  // rounds after it no longer pass over it (a long push/pop session makes
  // many atoms on the same variables).
  unlistAtom(v);
  const TVar t = atoms[v].tvar;
  if (numericOf[t] != noNumeric || pinned[t] || detached[t]) return;
  if (bounds[Lower][t].present() || bounds[Upper][t].present()) return;
  if (!atomsOf[t].empty()) return;
  if (!tableau.isBasic(t)) {
    // Into the basis first, in the shortest row whose basic variable may
    // become non-basic: one that satisfies its bounds. The values stay.
    RowId best = RowId::none();
    size_t bestLength = 0;
    for (const Tableau::ColEntry& ce : tableau.column(t)) {
      const TVar b = tableau.basicOf(ce.row);
      if (violated(b)) continue;
      const size_t length = tableau.row(ce.row).size();
      if (!best.valid() || length < bestLength) {
        best = ce.row;
        bestLength = length;
      }
    }
    if (!best.valid()) {
      if (!tableau.column(t).empty()) return;
      detached[t] = 1;  // in no row at all
      ++stats.rowsDetached;
      return;
    }
    tableau.pivot(best, t);
  }
  tableau.removeRow(tableau.rowOf(t));
  detached[t] = 1;
  ++stats.rowsDetached;
}

void SimplexTheory::reviveAtom(Var v) {
  listAtom(v);
  const TVar t = atoms[v].tvar;
  if (detached[t]) attachRow(t);
}

TVar SimplexTheory::slackOfForm(const LinearForm<FastInteger>& form) {
  TVar t = TVar::none();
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
      // Numeric variables first (they may be new), then the slack, whose
      // row is built from its definition.
      for (auto it = form.begin(); it != form.end(); ++it)
        if (!(*it).isZero()) theoryVarOfNumeric(static_cast<unsigned>(it.index()));
      t = newVariable();
      slackOf.emplace(key, t);
      for (auto it = form.begin(); it != form.end(); ++it)
        if (!(*it).isZero()) definition[t].emplace_back(static_cast<unsigned>(it.index()), FastRational(*it));
      attachRow(t);
    }
  }
  return t;
}

void SimplexTheory::registerAtom(Var v, const LinearForm<FastInteger>& form, bool isUpper, const FastRational& rhs) {
  const TVar t = slackOfForm(form);
  if (detached[t]) attachRow(t);
  if (atoms.size() <= static_cast<size_t>(v)) atoms.resize(static_cast<size_t>(v) + 1);
  atoms[v].tvar = t;
  atoms[v].upper = isUpper;
  atoms[v].rhs = rhs;
  if (atomSlot.size() <= static_cast<size_t>(v)) atomSlot.resize(static_cast<size_t>(v) + 1, kNoSlot);
  listAtom(v);
}

void SimplexTheory::markIfBroken(TVar x) {
  if (!inBroken[x] && violated(x)) {
    inBroken[x] = 1;
    broken.push(x);
  }
}

void SimplexTheory::setValue(TVar x, const Value& v) {
  const Value delta = v - value[x];
  value[x] = v;
  for (const Tableau::ColEntry& ce : tableau.column(x)) {
    const TVar y = tableau.basicOf(ce.row);
    value[y] += tableau.row(ce.row)[ce.rowPos].coeff * delta;
    markIfBroken(y);
  }
}

bool SimplexTheory::assertLiteral(Lit p, int trailPos, vec<Lit>& conflict, vec<Lit>& implied) {
  head = trailPos + 1;
  const Atom& a = atoms[var(p)];
  const AtomBound stated = atomBound(a.upper, a.rhs, !sign(p));
  const Side s = sideOf(stated);
  const TVar t = a.tvar;
  if (detached[t]) attachRow(t);
  const Value& v = stated.value;
  Bound& b = bounds[s][t];
  if (b.present() && !tighter(s, v, b.value)) return true;
  const Bound& other = bounds[opposite(s)][t];
  if (other.present() && tighter(opposite(s), other.value, v)) {
    conflict.push(~p);
    conflict.push(~other.reason);
    ++stats.boundConflicts;
    return false;
  }
  undo.push_back(BoundUndo{t, s, trailPos, b});
  b.value = v;
  b.reason = p;
  b.approx = v.standardValue.get_d();
  if (rowPropagationOn()) touched.push_back(Touched{t, s, trailPos});
  if (!tableau.isBasic(t)) {
    if (tighter(s, v, value[t])) setValue(t, v);
  } else {
    markIfBroken(t);
  }

  // Unate propagation: the other atoms of t that the new bound decides. Of
  // the two bounds an atom can state, one lies on side s; the new bound
  // implies it when it is no looser. The atoms are in order of the bounds
  // they state, so those it implies are the first ones (a lower bound) or the
  // last ones (an upper bound); those the old bound implied already were
  // implied when it was asserted, and only the atoms between the two are
  // looked at.
  const Var pv = var(p);
  if (atomsOf[t].size() <= kFewAtoms) {
    // Few atoms: all are looked at, in the order of atomsOf.
    for (Var w : atomsOf[t]) {
      if (w == pv) continue;
      const Atom& o = atoms[w];
      const bool truth = atomStatesLower(o.upper, true) == (s == Lower);
      if (!tighter(s, atomBound(o.upper, o.rhs, truth).value, v)) implied.push(truth ? Lit(w) : ~Lit(w));
    }
    return true;
  }
  const std::vector<Var>& list = atomsByBound[t];
  auto boundOf = [&](Var w, bool truth) { return atomBound(atoms[w].upper, atoms[w].rhs, truth).value; };
  // The first atom whose bound on side s is tighter than x (lower), or no
  // looser than x (upper).
  auto firstBeyond = [&](const Value& x) {
    return static_cast<size_t>(std::partition_point(list.begin(), list.end(),
                                                    [&](Var w) {
                                                      const Value b =
                                                          boundOf(w, s == Lower ? !atoms[w].upper : atoms[w].upper);
                                                      return s == Lower ? !(x < b) : b < x;
                                                    }) -
                               list.begin());
  };
  const size_t edge = firstBeyond(v);
  const Bound& before = undo.back().old;  // the bound this one replaces
  size_t from = 0, to = list.size();
  if (s == Lower) {
    to = edge;
    if (before.present()) from = firstBeyond(before.value);
  } else {
    from = edge;
    if (before.present()) to = firstBeyond(before.value);
  }
  // In the order of atomsOf, in which a scan of all of them pushes them.
  scratchAtoms.assign(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(to));
  std::sort(scratchAtoms.begin(), scratchAtoms.end(), [&](Var x, Var y) { return atomSlot[x] < atomSlot[y]; });
  for (Var w : scratchAtoms) {
    if (w == pv) continue;
    const bool truth = atomStatesLower(atoms[w].upper, true) == (s == Lower);
    implied.push(truth ? Lit(w) : ~Lit(w));
  }
  return true;
}

void SimplexTheory::backtrack(int trailSize) {
  while (!undo.empty() && undo.back().trailPos >= trailSize) {
    BoundUndo& u = undo.back();
    bounds[u.side][u.tvar] = std::move(u.old);
    undo.pop_back();
  }
  if (head > trailSize) head = trailSize;
  while (!touched.empty() && touched.back().trailPos >= trailSize) touched.pop_back();
  while (!arenaMarks.empty() && arenaMarks.back().first >= trailSize) {
    arena.erase(arena.begin() + static_cast<std::ptrdiff_t>(arenaMarks.back().second), arena.end());
    arenaMarks.pop_back();
  }
#ifndef NDEBUG
  checkInvariantsNowAndThen();
#endif
}

RowPos SimplexTheory::selectEntering(TVar x, Side s, bool bland) const {
  const Tableau::Row& row = tableau.row(tableau.rowOf(x));
  RowPos best = RowPos::none();
  size_t bestCount = 0;
  for (RowPos pos{0}; pos.id < row.size(); ++pos.id) {
    const TVar j = row[pos].var;
    // j must move towards its bound on side `to`, and has room when its
    // value lies inside that bound.
    const Side to = limiting(s, row[pos].coeff);
    const Bound& limit = bounds[to][j];
    if (limit.present() && !tighter(to, value[j], limit.value)) continue;
    // Bland's rule: least index; otherwise the variable in fewest rows.
    const size_t count = bland ? 0 : tableau.column(j).size();
    if (!best.valid() || count < bestCount || (count == bestCount && j < row[best].var)) {
      best = pos;
      bestCount = count;
    }
  }
  return best;
}

void SimplexTheory::pivotAndUpdate(TVar x, RowPos pos, const Value& target) {
  const RowId r = tableau.rowOf(x);
  const TVar e = tableau.row(r)[pos].var;
  const Value theta = (target - value[x]) / tableau.row(r)[pos].coeff;
  value[e] += theta;
  for (const Tableau::ColEntry& ce : tableau.column(e)) {
    const TVar y = tableau.basicOf(ce.row);
    value[y] += tableau.row(ce.row)[ce.rowPos].coeff * theta;
    if (y != x) markIfBroken(y);
  }
  tableau.pivotAt(r, pos);
  markIfBroken(e);
}

CheckResult SimplexTheory::check(vec<Lit>& conflict) {
  const CheckResult result = repair(conflict);
#ifndef NDEBUG
  checkInvariantsNowAndThen();
#endif
  return result;
}

CheckResult SimplexTheory::repair(vec<Lit>& conflict) {
  ++stats.checks;
  unsigned pivots = 0;
  // Bland's rule, which cannot cycle, takes over for good once the check has
  // made pivotLimit pivots, or once a variable has left the basis leaveLimit
  // times. On a tableau of at most blandBurstRows rows that limit is
  // blandLeaves (a stall) and the switch lasts a burst of blandBurst pivots,
  // after which the usual rule resumes with the counts cleared and the limit
  // doubled; on a larger one it is blandStallLeaves, since bursts there fill
  // rows in faster than they save pivots.
  bool bland = false;
  unsigned burstLeft = 0;  // nonzero only during a burst
  for (TVar v : leftBasis) leaveCount[v] = 0;
  leftBasis.clear();
  const unsigned pivotLimit = blandPivots + blandPivotsPerRow * tableau.numRows();
  const bool bursts = blandBurst > 0 && tableau.numRows() <= blandBurstRows;
  unsigned leaveLimit = bursts ? blandLeaves : blandStallLeaves;
  while (!broken.empty()) {
    if (interruptPoll && (pivots & 7) == 7 && interruptPoll(interruptContext)) return CheckResult::Interrupted;
    const TVar x = broken.top();
    broken.pop();
    inBroken[x] = 0;
    if (!tableau.isBasic(x) || !violated(x)) continue;
    const Side s = beyond(Lower, x) ? Lower : Upper;
    if (!bland && (pivots >= pivotLimit || leaveCount[x] >= leaveLimit)) {
      bland = true;
      burstLeft = bursts && pivots < pivotLimit ? blandBurst : 0;
      ++stats.blandSwitches;
    }
    const RowPos pos = selectEntering(x, s, bland);
    if (!pos.valid()) {
      explainRow(x, s, conflict);
      markIfBroken(x);  // still broken: repaired after the backjump
      ++stats.conflicts;
      return CheckResult::Conflict;
    }
    pivotAndUpdate(x, pos, bounds[s][x].value);
    if (leaveCount[x]++ == 0) leftBasis.push_back(x);
    ++pivots;
    ++stats.pivots;
    if (burstLeft > 0 && --burstLeft == 0) {
      bland = false;
      for (TVar v : leftBasis) leaveCount[v] = 0;
      leftBasis.clear();
      leaveLimit *= 2;
    }
  }
  return CheckResult::Feasible;
}

void SimplexTheory::explainRow(TVar x, Side s, vec<Lit>& conflict) {
  // x - sum a_j x_j = 0, with x's bound on side s and the bounds that limit
  // the row: checked like every other certificate before it leaves.
  scratchCertificate.clear();
  scratchCertificate.push_back(CertificateTerm{bounds[s][x].reason, FastRational(1)});
  for (const Tableau::RowEntry& e : tableau.row(tableau.rowOf(x)))
    scratchCertificate.push_back(CertificateTerm{bounds[limiting(s, e.coeff)][e.var].reason, -e.coeff});
  verifyCertificate(scratchCertificate, "conflict row");
  for (const CertificateTerm& t : scratchCertificate) conflict.push(~t.lit);
}

int SimplexTheory::phase(Var v) const {
  const Atom& a = atoms[v];
  return atomHolds(a.upper, a.rhs, true, value[a.tvar]) ? 0 : 1;
}

SimplexTheory::Value SimplexTheory::numericValue(unsigned i) const {
  if (i >= numericVar.size() || !numericVar[i].valid()) return Value();
  return value[numericVar[i]];
}

void SimplexTheory::checkInvariantsNowAndThen() {
  // The whole check reads every row entry, bound, undo entry and atom, while
  // most calls of check() and backtrack() touch a few rows. After each run
  // the next one is put off by one call for every 32 items read: small
  // problems are checked after (nearly) every call, and a debug run of a
  // large one spends a bounded share of its time here (a few per cent on the
  // benchmarks measured).
  if (invariantCountdown > 0) {
    --invariantCountdown;
    return;
  }
  checkInvariants();
  size_t size = tableau.numVariables() + undo.size() + atoms.size();
  for (RowId r{0}; r.id < tableau.numRows(); ++r.id) size += tableau.row(r).size();
  invariantCountdown = size / 32;
}

void SimplexTheory::checkInvariants() const {
  auto fail = [](const std::string& what) { internalError("online simplex: " + what); };
  auto name = [](TVar x) { return "variable " + std::to_string(x.id); };
  const unsigned n = tableau.numVariables();
  if (value.size() != n || bounds[Lower].size() != n || bounds[Upper].size() != n || atomsOf.size() != n ||
      atomsByBound.size() != n || numericOf.size() != n || definition.size() != n || inBroken.size() != n)
    fail("vectors by theory variable of different sizes");

  // 1, 2: the basis and the values of the basic variables.
  tableau.checkInvariants();
  for (RowId r{0}; r.id < tableau.numRows(); ++r.id) {
    Value sum;
    for (const Tableau::RowEntry& e : tableau.row(r)) sum += e.coeff * value[e.var];
    if (sum != value[tableau.basicOf(r)]) fail("basic " + name(tableau.basicOf(r)) + " is not the sum of its row");
  }

  // 3, 4: only basic variables violate a bound, and those are in broken.
  std::vector<char> queued(n, 0);
  for (TVar x : broken.items()) {
    if (x.id >= n || !inBroken[x] || queued[x.id]) fail("broken holds an unflagged or repeated variable");
    queued[x.id] = 1;
  }
  for (TVar x{0}; x.id < n; ++x.id) {
    if (inBroken[x] != queued[x.id]) fail(name(x) + " is flagged as broken but not in broken");
    if (!violated(x)) continue;
    if (!tableau.isBasic(x)) fail("non-basic " + name(x) + " violates a bound");
    if (!inBroken[x]) fail("basic " + name(x) + " violates a bound but is not in broken");
  }

  // 5, 6: the undo stack, the bounds it installed and their reasons.
  auto checkInstalled = [&](const Bound& b, const BoundUndo& by) {
    auto failAt = [&](const char* what) {
      fail("the bound asserted at trail position " + std::to_string(by.trailPos) + " " + what);
    };
    if (!b.present()) failAt("is missing");
    if (var(b.reason) < 0 || !isAtom(var(b.reason))) failAt("has a reason that is no atom");
    const Atom& a = atoms[var(b.reason)];
    const AtomBound stated = atomBound(a.upper, a.rhs, !sign(b.reason));
    if (a.tvar != by.tvar || sideOf(stated) != by.side || stated.value != b.value)
      failAt("is not the bound its reason states");
    if (attachedTrail && (by.trailPos >= attachedTrail->size() || (*attachedTrail)[by.trailPos] != b.reason))
      failAt("has a reason that is not on the trail there");
    if (by.old.present() && !tighter(by.side, b.value, by.old.value)) failAt("is no tighter than the one it replaced");
  };
  std::array<std::vector<size_t>, 2> last{std::vector<size_t>(n, SIZE_MAX), std::vector<size_t>(n, SIZE_MAX)};
  for (size_t k = 0; k < undo.size(); ++k) {
    const BoundUndo& u = undo[k];
    if (u.tvar.id >= n) fail("an undo entry on no variable");
    if (k > 0 && u.trailPos <= undo[k - 1].trailPos) fail("the undo stack is out of trail order");
    if (u.trailPos < 0 || u.trailPos >= head) fail("an undo entry at or above the theory's head");
    size_t& previous = last[u.side][u.tvar.id];
    if (previous != SIZE_MAX)
      checkInstalled(u.old, undo[previous]);
    else if (u.old.present())
      fail("the first undo entry of a bound of " + name(u.tvar) + " restores a bound");
    previous = k;
  }
  for (Side s : {Lower, Upper}) {
    for (TVar x{0}; x.id < n; ++x.id) {
      const size_t k = last[s][x.id];
      if (k != SIZE_MAX)
        checkInstalled(bounds[s][x], undo[k]);
      else if (bounds[s][x].present())
        fail("a bound of " + name(x) + " without an undo entry");
    }
  }

  // 7: the index maps and the atoms.
  for (unsigned i = 0; i < numericVar.size(); ++i) {
    const TVar x = numericVar[i];
    if (x.valid() && (x.id >= n || numericOf[x] != i))
      fail("numeric variable " + std::to_string(i) + " and its theory variable disagree");
  }
  std::vector<char> listed(atoms.size(), 0);
  for (TVar x{0}; x.id < n; ++x.id) {
    const unsigned i = numericOf[x];
    if (i == noNumeric ? definition[x].empty() : i >= numericVar.size() || numericVar[i] != x || !definition[x].empty())
      fail(name(x) + " is neither a numeric variable nor a slack with a definition");
    for (unsigned k = 0; k < atomsOf[x].size(); ++k) {
      const Var w = atomsOf[x][k];
      if (w < 0 || static_cast<size_t>(w) >= atoms.size() || atoms[w].tvar != x || listed[w] || atomSlot[w] != k)
        fail("atom " + std::to_string(w) + " is listed on " + name(x) + " wrongly");
      listed[w] = 1;
    }
    const std::vector<Var>& ordered = atomsByBound[x];
    if (ordered.size() != atomsOf[x].size())
      fail("the atoms of " + name(x) + " in order of their bounds are not its atoms");
    for (unsigned k = 0; k < ordered.size(); ++k) {
      const Var w = ordered[k];
      if (w < 0 || static_cast<size_t>(w) >= atoms.size() || atoms[w].tvar != x || atomSlot[w] == kNoSlot)
        fail("atom " + std::to_string(w) + " is in the order of " + name(x) + " wrongly");
      if (k > 0 && lowerValue(w) < lowerValue(ordered[k - 1]))
        fail("the atoms of " + name(x) + " are out of the order of their bounds");
    }
  }
  for (Var v = 0; v < static_cast<Var>(atoms.size()); ++v)
    if (atoms[v].tvar.valid() && !listed[v] && atomSlot[v] != kNoSlot)
      fail("atom " + std::to_string(v) + " is not listed on its variable");
  // Detached slacks are in no row and no column, and have no bound.
  for (TVar x{0}; x.id < n; ++x.id) {
    if (!detached[x]) continue;
    if (numericOf[x] != noNumeric || tableau.isBasic(x) || !tableau.column(x).empty())
      fail("detached " + name(x) + " is still in the tableau");
    if (bounds[Lower][x].present() || bounds[Upper][x].present()) fail("detached " + name(x) + " has a bound");
  }
}
