// What the two engines share: the check around an engine's decision (time,
// deadline, failed assumptions), turning the symbolic model (values with an
// infinitesimal part) into exact rationals that satisfy every decided atom,
// core shrinking by deletion, and the common statistics.
#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <unordered_set>

#include "engine/offlineEngine.h"
#include "engine/onlineEngine.h"
#include "linear/atomBound.h"
#include "support/internalError.h"

std::unique_ptr<Engine> Engine::create(EngineKind kind) {
  if (kind == EngineKind::Online) return std::make_unique<OnlineEngine>();
  return std::make_unique<OfflineEngine>();
}

Engine::~Engine() = default;

void Engine::setRandomSeed(unsigned seed) { compiler().getSolver().setRandomSeed(seed); }

Answer Engine::check(const std::vector<Lit>& assumptions) {
  Deadline deadline;
  if (timeLimit != 0) deadline.setAfter(timeLimit);
  return checkUntil(assumptions, deadline);
}

Answer Engine::checkUntil(const std::vector<Lit>& assumptions, const Deadline& deadline) {
  const auto start = std::chrono::steady_clock::now();
  ++checks;
  realModel.clear();
  boolModel.clear();
  failedAssumptions.clear();
  unknownReason.clear();

  Answer answer = Answer::Unknown;
  if (!deadline.passed()) {
    vec<Lit> assumed;
    for (Lit a : assumptions) assumed.push(a);
    answer = decide(assumed, deadline);
  }
  const Solver& solver = compiler().getSolver();
  switch (answer) {
    case Answer::Sat:
      // A byte each: copied as bytes (the assignment of a long incremental
      // run has many variables).
      boolModel.resize(static_cast<size_t>(solver.nVars()));
      if (solver.nVars() > 0)
        std::memcpy(static_cast<void*>(boolModel.data()), &solver.model[0], static_cast<size_t>(solver.nVars()));
      concretiseModel(symbolicModel());
      break;
    case Answer::Unsat: {
      // The solver's conflict may name facts that an engine assumes; only
      // the assumptions of this check are reported.
      std::unordered_set<int> given;
      for (Lit a : assumptions) given.insert(toInt(a));
      const vec<Lit>& conflict = solver.conflict;
      for (int i = 0; i < conflict.size(); ++i)
        if (given.count(toInt(~conflict[i]))) failedAssumptions.push_back(~conflict[i]);
      break;
    }
    case Answer::Unknown:
      unknownReason = budgetSpent() ? "budget" : "timeout";
      break;
  }
  checkTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return answer;
}

bool Engine::boolValue(Lit p) const {
  const Var v = var(p);
  if (v < 0 || static_cast<size_t>(v) >= boolModel.size()) return false;
  const lbool b = boolModel[v] ^ sign(p);
  return b == l_True;
}

FastRational Engine::realValue(unsigned i) const { return i < realModel.size() ? realModel[i] : FastRational(0); }

std::vector<Lit> Engine::shrinkCore(const std::vector<Lit>& kept, const std::vector<Lit>& removable) {
  // Deletion: drop one removable assumption at a time and keep the drop when
  // the rest stays unsat (its failed assumptions then replace the core).
  // Stops after a bounded number of checks or after a second of work.
  std::unordered_set<int> removableSet;
  for (Lit p : removable) removableSet.insert(toInt(p));
  std::vector<Lit> candidates;
  std::vector<Lit> others;  // failed assumptions that are not removable
  for (Lit p : failedAssumptions) (removableSet.count(toInt(p)) ? candidates : others).push_back(p);
  const auto start = std::chrono::steady_clock::now();
  std::size_t i = 0;
  unsigned budget = 64;
  while (i < candidates.size() && budget-- > 0 &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 1.0) {
    std::vector<Lit> trial = kept;
    for (std::size_t j = 0; j < candidates.size(); ++j)
      if (j != i) trial.push_back(candidates[j]);
    if (check(trial) == Answer::Unsat) {
      std::unordered_set<int> failed;
      for (Lit p : failedAssumptions) failed.insert(toInt(p));
      std::vector<Lit> remaining;
      for (std::size_t j = 0; j < candidates.size(); ++j)
        if (j != i && failed.count(toInt(candidates[j]))) remaining.push_back(candidates[j]);
      others.clear();
      for (Lit p : failedAssumptions)
        if (!removableSet.count(toInt(p))) others.push_back(p);
      // What is left is scanned again from its start.
      candidates.swap(remaining);
      i = 0;
      continue;
    }
    ++i;
  }
  others.insert(others.end(), candidates.begin(), candidates.end());
  return others;
}

