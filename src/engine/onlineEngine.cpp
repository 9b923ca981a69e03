// The online engine: registering new atoms with the theory, running the
// search under the deadline, and reading the theory's values.
#include "engine/onlineEngine.h"

#include <ostream>

// The search stops deciding what popped levels made (see retireFrom).
OnlineEngine::OnlineEngine() { formulas.setRetiring(true); }

void OnlineEngine::addFact(Lit p) {
  vec<Lit> unit;
  unit.push(p);
  formulas.addClause(unit);
}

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
  const bool found = sat.solve(assumptions);
  sat.setDeadline(nullptr);
  if (sat.interrupted()) return Answer::Unknown;
  return found ? Answer::Sat : Answer::Unsat;
}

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
      << "\n :bland-switches " << t.blandSwitches << "\n";
}
