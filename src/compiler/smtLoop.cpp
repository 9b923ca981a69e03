// The SMT loop: the SAT solver proposes a model, every decided linear atom
// becomes a bound on its simplex variable, and the simplex either accepts the
// bounds (satisfiable) or names a contradicting row, whose reasons become a
// conflict clause for the next round.
#include <sys/time.h>

#include <cstdlib>
#include <iostream>

#include "compiler/formulaCompiler.h"
#include "simplex/fastSimplex.h"

namespace {

double elapsed(const timeval& t1, const timeval& t2) {
  return (t2.tv_sec - t1.tv_sec) + (t2.tv_usec - t1.tv_usec) * 1e-6;
}

const char* lboolText(lbool b) {
  if (b == l_True) return "true";
  if (b == l_False) return "false";
  return "undef";
}

}  // namespace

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
    const coordinateQ c(ct.rhsPart());
    bool holds;
    if (ct.getComparator() == LESS_OR_EQUAL)
      holds = v == l_True ? value <= c : c < value;
    else
      holds = v == l_True ? c <= value : value < c;
    if (!holds) {
      std::cerr << "internal error: the simplex model violates the atom of #" << i << std::endl;
      abort();
    }
  }
}

bool FormulaCompiler::solve(vec<Lit>& assumptions) {
  timeval t1, t2;

  gettimeofday(&t1, nullptr);
  collectForms();
  genTrivialTheoryPropagation();
  gettimeofday(&t2, nullptr);
  const double gen_theory_time = elapsed(t1, t2);

  const unsigned n = static_cast<unsigned>(numVarNames().size());
  const unsigned m = static_cast<unsigned>(forms.size());

  std::vector<std::string> simplexVarNames(numVarNames());
  simplexVarNames.resize(m);

  gettimeofday(&t1, nullptr);
  FastSimplex simplex(simplexVarNames, n, true);
  for (unsigned i = n; i < m; ++i) simplex.assignBasic(i, LinearForm<FastRational>(forms.revGet(i).getForm()));
  const SimplexQ::_internalState resetState(simplex.getInternalState());
  gettimeofday(&t2, nullptr);
  const double simplex_init_time = elapsed(t1, t2);

  double sat_time = 0, simplex_setup_time = 0, simplex_solve_time = 0;
  std::vector<Lit> lowerBoundProps, upperBoundProps;
  bool solution;

  for (;;) {
    std::cout << "SMT loop" << std::endl;
    lowerBoundProps.assign(m, lit_Undef);
    upperBoundProps.assign(m, lit_Undef);

    gettimeofday(&t1, nullptr);
    if (!solver.solve(assumptions)) {
      solution = false;
      break;
    }
    gettimeofday(&t2, nullptr);
    sat_time += elapsed(t1, t2);
    std::cout << "starting simplex" << std::endl;

    gettimeofday(&t1, nullptr);
    simplex.setInternalState(resetState);
    const int nVars = solver.nVars();
    for (int i = 0; i < nVars && simplex.isSatisfied(); ++i) {
      const Proposition& prop = propVars.revGet(i);
      if (prop.getKind() != Proposition::LINEAR) continue;
      const lbool v = modelValue(static_cast<Var>(i));
      if (v == l_Undef) continue;
      const unsigned k = prop.getSimplexVariable();
      const LinearConstraint& ct = prop.getLinearConstraint();
      const FastRational& c = ct.rhsPart();
      // The recorded reason is always the literal that is true in the model.
      if (ct.getComparator() == LESS_OR_EQUAL) {
        if (v == l_True) {
          if (simplex.assertUpperBound(k, upperBoundQ(coordinateQ(c, FastRational(0))))) upperBoundProps[k] = Lit(i);
        } else {
          if (simplex.assertLowerBound(k, lowerBoundQ(coordinateQ(c, FastRational(1))))) lowerBoundProps[k] = ~Lit(i);
        }
      } else {
        if (v == l_True) {
          if (simplex.assertLowerBound(k, lowerBoundQ(coordinateQ(c, FastRational(0))))) lowerBoundProps[k] = Lit(i);
        } else {
          if (simplex.assertUpperBound(k, upperBoundQ(coordinateQ(c, FastRational(-1))))) upperBoundProps[k] = ~Lit(i);
        }
      }
    }
    gettimeofday(&t2, nullptr);
    simplex_setup_time += elapsed(t1, t2);

    gettimeofday(&t1, nullptr);
    const bool ret = simplex.check();
    gettimeofday(&t2, nullptr);
    simplex_solve_time += elapsed(t1, t2);
    simplex.printStatistics(std::cout);

    if (ret) {
      verifyTheoryModel(simplex);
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
      if (a != mv) {
        std::cerr << "incoherent assignment for #" << i << ": " << lboolText(a) << " != " << lboolText(mv) << std::endl;
        abort();
      }
      clause.push(a == l_True ? ~Lit(i) : Lit(i));
    }
    std::cout << "clause size: " << clause.size() << std::endl;
    addClause(clause);
  }

  std::cout << "gen_theory: " << gen_theory_time << " sat: " << sat_time << " simplex_setup: " << simplex_setup_time
            << " simplex_init: " << simplex_init_time << " simplex_solve: " << simplex_solve_time << std::endl;
  return solution;
}