void Engine::concretiseModel(const std::vector<coordinateQ>& values) {
  // Every decided atom f op c holds for the symbolic values v = a + b·eps with
  // eps infinitesimal. f(v) = A + B·eps; for a real eps it keeps holding while
  // eps stays below (c - A) / B where the two parts pull apart. Take the least
  // such limit (and at most 1).
  const std::vector<Proposition>& props = compiler().propMeanings();
  // The decided atoms, from the variables the model assigns: most variables
  // of a long incremental run belong to popped levels and have no value.
  while (isAtom.size() < props.size()) isAtom.push_back(props[isAtom.size()].getKind() == Proposition::LINEAR);
  auto atom = [&](Var v) { return static_cast<size_t>(v) < isAtom.size() && isAtom[static_cast<size_t>(v)]; };
  const Solver& solver = compiler().getSolver();
  for (; rootSeen < static_cast<size_t>(solver.rootAssignments()); ++rootSeen) {
    const Var v = solver.rootVar(static_cast<int>(rootSeen));
    if (atom(v)) rootAtoms.push_back(static_cast<size_t>(v));
  }
  decidedAtoms = rootAtoms;
  for (int k = 0; k < solver.modelVars.size(); ++k)
    if (atom(solver.modelVars[k])) decidedAtoms.push_back(static_cast<size_t>(solver.modelVars[k]));
  for (const size_t i : decidedAtoms)
    if (i >= boolModel.size() || boolModel[i] == l_Undef) internalError("a decided atom without a value in the model");
  FastRational delta(1);
  for (const size_t i : decidedAtoms) {
    const LinearConstraint& ct = props[i].getLinearConstraint();
    // The infinitesimal part B first: most atoms have none, and need no more.
    FastRational b;
    for (auto it = ct.linearPart().begin(); it != ct.linearPart().end(); ++it)
      if (it.index() < values.size() && !values[it.index()].epsilonCoefficient.isZero())
        b += FastRational(*it) * values[it.index()].epsilonCoefficient;
    if (b.isZero()) continue;
    FastRational a;
    for (auto it = ct.linearPart().begin(); it != ct.linearPart().end(); ++it)
      if (it.index() < values.size()) a += FastRational(*it) * values[it.index()].standardValue;
    // The slack c - a shrinks by b·eps (upper side) or grows (lower side);
    // only a slack that the infinitesimal eats into limits eps.
    const FastRational gap = ct.rhsPart() - a;
    if (!gap.isZero() && gap.sign() == b.sign()) {
      const FastRational limit = gap / b;
      if (limit < delta) delta = limit;
    }
  }
  // Half the limit keeps strict atoms strict.
  delta /= FastRational(2);
  realModel.clear();
  realModel.reserve(values.size());
  for (const coordinateQ& v : values) realModel.push_back(v.standardValue + v.epsilonCoefficient * delta);

  // The rational model must satisfy every decided atom exactly.
  for (const size_t i : decidedAtoms) {
    const LinearConstraint& ct = props[i].getLinearConstraint();
    FastRational f(0);
    for (auto it = ct.linearPart().begin(); it != ct.linearPart().end(); ++it)
      if (it.index() < realModel.size()) f += FastRational(*it) * realModel[it.index()];
    if (!atomHolds(ct, boolModel[i] == l_True, f))
      internalError("the rational model violates atom #" + std::to_string(i));
  }
}

void Engine::printStatistics(std::ostream& out) const {
  const Solver& s = compiler().getSolver();
  // SMT-LIB 2 has no exponent notation: the time is written with a fixed
  // number of decimals.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", checkTime);
  out << " :checks " << checks << "\n :conflicts " << s.conflicts << "\n :decisions " << s.decisions
      << "\n :propagations " << s.propagations << "\n :check-time " << seconds << "\n :boolean-variables " << s.nVars()
      << "\n :clauses " << s.nClauses() << "\n";
  if (optimizeSteps > 0) out << " :optimization-steps " << optimizeSteps << "\n";
  printEngineStatistics(out);
}
