// The formula compiler: clause generation, the simplex variables of the
// linear forms, and the binary clauses between bounds on the same form.
#include "compiler/formulaCompiler.h"

#include <map>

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

FormulaCompiler::FormulaCompiler() : FormulaCompiler(std::make_unique<Solver>()) {}

FormulaCompiler::FormulaCompiler(std::unique_ptr<Solver> sat)
    : ownedSolver(std::move(sat)), solver(*ownedSolver), propVars(&solver) {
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
      const int s = ct.rhsPart().sign();
      const bool holds = ct.getComparator() == LESS_OR_EQUAL ? s >= 0 : s <= 0;
      return holds ? trueVarLit : ~trueVarLit;
    }
  }
  const bool forcedNew = prop.getKind() == Proposition::PROPOSITIONAL && !prop.isBasic();
  return Lit(propVars.get(prop, forcedNew));
}

void FormulaCompiler::addClause(vec<Lit>& clause) {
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

namespace {
typedef std::map<FastRational, int> BoundMapper;
struct ForADirection {
  BoundMapper lowerBounds;  // f >= c
  BoundMapper upperBounds;  // f <= c
};
typedef std::unordered_map<HashedLinearForm<FastInteger>, ForADirection> DirectionMapper;
}  // namespace

void FormulaCompiler::genTrivialTheoryPropagation() {
  DirectionMapper directions;
  for (size_t i = 0; i < propVars.size(); ++i) {
    const Proposition& prop = propVars.revGet(static_cast<int>(i));
    if (prop.getKind() != Proposition::LINEAR) continue;
    const LinearConstraint& ct = prop.getLinearConstraint();
    ForADirection& d = directions[HashedLinearForm<FastInteger>(ct.linearPart())];
    BoundMapper& side = ct.getComparator() == LESS_OR_EQUAL ? d.upperBounds : d.lowerBounds;
    side.emplace(ct.rhsPart(), static_cast<int>(i));  // an existing key keeps its entry
  }
  for (const auto& entry : directions) {
    const BoundMapper& upper = entry.second.upperBounds;
    const BoundMapper& lower = entry.second.lowerBounds;
    // f <= u_j implies f <= u_{j+1}.
    for (auto it = upper.begin(); it != upper.end(); ++it) {
      auto next = std::next(it);
      if (next == upper.end()) break;
      addBinaryClause(~Lit(it->second), Lit(next->second));
    }
    // f >= l_{j+1} implies f >= l_j.
    for (auto it = lower.begin(); it != lower.end(); ++it) {
      auto next = std::next(it);
      if (next == lower.end()) break;
      addBinaryClause(Lit(it->second), ~Lit(next->second));
    }
    // f <= c excludes the nearest lower bound above c.
    for (const auto& u : upper) {
      auto e = lower.upper_bound(u.first);
      if (e != lower.end()) addBinaryClause(~Lit(u.second), ~Lit(e->second));
    }
    // f < e implies f <= c for the nearest upper bound c >= e.
    for (const auto& l : lower) {
      auto c = upper.lower_bound(l.first);
      if (c != upper.end()) addBinaryClause(Lit(l.second), Lit(c->second));
    }
  }
}
