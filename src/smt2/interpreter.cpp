// The command interpreter of hylra-smt2: dispatch of the SMT-LIB 2 commands,
// the assertion stack (push/pop with selector literals), check-sat with the
// exact model check, models, values, unsat cores and assumptions, options and
// information, and the error responses.
#include "smt2/interpreter.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "smt2/modelEvaluator.h"
#include "smt2reader/smt2Error.h"
#include "support/internalError.h"

const char* const kSmt2SolverName = "hylra-smt2";
const char* const kSmt2SolverVersion = "0.1.0";

namespace {

[[noreturn]] void fail(const SExprPool& pool, SRef r, const std::string& message) {
  const SNode& n = pool.node(r);
  throw Smt2Error(n.line, n.column, message);
}

// Names the front end gives a meaning to; scripts cannot declare them.
bool isReserved(const std::string& name) {
  static const std::unordered_set<std::string> reserved = {
      "true", "false", "not", "and", "or",  "xor", "=>",     "=",      "distinct", "ite", "+", "-",  "*",    "/",
      "<=",   "<",     ">=",  ">",   "let", "!",   "forall", "exists", "match",    "par", "_", "as", "Bool", "Real"};
  return reserved.count(name) != 0;
}

std::string escapeString(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '"') r += '"';
    r += c;
  }
  return r;
}

bool parseBool(const SExprPool& pool, SRef r) {
  if (pool.isSymbol(r, "true")) return true;
  if (pool.isSymbol(r, "false")) return false;
  fail(pool, r, "expected true or false");
}

unsigned long parseNumeral(const SExprPool& pool, SRef r) {
  if (pool.kind(r) != SKind::Numeral || pool.text(r).size() > 18) fail(pool, r, "expected a numeral");
  return std::stoul(std::string(pool.text(r)));
}

}  // namespace

Smt2Interpreter::Smt2Interpreter(std::ostream& out, std::ostream& diagnostics, EngineKind kind, double timeLimitSeconds)
    : stdOut(out), diagnostics(diagnostics), regular(&out), engineKind(kind), timeLimit(timeLimitSeconds) {
  newEngine();
}

Smt2Interpreter::~Smt2Interpreter() = default;

void Smt2Interpreter::newEngine() {
  engine.reset();  // the old solver goes before the new one is built
  engine = std::make_unique<SmtEngine>(engineKind);
  engine->setTimeLimit(timeLimit);
  engine->setRandomSeed(unsigned(randomSeed));
  names.clear();
}

TermCompiler Smt2Interpreter::termCompiler() {
  return TermCompiler(*engine, symbols, store, names,
                      [this](const std::string& name, const TermValue& v, const SExprPool& pool, SRef at) {
                        defineNamed(name, v, pool, at);
                      });
}

void Smt2Interpreter::success() {
  if (printSuccess) *regular << "success\n";
}

int Smt2Interpreter::run(SExprReader& reader, bool stopOnError) {
  stopOnErrors = stopOnError;
  SExprPool pool;
  while (!exited) {
    pool.clear();
    try {
      SRef command;
      if (!reader.read(pool, command)) break;
      execute(pool, command);
    } catch (const Smt2Error& e) {
      std::ostringstream message;
      message << "line " << e.line() << " column " << e.column() << ": " << e.what();
      *regular << "(error \"" << escapeString(message.str()) << "\")\n";
      regular->flush();
      if (stopOnError) return 1;
    }
    regular->flush();
  }
  regular->flush();
  if (reader.inputFailed()) {
    std::cerr << "error: reading the input failed" << std::endl;
    return 2;
  }
  return contradicted ? 3 : 0;
}

void Smt2Interpreter::execute(const SExprPool& pool, SRef c) {
  if (pool.size(c) == 0 || !pool.isSymbol(pool.child(c, 0))) fail(pool, c, "expected a command name");
  const std::string_view name = pool.text(pool.child(c, 0));
  // Names that a failing command defined with :named before its error are
  // taken back with it.
  struct NamesGuard {
    SymbolTable& table;
    std::size_t size;
    bool done = false;
    ~NamesGuard() {
      if (!done) table.dropFrom(size);
    }
  } guard{symbols, symbols.all().size()};
  executeCommand(pool, c, name);
  guard.done = true;
}

