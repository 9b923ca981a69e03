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

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/formulaCompiler.h"
#include "numbers/fastRationals.h"
#include "sat/SolverTypes.h"
#include "support/deadline.h"

enum class EngineKind { Online, Offline };
enum class Answer { Sat, Unsat, Unknown };

// An objective of optimize(): the linear term sum c_i * x_i + constant over
// numeric variables (indices of compiler().numVarNames()), to be made as
// large (maximize) or as small as the formula allows.
struct Objective {
  std::vector<std::pair<unsigned, FastRational>> terms;  // no zero coefficient
  FastRational constant;
  bool maximize = true;
};

// The optimum of one objective, exact.
struct Optimum {
  enum Kind { Finite, Unbounded };
  Kind kind = Finite;  // Unbounded: +oo when maximising, -oo when minimising
  FastRational value;  // Finite: the maximum or minimum, or the supremum or infimum
  // Finite: 0 when some model attains value; -1 for a supremum that strict
  // bounds keep out of reach (value - ε), +1 for such an infimum (value + ε).
  int epsilon = 0;
};

// How several objectives are combined: each one optimised with the optima of
// those before it kept (lexicographic), or each on its own (box).
enum class ObjectivePriority { Lexicographic, Box };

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

  // Optimisation (optimizer.cpp). Whether this engine can optimise: the
  // online engine can, the offline one cannot (optimize() then answers
  // Unknown, reason "optimisation needs the online engine").
  virtual bool canOptimize() const { return false; }

  // A budget of conflicts for the checks from now on (0: none): a check
  // that spends it answers Unknown with the reason "budget". Returns false
  // when this engine keeps no budget (the offline one).
  virtual bool setConflictBudget(std::uint64_t) { return false; }
  virtual bool budgetSpent() const { return false; }
  // Decides the clauses under the assumptions like check(); on Sat also
  // finds the optimum of every objective, in the given priority, and
  // optima() has one Optimum per objective. The model is then one that
  // attains every attained optimum (lexicographic; box: the last
  // objective's), and lies within the stated bound of the others. An
  // optimum is certified by a final Unsat check of "strictly better", whose
  // conflicts are checked like any other. The time limit covers the whole
  // call. Lexicographic: an objective whose optimum is unbounded or not
  // attained does not restrict the objectives after it.
  // `found`, when given, is called as soon as the optimum of objective i is
  // known, with the model that attains it in place (for checking it).
  Answer optimize(const std::vector<Lit>& assumptions, const std::vector<Objective>& objectives,
                  ObjectivePriority priority, const std::function<void(std::size_t, const Optimum&)>& found = nullptr);
  const std::vector<Optimum>& optima() const { return lastOptima; }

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

  // What an engine that can optimise provides. While an objective is set,
  // each Sat decide() also optimises the objective over the region of the
  // model it found (the bounds of its decided atoms) and leaves the
  // optimised values in the model; regionOptimum() then tells the
  // objective's value there (with its infinitesimal part), or that a ray of
  // the region improves it without end, or that the deadline cut it short.
  struct RegionOptimum {
    enum Kind { Optimal, Unbounded, Interrupted };
    Kind kind = Interrupted;
    coordinateQ value;
  };
  virtual void setObjective(const Objective*) {}
  virtual RegionOptimum regionOptimum() const { return RegionOptimum(); }

private:
  // check() under a given deadline.
  Answer checkUntil(const std::vector<Lit>& assumptions, const Deadline& deadline);
  // One objective by linear search: check, note the region's optimum, demand
  // strictly better under a fresh selector, until Unsat. Sat leaves the best
  // model in place and its optimum in *found.
  Answer optimizeOne(const std::vector<Lit>& assumptions, const Objective& objective, const Deadline& deadline,
                     Optimum* found);

  // Fixes the infinitesimal of the symbolic model and stores the rational
  // values of the numeric variables; checks every decided atom exactly.
  void concretiseModel(const std::vector<coordinateQ>& values);

  double timeLimit = 0;
  std::vector<FastRational> realModel;
  std::vector<lbool> boolModel;
  // concretiseModel's: which propositions are linear atoms (they never
  // change meaning), of the first isAtom.size(); the atoms among the first
  // rootSeen assignments at level 0 (they stay); the atoms of the model.
  std::vector<char> isAtom;
  size_t rootSeen = 0;
  std::vector<size_t> rootAtoms;
  std::vector<size_t> decidedAtoms;
  std::vector<Lit> failedAssumptions;
  std::string unknownReason;
  unsigned checks = 0;
  double checkTime = 0;
  std::vector<Optimum> lastOptima;
  unsigned optimizeSteps = 0;  // checks made by optimize(), for the statistics
};
