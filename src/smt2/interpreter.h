// The SMT-LIB 2 command interpreter: reads the commands of a script, runs each
// against one engine and writes the responses. It holds the session together:
// the options (options.h), the assertion stack with the symbols and the terms
// as written (assertionStack.h), the term compiler that turns terms into the
// engine's literals (termCompiler.h), and what the last check-sat found. Every
// sat answer is first checked against the assertions and assumptions as
// written (modelEvaluator.h). The objectives of minimize and maximize turn
// check-sat into optimisation (objectives.h, interpreterObjectives.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "smt2/assertionStack.h"
#include "smt2/modelEvaluator.h"
#include "smt2/objectives.h"
#include "smt2/options.h"
#include "smt2/symbols.h"
#include "smt2/termCompiler.h"
#include "smt2reader/sexpr.h"

class Smt2Interpreter {
public:
  // The output channels "stdout" and "stderr" are `out` and `err`; responses
  // go to the regular channel (at first `out`), diagnostics to the diagnostic
  // channel (at first `err`).
  // With `store`, the session keeps its terms there instead of in a store
  // of its own (see AssertionStack::shareStore).
  Smt2Interpreter(std::ostream& out, std::ostream& err, EngineKind kind, double timeLimitSeconds,
                  SExprPool* store = nullptr);
  ~Smt2Interpreter();

  // Reads and runs commands until the input ends or (exit). With stopOnError
  // (reading a file) the first error ends the run. Returns the exit status:
  // 0, 1 after an error that ended the run, 2 when reading the input failed,
  // 3 when an answer contradicted a declared :status.
  int run(SExprReader& reader, bool stopOnError);

  // Runs one command; throws Smt2Error.
  void execute(const SExprPool& pool, SRef command);

  bool exitRequested() const { return exited; }
  bool statusContradicted() const { return contradicted; }
  void printStatistics(std::ostream& out) const;
  // Where the responses go now.
  std::ostream& output() { return options.regular(); }

  // For tests: `observer` sees every seed handed to the engine, as the engine
  // gets it.
  void observeEngineSeed(std::function<void(unsigned)> observer) { seedObserver = std::move(observer); }
  // For tests: the engine, to see what was compiled into it.
  const Engine& currentEngine() const { return *engine; }

  // The session as a library sees it (src/api). It builds its terms in the
  // store and runs commands made of them: such a command's terms are
  // compiled where they are, not copied.
  enum class LastAnswer { None, Sat, Unsat, Unknown };
  LastAnswer lastAnswer() const { return last; }
  SExprPool& store() { return stack.store(); }
  const AssertionStack& assertionStack() const { return stack; }
  // The values of `terms` in the model of the last check, as get-value
  // computes them; throws Smt2Error when there is no current model.
  std::vector<ModelValue> values(const SExprPool& pool, const std::vector<SRef>& terms);
  // The values of declared constants, by their index in
  // assertionStack().symbols().all() (each alive and declared), into `out`
  // (its numbers reused); as values() with their names, without looking them
  // up. `at` places the error when there is no current model.
  void declaredValues(const SExprPool& pool, SRef at, const std::vector<std::uint32_t>& symbols,
                      std::vector<ModelValue>& out);
  // After unsat: the names of the core and the positions, in the list of
  // check-sat-assuming, of the failed assumptions. After unknown: the reason.
  const std::vector<std::string>& unsatCore() const { return lastCore; }
  const std::vector<std::size_t>& failedAssumptionIndices() const { return lastFailedIndices; }
  const std::string& reasonUnknown() const { return lastReasonUnknown; }
  // After sat with objectives declared: their optima, one per objective in
  // the order they were declared (empty when none were declared).
  const std::vector<Optimum>& optima() const { return lastOptima.optima; }
  // The time limit of each check from now on (as --timeout).
  void setTimeLimit(double seconds);
  // Conflicts a check at level 0 may spend before the rows implied by
  // guarded values (guardedValues.h) join the search; 0: they join before
  // the first check that finds them pending.
  static constexpr std::uint64_t kSearchBeforeRows = 300;
  void setSearchBeforeRows(std::uint64_t conflicts) { searchBeforeRows = conflicts; }

private:
  struct Assumption {
    SRef term;  // in the store
    Lit lit;
  };

  void executeCommand(const SExprPool& pool, SRef c, std::string_view name);
  // The engine is made here and nowhere else.
  void newEngine();
  void seedEngine();
  void resetAssertions();
  void resetAll();
  TermCompiler termCompiler();
  // Runs compile with a fresh term compiler (terms it compiles are kept in
  // the store first) and returns what it named; when compile throws, the
  // store drops what was kept since.
  TermCompiler::NamedTerms compileKept(const std::function<void(TermCompiler&, SExprPool& store)>& compile);
  void success();
  // A fresh engine literal (Bool) or numeric variable (Real) for a declared
  // symbol.
  void bind(Symbol& s);
  void declare(const SExprPool& pool, SRef nameRef, Sort sort);
  // Defines what one compilation named.
  void defineNamed(TermCompiler::NamedTerms named);
  Sort parseSort(const SExprPool& pool, SRef r) const;
  void checkName(const SExprPool& pool, SRef nameRef) const;
  void requireModel(const SExprPool& pool, SRef at) const;

