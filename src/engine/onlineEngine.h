// The online engine: the exact simplex inside the SAT search (theory
// propagation, conflicts on partial assignments, backtracking that keeps the
// basis). It owns its SAT solver with the theory attached and the formula
// compiler that builds into it; atoms compiled between checks are handed to
// the theory when the next check starts. Facts are unit clauses, whose bounds
// the theory asserts once at level 0. An objective set for optimisation is
// handed to the solver as the theory variable of its form.
#pragma once

#include "engine/engine.h"
#include "theory/onlineSolver.h"

class OnlineEngine : public Engine {
public:
  OnlineEngine();

  EngineKind kind() const override { return EngineKind::Online; }
  FormulaCompiler& compiler() override { return formulas; }
  const FormulaCompiler& compiler() const override { return formulas; }
  void addFact(Lit p) override;

  // The solver and its theory, for tests and statistics.
  const OnlineSolver& solver() const { return sat; }

  bool canOptimize() const override { return true; }
  bool setConflictBudget(std::uint64_t conflicts) override {
    sat.setConflictBudget(conflicts);
    return true;
  }
  bool budgetSpent() const override { return sat.budgetSpent(); }

protected:
  Answer decide(const vec<Lit>& assumptions, const Deadline& deadline) override;
  std::vector<coordinateQ> symbolicModel() const override;
  void printEngineStatistics(std::ostream& out) const override;
  void setObjective(const Objective* objective) override;
  RegionOptimum regionOptimum() const override;

private:
  // Hands the atoms compiled since the last check to the theory.
  void registerNewAtoms();

  OnlineSolver sat;
  FormulaCompiler formulas{sat};
  size_t registeredProps = 0;  // propositions already known to the theory
  // The objective set, as the theory variable of its normalised form F:
  // objective = F / objectiveScale + constant.
  const Objective* objective = nullptr;
  TVar objectiveVar = TVar::none();
  FastRational objectiveScale;
};
