// The offline engine: the facts and the assumptions of a check go to the SMT
// loop as its assumptions, under the deadline.
#include "engine/offlineEngine.h"

#include "simplex/GLPKSimplex.h"

OfflineEngine::OfflineEngine() : progress(silent) {}

OfflineEngine::OfflineEngine(std::ostream& progressOut) : progress(progressOut) {}

Answer OfflineEngine::decide(const vec<Lit>& assumptions, const Deadline& deadline) {
  vec<Lit> assumed;
  for (Lit p : facts) assumed.push(p);
  for (int i = 0; i < assumptions.size(); ++i) assumed.push(assumptions[i]);
  sat.deadline = &deadline;
  const bool found = formulas.solve(assumed, progress);
  sat.deadline = nullptr;
  // The loop's simplex (and its GLPK problem) lived only during solve();
  // GLPK's per-thread environment would otherwise outlive a thread that
  // ends normally, unfreed.
  releaseGlpkThreadState();
  if (formulas.interrupted()) return Answer::Unknown;
  return found ? Answer::Sat : Answer::Unsat;
}
