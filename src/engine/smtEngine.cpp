// The two engines behind one interface: compiling through the shared formula
// compiler, deciding with the online theory solver or hylra's offline loop,
// and turning the symbolic model (values with an infinitesimal part) into
// exact rationals that satisfy every decided atom.
#include "engine/smtEngine.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "simplex/GLPKSimplex.h"
#include "support/internalError.h"
#include "theory/onlineSolver.h"

SmtEngine::SmtEngine(EngineKind kind) {
  if (kind == EngineKind::Online) {
    auto solver = std::make_unique<OnlineSolver>();
    online = solver.get();
    formulaCompiler = std::make_unique<FormulaCompiler>(std::move(solver));
  } else {
    formulaCompiler = std::make_unique<FormulaCompiler>();
  }
}

void SmtEngine::registerNewAtoms() {
  const std::vector<Proposition>& props = formulaCompiler->propMeanings();
  for (; registeredProps < props.size(); ++registeredProps) {
    const Proposition& prop = props[registeredProps];
    if (prop.getKind() != Proposition::LINEAR) continue;
    const LinearConstraint& ct = prop.getLinearConstraint();
    online->registerAtom(static_cast<Var>(registeredProps), ct.linearPart(), ct.getComparator() == LESS_OR_EQUAL,
                         ct.rhsPart());
  }
}

SmtEngine::~SmtEngine() = default;

void SmtEngine::setRandomSeed(unsigned) {}

Answer SmtEngine::check(const std::vector<Lit>& assumptions) {
  const auto start = std::chrono::steady_clock::now();
  ++checks;
  realModel.clear();
  boolModel.clear();
  failedAssumptions.clear();
  unknownReason.clear();

  vec<Lit> assumps;
  for (Lit a : assumptions) assumps.push(a);
  bool sat;
  if (online) {
    registerNewAtoms();
    if (timeLimit > 0)
      online->setDeadline(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(timeLimit)));
    else
      online->clearDeadline();
    sat = online->solve(assumps);
  } else {
    // hylra's loop reports its rounds on the given stream, and the simplex
    // inside it reports GLPK's answers on standard output: both are muted.
    std::ostream silent(nullptr);
    std::streambuf* const saved = std::cout.rdbuf(nullptr);
    try {
      sat = formulaCompiler->solve(assumps, silent);
    } catch (...) {
      std::cout.rdbuf(saved);
      throw;
    }
    std::cout.rdbuf(saved);
    // The loop's simplex (and its GLPK problem) lived only during solve();
    // GLPK's per-thread environment would otherwise outlive a thread that
    // ends normally, unfreed.
    releaseGlpkThreadState();
  }
  Answer answer;
  if (online && online->interrupted()) {
    unknownReason = "timeout";
    answer = Answer::Unknown;
  } else if (sat) {
    const Solver& solver = formulaCompiler->getSolver();
    for (int i = 0; i < solver.nVars(); ++i) boolModel.push_back(solver.modelValue(Lit(i)));
    if (online) {
      std::vector<coordinateQ> values;
      const unsigned n = static_cast<unsigned>(formulaCompiler->numVarNames().size());
      for (unsigned i = 0; i < n; ++i) values.push_back(online->theory().numericValue(i));
      concretiseModel(values);
    } else {
      concretiseModel(formulaCompiler->numericModel());
    }
    answer = Answer::Sat;
  } else {
    const vec<Lit>& conflict = formulaCompiler->getSolver().conflict;
    for (int i = 0; i < conflict.size(); ++i) failedAssumptions.push_back(~conflict[i]);
    answer = Answer::Unsat;
  }
  checkTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return answer;
}

bool SmtEngine::boolValue(Lit p) const {
  const Var v = var(p);
  if (v < 0 || static_cast<size_t>(v) >= boolModel.size()) return false;
  const lbool b = boolModel[v] ^ sign(p);
  return b == l_True;
}

FastRational SmtEngine::realValue(unsigned i) const { return i < realModel.size() ? realModel[i] : FastRational(0); }

void SmtEngine::concretiseModel(const std::vector<coordinateQ>& values) {
  // Every decided atom f op c holds for the symbolic values v = a + b·eps with
  // eps infinitesimal. f(v) = A + B·eps; for a real eps it keeps holding while
  // eps stays below (c - A) / B where the two parts pull apart. Take the least
  // such limit (and at most 1).
  const std::vector<Proposition>& props = formulaCompiler->propMeanings();
  FastRational delta(1);
  auto formValue = [&](const LinearConstraint& ct) {
    coordinateQ value;
    for (auto it = ct.linearPart().begin(); it != ct.linearPart().end(); ++it)
      if (it.index() < values.size()) value += FastRational(*it) * values[it.index()];
    return value;
  };
  for (size_t i = 0; i < props.size(); ++i) {
    if (props[i].getKind() != Proposition::LINEAR) continue;
    if (i >= boolModel.size() || boolModel[i] == l_Undef) continue;
    const coordinateQ value = formValue(props[i].getLinearConstraint());
    const FastRational& c = props[i].getLinearConstraint().rhsPart();
    const FastRational& a = value.standardValue;
    const FastRational& b = value.epsilonCoefficient;
    if (b.isZero()) continue;
    // The slack c - a shrinks by b·eps (upper side) or grows (lower side);
    // only a slack that the infinitesimal eats into limits eps.
    const FastRational gap = c - a;
    if (!gap.isZero() && gap.sign() == b.sign()) {
      const FastRational limit = gap / b;
      if (limit < delta) delta = limit;
    }
  }
  // Half the limit keeps strict atoms strict.
  delta /= FastRational(2);
  realModel.clear();
  for (const coordinateQ& v : values) realModel.push_back(v.standardValue + v.epsilonCoefficient * delta);

  // The rational model must satisfy every decided atom exactly.
  for (size_t i = 0; i < props.size(); ++i) {
    if (props[i].getKind() != Proposition::LINEAR) continue;
    if (i >= boolModel.size() || boolModel[i] == l_Undef) continue;
    const LinearConstraint& ct = props[i].getLinearConstraint();
    FastRational f(0);
    for (auto it = ct.linearPart().begin(); it != ct.linearPart().end(); ++it)
      if (it.index() < realModel.size()) f += FastRational(*it) * realModel[it.index()];
    const bool isTrue = boolModel[i] == l_True;
    const bool le = ct.getComparator() == LESS_OR_EQUAL;
    const bool holds =
        le ? (isTrue ? f <= ct.rhsPart() : f > ct.rhsPart()) : (isTrue ? f >= ct.rhsPart() : f < ct.rhsPart());
    if (!holds) internalError("the rational model violates atom #" + std::to_string(i));
  }
}

void SmtEngine::printStatistics(std::ostream& out) const {
  const Solver& s = formulaCompiler->getSolver();
  out << " :checks " << checks << "\n :conflicts " << s.conflicts << "\n :decisions " << s.decisions
      << "\n :propagations " << s.propagations << "\n :check-time " << checkTime << "\n";
  if (online) {
    const SimplexTheory::Statistics& t = online->theory().statistics();
    out << " :simplex-checks " << t.checks << "\n :pivots " << t.pivots << "\n :theory-conflicts "
        << t.conflicts + t.boundConflicts << "\n :theory-propagations " << online->theoryPropagations()
        << "\n :bland-switches " << t.blandSwitches << "\n";
  }
}
