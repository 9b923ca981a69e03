// The SMT loop: the SAT solver proposes a model, every decided linear atom
// becomes a bound on its simplex variable, and the simplex either accepts the
// bounds (satisfiable) or names a contradicting row, whose reasons become a
// conflict clause for the next round.
#include <iostream>
#include <string>

#include "compiler/formulaCompiler.h"
#include "linear/atomBound.h"
#include "simplex/fastSimplex.h"
#include "support/internalError.h"
#include "support/stageTimer.h"

template <class Simplex>
void FormulaCompiler::verifyConflict(const Simplex& simplex, const std::vector<std::string>& simplexVarNames,
                                     const std::vector<Lit>& lowerBoundProps,
                                     const std::vector<Lit>& upperBoundProps) const {
  // The bound that a reason literal states on simplex variable k, read from the
  // literal's own atom; lower is true for a lower bound.
  auto boundOf = [&](Lit reason, unsigned k, bool lower) {
    if (var(reason) < 0 || static_cast<size_t>(var(reason)) >= propVars.size())
      internalError("theory conflict without reason");
    const Proposition& prop = propVars.revGet(var(reason));
    if (prop.getKind() != Proposition::LINEAR || prop.getSimplexVariable() != k)
      internalError("theory conflict with a reason on another variable");
    // The reason literal is true in the model: the atom holds unless it is negated.
    const AtomBound bound = atomBound(prop.getLinearConstraint(), !sign(reason));
    if (bound.lower != lower) internalError("theory conflict with a reason on the wrong side");
    return bound.value;
  };

  const unsigned r = simplex.getContradictionRow();
  const ContradictionKind kind = simplex.getContradictionKind();
  if (kind == BETWEEN_BOUNDS_CONTRADICTION) {
    if (!(boundOf(upperBoundProps[r], r, false) < boundOf(lowerBoundProps[r], r, true)))
      internalError("between-bounds conflict whose bounds are compatible");
    return;
  }
  const bool upper = kind == UPPER_BOUND_CONTRADICTION;
  if (!upper && kind != LOWER_BOUND_CONTRADICTION) internalError("theory conflict of unknown kind");

  // The row x_r = F follows from the definitions x_m = D_m of the form
  // variables: x_r - F is the combination of x_m - D_m by the tracker row.
  const unsigned n = static_cast<unsigned>(numVarNames().size());
  const LinearForm<FastRational>& row = simplex.getForm(r);
  LinearForm<FastRational> claimed(simplexVarNames);
  claimed.addMonomial(r, FastRational(1));
  claimed.addTimes(FastRational(-1), row);
  LinearForm<FastRational> derived(simplexVarNames);
  const LinearForm<FastRational>& tracker = simplex.getTrackerRow(r);
  for (auto it = tracker.begin(); it != tracker.end(); ++it) {
    const FastRational lambda(*it);
    if (lambda.isZero()) continue;
    const unsigned m = static_cast<unsigned>(it.index());
    if (m < n) internalError("tracker row names a numeric variable");
    derived.addMonomial(m, lambda);
    derived.addTimes(-lambda, LinearForm<FastRational>(forms.revGet(m).getForm()));
  }
  if (!(claimed == derived)) internalError("contradicting row does not follow from the form definitions");

  // The extreme value of F under the reason bounds lies beyond the bound of r.
  coordinateQ extreme;
  for (auto it = row.begin(); it != row.end(); ++it) {
    const FastRational a(*it);
    if (a.isZero()) continue;
    const unsigned j = static_cast<unsigned>(it.index());
    const bool useLower = (a.sign() > 0) == upper;
    extreme += a * boundOf(useLower ? lowerBoundProps[j] : upperBoundProps[j], j, useLower);
  }
  const coordinateQ own = boundOf(upper ? upperBoundProps[r] : lowerBoundProps[r], r, !upper);
  if (!(upper ? own < extreme : extreme < own)) internalError("theory conflict whose bounds are compatible");
}

template <class Simplex>
void FormulaCompiler::verifyTheoryModel(const Simplex& simplex) const {
  // Every decided atom must hold at the values of the numeric variables, the
  // infinitesimal taken as a symbolic positive number.
  const std::vector<Proposition>& props = propVars.rev();
  for (size_t i = 0; i < props.size(); ++i) {
    const Proposition& prop = props[i];
    if (prop.getKind() != Proposition::LINEAR) continue;
    const lbool v = modelValue(static_cast<Var>(i));
    if (v == l_Undef) continue;
    const LinearConstraint& ct = prop.getLinearConstraint();
    coordinateQ value;
    for (auto it = ct.linearPart().begin(); it != ct.linearPart().end(); ++it)
      value += FastRational(*it) * simplex.getCurrent(it.index());
    const bool holds = atomHolds(ct, v == l_True, value);
    if (!holds) internalError("the simplex model violates the atom of #" + std::to_string(i));
  }
}

bool FormulaCompiler::solve(vec<Lit>& assumptions) { return solve(assumptions, std::cout); }

