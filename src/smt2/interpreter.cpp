// The command interpreter of hylra-smt2: dispatch of the SMT-LIB 2 commands
// and their responses (the errors included), check-sat with the exact model
// check and the shrinking of unsat cores, models, values, cores and
// assumptions, information. The options and the assertion stack are classes
// of their own (options.h, assertionStack.h).
#include "smt2/interpreter.h"

#include <chrono>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <unordered_set>

#include "smt2/modelEvaluator.h"
#include "smt2reader/smt2Error.h"
#include "support/internalError.h"

const char* const kSmt2SolverName = "hylra-smt2";
const char* const kSmt2SolverVersion = "0.1.0";

namespace {

// Doubles each quote, as SMT-LIB string literals require: a"b becomes a""b. Without it a quote in
// a message would end the error string early.
std::string escapeString(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '"') r += '"';
    r += c;
  }
  return r;
}

}  // namespace

Smt2Interpreter::Smt2Interpreter(std::ostream& out, std::ostream& err, EngineKind kind, double timeLimitSeconds,
                                 SExprPool* store)
    : options(out, err), engineKind(kind), timeLimit(timeLimitSeconds) {
  if (store) stack.shareStore(*store);
  options.onRandomSeed([this](unsigned long) { seedEngine(); });
  newEngine();
}

Smt2Interpreter::~Smt2Interpreter() = default;

// Literals and numeric variables held by symbols belong to the engine destroyed here. A caller
// whose symbols survive must bind them again, as resetAssertions does, and the cleared name
// generator lets the new engine start afresh.
void Smt2Interpreter::newEngine() {
  engine.reset();  // the old solver goes before the new one is built
  engine = Engine::create(engineKind);
  engine->setTimeLimit(timeLimit);
  seedEngine();
  names.clear();
}

// Reads the seed from the options, so the same call serves a changed option and a newly built
// engine.
void Smt2Interpreter::seedEngine() {
  const unsigned seed = unsigned(options.randomSeed());
  engine->setRandomSeed(seed);
  if (seedObserver) seedObserver(seed);
}

TermCompiler Smt2Interpreter::termCompiler() {
  return TermCompiler(*engine, stack.symbols(), stack.store(), names, knownBounds, divisions);
}

void Smt2Interpreter::success() {
  if (options.printSuccess()) options.regular() << "success\n";
}

namespace {

// Commands that keep nothing of their own text once they have run.
bool keepsNothing(const SExprPool& pool, SRef c) {
  if (pool.size(c) == 0 || !pool.isSymbol(pool.child(c, 0))) return true;
  static const std::unordered_set<std::string_view> names = {
      "check-sat",     "get-model", "get-value", "get-assignment", "get-info",       "get-option",
      "set-info",      "echo",      "pop",       "exit",           "get-unsat-core", "get-unsat-assumptions",
      "get-objectives"};
  return names.count(pool.text(pool.child(c, 0))) != 0;
}

}  // namespace

int Smt2Interpreter::run(SExprReader& reader, bool stopOnError) {
  stopOnErrors = stopOnError;
  // Commands are read into the store, so that an assertion's term stays
  // where it was read instead of being copied there; what a command that
  // keeps nothing of itself added is dropped after it runs. A store shared
  // with a program is never cut back: there commands are read apart.
  SExprPool apart;
  while (!exited) {
    SExprPool& pool = stack.sharesStore() ? apart : stack.store();
    apart.clear();
    const SExprPool::Mark mark = pool.mark();
    bool drop = true;  // also for a command that could not be read
    try {
      SRef command;
      if (!reader.read(pool, command)) break;
      drop = keepsNothing(pool, command);
      execute(pool, command);
    } catch (const Smt2Error& e) {
      std::ostringstream message;
      message << "line " << e.line() << " column " << e.column() << ": " << e.what();
      options.regular() << "(error \"" << escapeString(message.str()) << "\")\n";
      options.regular().flush();
      if (stopOnError) return 1;
    }
    // A pop or a reset may have cut the store below the mark already; a
    // truncation never lengthens it.
    if (drop && &pool != &apart) pool.truncate(mark);
    options.regular().flush();
  }
  options.regular().flush();
  if (reader.inputFailed()) {
    options.diagnostic() << "error: reading the input failed" << std::endl;
    return 2;
  }
  return contradicted ? 3 : 0;
}

void Smt2Interpreter::execute(const SExprPool& pool, SRef c) {
  if (pool.size(c) == 0 || !pool.isSymbol(pool.child(c, 0))) failAt(pool, c, "expected a command name");
  executeCommand(pool, c, pool.text(pool.child(c, 0)));
}

