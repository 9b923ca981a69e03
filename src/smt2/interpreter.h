// The SMT-LIB 2 command interpreter: runs the commands of a script against
// one engine and writes the responses. Assertions are kept as written (to
// check every model against them) and compiled into the engine at once.
// Incremental use: each push level has a selector literal; an assertion made
// above level 0 is the clause (not selector or assertion), the selectors of
// the open levels are assumed at each check, and a pop disables its selectors
// for good, so the engine keeps everything it learnt. Named assertions get a
// tracking literal each when unsat cores are on; the core is the set of
// tracked assertions among the engine's failed assumptions.
#pragma once

#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/smtEngine.h"
#include "smt2reader/sexpr.h"
#include "smt2/symbols.h"
#include "smt2/termCompiler.h"

class Smt2Interpreter {
public:
  // Responses go to `out` (the regular output channel until a script changes
  // it); the declared-status diagnostics to `diagnostics`.
  Smt2Interpreter(std::ostream& out, std::ostream& diagnostics, EngineKind kind, double timeLimitSeconds);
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
  std::ostream& output() { return *regular; }

private:
  struct Level {
    Lit selector;
    std::size_t assertions;  // sizes of the lists when the level was opened
    std::size_t tracked;
    SExprPool::Mark store;
  };
  struct Assertion {
    SRef term;  // in the store
    unsigned level;
  };
  struct TrackedAssertion {
    std::string name;
    Lit tracker;
  };
  struct Assumption {
    SRef term;  // in the store
    Lit lit;
  };
  enum class LastAnswer { None, Sat, Unsat, Unknown };

  void executeCommand(const SExprPool& pool, SRef c, std::string_view name);
  void newEngine();
  void resetAssertions();
  void resetAll();
  TermCompiler termCompiler();
  void success();
  void defineNamed(const std::string& name, const TermValue& v, const SExprPool& pool, SRef at);
  void declare(const SExprPool& pool, SRef nameRef, Sort sort, const std::string& what);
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

  // Checks the model against every assertion and assumption as written.
  void verifyModel();
  // Drops from `core` the tracked assertions not needed for unsat, as long as
  // the extra checks stay cheap.
  void shrinkCore(std::vector<Lit>& selectors, std::vector<Lit>& core);

  std::ostream& stdOut;
  std::ostream& diagnostics;
  std::ostream* regular;
  std::unique_ptr<std::ofstream> regularFile;
  EngineKind engineKind;
  double timeLimit;

  std::unique_ptr<SmtEngine> engine;
  SymbolTable symbols;
  InternalNames names;
  SExprPool store;  // definition bodies, assertions and assumptions as written
  std::vector<Level> levels;
  std::vector<Assertion> assertions;
  std::vector<TrackedAssertion> tracked;
  std::vector<Assumption> assumptions;  // of the last check-sat-assuming

  // Options.
  bool printSuccess = false;
  bool produceModels = false;
  bool produceUnsatCores = false;
  bool produceUnsatAssumptions = false;
  bool produceAssignments = false;
  bool globalDeclarations = false;
  unsigned long randomSeed = 0;
  unsigned long verbosity = 0;
  std::string regularChannel = "stdout";
  std::string diagnosticChannel = "stderr";
  std::string logic;
  std::string declaredStatus;  // :status for the next check-sat
  unsigned statusLine = 0;

  // The last check.
  LastAnswer last = LastAnswer::None;
  bool modelCurrent = false;  // no assertion-stack change since a sat answer
  std::vector<std::string> lastCore;
  std::vector<std::string> lastFailedAssumptions;  // as written
  std::string lastReasonUnknown;

  bool exited = false;
  bool contradicted = false;
  bool stopOnErrors = false;
  unsigned checks = 0;
  unsigned long long totalChecks = 0;
};

// Version and name reported by get-info and --version.
extern const char* const kSmt2SolverName;
extern const char* const kSmt2SolverVersion;