bool FormulaCompiler::solve(vec<Lit>& assumptions, std::ostream& progress) {
  double gen_theory_time = 0, simplex_init_time = 0;
  {
    StageTimer timer(gen_theory_time);
    collectForms();
    genTrivialTheoryPropagation();
  }

  const unsigned n = static_cast<unsigned>(numVarNames().size());
  const unsigned m = static_cast<unsigned>(forms.size());

  std::vector<std::string> simplexVarNames(numVarNames());
  simplexVarNames.resize(m);

  Stopwatch initWatch;
  FastSimplex simplex(simplexVarNames, n, true);
  simplex.setProgress(progress);
  for (unsigned i = n; i < m; ++i) simplex.assignBasic(i, LinearForm<FastRational>(forms.revGet(i).getForm()));
  const SimplexQ::_internalState resetState(simplex.getInternalState());
  simplex_init_time = initWatch.seconds();

  // The solver variables of linear atoms, in increasing order: the only ones
  // that give bounds.
  std::vector<int> linearVars;
  for (size_t i = 0; i < propVars.size(); ++i)
    if (propVars.revGet(static_cast<int>(i)).getKind() == Proposition::LINEAR)
      linearVars.push_back(static_cast<int>(i));
  const int nVars = solver.nVars();

  double sat_time = 0, simplex_setup_time = 0, simplex_solve_time = 0;
  std::vector<Lit> lowerBoundProps, upperBoundProps;
  bool solution;
  stopped = false;

  for (;;) {
    if (solver.shouldStop()) {
      stopped = true;
      solution = false;
      break;
    }
    progress << "SMT loop" << std::endl;
    lowerBoundProps.assign(m, lit_Undef);
    upperBoundProps.assign(m, lit_Undef);

    // The SAT time counts the searches that found a model.
    const Stopwatch satWatch;
    if (!solver.solve(assumptions)) {
      stopped = solver.interrupted();
      solution = false;
      break;
    }
    sat_time += satWatch.seconds();
    progress << "starting simplex" << std::endl;

    {
      StageTimer timer(simplex_setup_time);
      simplex.setInternalState(resetState);
      for (size_t a = 0; a < linearVars.size() && simplex.isSatisfied(); ++a) {
        const int i = linearVars[a];
        const Proposition& prop = propVars.revGet(i);
        const lbool v = modelValue(static_cast<Var>(i));
        if (v == l_Undef) continue;
        const unsigned k = prop.getSimplexVariable();
        const AtomBound bound = atomBound(prop.getLinearConstraint(), v == l_True);
        // The recorded reason is always the literal that is true in the model.
        // An assertion that records a contradiction also returns true, so the
        // contradicting bound has its reason.
        const Lit reason = v == l_True ? Lit(i) : ~Lit(i);
        if (bound.lower) {
          if (simplex.assertLowerBound(k, lowerBoundQ(bound.value))) lowerBoundProps[k] = reason;
        } else {
          if (simplex.assertUpperBound(k, upperBoundQ(bound.value))) upperBoundProps[k] = reason;
        }
      }
    }

    bool ret;
    {
      StageTimer timer(simplex_solve_time);
      ret = simplex.check();
    }
    simplex.printStatistics(progress);

    if (ret) {
      verifyTheoryModel(simplex);
      lastNumericModel.clear();
      for (unsigned i = 0; i < n; ++i) lastNumericModel.push_back(simplex.getCurrent(i));
      solution = true;
      break;
    }

    // Explanation: the bounds that make the contradicting row infeasible.
    lboolAssignment assignment(static_cast<size_t>(nVars));
    const unsigned r = simplex.getContradictionRow();
    const ContradictionKind kind = simplex.getContradictionKind();
    if (kind == BETWEEN_BOUNDS_CONTRADICTION) {
      assignment.assign(lowerBoundProps[r]);
      assignment.assign(upperBoundProps[r]);
    } else {
      const bool upper = kind == UPPER_BOUND_CONTRADICTION;
      assignment.assign(upper ? upperBoundProps[r] : lowerBoundProps[r]);
      const LinearForm<FastRational>& row = simplex.getForm(r);
      for (auto it = row.begin(); it != row.end(); ++it) {
        const int s = FastRational(*it).sign();
        if (s == 0) continue;
        assignment.assign((s > 0) == upper ? lowerBoundProps[it.index()] : upperBoundProps[it.index()]);
      }
      const LinearForm<FastRational>& tracker = simplex.getTrackerRow(r);
      for (auto it = tracker.begin(); it != tracker.end(); ++it) {
        const int s = FastRational(*it).sign();
        if (s == 0) continue;
        assignment.assign((s > 0) == upper ? upperBoundProps[it.index()] : lowerBoundProps[it.index()]);
      }
    }

    // Conflict clause: the negation of the explanation, ordered by variable.
    vec<Lit> clause;
    for (int i = 0; i < nVars; ++i) {
      const lbool a = assignment[i];
      if (a == l_Undef) continue;
      const lbool mv = modelValue(static_cast<Var>(i));
      if (a != mv)
        internalError("incoherent assignment for #" + std::to_string(i) + ": " + lboolText(a) + " != " + lboolText(mv));
      clause.push(a == l_True ? ~Lit(i) : Lit(i));
    }
    verifyConflict(simplex, simplexVarNames, lowerBoundProps, upperBoundProps);
    progress << "clause size: " << clause.size() << std::endl;
    addClause(clause);
  }

  progress << "gen_theory: " << gen_theory_time << " sat: " << sat_time << " simplex_setup: " << simplex_setup_time
           << " simplex_init: " << simplex_init_time << " simplex_solve: " << simplex_solve_time << std::endl;
  return solution;
}
