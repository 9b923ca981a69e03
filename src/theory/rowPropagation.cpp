// Bound propagation from the rows of the online simplex: the pass over the
// rows whose bounds moved, the bounds one row implies on each of its
// variables, the atoms those bounds decide with their explanations kept for
// later, and the certificate check that every such explanation (and every
// conflict found here) passes before the search may use it.
//
// A row 0 = sum c_i y_i (the basic variable taking factor -1) bounds each
// term by the others: c_k y_k = -sum_{i != k} c_i y_i, so the least values
// the other terms can take (lower bounds where c_i > 0, upper bounds where
// c_i < 0) give an upper bound on c_k y_k, and their greatest values a lower
// one. The bounds carry their infinitesimals through the sum, so a strict
// reason makes the derived bound strict exactly when it should.
#include <cmath>
#include <map>
#include <string>

#include "support/internalError.h"
#include "theory/simplexTheory.h"

bool SimplexTheory::propagateRows(int trailSize, WantsLiteral wants, void* context, vec<Lit>& implied,
                                  vec<Lit>& conflict) {
  if (!rowPropagationOn() || touched.empty()) {
    touched.clear();
    return true;
  }
  ++stats.rowPasses;
  if (++passStamp == 0) {
    std::fill(rowStamp.begin(), rowStamp.end(), 0);
    std::fill(atomStamp.begin(), atomStamp.end(), 0);
    passStamp = 1;
  }
  if (rowStamp.size() < 2 * tableau.numRows()) rowStamp.resize(2 * tableau.numRows(), 0);
  if (atomStamp.size() < atoms.size()) {
    atomStamp.resize(atoms.size(), 0);
    impliedSegment.resize(atoms.size());
  }

  // The rows of the tightened bounds: a basic variable's own row, every row
  // of a non-basic one's column; each once, within the budget. A bound on
  // side s of a term with factor c enters the sums of one direction only:
  // the d whose limiting(d, c) is s (the basic variable's factor is -1).
  passRows.clear();
  size_t budget = rowBudget;
  auto queue = [&](RowId r, Side d) {
    unsigned& stamp = rowStamp[2 * r.id + d];
    if (stamp == passStamp) return true;
    stamp = passStamp;
    const size_t length = tableau.row(r).size() + 1;
    if (length > rowLengthLimit) return true;
    if (length > budget) return false;
    budget -= length;
    passRows.emplace_back(r, d);
    return true;
  };
  for (const Touched& t : touched) {
    if (tableau.isBasic(t.tvar)) {
      if (!queue(tableau.rowOf(t.tvar), t.side)) break;
      continue;
    }
    bool full = false;
    for (const Tableau::ColEntry& ce : tableau.column(t.tvar)) {
      const bool positive = tableau.row(ce.row)[ce.rowPos].coeff.sign() > 0;
      if (!queue(ce.row, positive ? opposite(t.side) : t.side)) {
        full = true;
        break;
      }
    }
    if (full) break;
  }
  touched.clear();

  const size_t arenaBefore = arena.size();
  bool consistent = true;
  for (const auto& rd : passRows) {
    ++stats.rowsScanned;
    if (!propagateRow(rd.first, rd.second, wants, context, implied, conflict)) {
      consistent = false;
      break;
    }
  }
  if (arena.size() > arenaBefore && (arenaMarks.empty() || arenaMarks.back().first < trailSize))
    arenaMarks.emplace_back(trailSize, arenaBefore);
  return consistent;
}

