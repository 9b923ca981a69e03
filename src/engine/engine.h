// The decision engine behind hylra-smt2: one interface, two engines. Terms and
// formulas are compiled through the engine's formula compiler into literals,
// atoms and clauses; check() decides them under assumptions. The online
// engine (onlineEngine.h) runs the exact simplex inside the SAT search; the
// offline engine (offlineEngine.h) runs hylra's loop (complete SAT model,
// simplex check, one conflict clause per round). Clauses and atoms may be
// added between checks; a check never undoes what earlier ones learnt.
//
// Every Sat answer comes with a rational model that was checked exactly
// against every decided atom; every Unsat answer of the theory was checked
// against its certificate. Nothing above this interface needs to know which
// engine runs.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "compiler/formulaCompiler.h"
#include "numbers/fastRationals.h"
#include "sat/SolverTypes.h"
#include "support/deadline.h"

enum class EngineKind { Online, Offline };
enum class Answer { Sat, Unsat, Unknown };

class Engine {
public:
  static std::unique_ptr<Engine> create(EngineKind kind);
  virtual ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  virtual EngineKind kind() const = 0;

  // Literals, atoms and clauses are built through the compiler. Between two
  // checks the SAT solver is at decision level 0, so clauses may be added at
  // any time outside check().
  virtual FormulaCompiler& compiler() = 0;
  virtual const FormulaCompiler& compiler() const = 0;

  // Literal p holds in every check from now on.
  virtual void addFact(Lit p) = 0;

  // Wall-clock seconds allowed to each check (0: no limit; below 0: the limit
  // has passed when the check starts). Past it, check() answers Unknown with
  // reasonUnknown() "timeout".
  void setTimeLimit(double seconds) { timeLimit = seconds; }
  // Seed of the SAT solver's random decisions (0: the solver's own default).
  void setRandomSeed(unsigned seed);

  // Decides the clauses added so far together with the assumptions (literals
  // that must be true).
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

  // After an Unsat answer under kept and removable assumptions together:
  // drops the members of removable that the unsatisfiability does not need,
  // one at a time, each drop confirmed by a check that stays Unsat, within a
  // budget (64 checks, one second). Returns failed assumptions of the last
  // Unsat check: members of kept, and the removable ones that remain. The
  // model and failed assumptions of the engine are those of the last trial.
  std::vector<Lit> shrinkCore(const std::vector<Lit>& kept, const std::vector<Lit>& removable);

  // After Unknown: "timeout" or "incomplete".
  const std::string& reasonUnknown() const { return unknownReason; }

  // Statistics of all checks so far as SMT-LIB 2 attribute lines:
  // " :conflicts 12" and so on, one per line.
  void printStatistics(std::ostream& out) const;

protected:
  Engine() = default;

  // One decision under the assumptions, with deadline set or clear. Sat
  // leaves the SAT model in the solver and the values of the numeric
  // variables (with their infinitesimal parts) for symbolicModel().
  virtual Answer decide(const vec<Lit>& assumptions, const Deadline& deadline) = 0;
  virtual std::vector<coordinateQ> symbolicModel() const = 0;
  virtual void printEngineStatistics(std::ostream& out) const = 0;

private:
  // Fixes the infinitesimal of the symbolic model and stores the rational
  // values of the numeric variables; checks every decided atom exactly.
  void concretiseModel(const std::vector<coordinateQ>& values);

  double timeLimit = 0;
  std::vector<FastRational> realModel;
  std::vector<lbool> boolModel;
  std::vector<Lit> failedAssumptions;
  std::string unknownReason;
  unsigned checks = 0;
  double checkTime = 0;
};