void Smt2Interpreter::executeCommand(const SExprPool& pool, SRef c, std::string_view name) {
  if (name != "get-value" && name != "get-assignment") evaluatorKept.reset();
  auto arity = [&](std::size_t n) {
    if (pool.size(c) != n + 1)
      failAt(pool, c, std::string(name) + " expects " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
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
  } else if (name == "minimize" || name == "maximize") {
    cmdObjective(pool, c, name == "maximize");
  } else if (name == "get-objectives") {
    arity(0);
    cmdGetObjectives(pool, c);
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
    failAt(pool, c, std::string(name) + " is not supported (hylra-smt2 decides QF_LRA and QF_RDL)");
  } else {
    failAt(pool, c, "unknown command " + std::string(name));
  }
}

// ---------------------------------------------------------------------------
// Declarations and definitions

Sort Smt2Interpreter::parseSort(const SExprPool& pool, SRef r) const {
  if (pool.isSymbol(r, "Bool")) return Sort::Bool;
  if (pool.isSymbol(r, "Real")) return Sort::Real;
  if (pool.isSymbol(r, "Int")) failAt(pool, r, "sort Int is not supported: hylra-smt2 decides linear real arithmetic");
  failAt(pool, r, "unknown sort " + pool.toString(r, 100));
}

void Smt2Interpreter::checkName(const SExprPool& pool, SRef nameRef) const {
  if (!pool.isSymbol(nameRef)) failAt(pool, nameRef, "expected a symbol, found " + pool.toString(nameRef, 100));
  const std::string name(pool.text(nameRef));
  if (isPredefinedName(name)) failAt(pool, nameRef, "cannot declare the predefined symbol " + name);
  if (stack.symbols().contains(name)) failAt(pool, nameRef, "symbol " + name + " is already declared");
}

// Ties a declared symbol to a variable of the current engine. Both flags are cleared because the
// symbol may come from an earlier engine, where a fact had replaced it by a value; that fact is
// gone with its assertion.
void Smt2Interpreter::bind(Symbol& s) {
  s.substituted = false;
  s.compiled = false;
  // The engine sees a generated name, not the user's, so a name declared again after a pop does
  // not meet the variable of its earlier use.
  const std::string internal = names.fresh(s.name);
  if (s.sort == Sort::Bool)
    s.lit = engine->compiler().getPropLit(Proposition(internal, true));
  else
    s.numVar = engine->compiler().getNumVar(internal);
}

void Smt2Interpreter::declare(const SExprPool& pool, SRef nameRef, Sort sort) {
  checkName(pool, nameRef);
  Symbol s;
  s.kind = Symbol::Declared;
  s.sort = sort;
  s.name = std::string(pool.text(nameRef));
  // Binding comes before the symbol is handed over, since the stack takes it by move.
  bind(s);
  stack.declare(std::move(s));
}

void Smt2Interpreter::cmdDeclareFun(const SExprPool& pool, SRef c, bool isConst) {
  if (isConst) {
    if (pool.size(c) != 3) failAt(pool, c, "declare-const expects a name and a sort");
    const Sort sort = parseSort(pool, pool.child(c, 2));
    declare(pool, pool.child(c, 1), sort);
  } else {
    if (pool.size(c) != 4 || !pool.isList(pool.child(c, 2)))
      failAt(pool, c, "declare-fun expects a name, a list of argument sorts and a sort");
    if (pool.size(pool.child(c, 2)) != 0)
      failAt(pool, pool.child(c, 2), "functions with arguments are not supported (only constants)");
    const Sort sort = parseSort(pool, pool.child(c, 3));
    declare(pool, pool.child(c, 1), sort);
  }
  modelCurrent = false;
  success();
}

// Terms are kept in the store first and compiled from there, so that a named
// term and its environment share their nodes with the assertion or
// definition they occur in; a command that fails takes its copies back.

void Smt2Interpreter::defineNamed(TermCompiler::NamedTerms named) {
  // Splits the compiler's result into the two lists the stack takes. The atRoot marks are lost
  // here, so cmdAssert reads them before it calls this.
  std::vector<Symbol> symbols;
  symbols.reserve(named.terms.size());
  for (TermCompiler::NamedTerm& n : named.terms) symbols.push_back(std::move(n.symbol));
  stack.defineNamed(std::move(symbols), std::move(named.environments));
}

void Smt2Interpreter::cmdDefineFun(const SExprPool& pool, SRef c) {
  if (pool.size(c) != 5 || !pool.isList(pool.child(c, 2)))
    failAt(pool, c, "define-fun expects a name, a parameter list, a sort and a body");
  const SRef nameRef = pool.child(c, 1);
  checkName(pool, nameRef);
  Symbol s;
  s.kind = Symbol::Defined;
  s.name = std::string(pool.text(nameRef));
  const SRef params = pool.child(c, 2);
  for (std::size_t i = 0; i < pool.size(params); ++i) {
    const SRef p = pool.child(params, i);
    if (!pool.isList(p) || pool.size(p) != 2 || !pool.isSymbol(pool.child(p, 0)))
      failAt(pool, p, "a parameter is (name sort)");
    const std::string pname(pool.text(pool.child(p, 0)));
    for (const auto& earlier : s.params)
      if (earlier.first == pname) failAt(pool, p, "parameter " + pname + " given twice");
    s.params.emplace_back(pname, parseSort(pool, pool.child(p, 1)));
  }
  s.sort = parseSort(pool, pool.child(c, 3));
  SExprPool& store = stack.store();
  const SExprPool::Mark mark = store.mark();
  s.body = store.keep(pool, pool.child(c, 4));
  TermCompiler::NamedTerms named;
  if (s.params.empty()) {
    try {
      TermCompiler tc = termCompiler();
      s.value = tc.compile(store, s.body);
      if (s.value.sort != s.sort)
        failAt(pool, pool.child(c, 4), "the body of " + s.name + " is not of sort " + sortName(s.sort));
      named = tc.takeNamed();
    } catch (...) {
      if (!stack.sharesStore()) store.truncate(mark);
      throw;
    }
  }
  defineNamed(std::move(named));
  stack.declare(std::move(s));
  success();
}

// ---------------------------------------------------------------------------
// Assertions and the assertion stack

TermCompiler::NamedTerms Smt2Interpreter::compileKept(
    const std::function<void(TermCompiler&, SExprPool& store)>& compile) {
  SExprPool& store = stack.store();
  const SExprPool::Mark mark = store.mark();
  try {
    TermCompiler tc = termCompiler();
    compile(tc, store);
    return tc.takeNamed();
  } catch (...) {
    // A shared store is never cut back (AssertionStack::shareStore).
    if (!stack.sharesStore()) store.truncate(mark);
    throw;
  }
}

void Smt2Interpreter::cmdAssert(const SExprPool& pool, SRef c) {
  SRef term = 0;
  Lit p;
  TermCompiler::Facts facts;
  TermCompiler::NamedTerms named = compileKept([&](TermCompiler& tc, SExprPool& store) {
    term = store.keep(pool, pool.child(c, 1));
    // A permanent fact: at level 0 and not named (a core may leave a named
    // assertion out).
    const bool nameAtRoot = store.isList(term) && store.size(term) > 0 && store.isSymbol(store.child(term, 0), "!");
    if (stack.level() == 0 && !nameAtRoot) {
      p = tc.compileFact(store, term);
      facts = tc.takeFacts();
    } else {
      p = tc.compileFormula(store, term);
    }
  });
  for (auto& d : facts.definitions) {
    Symbol* x = stack.symbols().find(d.first);
    x->substituted = true;
    x->value = TermValue::number(std::move(d.second));
  }
  knownBounds.merge(facts.bounds);
  // A named assertion, (! t ... :named n ...) at the top, is tracked under
  // its last name.
  std::string trackedName;
  if (options.produceUnsatCores())
    for (const TermCompiler::NamedTerm& n : named.terms)
      if (n.atRoot) trackedName = n.symbol.name;
  defineNamed(std::move(named));
  modelCurrent = false;
  stack.assertFormula(engine->compiler(), p, term, trackedName);
  if (!facts.guarded.empty()) {
    std::vector<GuardedValues::Row> rows = guardedValues.add(facts.guarded);
    if (!rows.empty()) pendingRows.push_back(RowsUnder{std::move(rows), lit_Undef});
  }
  success();
}

Answer Smt2Interpreter::decideWithRows(const std::vector<Lit>& assumed, std::vector<RowsUnder> assumedRows) {
  // Rows are linked at level 0 only: nothing made there is retired by a pop.
  // The permanent ones wait for a later check that needs them; those of the
  // assumptions serve this check only.
  if ((pendingRows.empty() && assumedRows.empty()) || stack.level() != 0) return optimize(assumed);
  // The rows make every check of the search dearer; they pay where the
  // search is long (a relaxation of an infeasible program), not where a
  // model is found soon. A first search gets a budget of conflicts, and the
  // rows come in when it spends it; the search then goes on with them,
  // keeping what it learnt. With a time limit, both share it.
  if (searchBeforeRows > 0 && objectives.empty() && engine->setConflictBudget(searchBeforeRows)) {
    const auto start = std::chrono::steady_clock::now();
    const Answer probe = optimize(assumed);
    const bool spent = engine->budgetSpent();
    engine->setConflictBudget(0);
    if (!spent) return probe;
    if (timeLimit > 0) {
      const double left = timeLimit - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      engine->setTimeLimit(left > 0 ? left : -1);
    }
  }
  std::vector<RowsUnder> rows;
  rows.swap(pendingRows);
  for (const RowsUnder& r : rows) linkGuardedValues(r.rows, r.condition);
  for (const RowsUnder& r : assumedRows) linkGuardedValues(r.rows, r.condition);
  const Answer answer = optimize(assumed);
  engine->setTimeLimit(timeLimit);
  return answer;
}

void Smt2Interpreter::linkGuardedValues(const std::vector<GuardedValues::Row>& rows, Lit condition) {
  if (rows.empty()) return;
  FormulaCompiler& fc = engine->compiler();
  compileKept([&](TermCompiler& tc, SExprPool&) {
    // A row holds where its facts do: always, or under the condition.
    auto holds = [&](Lit p) {
      if (condition == lit_Undef)
        engine->addFact(p);
      else
        fc.addBinaryClause(~condition, p);
    };
    // form - value
    auto shifted = [](const LinearTerm& form, const FastRational& value) {
      LinearTerm d = form;
      d.constant = -value;
      return d;
    };
    // A family of one variable v, form = c0 or c1 as v is false or true,
    // already carries v's bit: r = (form - c0) / (c1 - c0). Its facts are
    // the bit's clauses, and only its range is new; the rows of this batch
    // over v use that form for r, so no variable or row is added for it.
    // (The carriers hold under this batch's condition only.) A carrier's
    // row has c0 as its constant and c1 - c0 as its coefficient.
    std::unordered_map<Var, const GuardedValues::Row*> carriers;
    for (const GuardedValues::Row& row : rows) {
      if (row.coefficients.size() != 1 || row.coefficients[0].second.isZero()) continue;
      const Var v = row.coefficients[0].first;
      if (carriers.count(v) || bitVariables.count(v)) continue;
      carriers.emplace(v, &row);
      const FastRational& step = row.coefficients[0].second;
      const bool rising = step.sign() > 0;
      holds(tc.atom(shifted(row.form, row.constant), rising ? GREATER_OR_EQUAL : LESS_OR_EQUAL));
      holds(tc.atom(shifted(row.form, row.constant + step), rising ? LESS_OR_EQUAL : GREATER_OR_EQUAL));
      ++guardedRows;
    }
    for (const GuardedValues::Row& row : rows) {
      if (row.coefficients.size() == 1) {
        auto c = carriers.find(row.coefficients[0].first);
        if (c != carriers.end() && c->second == &row) continue;
      }
      // row.form - constant - sum c_i r_i = 0
      LinearTerm d = shifted(row.form, row.constant);
      for (const auto& c : row.coefficients) {
        auto carrier = carriers.find(c.first);
        if (carrier != carriers.end()) {
          // c_i r = c_i (form - c0) / (c1 - c0)
          const GuardedValues::Row& by = *carrier->second;
          d.addScaled(shifted(by.form, by.constant), -c.second / by.coefficients[0].second);
          continue;
        }
        auto made = bitVariables.find(c.first);
        if (made == bitVariables.end()) {
          // r = 1 when v holds, 0 otherwise.
          const unsigned r = fc.getNumVar(names.fresh("bit"));
          made = bitVariables.emplace(c.first, r).first;
          const LinearTerm bit = LinearTerm::variable(r), bitMinusOne = shifted(bit, FastRational(1));
          engine->addFact(tc.atom(bit, GREATER_OR_EQUAL));
          engine->addFact(tc.atom(bitMinusOne, LESS_OR_EQUAL));
          fc.addBinaryClause(mkLit(c.first, true), tc.atom(bitMinusOne, GREATER_OR_EQUAL));
          fc.addBinaryClause(mkLit(c.first), tc.atom(bit, LESS_OR_EQUAL));
        }
        d.addScaled(LinearTerm::variable(made->second), -c.second);
      }
      holds(tc.atom(d, LESS_OR_EQUAL));
      holds(tc.atom(d, GREATER_OR_EQUAL));
      ++guardedRows;
    }
  });
}

void Smt2Interpreter::cmdPush(const SExprPool& pool, SRef c) {
  if (pool.size(c) > 2) failAt(pool, c, "push expects at most one numeral");
  const unsigned long n = pool.size(c) == 2 ? readNumeral(pool, pool.child(c, 1)) : 1;
  if (n > 1000000) failAt(pool, c, "cannot push more than 1000000 levels at once");
  for (unsigned long i = 0; i < n; ++i) {
    stack.push(engine->compiler());
    divisions.push();
  }
  modelCurrent = false;
  success();
}

void Smt2Interpreter::cmdPop(const SExprPool& pool, SRef c) {
  if (pool.size(c) > 2) failAt(pool, c, "pop expects at most one numeral");
  const unsigned long n = pool.size(c) == 2 ? readNumeral(pool, pool.child(c, 1)) : 1;
  if (n > stack.level())
    failAt(pool, c, "cannot pop " + std::to_string(n) + " levels, only " + std::to_string(stack.level()) + " pushed");
  if (n == 0) {
    success();
    return;
  }
  stack.pop(n, engine->compiler(), options.globalDeclarations());
  divisions.pop(n);
  objectives.popTo(stack.level());
  assumptions.clear();
  modelCurrent = false;
  success();
}

void Smt2Interpreter::resetAssertions() {
  newEngine();
  stack.reset(options.globalDeclarations());
  divisions.clear();
  knownBounds.clear();
  guardedValues.clear();
  pendingRows.clear();
  bitVariables.clear();
  objectives.clear();
  assumptions.clear();
  last = LastAnswer::None;
  modelCurrent = false;
  if (!options.globalDeclarations()) return;
  // Global declarations survive in the new engine; named terms do not, and
  // parameterless definitions are compiled again (defining the names in
  // their bodies anew).
  SymbolTable& symbols = stack.symbols();
  for (Symbol& s : symbols.all())
    if (s.kind == Symbol::Declared) bind(s);
  const std::size_t kept = symbols.all().size();
  for (std::size_t i = 0; i < kept; ++i) {
    if (symbols.all()[i].kind != Symbol::Defined || !symbols.all()[i].params.empty()) continue;
    TermCompiler tc = termCompiler();
    symbols.all()[i].value = tc.compile(stack.store(), symbols.all()[i].body);
    defineNamed(tc.takeNamed());
  }
}

void Smt2Interpreter::cmdResetAssertions(const SExprPool&, SRef) {
  resetAssertions();
  success();
}

void Smt2Interpreter::resetAll() {
  // The options first: declarations are no longer global, so everything
  // goes, and the new engine gets the default seed.
  options.reset();
  resetAssertions();
  // An empty logic lets set-logic be used again. The contradicted flag is not cleared, so a
  // contradiction found before the reset still decides what run returns.
  logic.clear();
  declaredStatus.clear();
  lastCore.clear();
  lastFailedAssumptions.clear();
}

// ---------------------------------------------------------------------------
// check-sat

void Smt2Interpreter::cmdCheckSat(const SExprPool& pool, SRef c, bool assuming) {
  std::vector<Lit> assumed = stack.selectors();
  std::vector<RowsUnder> assumedRows;  // of the assumptions (guardedValues.h), at level 0
  const std::size_t selectorCount = assumed.size();
  if (options.produceUnsatCores())
    for (const AssertionStack::TrackedAssertion& t : stack.tracked()) assumed.push_back(t.tracker);
  assumptions.clear();
  if (assuming) {
    const SRef list = pool.child(c, 1);
    if (!pool.isList(list)) failAt(pool, list, "check-sat-assuming expects a list of assumptions");
    std::vector<Assumption> made;
    // At level 0 an assumption's implications are read as a fact's are, and
    // the rows they imply are added under the assumption (nothing made at
    // level 0 is retired by a pop).
    const bool guarding = stack.level() == 0;
    std::vector<std::vector<GuardedValues::Fact>> guarded(pool.size(list));
    TermCompiler::NamedTerms named = compileKept([&](TermCompiler& tc, SExprPool& store) {
      for (std::size_t i = 0; i < pool.size(list); ++i) {
        const SRef a = store.keep(pool, pool.child(list, i));
        made.push_back(Assumption{a, guarding ? tc.compileGuarded(store, a, guarded[i]) : tc.compileFormula(store, a)});
      }
    });
    for (std::size_t i = 0; i < made.size(); ++i) {
      if (guarded[i].empty()) continue;
      GuardedValues families;
      std::vector<GuardedValues::Row> rows = families.add(guarded[i]);
      if (!rows.empty()) assumedRows.push_back(RowsUnder{std::move(rows), made[i].lit});
    }
    for (const Assumption& a : made) assumed.push_back(a.lit);
    assumptions = std::move(made);
    defineNamed(std::move(named));
  }

  const auto start = std::chrono::steady_clock::now();
  ++checks;
  const Answer answer = decideWithRows(assumed, std::move(assumedRows));
  lastCore.clear();
  lastFailedAssumptions.clear();
  lastFailedIndices.clear();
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
      if (options.produceUnsatCores() && !stack.tracked().empty()) {
        std::vector<Lit> kept(assumed.begin(), assumed.begin() + selectorCount);
        for (const Assumption& a : assumptions) kept.push_back(a.lit);
        std::vector<Lit> trackers;
        for (const AssertionStack::TrackedAssertion& t : stack.tracked()) trackers.push_back(t.tracker);
        failed = engine->shrinkCore(kept, trackers);
      }
      std::unordered_set<int> failedSet;
      for (Lit p : failed) failedSet.insert(toInt(p));
      for (const AssertionStack::TrackedAssertion& t : stack.tracked())
        if (failedSet.count(toInt(t.tracker))) lastCore.push_back(t.name);
      for (std::size_t i = 0; i < assumptions.size(); ++i) {
        const Assumption& a = assumptions[i];
        if (failedSet.count(toInt(a.lit)) || a.lit == ~engine->compiler().trueVar()) {
          lastFailedAssumptions.push_back(stack.store().toString(a.term));
          lastFailedIndices.push_back(i);
        }
      }
      break;
    }
    case Answer::Unknown:
      last = LastAnswer::Unknown;
      lastReasonUnknown = engine->reasonUnknown().empty() ? "incomplete" : engine->reasonUnknown();
      break;
  }
  std::ostream& out = options.regular();
  out << printed << '\n';
  if (!declaredStatus.empty()) {
    if ((declaredStatus == "sat" && answer == Answer::Unsat) || (declaredStatus == "unsat" && answer == Answer::Sat)) {
      out.flush();
      options.diagnostic() << "error: the answer " << printed << " contradicts the declared status " << declaredStatus
                           << " (line " << statusLine << ")" << std::endl;
      contradicted = true;
    }
    declaredStatus.clear();
  }
  reportCheck(printed, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Verbosity 0 prints nothing, 1 the line with answer and time, and 2 or more adds the engine
// statistics. The text is put together first and written in one piece after the regular output is
// flushed.
void Smt2Interpreter::reportCheck(const char* answer, double seconds) {
  if (options.verbosity() == 0) return;
  std::ostringstream line;
  line << "; check-sat " << checks << ": " << answer << " in " << std::fixed << std::setprecision(3) << seconds
       << " s\n";
  if (options.verbosity() >= 2) engine->printStatistics(line);
  options.regular().flush();
  options.diagnostic() << line.str() << std::flush;
}

ModelEvaluator& Smt2Interpreter::modelEvaluator() {
  if (!evaluatorKept)
    evaluatorKept = std::make_unique<ModelEvaluator>(*engine, stack.symbols(), stack.store(), &divisions);
  evaluatorKept->restartStackMeasure();
  return *evaluatorKept;
}

void Smt2Interpreter::verifyModel() {
  const SExprPool& store = stack.store();
  evaluatorKept.reset();
  ModelEvaluator& evaluator = modelEvaluator();
  auto check = [&](SRef term, const char* what) {
    ModelValue v;
    try {
      v = evaluator.evaluate(store, term);
    } catch (const Smt2Error& e) {
      internalError(std::string("evaluating the model on the ") + what + " at line " +
                    std::to_string(store.line(term)) + ": " + e.what());
    }
    if (v.sort != Sort::Bool || !v.truth)
      internalError(std::string("the model falsifies the ") + what + " at line " + std::to_string(store.line(term)) +
                    ": " + store.toString(term, 300));
  };
  for (const AssertionStack::Assertion& a : stack.assertions()) check(a.term, "assertion");
  for (const Assumption& a : assumptions) check(a.term, "assumption");
}

// ---------------------------------------------------------------------------
// Models, values, cores

void Smt2Interpreter::requireModel(const SExprPool& pool, SRef at) const {
  if (last != LastAnswer::Sat) failAt(pool, at, "no model: the last check-sat did not answer sat");
  if (!modelCurrent) failAt(pool, at, "no model: the assertions changed since the last check-sat");
}

std::vector<ModelValue> Smt2Interpreter::values(const SExprPool& pool, const std::vector<SRef>& terms) {
  std::vector<ModelValue> result;
  // With no terms there is no node to place an error at, so an empty list gives an empty result
  // even without a model.
  if (terms.empty()) return result;
  requireModel(pool, terms[0]);
  ModelEvaluator& evaluator = modelEvaluator();
  for (SRef t : terms) result.push_back(evaluator.evaluate(pool, t));
  return result;
}

void Smt2Interpreter::declaredValues(const SExprPool& pool, SRef at, const std::vector<std::uint32_t>& symbols,
                                     std::vector<ModelValue>& out) {
  out.resize(symbols.size());
  if (symbols.empty()) return;
  requireModel(pool, at);
  const std::vector<Symbol>& all = stack.symbols().all();
  for (std::size_t i = 0; i < symbols.size(); ++i) out[i] = declaredValue(*engine, all[symbols[i]]);
}

void Smt2Interpreter::setTimeLimit(double seconds) {
  // Remembered as well as passed on, because newEngine has to give the limit to each engine it
  // builds.
  timeLimit = seconds;
  engine->setTimeLimit(seconds);
}

void Smt2Interpreter::cmdGetModel(const SExprPool& pool, SRef c) {
  requireModel(pool, c);
  std::ostream& out = options.regular();
  out << "(\n";
  for (const Symbol& s : stack.symbols().all()) {
    // Defined and named symbols are left out, as their values follow from the declared constants.
    if (!s.alive || s.kind != Symbol::Declared) continue;
    out << "(define-fun ";
    printSymbol(out, s.name);
    out << " () " << sortName(s.sort) << ' ';
    printValue(out, declaredValue(*engine, s));
    out << ")\n";
  }
  out << ")\n";
}

void Smt2Interpreter::cmdGetValue(const SExprPool& pool, SRef c) {
  requireModel(pool, c);
  const SRef list = pool.child(c, 1);
  if (!pool.isList(list) || pool.size(list) == 0) failAt(pool, list, "get-value expects a non-empty list of terms");
  ModelEvaluator& evaluator = modelEvaluator();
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
  options.regular() << o.str();
}

void Smt2Interpreter::cmdGetAssignment(const SExprPool& pool, SRef c) {
  requireModel(pool, c);
  std::ostream& out = options.regular();
  ModelEvaluator& evaluator = modelEvaluator();
  out << '(';
  bool first = true;
  for (const Symbol& s : stack.symbols().all()) {
    // Names of real-valued terms are skipped, since an assignment lists truth values. Two names a
    // and b give ((a true) (b false)), with the space put before each pair but the first.
    if (!s.alive || s.kind != Symbol::Named || s.sort != Sort::Bool) continue;
    out << (first ? "(" : " (");
    printSymbol(out, s.name);
    out << ' ' << (evaluator.evaluateBody(s).truth ? "true" : "false") << ')';
    first = false;
  }
  out << ")\n";
}

void Smt2Interpreter::cmdGetUnsatCore(const SExprPool& pool, SRef c) {
  if (!options.produceUnsatCores())
    failAt(pool, c, "unsat cores are not enabled: use (set-option :produce-unsat-cores true)");
  if (last != LastAnswer::Unsat) failAt(pool, c, "no unsat core: the last check-sat did not answer unsat");
  std::ostream& out = options.regular();
  out << '(';
  for (std::size_t i = 0; i < lastCore.size(); ++i) {
    if (i) out << ' ';
    printSymbol(out, lastCore[i]);
  }
  out << ")\n";
}

void Smt2Interpreter::cmdGetUnsatAssumptions(const SExprPool& pool, SRef c) {
  if (!options.produceUnsatAssumptions())
    failAt(pool, c, "unsat assumptions are not enabled: use (set-option :produce-unsat-assumptions true)");
  if (last != LastAnswer::Unsat) failAt(pool, c, "no unsat assumptions: the last check-sat did not answer unsat");
  std::ostream& out = options.regular();
  out << '(';
  for (std::size_t i = 0; i < lastFailedAssumptions.size(); ++i) out << (i ? " " : "") << lastFailedAssumptions[i];
  out << ")\n";
}

// ---------------------------------------------------------------------------
// Logic, options, information, echo

void Smt2Interpreter::cmdSetLogic(const SExprPool& pool, SRef c) {
  const SRef l = pool.child(c, 1);
  if (!pool.isSymbol(l)) failAt(pool, l, "expected a logic name");
  if (!logic.empty()) failAt(pool, c, "the logic is already set to " + logic);
  const std::string name(pool.text(l));
  if (name == "QF_LRA" || name == "QF_RDL" || name == "QF_UF" || name == "QF_BOOL" || name == "QF_SAT") {
    logic = name;
    success();
    return;
  }
  const bool integers = name.find("IA") != std::string::npos || name.find("IDL") != std::string::npos ||
                        name.find("LIRA") != std::string::npos || name.find("NIRA") != std::string::npos;
  if (integers) failAt(pool, l, "logic " + name + " uses sort Int, which is not supported (QF_LRA and QF_RDL are)");
  failAt(pool, l, "logic " + name + " is not supported (QF_LRA, QF_RDL and the propositional QF_UF are)");
}

void Smt2Interpreter::cmdSetOption(const SExprPool& pool, SRef c) {
  if (pool.size(c) < 2 || pool.kind(pool.child(c, 1)) != SKind::Keyword)
    failAt(pool, c, "set-option expects an option keyword");
  if (pool.size(c) > 3) failAt(pool, c, "set-option expects one value");
  const std::string key(pool.text(pool.child(c, 1)));
  const std::optional<SRef> value = pool.size(c) == 3 ? std::optional<SRef>(pool.child(c, 2)) : std::nullopt;
  if (!options.set(key, pool, c, value)) {
    options.regular() << "unsupported\n";
    return;
  }
  success();
}

void Smt2Interpreter::cmdGetOption(const SExprPool& pool, SRef c) {
  const SRef k = pool.child(c, 1);
  if (pool.kind(k) != SKind::Keyword) failAt(pool, k, "get-option expects an option keyword");
  const std::optional<std::string> value = options.get(std::string(pool.text(k)));
  options.regular() << (value ? *value : "unsupported") << '\n';
}

void Smt2Interpreter::cmdSetInfo(const SExprPool& pool, SRef c) {
  if (pool.size(c) < 2 || pool.kind(pool.child(c, 1)) != SKind::Keyword)
    failAt(pool, c, "set-info expects an attribute keyword");
  if (pool.text(pool.child(c, 1)) == ":status") {
    if (pool.size(c) != 3) failAt(pool, c, ":status expects sat, unsat or unknown");
    const SRef v = pool.child(c, 2);
    if (!pool.isSymbol(v, "sat") && !pool.isSymbol(v, "unsat") && !pool.isSymbol(v, "unknown"))
      failAt(pool, v, ":status expects sat, unsat or unknown");
    declaredStatus = std::string(pool.text(v));
    statusLine = pool.line(c);
  }
  success();
}

void Smt2Interpreter::cmdGetInfo(const SExprPool& pool, SRef c) {
  const SRef k = pool.child(c, 1);
  if (pool.kind(k) != SKind::Keyword) failAt(pool, k, "get-info expects an information keyword");
  const std::string key(pool.text(k));
  std::ostream& out = options.regular();
  if (key == ":name") {
    out << "(:name \"" << kSmt2SolverName << "\")\n";
  } else if (key == ":version") {
    out << "(:version \"" << kSmt2SolverVersion << "\")\n";
  } else if (key == ":authors") {
    out << "(:authors \"the hylra developers\")\n";
  } else if (key == ":error-behavior") {
    out << "(:error-behavior " << (stopOnErrors ? "immediate-exit" : "continued-execution") << ")\n";
  } else if (key == ":reason-unknown") {
    if (last != LastAnswer::Unknown) failAt(pool, c, "no reason: the last check-sat did not answer unknown");
    out << "(:reason-unknown " << lastReasonUnknown << ")\n";
  } else if (key == ":assertion-stack-levels") {
    out << "(:assertion-stack-levels " << stack.level() << ")\n";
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
  if (pool.kind(s) != SKind::String) failAt(pool, s, "echo expects a string");
  options.regular() << '"' << pool.text(s) << "\"\n";
}

void Smt2Interpreter::printStatistics(std::ostream& out) const {
  out << " :check-sat-commands " << checks << "\n";
  if (guardedRows) out << " :guarded-rows " << guardedRows << "\n";
  engine->printStatistics(out);
}