bool SimplexTheory::propagateRow(RowId r, Side d, WantsLiteral wants, void* context, vec<Lit>& implied,
                                 vec<Lit>& conflict) {
  const Tableau::Row& row = tableau.row(r);
  const unsigned n = row.size();
  const TVar basic = tableau.basicOf(r);
  const FastRational minusOne(-1);
  // Terms 0 .. n-1 are the row's entries, term n the basic variable.
  auto varAt = [&](unsigned i) { return i < n ? row[RowPos{i}].var : basic; };
  auto coeffAt = [&](unsigned i) -> const FastRational& { return i < n ? row[RowPos{i}].coeff : minusOne; };
  // The bound of term i that the sum uses.
  auto boundAt = [&](unsigned i) -> const Bound& { return bounds[limiting(d, coeffAt(i))][varAt(i)]; };

  // With two terms unbounded on the side used, nothing follows.
  unsigned missing = 0, missingAt = 0;
  for (unsigned i = 0; i <= n; ++i) {
    if (boundAt(i).present()) continue;
    if (++missing > 1) return true;
    missingAt = i;
  }
  if (rowScreening && !mayImply(r, d, missing, missingAt, wants, context)) {
    ++stats.rowsScreened;
    return true;
  }
  // Each term's share of the sum is kept: the bound on term k is the sum
  // without it.
  if (rowTerms.size() < n + 1) rowTerms.resize(n + 1);
  Value sum;
  for (unsigned i = 0; i <= n; ++i)
    if (i != missingAt || missing == 0) {
      rowTerms[i] = coeffAt(i) * boundAt(i).value;
      sum += rowTerms[i];
    }

  const unsigned first = missing == 0 ? 0 : missingAt, last = missing == 0 ? n : missingAt;
  for (unsigned k = first; k <= last; ++k) {
    const TVar y = varAt(k);
    if (atomsOf[y].empty()) continue;  // derived bounds are not installed: only atoms gain
    const FastRational& ck = coeffAt(k);
    // c_k y_k on side d is bounded by minus the sum of the other terms.
    Value rest = sum;
    if (missing == 0) rest -= rowTerms[k];
    const Value w = (-rest) / ck;
    const Side s = ck.sign() > 0 ? d : opposite(d);
    const Bound& present = bounds[s][y];
    if (present.present() && !tighter(s, w, present.value)) continue;

    auto pushReasons = [&](auto&& push) {
      for (unsigned i = 0; i <= n; ++i)
        if (i != k) push(boundAt(i).reason, coeffAt(i));
    };
    const Bound& other = bounds[opposite(s)][y];
    if (other.present() && tighter(opposite(s), other.value, w)) {
      // The derived bound crosses the opposite one: the row with those
      // bounds is infeasible.
      scratchCertificate.clear();
      scratchCertificate.push_back(CertificateTerm{other.reason, ck});
      pushReasons([&](Lit reason, const FastRational& c) { scratchCertificate.push_back(CertificateTerm{reason, c}); });
      verifyCertificate(scratchCertificate, "row propagation conflict");
      for (const CertificateTerm& t : scratchCertificate) conflict.push(~t.lit);
      ++stats.rowConflicts;
      return false;
    }

    size_t segment = SIZE_MAX;
    for (Var atom : atomsOf[y]) {
      if (atomStamp[atom] == passStamp) continue;
      const Lit q = literalOnSide(atom, s);
      const Atom& a = atoms[atom];
      if (tighter(s, atomBound(a.upper, a.rhs, !sign(q)).value, w)) continue;
      if (!wants(context, q)) continue;
      if (segment == SIZE_MAX) {
        segment = arena.size();
        arena.push_back(CertificateTerm{lit_Undef, ck});
        pushReasons([&](Lit reason, const FastRational& c) { arena.push_back(CertificateTerm{reason, c}); });
      }
      atomStamp[atom] = passStamp;
      impliedSegment[atom] = {static_cast<unsigned>(segment), n + 1};
      implied.push(q);
      ++stats.rowImplications;
#ifndef NDEBUG
      scratchCertificate.assign(arena.begin() + static_cast<std::ptrdiff_t>(segment), arena.end());
      scratchCertificate[0].lit = ~q;
      verifyCertificate(scratchCertificate, "row implication");
#endif
    }
  }
  return true;
}

