// The decision engine behind hylra-smt2: a formula compiler whose clauses and
// atoms are decided, on request, by one of two engines. The online engine runs
// the exact simplex inside the SAT search (theory propagation, conflicts on
// partial assignments, backtracking that keeps the basis); the offline engine
// is hylra's loop (complete SAT model, simplex check, one conflict clause per
// round), run silently. Clauses and atoms may be added between checks; a check
// never undoes what earlier ones learnt.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "compiler/formulaCompiler.h"
#include "numbers/fastRationals.h"
#include "sat/SolverTypes.h"

enum class EngineKind { Online, Offline };
enum class Answer { Sat, Unsat, Unknown };

class OnlineSolver;

class SmtEngine {
public:
  explicit SmtEngine(EngineKind kind);
  ~SmtEngine();
  SmtEngine(const SmtEngine&) = delete;
  SmtEngine& operator=(const SmtEngine&) = delete;

  EngineKind kind() const { return online ? EngineKind::Online : EngineKind::Offline; }

  // Literals, atoms and clauses are built through the compiler. Between two
  // checks the SAT solver is at decision level 0, so clauses may be added at
  // any time outside check().
  FormulaCompiler& compiler() { return *formulaCompiler; }
  const FormulaCompiler& compiler() const { return *formulaCompiler; }

  // Limits: wall-clock seconds per check (0: none); check() then answers
  // Unknown with reasonUnknown() "timeout".
  void setTimeLimit(double seconds) { timeLimit = seconds; }
  void setRandomSeed(unsigned seed);

  // Decides the clauses added so far together with the assumptions (literals
  // that must be true). Every Sat answer comes with a model that was checked
  // exactly against every decided atom; every Unsat answer of the theory was
  // checked against its certificate.
  Answer check(const std::vector<Lit>& assumptions);

  // After Sat. Literals the model leaves open read as false.
  bool boolValue(Lit p) const;
  // The exact value of numeric variable i (an index of compiler().numVarNames()),
  // the infinitesimal of strict bounds replaced by a small enough positive
  // rational; variables without a value read 0.
  FastRational realValue(unsigned i) const;

  // After Unsat: assumptions, as given to check(), whose conjunction with the
  // clauses is unsatisfiable (empty when the clauses alone are).
  const std::vector<Lit>& unsatAssumptions() const { return failedAssumptions; }

  // After Unknown: "timeout" or "incomplete".
  const std::string& reasonUnknown() const { return unknownReason; }

  // Statistics of all checks so far as SMT-LIB 2 attribute lines:
  // " :conflicts 12" and so on, one per line.
  void printStatistics(std::ostream& out) const;

private:
  // Hands the atoms compiled since the last check to the online theory.
  void registerNewAtoms();
  // Fixes the infinitesimal of the last theory model and stores the rational
  // values of the numeric variables; checks every decided atom exactly.
  void concretiseModel(const std::vector<coordinateQ>& values);

  OnlineSolver* online = nullptr;  // owned by formulaCompiler (its SAT solver), or null
  std::unique_ptr<FormulaCompiler> formulaCompiler;
  double timeLimit = 0;
  std::vector<FastRational> realModel;
  std::vector<lbool> boolModel;
  std::vector<Lit> failedAssumptions;
  std::string unknownReason;
  size_t registeredProps = 0;  // propositions already known to the online theory
  unsigned checks = 0;
  double checkTime = 0;
};