void Smt2Interpreter::executeCommand(const SExprPool& pool, SRef c, std::string_view name) {
  auto arity = [&](std::size_t n) {
    if (pool.size(c) != n + 1)
      fail(pool, c, std::string(name) + " expects " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
  };
  if (name == "assert") {
    arity(1);
    cmdAssert(pool, c);
  } else if (name == "check-sat") {
    arity(0);
    cmdCheckSat(pool, c, false);
  } else if (name == "check-sat-assuming") {
    arity(1);
    cmdCheckSat(pool, c, true);
  } else if (name == "declare-fun") {
    cmdDeclareFun(pool, c, false);
  } else if (name == "declare-const") {
    cmdDeclareFun(pool, c, true);
  } else if (name == "define-fun") {
    cmdDefineFun(pool, c);
  } else if (name == "push") {
    cmdPush(pool, c);
  } else if (name == "pop") {
    cmdPop(pool, c);
  } else if (name == "set-logic") {
    arity(1);
    cmdSetLogic(pool, c);
  } else if (name == "set-option") {
    cmdSetOption(pool, c);
  } else if (name == "get-option") {
    arity(1);
    cmdGetOption(pool, c);
  } else if (name == "set-info") {
    cmdSetInfo(pool, c);
  } else if (name == "get-info") {
    arity(1);
    cmdGetInfo(pool, c);
  } else if (name == "get-model") {
    arity(0);
    cmdGetModel(pool, c);
  } else if (name == "get-value") {
    arity(1);
    cmdGetValue(pool, c);
  } else if (name == "get-assignment") {
    arity(0);
    cmdGetAssignment(pool, c);
  } else if (name == "get-unsat-core") {
    arity(0);
    cmdGetUnsatCore(pool, c);
  } else if (name == "get-unsat-assumptions") {
    arity(0);
    cmdGetUnsatAssumptions(pool, c);
  } else if (name == "echo") {
    arity(1);
    cmdEcho(pool, c);
  } else if (name == "reset") {
    arity(0);
    resetAll();
    success();
  } else if (name == "reset-assertions") {
    arity(0);
    cmdResetAssertions(pool, c);
  } else if (name == "exit") {
    arity(0);
    success();
    exited = true;
  } else if (name == "declare-sort" || name == "define-sort" || name == "declare-datatype" ||
             name == "declare-datatypes" || name == "define-fun-rec" || name == "define-funs-rec" ||
             name == "get-proof" || name == "declare-fun-rec") {
    fail(pool, c, std::string(name) + " is not supported (hylra-smt2 decides QF_LRA and QF_RDL)");
  } else {
    fail(pool, c, "unknown command " + std::string(name));
  }
}

// ---------------------------------------------------------------------------
// Declarations and definitions

Sort Smt2Interpreter::parseSort(const SExprPool& pool, SRef r) const {
  if (pool.isSymbol(r, "Bool")) return Sort::Bool;
  if (pool.isSymbol(r, "Real")) return Sort::Real;
  if (pool.isSymbol(r, "Int")) fail(pool, r, "sort Int is not supported: hylra-smt2 decides linear real arithmetic");
  fail(pool, r, "unknown sort " + pool.toString(r, 100));
}

void Smt2Interpreter::checkName(const SExprPool& pool, SRef nameRef) const {
  if (!pool.isSymbol(nameRef)) fail(pool, nameRef, "expected a symbol, found " + pool.toString(nameRef, 100));
  const std::string name(pool.text(nameRef));
  if (isReserved(name)) fail(pool, nameRef, "cannot declare the predefined symbol " + name);
  if (symbols.contains(name)) fail(pool, nameRef, "symbol " + name + " is already declared");
}

void Smt2Interpreter::declare(const SExprPool& pool, SRef nameRef, Sort sort, const std::string&) {
  checkName(pool, nameRef);
  Symbol s;
  s.kind = Symbol::Declared;
  s.sort = sort;
  s.name = std::string(pool.text(nameRef));
  s.level = unsigned(levels.size());
  const std::string internal = names.fresh(s.name);
  if (sort == Sort::Bool)
    s.lit = engine->compiler().getPropLit(Proposition(internal, true));
  else
    s.numVar = engine->compiler().getNumVar(internal);
  symbols.add(std::move(s));
}

void Smt2Interpreter::cmdDeclareFun(const SExprPool& pool, SRef c, bool isConst) {
  if (isConst) {
    if (pool.size(c) != 3) fail(pool, c, "declare-const expects a name and a sort");
    const Sort sort = parseSort(pool, pool.child(c, 2));
    declare(pool, pool.child(c, 1), sort, "declare-const");
  } else {
    if (pool.size(c) != 4 || !pool.isList(pool.child(c, 2)))
      fail(pool, c, "declare-fun expects a name, a list of argument sorts and a sort");
    if (pool.size(pool.child(c, 2)) != 0)
      fail(pool, pool.child(c, 2), "functions with arguments are not supported (only constants)");
    const Sort sort = parseSort(pool, pool.child(c, 3));
    declare(pool, pool.child(c, 1), sort, "declare-fun");
  }
  modelCurrent = false;
  success();
}

void Smt2Interpreter::cmdDefineFun(const SExprPool& pool, SRef c) {
  if (pool.size(c) != 5 || !pool.isList(pool.child(c, 2)))
    fail(pool, c, "define-fun expects a name, a parameter list, a sort and a body");
  const SRef nameRef = pool.child(c, 1);
  checkName(pool, nameRef);
  Symbol s;
  s.kind = Symbol::Defined;
  s.name = std::string(pool.text(nameRef));
  s.level = unsigned(levels.size());
  const SRef params = pool.child(c, 2);
  for (std::size_t i = 0; i < pool.size(params); ++i) {
    const SRef p = pool.child(params, i);
    if (!pool.isList(p) || pool.size(p) != 2 || !pool.isSymbol(pool.child(p, 0)))
      fail(pool, p, "a parameter is (name sort)");
    const std::string pname(pool.text(pool.child(p, 0)));
    for (const auto& earlier : s.params)
      if (earlier.first == pname) fail(pool, p, "parameter " + pname + " given twice");
    s.params.emplace_back(pname, parseSort(pool, pool.child(p, 1)));
  }
  s.sort = parseSort(pool, pool.child(c, 3));
  if (s.params.empty()) {
    TermCompiler tc = termCompiler();
    s.value = tc.compile(pool, pool.child(c, 4));
    if (s.value.sort != s.sort)
      fail(pool, pool.child(c, 4), "the body of " + s.name + " is not of sort " + sortName(s.sort));
  }
  s.body = store.copy(pool, pool.child(c, 4));
  symbols.add(std::move(s));
  success();
}

void Smt2Interpreter::defineNamed(const std::string& name, const TermValue& v, const SExprPool& pool, SRef at) {
  checkName(pool, at);
  Symbol s;
  s.kind = Symbol::Named;
  s.sort = v.sort;
  s.name = name;
  s.level = unsigned(levels.size());
  s.value = v;
  symbols.add(std::move(s));
}

// ---------------------------------------------------------------------------
// Assertions and the assertion stack

void Smt2Interpreter::cmdAssert(const SExprPool& pool, SRef c) {
  const SRef term = pool.child(c, 1);
  // A named assertion at the top: (! t ... :named n ...).
  std::string trackedName;
  if (produceUnsatCores && pool.isList(term) && pool.size(term) >= 2 && pool.isSymbol(pool.child(term, 0), "!")) {
    for (std::size_t i = 2; i + 1 < pool.size(term); ++i)
      if (pool.kind(pool.child(term, i)) == SKind::Keyword && pool.text(pool.child(term, i)) == ":named" &&
          pool.isSymbol(pool.child(term, i + 1)))
        trackedName = std::string(pool.text(pool.child(term, i + 1)));
  }
  TermCompiler tc = termCompiler();
  const Lit p = tc.compileFormula(pool, term);
  FormulaCompiler& fc = engine->compiler();
  modelCurrent = false;
  if (!trackedName.empty()) {
    const Lit tracker = fc.newAuxiliary();
    fc.addBinaryClause(~tracker, p);
    tracked.push_back(TrackedAssertion{trackedName, tracker});
  } else if (levels.empty()) {
    vec<Lit> unit;
    unit.push(p);
    fc.addClause(unit);
  } else {
    fc.addBinaryClause(~levels.back().selector, p);
  }
  assertions.push_back(Assertion{store.copy(pool, term), unsigned(levels.size())});
  success();
}

void Smt2Interpreter::cmdPush(const SExprPool& pool, SRef c) {
  if (pool.size(c) > 2) fail(pool, c, "push expects at most one numeral");
  const unsigned long n = pool.size(c) == 2 ? parseNumeral(pool, pool.child(c, 1)) : 1;
  if (n > 1000000) fail(pool, c, "cannot push more than 1000000 levels at once");
  for (unsigned long i = 0; i < n; ++i)
    levels.push_back(Level{engine->compiler().newAuxiliary(), assertions.size(), tracked.size(), store.mark()});
  modelCurrent = false;
  success();
}

void Smt2Interpreter::cmdPop(const SExprPool& pool, SRef c) {
  if (pool.size(c) > 2) fail(pool, c, "pop expects at most one numeral");
  const unsigned long n = pool.size(c) == 2 ? parseNumeral(pool, pool.child(c, 1)) : 1;
  if (n > levels.size())
    fail(pool, c, "cannot pop " + std::to_string(n) + " levels, only " + std::to_string(levels.size()) + " pushed");
  if (n == 0) {
    success();
    return;
  }
  FormulaCompiler& fc = engine->compiler();
  const std::size_t target = levels.size() - n;
  const Level first = levels[target];
  for (std::size_t i = target; i < levels.size(); ++i) {
    vec<Lit> unit;
    unit.push(~levels[i].selector);
    fc.addClause(unit);
  }
  for (std::size_t i = first.tracked; i < tracked.size(); ++i) {
    vec<Lit> unit;
    unit.push(~tracked[i].tracker);
    fc.addClause(unit);
  }
  tracked.resize(first.tracked);
  assertions.resize(first.assertions);
  levels.resize(target);
  const bool keepAll = globalDeclarations;
  symbols.popAbove(unsigned(target), [keepAll](const Symbol&) { return keepAll; });
  if (!globalDeclarations) store.truncate(first.store);
  assumptions.clear();
  modelCurrent = false;
  success();
}

void Smt2Interpreter::resetAssertions() {
  newEngine();
  levels.clear();
  assertions.clear();
  tracked.clear();
  assumptions.clear();
  last = LastAnswer::None;
  modelCurrent = false;
  if (!globalDeclarations) {
    symbols.clear();
    store.clear();
    return;
  }
  // Global declarations survive in the new engine; named terms do not, and
  // parameterless definitions are compiled again.
  SymbolTable kept;
  for (Symbol& s : symbols.all()) {
    if (!s.alive || s.kind == Symbol::Named) continue;
    Symbol copy = s;
    copy.level = 0;
    if (copy.kind == Symbol::Declared) {
      const std::string internal = names.fresh(copy.name);
      if (copy.sort == Sort::Bool)
        copy.lit = engine->compiler().getPropLit(Proposition(internal, true));
      else
        copy.numVar = engine->compiler().getNumVar(internal);
    }
    kept.add(std::move(copy));
  }
  symbols = std::move(kept);
  for (Symbol& s : symbols.all())
    if (s.kind == Symbol::Defined && s.params.empty()) {
      TermCompiler tc = termCompiler();
      s.value = tc.compile(store, s.body);
    }
}

void Smt2Interpreter::cmdResetAssertions(const SExprPool&, SRef) {
  resetAssertions();
  success();
}

void Smt2Interpreter::resetAll() {
  globalDeclarations = false;
  resetAssertions();
  printSuccess = false;
  produceModels = produceUnsatCores = produceUnsatAssumptions = produceAssignments = false;
  randomSeed = verbosity = 0;
  regularChannel = "stdout";
  diagnosticChannel = "stderr";
  regularFile.reset();
  regular = &stdOut;
  logic.clear();
  declaredStatus.clear();
  lastCore.clear();
  lastFailedAssumptions.clear();
  engine->setRandomSeed(0);
}

// ---------------------------------------------------------------------------
// check-sat

void Smt2Interpreter::cmdCheckSat(const SExprPool& pool, SRef c, bool assuming) {
  std::vector<Lit> assumed;
  for (const Level& l : levels) assumed.push_back(l.selector);
  const std::size_t selectorCount = assumed.size();
  if (produceUnsatCores)
    for (const TrackedAssertion& t : tracked) assumed.push_back(t.tracker);
  assumptions.clear();
  if (assuming) {
    const SRef list = pool.child(c, 1);
    if (!pool.isList(list)) fail(pool, list, "check-sat-assuming expects a list of assumptions");
    TermCompiler tc = termCompiler();
    for (std::size_t i = 0; i < pool.size(list); ++i) {
      const SRef a = pool.child(list, i);
      const Lit p = tc.compileFormula(pool, a);
      assumptions.push_back(Assumption{store.copy(pool, a), p});
      assumed.push_back(p);
    }
  }

  ++checks;
  const Answer answer = engine->check(assumed);
  lastCore.clear();
  lastFailedAssumptions.clear();
  modelCurrent = false;
  const char* printed = "unknown";
  switch (answer) {
    case Answer::Sat:
      verifyModel();
      last = LastAnswer::Sat;
      modelCurrent = true;
      printed = "sat";
      break;
    case Answer::Unsat: {
      last = LastAnswer::Unsat;
      printed = "unsat";
      std::vector<Lit> failed = engine->unsatAssumptions();
      if (produceUnsatCores && !tracked.empty()) {
        std::vector<Lit> selectors(assumed.begin(), assumed.begin() + selectorCount);
        shrinkCore(selectors, failed);
      }
      std::unordered_set<int> failedSet;
      for (Lit p : failed) failedSet.insert(toInt(p));
      for (const TrackedAssertion& t : tracked)
        if (failedSet.count(toInt(t.tracker))) lastCore.push_back(t.name);
      for (const Assumption& a : assumptions)
        if (failedSet.count(toInt(a.lit)) || a.lit == ~engine->compiler().trueVar())
          lastFailedAssumptions.push_back(store.toString(a.term));
      break;
    }
    case Answer::Unknown:
      last = LastAnswer::Unknown;
      lastReasonUnknown = engine->reasonUnknown().empty() ? "incomplete" : engine->reasonUnknown();
      break;
  }
  *regular << printed << '\n';
  if (!declaredStatus.empty()) {
    if ((declaredStatus == "sat" && answer == Answer::Unsat) || (declaredStatus == "unsat" && answer == Answer::Sat)) {
      regular->flush();
      diagnostics << "error: the answer " << printed << " contradicts the declared status " << declaredStatus
                  << " (line " << statusLine << ")" << std::endl;
      contradicted = true;
    }
    declaredStatus.clear();
  }
}

void Smt2Interpreter::verifyModel() {
  ModelEvaluator evaluator(*engine, symbols, store);
  auto check = [&](SRef term, const char* what) {
    ModelValue v;
    try {
      v = evaluator.evaluate(store, term);
    } catch (const Smt2Error& e) {
      internalError(std::string("evaluating the model on the ") + what + " at line " +
                    std::to_string(store.node(term).line) + ": " + e.what());
    }
    if (v.sort != Sort::Bool || !v.truth)
      internalError(std::string("the model falsifies the ") + what + " at line " +
                    std::to_string(store.node(term).line) + ": " + store.toString(term, 300));
  };
  for (const Assertion& a : assertions) check(a.term, "assertion");
  for (const Assumption& a : assumptions) check(a.term, "assumption");
}

void Smt2Interpreter::shrinkCore(std::vector<Lit>& selectors, std::vector<Lit>& core) {
  // Deletion: drop one tracked assertion at a time and keep the drop when the
  // rest stays unsat (its failed assumptions then replace the core). Stops
  // after a bounded number of checks or after a second of work.
  std::unordered_set<int> trackerSet;
  for (const TrackedAssertion& t : tracked) trackerSet.insert(toInt(t.tracker));
  std::vector<Lit> candidates;
  std::vector<Lit> others;  // failed assumptions that are not trackers
  for (Lit p : core) (trackerSet.count(toInt(p)) ? candidates : others).push_back(p);
  const auto start = std::chrono::steady_clock::now();
  std::size_t i = 0;
  unsigned budget = 64;
  while (i < candidates.size() && budget-- > 0 &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 1.0) {
    std::vector<Lit> trial = selectors;
    for (const Assumption& a : assumptions) trial.push_back(a.lit);
    for (std::size_t j = 0; j < candidates.size(); ++j)
      if (j != i) trial.push_back(candidates[j]);
    if (engine->check(trial) == Answer::Unsat) {
      std::unordered_set<int> failed;
      for (Lit p : engine->unsatAssumptions()) failed.insert(toInt(p));
      std::vector<Lit> kept;
      for (std::size_t j = 0; j < candidates.size(); ++j)
        if (j != i && failed.count(toInt(candidates[j]))) kept.push_back(candidates[j]);
      others.clear();
      for (Lit p : engine->unsatAssumptions())
        if (!trackerSet.count(toInt(p))) others.push_back(p);
      // What is left is scanned again from its start.
      candidates.swap(kept);
      i = 0;
      continue;
    }
    ++i;
  }
  core = others;
  core.insert(core.end(), candidates.begin(), candidates.end());
}

// ---------------------------------------------------------------------------
// Models, values, cores

void Smt2Interpreter::requireModel(const SExprPool& pool, SRef at) const {
  if (last != LastAnswer::Sat) fail(pool, at, "no model: the last check-sat did not answer sat");
  if (!modelCurrent) fail(pool, at, "no model: the assertions changed since the last check-sat");
}

void Smt2Interpreter::cmdGetModel(const SExprPool& pool, SRef c) {
  requireModel(pool, c);
  std::ostream& out = *regular;
  out << "(\n";
  for (const Symbol& s : symbols.all()) {
    if (!s.alive || s.kind != Symbol::Declared) continue;
    out << "(define-fun ";
    printSymbol(out, s.name);
    out << " () " << sortName(s.sort) << ' ';
    ModelValue v;
    v.sort = s.sort;
    if (s.sort == Sort::Bool)
      v.truth = engine->boolValue(s.lit);
    else
      v.number = engine->realValue(s.numVar);
    printValue(out, v);
    out << ")\n";
  }
  out << ")\n";
}

void Smt2Interpreter::cmdGetValue(const SExprPool& pool, SRef c) {
  requireModel(pool, c);
  const SRef list = pool.child(c, 1);
  if (!pool.isList(list) || pool.size(list) == 0) fail(pool, list, "get-value expects a non-empty list of terms");
  ModelEvaluator evaluator(*engine, symbols, store);
  std::ostringstream o;
  o << '(';
  for (std::size_t i = 0; i < pool.size(list); ++i) {
    const SRef t = pool.child(list, i);
    const ModelValue v = evaluator.evaluate(pool, t);
    if (i) o << ' ';
    o << '(';
    pool.print(o, t);
    o << ' ';
    printValue(o, v);
    o << ')';
  }
  o << ")\n";
  *regular << o.str();
}

void Smt2Interpreter::cmdGetAssignment(const SExprPool& pool, SRef c) {
  requireModel(pool, c);
  std::ostream& out = *regular;
  out << '(';
  bool first = true;
  for (const Symbol& s : symbols.all()) {
    if (!s.alive || s.kind != Symbol::Named || s.sort != Sort::Bool) continue;
    out << (first ? "(" : " (");
    printSymbol(out, s.name);
    out << ' ' << (engine->boolValue(s.value.lit) ? "true" : "false") << ')';
    first = false;
  }
  out << ")\n";
}

void Smt2Interpreter::cmdGetUnsatCore(const SExprPool& pool, SRef c) {
  if (!produceUnsatCores) fail(pool, c, "unsat cores are not enabled: use (set-option :produce-unsat-cores true)");
  if (last != LastAnswer::Unsat) fail(pool, c, "no unsat core: the last check-sat did not answer unsat");
  std::ostream& out = *regular;
  out << '(';
  for (std::size_t i = 0; i < lastCore.size(); ++i) {
    if (i) out << ' ';
    printSymbol(out, lastCore[i]);
  }
  out << ")\n";
}

void Smt2Interpreter::cmdGetUnsatAssumptions(const SExprPool& pool, SRef c) {
  if (!produceUnsatAssumptions)
    fail(pool, c, "unsat assumptions are not enabled: use (set-option :produce-unsat-assumptions true)");
  if (last != LastAnswer::Unsat) fail(pool, c, "no unsat assumptions: the last check-sat did not answer unsat");
  std::ostream& out = *regular;
  out << '(';
  for (std::size_t i = 0; i < lastFailedAssumptions.size(); ++i) out << (i ? " " : "") << lastFailedAssumptions[i];
  out << ")\n";
}

// ---------------------------------------------------------------------------
// Logic, options, information, echo

void Smt2Interpreter::cmdSetLogic(const SExprPool& pool, SRef c) {
  const SRef l = pool.child(c, 1);
  if (!pool.isSymbol(l)) fail(pool, l, "expected a logic name");
  if (!logic.empty()) fail(pool, c, "the logic is already set to " + logic);
  const std::string name(pool.text(l));
  if (name == "QF_LRA" || name == "QF_RDL" || name == "QF_UF" || name == "QF_BOOL" || name == "QF_SAT") {
    logic = name;
    success();
    return;
  }
  const bool integers = name.find("IA") != std::string::npos || name.find("IDL") != std::string::npos ||
                        name.find("LIRA") != std::string::npos || name.find("NIRA") != std::string::npos;
  if (integers) fail(pool, l, "logic " + name + " uses sort Int, which is not supported (QF_LRA and QF_RDL are)");
  fail(pool, l, "logic " + name + " is not supported (QF_LRA, QF_RDL and the propositional QF_UF are)");
}

void Smt2Interpreter::cmdSetOption(const SExprPool& pool, SRef c) {
  if (pool.size(c) < 2 || pool.kind(pool.child(c, 1)) != SKind::Keyword)
    fail(pool, c, "set-option expects an option keyword");
  if (pool.size(c) > 3) fail(pool, c, "set-option expects one value");
  const std::string key(pool.text(pool.child(c, 1)));
  const bool hasValue = pool.size(c) == 3;
  const SRef value = hasValue ? pool.child(c, 2) : pool.child(c, 1);
  auto boolOption = [&](bool& target) {
    if (!hasValue) fail(pool, c, key + " expects true or false");
    target = parseBool(pool, value);
  };
  if (key == ":print-success") {
    boolOption(printSuccess);
  } else if (key == ":produce-models") {
    boolOption(produceModels);
  } else if (key == ":produce-unsat-cores") {
    boolOption(produceUnsatCores);
  } else if (key == ":produce-unsat-assumptions") {
    boolOption(produceUnsatAssumptions);
  } else if (key == ":produce-assignments") {
    boolOption(produceAssignments);
  } else if (key == ":global-declarations") {
    boolOption(globalDeclarations);
  } else if (key == ":random-seed") {
    if (!hasValue) fail(pool, c, key + " expects a numeral");
    randomSeed = parseNumeral(pool, value);
    engine->setRandomSeed(unsigned(randomSeed));
  } else if (key == ":verbosity") {
    if (!hasValue) fail(pool, c, key + " expects a numeral");
    verbosity = parseNumeral(pool, value);
  } else if (key == ":regular-output-channel" || key == ":diagnostic-output-channel") {
    if (!hasValue || pool.kind(value) != SKind::String) fail(pool, c, key + " expects a string");
    const std::string file(pool.text(value));
    if (key == ":diagnostic-output-channel") {
      diagnosticChannel = file;
    } else {
      std::unique_ptr<std::ofstream> opened;
      if (file != "stdout" && file != "stderr") {
        opened = std::make_unique<std::ofstream>(file, std::ios::app);
        if (!*opened) fail(pool, value, "cannot open " + file + " for writing");
      }
      regular->flush();
      regularFile = std::move(opened);
      regular = regularFile ? regularFile.get() : file == "stderr" ? &std::cerr : &stdOut;
      regularChannel = file;
    }
  } else if (key == ":incremental" || key == ":interactive-mode") {
    // Every session is incremental; the values are accepted and ignored.
  } else {
    *regular << "unsupported\n";
    return;
  }
  success();
}

void Smt2Interpreter::cmdGetOption(const SExprPool& pool, SRef c) {
  const SRef k = pool.child(c, 1);
  if (pool.kind(k) != SKind::Keyword) fail(pool, k, "get-option expects an option keyword");
  const std::string key(pool.text(k));
  std::ostream& out = *regular;
  auto b = [](bool x) { return x ? "true" : "false"; };
  if (key == ":print-success")
    out << b(printSuccess) << '\n';
  else if (key == ":produce-models")
    out << b(produceModels) << '\n';
  else if (key == ":produce-unsat-cores")
    out << b(produceUnsatCores) << '\n';
  else if (key == ":produce-unsat-assumptions")
    out << b(produceUnsatAssumptions) << '\n';
  else if (key == ":produce-assignments")
    out << b(produceAssignments) << '\n';
  else if (key == ":global-declarations")
    out << b(globalDeclarations) << '\n';
  else if (key == ":random-seed")
    out << randomSeed << '\n';
  else if (key == ":verbosity")
    out << verbosity << '\n';
  else if (key == ":regular-output-channel")
    out << '"' << regularChannel << "\"\n";
  else if (key == ":diagnostic-output-channel")
    out << '"' << diagnosticChannel << "\"\n";
  else
    out << "unsupported\n";
}

void Smt2Interpreter::cmdSetInfo(const SExprPool& pool, SRef c) {
  if (pool.size(c) < 2 || pool.kind(pool.child(c, 1)) != SKind::Keyword)
    fail(pool, c, "set-info expects an attribute keyword");
  if (pool.text(pool.child(c, 1)) == ":status") {
    if (pool.size(c) != 3) fail(pool, c, ":status expects sat, unsat or unknown");
    const SRef v = pool.child(c, 2);
    if (!pool.isSymbol(v, "sat") && !pool.isSymbol(v, "unsat") && !pool.isSymbol(v, "unknown"))
      fail(pool, v, ":status expects sat, unsat or unknown");
    declaredStatus = std::string(pool.text(v));
    statusLine = pool.node(c).line;
  }
  success();
}

void Smt2Interpreter::cmdGetInfo(const SExprPool& pool, SRef c) {
  const SRef k = pool.child(c, 1);
  if (pool.kind(k) != SKind::Keyword) fail(pool, k, "get-info expects an information keyword");
  const std::string key(pool.text(k));
  std::ostream& out = *regular;
  if (key == ":name") {
    out << "(:name \"" << kSmt2SolverName << "\")\n";
  } else if (key == ":version") {
    out << "(:version \"" << kSmt2SolverVersion << "\")\n";
  } else if (key == ":authors") {
    out << "(:authors \"the hylra developers\")\n";
  } else if (key == ":error-behavior") {
    out << "(:error-behavior " << (stopOnErrors ? "immediate-exit" : "continued-execution") << ")\n";
  } else if (key == ":reason-unknown") {
    if (last != LastAnswer::Unknown) fail(pool, c, "no reason: the last check-sat did not answer unknown");
    out << "(:reason-unknown " << lastReasonUnknown << ")\n";
  } else if (key == ":assertion-stack-levels") {
    out << "(:assertion-stack-levels " << levels.size() << ")\n";
  } else if (key == ":all-statistics") {
    std::ostringstream stats;
    printStatistics(stats);
    std::string s = stats.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    out << "(:all-statistics (" << s << "))\n";
  } else {
    out << "unsupported\n";
  }
}

void Smt2Interpreter::cmdEcho(const SExprPool& pool, SRef c) {
  const SRef s = pool.child(c, 1);
  if (pool.kind(s) != SKind::String) fail(pool, s, "echo expects a string");
  *regular << '"' << pool.text(s) << "\"\n";
}

void Smt2Interpreter::printStatistics(std::ostream& out) const {
  out << " :check-sat-commands " << checks << "\n";
  engine->printStatistics(out);
}