bool SimplexTheory::mayImply(RowId r, Side d, unsigned missing, unsigned missingAt, WantsLiteral wants, void* context) {
  const Tableau::Row& row = tableau.row(r);
  const unsigned n = row.size();
  const TVar basic = tableau.basicOf(r);
  auto varAt = [&](unsigned i) { return i < n ? row[RowPos{i}].var : basic; };
  auto coeffAt = [&](unsigned i) { return i < n ? row[RowPos{i}].coeff.get_d() : -1.0; };
  if (rowTermsApprox.size() < n + 1) rowTermsApprox.resize(n + 1);
  double sum = 0, scale = 0;
  for (unsigned i = 0; i <= n; ++i) {
    if (missing > 0 && i == missingAt) continue;
    const double c = coeffAt(i);
    rowTermsApprox[i] = c * bounds[c > 0 ? opposite(d) : d][varAt(i)].approx;
    sum += rowTermsApprox[i];
    scale += std::fabs(rowTermsApprox[i]);
  }
  const unsigned first = missing == 0 ? 0 : missingAt, last = missing == 0 ? n : missingAt;
  for (unsigned k = first; k <= last; ++k) {
    const TVar y = varAt(k);
    if (atomsOf[y].empty()) continue;
    const double ck = coeffAt(k);
    const Side s = ck > 0 ? d : opposite(d);
    const Bound& present = bounds[s][y];
    const double rest = missing == 0 ? sum - rowTermsApprox[k] : sum;
    const double w = -rest / ck;
    // Rounding errors grow with the terms summed and with 1/|c_k|.
    const double margin = 1e-9 * ((scale + std::fabs(rest)) / std::fabs(ck) + std::fabs(w) + 1);
    if (!std::isfinite(w) || !std::isfinite(margin)) return true;
    // At least as tight as x: w <= x on the upper side, w >= x on the lower.
    auto within = [&](double x) { return s == Upper ? w <= x + margin : w >= x - margin; };
    if (present.present() && !within(present.approx)) continue;  // not tighter than y's bound
    const Bound& other = bounds[opposite(s)][y];
    if (other.present() && within(other.approx)) return true;  // may cross y's other bound
    for (Var atom : atomsOf[y])
      if (atomStamp[atom] != passStamp && within(atoms[atom].rhs.get_d()) && wants(context, literalOnSide(atom, s)))
        return true;
  }
  return false;
}

void SimplexTheory::explainImplied(Lit p, vec<Lit>& out) {
  const Var v = var(p);
  if (v < 0 || static_cast<size_t>(v) >= impliedSegment.size())
    internalError("explanation asked for a literal that no row implied");
  const auto segment = impliedSegment[v];
  if (segment.first + static_cast<size_t>(segment.second) > arena.size() || segment.second == 0 ||
      arena[segment.first].lit != lit_Undef)
    internalError("explanation asked for a literal whose row implication is gone");
  const auto begin = arena.begin() + segment.first;
  scratchCertificate.assign(begin, begin + segment.second);
  scratchCertificate[0].lit = ~p;
  verifyCertificate(scratchCertificate, "row implication");
  out.clear();
  out.push(p);
  for (size_t i = 1; i < scratchCertificate.size(); ++i) out.push(~scratchCertificate[i].lit);
  ++stats.rowExplanations;
}

void SimplexTheory::verifyCertificate(const std::vector<CertificateTerm>& terms, const char* what) const {
  auto fail = [&](const char* why) { internalError(std::string(what) + ": " + why); };
  // sum coeff * definition must vanish over the numeric variables.
  std::map<unsigned, FastRational> identity;
  // Each bound keeps its term coeff * y on one side of coeff * bound: at or
  // above it (low) or at or below it (high). One side for all proves the
  // sum (zero) at or above (below) the total of the bounds.
  bool allLow = true, allHigh = true;
  Value total;
  for (const CertificateTerm& t : terms) {
    if (t.lit == lit_Undef || var(t.lit) < 0 || !isAtom(var(t.lit))) fail("a term whose literal is no atom");
    if (t.coeff.isZero()) fail("a term with factor zero");
    const Atom& a = atoms[var(t.lit)];
    const AtomBound b = atomBound(a.upper, a.rhs, !sign(t.lit));
    if (numericOf[a.tvar] != noNumeric)
      identity[numericOf[a.tvar]] += t.coeff;
    else
      for (const auto& term : definition[a.tvar]) identity[term.first] += t.coeff * term.second;
    const bool low = (t.coeff.sign() > 0) == b.lower;
    (low ? allHigh : allLow) = false;
    total += t.coeff * b.value;
  }
  for (const auto& entry : identity)
    if (!entry.second.isZero()) fail("the combination does not follow from the definitions");
  const Value zero;
  if (!(allLow && zero < total) && !(allHigh && total < zero)) fail("the bounds are compatible");
}
