// The formula compiler: clause generation, the simplex variables of the
// linear forms, and the binary clauses between bounds on the same form.
#include "compiler/formulaCompiler.h"

#include <map>
#include <unordered_set>

#include "linear/atomBound.h"
#include "support/internalError.h"

void lboolAssignment::assign(Lit x) {
  const Var v = var(x);
  if (v < 0 || static_cast<size_t>(v) >= contents.size()) internalError("bad result variable");
  const lbool newVal = sign(x) ? l_False : l_True;
  const lbool oldVal = contents[v];
  if (oldVal == newVal) return;
  if (oldVal != l_Undef) internalError("wrong assignment");
  contents[v] = newVal;
}

FormulaCompiler::FormulaCompiler() : ownedSolver(std::make_unique<Solver>()), solver(*ownedSolver), propVars(&solver) {
  addTrueLiteral();
}

FormulaCompiler::FormulaCompiler(Solver& sat) : solver(sat), propVars(&solver) { addTrueLiteral(); }

void FormulaCompiler::addTrueLiteral() {
  trueVarLit = getPropLit(Proposition("$true", false));
  vec<Lit> unit;
  unit.push(trueVarLit);
  addClause(unit);
}

Lit FormulaCompiler::getPropLit(const Proposition& prop) {
  if (prop.getKind() == Proposition::LINEAR) {
    const LinearConstraint& ct = prop.getLinearConstraint();
    if (ct.linearPart().isZero()) {
      // 0 <= c or 0 >= c: a constant, folded against the true literal.
      return atomHolds(ct, true, FastRational(0)) ? trueVarLit : ~trueVarLit;
    }
  }
  const bool forcedNew = prop.getKind() == Proposition::PROPOSITIONAL && !prop.isBasic();
  return Lit(propVars.get(prop, forcedNew));
}

void FormulaCompiler::retireFrom(Var first, std::size_t revived) {
  if (!retiring) return;
  const Var n = solver.nVars();
  if (retired.size() < static_cast<size_t>(n)) retired.resize(n, 0);
  auto retire = [&](Var v) {
    if (retired[v] || solver.value(v) != l_Undef) return;
    retired[v] = 1;
    solver.setDecisionVar(v, false);
  };
  // An older variable that a clause of the closed levels brought back (an
  // atom met again) is needed by nothing that is left: it was retired
  // before those levels revived it.
  for (std::size_t i = revived; i < revivedLog.size(); ++i)
    if (revivedLog[i] < first) retire(revivedLog[i]);
  revivedLog.resize(std::min(revived, revivedLog.size()));
  for (Var v = first; v < n; ++v) retire(v);
}

void FormulaCompiler::addClause(vec<Lit>& clause) {
  if (retiring) {
    for (int i = 0; i < clause.size(); ++i) {
      const Var v = var(clause[i]);
      if (static_cast<size_t>(v) >= retired.size() || !retired[v]) continue;
      // An atom or a named Boolean is a leaf: it alone comes back. A gate
      // brings its definition with it, so everything retired comes back.
      const Proposition& meaning = propVars.rev()[v];
      if (meaning.getKind() == Proposition::LINEAR || meaning.isBasic()) {
        retired[v] = 0;
        revivedLog.push_back(v);
        solver.setDecisionVar(v, true);
      } else {
        for (Var w = 0; w < static_cast<Var>(retired.size()); ++w)
          if (retired[w]) {
            revivedLog.push_back(w);
            solver.setDecisionVar(w, true);
          }
        retired.clear();
      }
    }
  }
  if (clauseLog) {
    clauseLog->emplace_back();
    for (int i = 0; i < clause.size(); ++i) clauseLog->back().push_back(clause[i]);
  }
  solver.addClause(clause);
}

void FormulaCompiler::addBinaryClause(Lit a, Lit b) {
  vec<Lit> clause;
  clause.push(a);
  clause.push(b);
  addClause(clause);
}

void FormulaCompiler::genAnd(Lit target, const std::vector<Lit>& operands) {
  for (Lit o : operands) addBinaryClause(~target, o);
  vec<Lit> clause;
  clause.push(target);
  for (Lit o : operands) clause.push(~o);
  addClause(clause);
}