  void cmdSetLogic(const SExprPool& pool, SRef c);
  void cmdSetOption(const SExprPool& pool, SRef c);
  void cmdGetOption(const SExprPool& pool, SRef c);
  void cmdSetInfo(const SExprPool& pool, SRef c);
  void cmdGetInfo(const SExprPool& pool, SRef c);
  void cmdDeclareFun(const SExprPool& pool, SRef c, bool isConst);
  void cmdDefineFun(const SExprPool& pool, SRef c);
  void cmdAssert(const SExprPool& pool, SRef c);
  // Adds the rows of completed families of guarded values (guardedValues.h),
  // as permanent facts or, when `condition` is not lit_Undef, under it; and
  // the bit variables they use (definitions, always at level 0).
  void linkGuardedValues(const std::vector<GuardedValues::Row>& rows, Lit condition);
  // Rows of guarded values and where they hold: always (lit_Undef), or
  // under an assumption's literal.
  struct RowsUnder {
    std::vector<GuardedValues::Row> rows;
    Lit condition;
  };
  // optimize(), with the pending rows and those of this check's assumptions
  // linked when a first search spends searchBeforeRows conflicts.
  Answer decideWithRows(const std::vector<Lit>& assumed, std::vector<RowsUnder> assumedRows);
  void cmdCheckSat(const SExprPool& pool, SRef c, bool assuming);
  void cmdPush(const SExprPool& pool, SRef c);
  void cmdPop(const SExprPool& pool, SRef c);
  void cmdGetModel(const SExprPool& pool, SRef c);
  void cmdGetValue(const SExprPool& pool, SRef c);
  void cmdGetAssignment(const SExprPool& pool, SRef c);
  void cmdGetUnsatCore(const SExprPool& pool, SRef c);
  void cmdGetUnsatAssumptions(const SExprPool& pool, SRef c);
  void cmdEcho(const SExprPool& pool, SRef c);
  void cmdResetAssertions(const SExprPool& pool, SRef c);
  // Objectives (interpreterObjectives.cpp).
  void cmdObjective(const SExprPool& pool, SRef c, bool maximize);
  void cmdGetObjectives(const SExprPool& pool, SRef c);
  // The check of check-sat: Engine::check, or Engine::optimize while
  // objectives are declared, every optimum checked on its model as written
  // before it is kept.
  Answer optimize(const std::vector<Lit>& assumed);

  // Checks the model against every assertion and assumption as written.
  void verifyModel();
  // With :verbosity 1 or more, a line on the diagnostic channel for each
  // check-sat; from 2 on, the engine's statistics after it.
  void reportCheck(const char* answer, double seconds);

  Options options;
  EngineKind engineKind;
  double timeLimit;
  std::function<void(unsigned)> seedObserver;

  std::unique_ptr<Engine> engine;
  InternalNames names;  // of the engine's variables
  AssertionStack stack;
  DivisionsByZero divisions;           // the terms (/ t 0) in scope
  KnownBounds knownBounds;             // set by the permanent facts (unnamed level-0 assertions) until reset
  GuardedValues guardedValues;         // implications among the permanent facts, until reset
  std::vector<RowsUnder> pendingRows;  // of the permanent facts, until a check at level 0 needs them
  std::uint64_t searchBeforeRows = kSearchBeforeRows;
  std::unordered_map<Var, unsigned> bitVariables;  // engine variable -> its 0/1 numeric variable (guardedValues.h)
  std::uint64_t guardedRows = 0;                   // rows linkGuardedValues added
  std::vector<Assumption> assumptions;             // of the last check-sat-assuming
  std::string logic;
  std::string declaredStatus;  // :status for the next check-sat
  unsigned statusLine = 0;

  // The last check.
  LastAnswer last = LastAnswer::None;
  bool modelCurrent = false;  // no assertion-stack change since a sat answer
  // The evaluator of the model check, kept for get-value and get-assignment
  // (and values()) until any other command: a script that asks for many
  // named terms of nested lets evaluates each environment once.
  std::unique_ptr<ModelEvaluator> evaluatorKept;
  ModelEvaluator& modelEvaluator();
  std::vector<std::string> lastCore;
  std::vector<std::string> lastFailedAssumptions;  // as written
  std::vector<std::size_t> lastFailedIndices;      // their positions in the list
  std::string lastReasonUnknown;
  ObjectiveList objectives;  // declared by minimize and maximize, scoped like assertions
  FoundOptima lastOptima;    // of the last check-sat that answered sat

  bool exited = false;
  bool contradicted = false;
  bool stopOnErrors = false;
  unsigned checks = 0;
};

// Version and name reported by get-info and --version.
extern const char* const kSmt2SolverName;
extern const char* const kSmt2SolverVersion;
