// Optimisation modulo linear real arithmetic, on top of the checks of
// engine.cpp: Engine::optimize and its linear search. Each check with an
// objective set makes the engine optimise the objective over the region of
// the model it finds (the bounds of the decided atoms, in the exact simplex,
// strict bounds kept as infinitesimals: onlineEngine.cpp and
// theory/simplexOptimize.cpp). The search then demands "strictly better than
// the best so far" with a new atom, guarded by a selector of this call, and
// checks again; the first Unsat proves the best value optimal (its conflicts
// are checked against their certificates like every other), and a region
// whose optimum is unbounded settles it at once, since every point of the
// region satisfies the formula. The best model is restored at the end; the
// selectors are made false for good, so what the checks learnt stays valid.
#include <utility>

#include "engine/engine.h"
#include "support/internalError.h"

namespace {

// The literal of `objective` op c, where the objective's constant is moved
// to the right-hand side; strict turns <= into < and >= into >.
Lit objectiveAtom(FormulaCompiler& fc, const Objective& objective, comparator op, bool strict, const FastRational& c) {
  LinearForm<FastRational> form(fc.numVarNames());
  for (const auto& term : objective.terms) form[term.first] = term.second;
  const FastRational rhs = c - objective.constant;
  // x < c is not (x >= c), x > c is not (x <= c).
  if (strict) return ~fc.getPropLit(Proposition(LinearConstraint(form, -op, rhs)));
  return fc.getPropLit(Proposition(LinearConstraint(form, op, rhs)));
}

}  // namespace

Answer Engine::optimizeOne(const std::vector<Lit>& assumptions, const Objective& objective, const Deadline& deadline,
                           Optimum* found) {
  if (objective.terms.empty()) {
    // A constant: every model attains it.
    const Answer answer = checkUntil(assumptions, deadline);
    found->kind = Optimum::Finite;
    found->value = objective.constant;
    found->epsilon = 0;
    return answer;
  }
  FormulaCompiler& fc = compiler();
  std::vector<Lit> trial = assumptions;
  Lit selector = lit_Undef;
  bool haveBest = false;
  std::vector<FastRational> bestReal;
  std::vector<lbool> bestBool;
  Answer result = Answer::Unknown;
  setObjective(&objective);
  for (;;) {
    const Answer answer = checkUntil(trial, deadline);
    if (answer == Answer::Unknown) {
      result = Answer::Unknown;
      break;
    }
    if (answer == Answer::Unsat) {
      result = haveBest ? Answer::Sat : Answer::Unsat;
      break;
    }
    const RegionOptimum region = regionOptimum();
    if (region.kind == RegionOptimum::Interrupted) {
      result = Answer::Unknown;
      break;
    }
    ++optimizeSteps;
    haveBest = true;
    bestReal = realModel;
    bestBool = boolModel;
    if (region.kind == RegionOptimum::Unbounded) {
      found->kind = Optimum::Unbounded;
      result = Answer::Sat;
      break;
    }
    // At an optimum every strict bound that holds the objective back pulls
    // its infinitesimal against the direction of improvement.
    const int e = region.value.epsilonCoefficient.sign();
    if (e != 0 && (e > 0) == objective.maximize) internalError("an optimum with an infinitesimal beyond it");
    found->kind = Optimum::Finite;
    found->value = region.value.standardValue;
    found->epsilon = e;
    // Strictly better: beyond the value when it is attained; when it is a
    // supremum (infimum) out of reach, the value itself is better.
    const comparator op = objective.maximize ? GREATER_OR_EQUAL : LESS_OR_EQUAL;
    const Lit better = objectiveAtom(fc, objective, op, e == 0, found->value);
    if (selector == lit_Undef) {
      selector = fc.newAuxiliary();
      trial.push_back(selector);
    }
    fc.addBinaryClause(~selector, better);
  }
  setObjective(nullptr);
  if (selector != lit_Undef) addFact(~selector);
  if (result == Answer::Sat) {
    realModel = std::move(bestReal);
    boolModel = std::move(bestBool);
    failedAssumptions.clear();
    unknownReason.clear();
  } else if (result == Answer::Unknown && unknownReason.empty()) {
    unknownReason = "timeout";
  }
  return result;
}

Answer Engine::optimize(const std::vector<Lit>& assumptions, const std::vector<Objective>& objectives,
                        ObjectivePriority priority, const std::function<void(std::size_t, const Optimum&)>& onFound) {
  lastOptima.clear();
  Deadline deadline;
  if (timeLimit != 0) deadline.setAfter(timeLimit);
  if (objectives.empty()) return checkUntil(assumptions, deadline);
  if (!canOptimize()) {
    realModel.clear();
    boolModel.clear();
    failedAssumptions.clear();
    unknownReason = "optimisation needs the online engine";
    return Answer::Unknown;
  }
  FormulaCompiler& fc = compiler();
  std::vector<Lit> assumed = assumptions;
  // Lexicographic: the attained optima found so far are kept under a
  // selector of this call.
  Lit keep = lit_Undef;
  Answer answer = Answer::Sat;
  std::vector<Optimum> found;
  for (std::size_t i = 0; i < objectives.size(); ++i) {
    const Objective& objective = objectives[i];
    Optimum optimum;
    answer = optimizeOne(assumed, objective, deadline, &optimum);
    if (answer != Answer::Sat) {
      if (answer == Answer::Unsat && i > 0 && priority == ObjectivePriority::Lexicographic)
        internalError("the optima of the earlier objectives made the formula unsatisfiable");
      break;
    }
    found.push_back(optimum);
    if (onFound) onFound(i, optimum);
    if (priority == ObjectivePriority::Lexicographic && i + 1 < objectives.size() && optimum.kind == Optimum::Finite &&
        optimum.epsilon == 0) {
      if (keep == lit_Undef) {
        keep = fc.newAuxiliary();
        assumed.push_back(keep);
      }
      const comparator op = objective.maximize ? GREATER_OR_EQUAL : LESS_OR_EQUAL;
      fc.addBinaryClause(~keep, objectiveAtom(fc, objective, op, false, optimum.value));
    }
  }
  if (keep != lit_Undef) addFact(~keep);
  if (answer == Answer::Sat) lastOptima = std::move(found);
  return answer;
}