namespace {
void addTernary(FormulaCompiler& compiler, Lit a, Lit b, Lit c) {
  vec<Lit> clause;
  clause.push(a);
  clause.push(b);
  clause.push(c);
  compiler.addClause(clause);
}
}  // namespace

void FormulaCompiler::genIff(Lit c, Lit a, Lit b) {
  addTernary(*this, ~a, ~b, c);
  addTernary(*this, ~a, ~c, b);
  addTernary(*this, ~b, ~c, a);
  addTernary(*this, a, b, c);
}

void FormulaCompiler::genIfThenElse(Lit out, Lit c, Lit e1, Lit e2) {
  addTernary(*this, ~c, ~e1, out);
  addTernary(*this, ~c, e1, ~out);
  addTernary(*this, c, ~e2, out);
  addTernary(*this, c, e2, ~out);
}

void FormulaCompiler::collectForms() {
  forms.clear();
  const std::vector<std::string>& names = numVarNames();
  for (unsigned i = 0; i < names.size(); ++i) {
    LinearForm<FastInteger> unit(names);
    unit.addMonomial(i, FastInteger(1));
    forms.get(HashedLinearForm<FastInteger>(unit));
  }
  for (size_t i = 0; i < propVars.size(); ++i) {
    Proposition& prop = propVars.revGet(static_cast<int>(i));
    if (prop.getKind() != Proposition::LINEAR) continue;
    prop.setSimplexVariable(forms.get(HashedLinearForm<FastInteger>(prop.getLinearConstraint().linearPart())));
  }
}

void FormulaCompiler::genTrivialTheoryPropagation() {
  // The first call sees every atom and adds the whole chain of each linear
  // part; later calls (incremental use) recompute the chains of the parts
  // that gained atoms and add the clauses that name a new atom. A clause
  // between old atoms that a new one now sits between stays valid.
  const size_t firstNew = impliedProps;
  std::vector<const HashedLinearForm<FastInteger>*> touched;  // in the order the new atoms came
  std::unordered_set<const HashedLinearForm<FastInteger>*> seen;
  for (; impliedProps < propVars.size(); ++impliedProps) {
    const Proposition& prop = propVars.revGet(static_cast<int>(impliedProps));
    if (prop.getKind() != Proposition::LINEAR) continue;
    const LinearConstraint& ct = prop.getLinearConstraint();
    auto entry = boundChains.try_emplace(HashedLinearForm<FastInteger>(ct.linearPart())).first;
    std::map<FastRational, int>& side = ct.getComparator() == LESS_OR_EQUAL ? entry->second.upper : entry->second.lower;
    // An existing key keeps its entry.
    if (side.emplace(ct.rhsPart(), static_cast<int>(impliedProps)).second && firstNew > 0 &&
        seen.insert(&entry->first).second)
      touched.push_back(&entry->first);
  }
  auto addFor = [&](const BoundChains& chains) {
    const std::map<FastRational, int>& upper = chains.upper;
    const std::map<FastRational, int>& lower = chains.lower;
    auto add = [&](Lit a, Lit b) {
      if (static_cast<size_t>(var(a)) >= firstNew || static_cast<size_t>(var(b)) >= firstNew) addBinaryClause(a, b);
    };
    // f <= u_j implies f <= u_{j+1}.
    for (auto it = upper.begin(); it != upper.end(); ++it) {
      auto next = std::next(it);
      if (next == upper.end()) break;
      add(~Lit(it->second), Lit(next->second));
    }
    // f >= l_{j+1} implies f >= l_j.
    for (auto it = lower.begin(); it != lower.end(); ++it) {
      auto next = std::next(it);
      if (next == lower.end()) break;
      add(Lit(it->second), ~Lit(next->second));
    }
    // f <= c excludes the nearest lower bound above c.
    for (const auto& u : upper) {
      auto e = lower.upper_bound(u.first);
      if (e != lower.end()) add(~Lit(u.second), ~Lit(e->second));
    }
    // f < e implies f <= c for the nearest upper bound c >= e.
    for (const auto& l : lower) {
      auto c = upper.lower_bound(l.first);
      if (c != upper.end()) add(Lit(l.second), Lit(c->second));
    }
  };
  if (firstNew == 0) {
    for (const auto& entry : boundChains) addFor(entry.second);
    return;
  }
  for (const HashedLinearForm<FastInteger>* key : touched) addFor(boundChains.at(*key));
}
