// The online engine: registering new atoms with the theory, running the
// search under the deadline, reading the theory's values, and handing an
// objective to the solver.
#include "engine/onlineEngine.h"

#include <ostream>

// The search stops deciding what popped levels made (see retireFrom).
OnlineEngine::OnlineEngine() { formulas.setRetiring(true); }

// The fact becomes a unit clause, so it binds every later check without being passed to the solver
// as an assumption.
void OnlineEngine::addFact(Lit p) {
  vec<Lit> unit;
  unit.push(p);
  formulas.addClause(unit);
}

// Resumes at registeredProps, so each proposition is visited once even when atoms are added
// between checks. The proposition's index doubles as its SAT variable, which is why skipped
// non-linear entries still advance the counter.
void OnlineEngine::registerNewAtoms() {
  const std::vector<Proposition>& props = formulas.propMeanings();
  for (; registeredProps < props.size(); ++registeredProps) {
    const Proposition& prop = props[registeredProps];
    if (prop.getKind() != Proposition::LINEAR) continue;
    const LinearConstraint& ct = prop.getLinearConstraint();
    sat.registerAtom(static_cast<Var>(registeredProps), ct.linearPart(), ct.getComparator() == LESS_OR_EQUAL,
                     ct.rhsPart());
  }
}

Answer OnlineEngine::decide(const vec<Lit>& assumptions, const Deadline& deadline) {
  registerNewAtoms();
  sat.setDeadline(deadline.isSet() ? &deadline : nullptr);
  sat.startBudget();
  const bool found = sat.solve(assumptions);
  sat.setDeadline(nullptr);
  if (sat.interrupted()) return Answer::Unknown;
  return found ? Answer::Sat : Answer::Unsat;
}

// Position i holds the value of numeric variable i, the indexing that concretiseModel relies on.
std::vector<coordinateQ> OnlineEngine::symbolicModel() const {
  std::vector<coordinateQ> values;
  const unsigned n = static_cast<unsigned>(formulas.numVarNames().size());
  values.reserve(n);
  for (unsigned i = 0; i < n; ++i) values.push_back(sat.theory().numericValue(i));
  return values;
}

void OnlineEngine::printEngineStatistics(std::ostream& out) const {
  const SimplexTheory::Statistics& t = sat.theory().statistics();
  out << " :simplex-checks " << t.checks << "\n :pivots " << t.pivots << "\n :theory-conflicts "
      << t.conflicts + t.boundConflicts << "\n :theory-propagations " << sat.theoryPropagations()
      << "\n :bland-switches " << t.blandSwitches << "\n :tableau-rows " << sat.theory().numRows() << "\n";
  if (t.rowsDetached > 0) out << " :rows-detached " << t.rowsDetached << "\n";
  if (t.rowPasses > 0)
    out << " :row-passes " << t.rowPasses << "\n :rows-scanned " << t.rowsScanned << "\n :rows-screened "
        << t.rowsScreened << "\n :row-implications " << t.rowImplications << "\n :row-explanations "
        << t.rowExplanations << "\n :row-conflicts " << t.rowConflicts << "\n";
  if (t.optimizations > 0)
    out << " :optimizations " << t.optimizations << "\n :optimize-steps " << t.optimizePivots << "\n";
}

// Keeps the pointer, so the objective must outlive its use here. Without terms there is no form to
// optimise, and objectiveVar stays invalid.
void OnlineEngine::setObjective(const Objective* o) {
  objective = o;
  objectiveVar = TVar::none();
  if (!o || o->terms.empty()) {
    sat.setObjective(TVar::none(), true);
    return;
  }
  // The theory knows forms as the compiler normalises them (integer
  // coefficients, a sign fixed by the leading one): F = scale * terms.
  LinearForm<FastRational> form(formulas.numVarNames());
  for (const auto& term : o->terms) form[term.first] = term.second;
  const LinearConstraint normal(form, GREATER_OR_EQUAL, FastRational(0));
  const unsigned first = o->terms.front().first;
  // The ratio of one coefficient gives the scale for the whole form. It divides by the first
  // coefficient, which must not be zero.
  objectiveScale = FastRational(normal.linearPart()[first]) / o->terms.front().second;
  objectiveVar = sat.theory().formVariable(normal.linearPart());
  // A negative scale flips the direction: if -2x is normalised to x, the scale is -1/2 and
  // maximising -2x means minimising x.
  sat.setObjective(objectiveVar, o->maximize == (objectiveScale.sign() > 0));
}

Engine::RegionOptimum OnlineEngine::regionOptimum() const {
  RegionOptimum r;
  if (!objective || !objectiveVar.valid()) return r;
  switch (sat.regionResult()) {
    case SimplexTheory::OptimizeResult::Optimal:
      r.kind = RegionOptimum::Optimal;
      break;
    case SimplexTheory::OptimizeResult::Unbounded:
      r.kind = RegionOptimum::Unbounded;
      break;
    case SimplexTheory::OptimizeResult::Interrupted:
      r.kind = RegionOptimum::Interrupted;
      break;
  }
  // Undoes the scale and adds the constant, which the form leaves out: with scale -1/2, constant 1
  // and a form value of 3, the result is -6 + 1 = -5.
  r.value = sat.theory().valueOf(objectiveVar) / objectiveScale + coordinateQ(objective->constant);
  return r;
}
