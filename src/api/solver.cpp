// Solvers and models of the C++ interface. A solver is an SMT-LIB 2 session
// of hylra-smt2 (smt2/interpreter.h) driven by commands made in memory: add
// runs (assert t), check runs (check-sat) or (check-sat-assuming (a ...)),
// push, pop and reset run (push 1), (pop n) and (reset-assertions). So a term
// added here is sort-checked, compiled, decided and its model checked by
// exactly the code that does it for a script.
//
// The session's store is the context's pool: the commands are built next to
// the context's terms, and the interpreter compiles those terms where they
// are, without a copy. The first time a solver meets a term, the constants
// in it that its session has not seen are declared; an operation that is
// the operand of two lists was marked shared by the context, so that the
// compiler and the model checker compute it once. Declarations are global
// (:global-declarations): the store only grows and the constants stay
// declared across pop and reset, as a program expects of its terms.
//
// An Optimize is such a session with objectives: maximize and minimize run
// (maximize t) and (minimize t), setPriority (set-option :opt.priority ...),
// and the optima of a check are those the interpreter found and checked for
// (get-objectives).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "api/contextData.h"
#include "smt2/interpreter.h"
#include "smt2reader/smt2Error.h"
#include "support/stackDepth.h"

namespace hylra {
namespace detail {

// Terms nested deeper than this are compiled and checked on a thread with a
// large stack, as the programs run: recursion follows the nesting.
constexpr std::uint32_t kDeepTerm = 2000;

// Runs f, on a large stack when deep; exceptions come through.
template <class F>
void run(bool deep, F&& f) {
  if (!deep) {
    f();
    return;
  }
  std::exception_ptr failure;
  runWithLargeStack([&]() {
    try {
      f();
    } catch (...) {
      failure = std::current_exception();
    }
    return 0;
  });
  if (failure) std::rethrow_exception(failure);
}

struct SolverData {
  SolverData(detail::ContextPtr c, EngineKind kind)
      : ctx(std::move(c)),
        engineKind(kind),
        session(out, err, kind == EngineKind::Online ? ::EngineKind::Online : ::EngineKind::Offline, 0, &ctx->pool) {
    SExprPool& s = session.store();
    auto sym = [&](std::string_view t) { return s.atom(SKind::Symbol, false, t, 0, 0); };
    assertHead = sym("assert");
    checkAssumingHead = sym("check-sat-assuming");
    popHead = sym("pop");
    bangHead = sym("!");
    namedKeyword = s.atom(SKind::Keyword, false, ":named", 0, 0);
    const SRef checkSat = sym("check-sat");
    checkCommand = s.list(&checkSat, 1, 0, 0);
    const SRef push[2] = {sym("push"), s.atom(SKind::Numeral, false, "1", 0, 0)};
    pushCommand = s.list(push, 2, 0, 0);
    const SRef pop[2] = {popHead, push[1]};
    popCommand = s.list(pop, 2, 0, 0);
    const SRef reset = sym("reset-assertions");
    resetCommand = s.list(&reset, 1, 0, 0);
    for (const char* option : {":global-declarations", ":produce-unsat-cores", ":produce-unsat-assumptions"}) {
      const SRef setOption[3] = {sym("set-option"), s.atom(SKind::Keyword, false, option, 0, 0), sym("true")};
      session.execute(s, s.list(setOption, 3, 0, 0));
    }
  }

  // Runs a command of the store; errors become hylra::Exception.
  void execute(SRef command, bool deep) {
    changed();
    // The session's answers are not read here: its channel is emptied now
    // and then (asking its length costs more than the command).
    if ((++executed & 255) == 0) out.str("");
    try {
      inSession([&]() { run(deep, [&]() { session.execute(session.store(), command); }); });
    } catch (...) {
      rethrow();
    }
  }
  // Runs f, work of the session, and counts its time while timing is on
  // (also when f throws). The steady clock is read in user space; the
  // processor clock is a system call, whose cost and aftermath (caches,
  // TLB) would fall on the figure it measures.
  template <class F>
  void inSession(F&& f) {
    if (!timing) {
      f();
      return;
    }
    struct Count {
      std::chrono::steady_clock::duration& total;
      std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
      ~Count() { total += std::chrono::steady_clock::now() - start; }
    } count{sessionTime};
    ++sessionCalls;
    f();
  }
  void changed() { ++generation; }

  // Term r of the context, ready for the session: its constants that the
  // session has not seen are declared (the first time r is met).
  SRef prepare(SRef r);
  void declare(SRef constant);
  // Context constants for the constants a script declared.
  void adoptDeclared();

  detail::ContextPtr ctx;
  EngineKind engineKind;
  std::ostringstream out, err;  // the session's channels
  Smt2Interpreter session;
  SRef assertHead, checkAssumingHead, popHead, bangHead, namedKeyword;
  SRef checkCommand, pushCommand, popCommand, resetCommand;  // made once
  PodBuffer<std::uint8_t> seen;                              // context node -> prepare has met it
  std::size_t seenConstants = 0;                             // constants among them
  std::vector<SRef> walkStack;                               // prepare's, kept between calls
  std::vector<SRef> modelConstants;                          // model()'s, kept between calls
  std::vector<std::uint32_t> modelSymbols;                   // their symbols' indices, the same
  std::vector<ModelValue> modelValues;                       // their values, the same
  std::vector<SRef> symbolConstants;                         // session symbol (by index) -> context constant, or kNone
  std::vector<std::pair<Term, unsigned>> added;              // assertions made with add, with their levels
  std::vector<SRef> assumptions;                             // of the last check (no handles: a check counts none)
  std::uint32_t deepest = 0;                                 // the deepest term asserted
  bool readScript = false;                                   // terms of unknown depth were asserted
  std::size_t adopted = 0;                                   // symbols of the session already seen by adoptDeclared
  std::uint64_t generation = 0;                              // counts the changes of the session
  std::uint64_t executed = 0;                                // commands run by execute
  bool timing = false;                                       // count sessionTime
  std::chrono::steady_clock::duration sessionTime{0};        // inside the session while timing
  std::uint64_t sessionCalls = 0;                            // calls timed (each read the clock twice)
};

void SolverData::declare(SRef constant) {
  const std::string name(ctx->pool.text(constant));
  const Sort sort = ctx->sortOf(constant);
  if (const Symbol* s = session.assertionStack().symbols().find(name)) {
    if (s->kind == Symbol::Declared && (s->sort == ::Sort::Bool) == (sort == Sort::Bool)) return;
    throw Exception("symbol " + name + " is already declared");
  }
  SExprPool command;
  const SRef parts[3] = {command.atom(SKind::Symbol, false, "declare-const", 0, 0),
                         command.atom(SKind::Symbol, ctx->pool.node(constant).quoted, name, 0, 0),
                         command.atom(SKind::Symbol, false, sort == Sort::Bool ? "Bool" : "Real", 0, 0)};
  try {
    inSession([&]() { session.execute(command, command.list(parts, 3, 0, 0)); });
  } catch (...) {
    rethrow();
  }
}

SRef SolverData::prepare(SRef root) {
  const SExprPool& pool = ctx->pool;
  // Once every constant of the context has been met, no term can bring a
  // new one: nothing to walk.
  if (seenConstants == ctx->constantOrder.size()) return root;
  seen.growTo(ctx->info.size(), 0);
  if (seen[root]) return root;
  // Depth first, left to right, each node once: the constants are declared
  // in the order they are first met. The stack is the solver's, kept between
  // calls (most terms are small: allocating it each time would cost more
  // than the walk).
  std::vector<SRef>& stack = walkStack;
  stack.assign(1, root);
  while (!stack.empty()) {
    const SRef r = stack.back();
    stack.pop_back();
    if (seen[r]) continue;
    seen[r] = 1;
    const std::uint8_t flags = ctx->info[r].flags;
    if (!(flags & ContextData::kList)) {
      if (flags & ContextData::kConstant) {
        ++seenConstants;
        declare(r);
      }
      continue;
    }
    if (flags & ContextData::kNumeral) continue;
    // Child 0 is the operator.
    for (std::size_t i = pool.size(r); i-- > 1;) {
      const SRef c = pool.child(r, i);
      if (!seen[c]) stack.push_back(c);
    }
  }
  return root;
}

void SolverData::adoptDeclared() {
  const std::vector<Symbol>& all = session.assertionStack().symbols().all();
  for (; adopted < all.size(); ++adopted) {
    const Symbol& s = all[adopted];
    if (!s.alive || s.kind != Symbol::Declared) continue;
    auto known = ctx->constantsByName.find(s.name);
    const Sort sort = s.sort == ::Sort::Bool ? Sort::Bool : Sort::Real;
    if (known != ctx->constantsByName.end() && ctx->sortOf(known->second) != sort)
      throw Exception("the script declares " + s.name + " of sort " + hylra::toString(sort) +
                      ", a constant of the other sort in the context");
    if (s.name.empty() || s.name[0] == '@' || isPredefinedName(s.name)) continue;
    ctx->constant(s.name, sort);
  }
}

}  // namespace detail

using detail::ContextData;
using detail::SolverData;

namespace {

Result answer(Smt2Interpreter::LastAnswer a) {
  switch (a) {
    case Smt2Interpreter::LastAnswer::Sat:
      return Result::Sat;
    case Smt2Interpreter::LastAnswer::Unsat:
      return Result::Unsat;
    default:
      return Result::Unknown;
  }
}

void sameContext(const SolverData& d, const Term& t) {
  if (t.isNull()) throw Exception("null term");
  if (t.contextData() != d.ctx) throw Exception("the term belongs to another context than the solver");
}

}  // namespace

Solver::Solver(const Context& ctx, EngineKind engine) : data(std::make_shared<SolverData>(ctx.contextData(), engine)) {}
Solver::~Solver() = default;
Solver::Solver(Solver&&) noexcept = default;
Solver& Solver::operator=(Solver&&) noexcept = default;

Context Solver::context() const { return Context(data->ctx); }
EngineKind Solver::engine() const { return data->engineKind; }

void Solver::add(const Term& f) { add(f, ""); }

void Solver::add(const Term& f, const std::string& name) {
  SolverData& d = *data;
  sameContext(d, f);
  if (!f.isBool()) throw Exception("expected a Bool term, found a Real term: " + f.toString());
  if (!name.empty()) {
    ContextData::checkName(name);
    if (d.ctx->constantsByName.count(name)) throw Exception("symbol " + name + " is already declared");
  }
  const SRef term = d.prepare(f.id());
  SExprPool& store = d.session.store();
  SRef asserted = term;
  if (!name.empty()) {
    const SRef named[4] = {d.bangHead, term, d.namedKeyword,
                           store.atom(SKind::Symbol, ContextData::needsBars(name), name, 0, 0)};
    asserted = store.list(named, 4, 0, 0);
  }
  const SRef command[2] = {d.assertHead, asserted};
  const std::uint32_t depth = d.ctx->info[f.id()].depth;
  d.execute(store.list(command, 2, 0, 0), depth > detail::kDeepTerm || d.readScript);
  d.deepest = std::max(d.deepest, depth);
  if (!name.empty()) d.ctx->labels.insert(name);
  d.added.emplace_back(f, levels());
}

Result Solver::check() { return check({}); }

Result Solver::check(const std::vector<Term>& assumptions) {
  SolverData& d = *data;
  std::uint32_t depth = d.deepest;
  SRef command = d.checkCommand;
  d.assumptions.clear();
  if (!assumptions.empty()) {
    std::vector<SRef> list;
    for (const Term& a : assumptions) {
      sameContext(d, a);
      if (!a.isBool()) throw Exception("expected a Bool term, found a Real term: " + a.toString());
      list.push_back(d.prepare(a.id()));
      depth = std::max(depth, d.ctx->info[a.id()].depth);
    }
    SExprPool& store = d.session.store();
    const SRef parts[2] = {d.checkAssumingHead, store.list(list.data(), list.size(), 0, 0)};
    command = store.list(parts, 2, 0, 0);
    for (const Term& a : assumptions) d.assumptions.push_back(a.id());
  }
  d.execute(command, depth > detail::kDeepTerm || d.readScript);
  return answer(d.session.lastAnswer());
}

Model Solver::model() const {
  SolverData& d = *data;
  if (d.session.lastAnswer() != Smt2Interpreter::LastAnswer::Sat)
    throw Exception("no model: the last check-sat did not answer sat");
  Model m;
  m.solver = data;
  m.generation = d.generation;
  std::vector<SRef>& constants = d.modelConstants;
  std::vector<std::uint32_t>& indices = d.modelSymbols;
  constants.clear();
  indices.clear();
  const std::vector<Symbol>& symbols = d.session.assertionStack().symbols().all();
  if (d.symbolConstants.size() > symbols.size()) d.symbolConstants.clear();
  if (d.symbolConstants.size() < symbols.size()) d.symbolConstants.resize(symbols.size(), detail::kNone);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const Symbol& s = symbols[i];
    if (!s.alive || s.kind != Symbol::Declared) continue;
    SRef& constant = d.symbolConstants[i];
    if (constant == detail::kNone) {
      // A symbol's name never changes, so what it was found as stays; one not
      // found is looked up again (a script may declare it before the
      // context has it).
      auto known = d.ctx->constantsByName.find(s.name);
      if (known == d.ctx->constantsByName.end()) continue;
      constant = known->second;
    }
    constants.push_back(d.prepare(constant));
    indices.push_back(std::uint32_t(i));
  }
  std::vector<ModelValue>& values = d.modelValues;
  try {
    d.inSession(
        [&]() { d.session.declaredValues(d.session.store(), constants.empty() ? 0 : constants[0], indices, values); });
  } catch (...) {
    detail::rethrow();
  }
  m.entries.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    Model::Entry& e = m.entries[i];
    e.constant = constants[i];
    e.real = values[i].sort == ::Sort::Real;
    e.truth = values[i].truth;
    if (e.real) e.number = detail::RationalAccess::make(values[i].number);
  }
  return m;
}

std::vector<std::string> Solver::unsatCore() const {
  if (data->session.lastAnswer() != Smt2Interpreter::LastAnswer::Unsat)
    throw Exception("no unsat core: the last check-sat did not answer unsat");
  return data->session.unsatCore();
}

std::vector<Term> Solver::failedAssumptions() const {
  if (data->session.lastAnswer() != Smt2Interpreter::LastAnswer::Unsat)
    throw Exception("no unsat assumptions: the last check-sat did not answer unsat");
  std::vector<Term> result;
  for (std::size_t i : data->session.failedAssumptionIndices())
    result.push_back(Term(data->ctx, data->assumptions.at(i)));
  return result;
}

std::string Solver::reasonUnknown() const {
  if (data->session.lastAnswer() != Smt2Interpreter::LastAnswer::Unknown)
    throw Exception("no reason: the last check-sat did not answer unknown");
  return data->session.reasonUnknown();
}

void Solver::push(unsigned n) {
  for (unsigned i = 0; i < n; ++i) data->execute(data->pushCommand, false);
}

void Solver::pop(unsigned n) {
  SolverData& d = *data;
  SExprPool& store = d.session.store();
  SRef command = d.popCommand;
  if (n != 1) {
    const SRef parts[2] = {d.popHead, store.atom(SKind::Numeral, false, std::to_string(n), 0, 0)};
    command = store.list(parts, 2, 0, 0);
  }
  d.execute(command, false);
  const unsigned level = levels();
  while (!d.added.empty() && d.added.back().second > level) d.added.pop_back();
}

unsigned Solver::levels() const { return data->session.assertionStack().level(); }

void Solver::reset() {
  data->execute(data->resetCommand, false);
  data->added.clear();
  data->adopted = 0;
}

void Solver::setTimeout(double seconds) {
  if (!(seconds >= 0)) throw Exception("a time limit is a number of seconds, at least 0");
  data->session.setTimeLimit(seconds);
}

Statistics Solver::statistics() const {
  std::ostringstream text;
  data->session.printStatistics(text);
  Statistics result;
  std::istringstream lines(text.str());
  std::string key, value;
  while (lines >> key >> value) result.emplace_back(key, value);
  if (data->timing) {
    // To the nanosecond: a call that fails at once takes well under a
    // microsecond, and still counts.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.9f", std::chrono::duration<double>(data->sessionTime).count());
    result.emplace_back(":session-time", seconds);
    result.emplace_back(":session-calls", std::to_string(data->sessionCalls));
  }
  return result;
}

void Solver::setSessionTiming(bool on) { data->timing = on; }

std::string Solver::readSmt2(const std::string& script) {
  SolverData& d = *data;
  d.out.str("");
  d.readScript = true;
  Smt2Scanner scanner{std::string_view(script)};
  SExprReader reader(scanner);
  SExprPool pool;
  std::exception_ptr failure;
  runWithLargeStack([&]() {
    try {
      SRef command;
      while (true) {
        pool.clear();
        try {
          if (!reader.read(pool, command)) break;
          const std::string_view name =
              pool.size(command) > 0 && pool.isSymbol(pool.child(command, 0)) ? pool.text(pool.child(command, 0)) : "";
          if (name == "exit") break;
          if (name == "reset") {
            reset();
            continue;
          }
          if (name == "set-option" && pool.size(command) > 1) {
            // The library keeps these flags on (setting them on again is
            // harmless) and reads the responses from the regular channel.
            const std::string_view key = pool.text(pool.child(command, 1));
            const bool on = pool.size(command) == 3 && pool.isSymbol(pool.child(command, 2), "true");
            if (((key == ":global-declarations" || key == ":produce-unsat-cores") && !on) ||
                key == ":regular-output-channel" || key == ":diagnostic-output-channel") {
              failAt(pool, command, "option " + std::string(key) + " is set by the library");
            }
          }
          d.changed();
          d.inSession([&]() { d.session.execute(pool, command); });
          d.adoptDeclared();
        } catch (const Smt2Error& e) {
          throw Exception("line " + std::to_string(e.line()) + " column " + std::to_string(e.column()) + ": " +
                          e.what());
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
    return 0;
  });
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (...) {
      detail::rethrow();
    }
  }
  if (reader.inputFailed()) throw Exception("reading the input failed");
  std::string printed = d.out.str();
  d.out.str("");
  return printed;
}

std::string Solver::readSmt2File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return readSmt2(text.str());
}

std::string Solver::toSmt2() const {
  const SolverData& d = *data;
  const AssertionStack& stack = d.session.assertionStack();
  const SExprPool& store = const_cast<SolverData&>(d).session.store();
  std::ostringstream o;
  if (!stack.tracked().empty()) o << "(set-option :produce-unsat-cores true)\n";
  o << "(set-logic QF_LRA)\n";
  for (const Symbol& s : stack.symbols().all()) {
    if (!s.alive || s.kind != Symbol::Declared) continue;
    o << "(declare-const ";
    printSymbol(o, s.name);
    o << ' ' << sortName(s.sort) << ")\n";
  }
  for (const Symbol& s : stack.symbols().all()) {
    if (!s.alive || s.kind != Symbol::Defined) continue;
    o << "(define-fun ";
    printSymbol(o, s.name);
    o << " (";
    for (std::size_t i = 0; i < s.params.size(); ++i) {
      o << (i ? " (" : "(");
      printSymbol(o, s.params[i].first);
      o << ' ' << sortName(s.params[i].second) << ')';
    }
    std::string body;
    detail::printShared(store, s.body, body);
    o << ") " << sortName(s.sort) << ' ' << body << ")\n";
  }
  for (const AssertionStack::Assertion& a : stack.assertions()) {
    std::string text;
    detail::printShared(store, a.term, text);
    o << "(assert " << text << ")\n";
  }
  o << "(check-sat)\n";
  return o.str();
}

std::vector<Term> Solver::assertions() const {
  std::vector<Term> result;
  for (const auto& a : data->added) result.push_back(a.first);
  return result;
}

const Model::Entry* Model::find(const Term& c) const {
  if (!solver || c.contextData() != solver->ctx) return nullptr;
  if (entries.size() < 16) {
    for (const Entry& e : entries)
      if (e.constant == c.id()) return &e;
    return nullptr;
  }
  if (!index) {
    auto made = std::make_shared<std::unordered_map<std::uint32_t, std::size_t>>();
    for (std::size_t i = 0; i < entries.size(); ++i) made->emplace(entries[i].constant, i);
    index = made;
  }
  auto found = index->find(c.id());
  return found == index->end() ? nullptr : &entries[found->second];
}

Term Model::constantOf(const Entry& e) const { return Term(solver->ctx, e.constant); }

std::vector<Term> Model::constants() const {
  std::vector<Term> result;
  for (const Entry& e : entries) result.push_back(constantOf(e));
  return result;
}

Term Model::eval(const Term& t, bool completion) const {
  if (!solver) throw Exception("no model");
  SolverData& d = *solver;
  sameContext(d, t);
  const SExprPool& pool = d.ctx->pool;
  auto unseen = [&](SRef r) {
    return (d.ctx->info[r].flags & ContextData::kConstant) &&
           !d.session.assertionStack().symbols().find(std::string(pool.text(r)));
  };
  auto completed = [&](SRef r) {
    return Term(d.ctx, d.ctx->sortOf(r) == Sort::Bool ? d.ctx->falseNode : d.ctx->zeroNode);
  };
  if (t.isConstant()) {
    if (const Entry* e = find(t))
      return t.isBool() ? Term(d.ctx, e->truth ? d.ctx->trueNode : d.ctx->falseNode)
                        : Term(d.ctx, d.ctx->number(e->number));
    if (completion && unseen(t.id())) return completed(t.id());
  }
  if (generation != d.generation) throw Exception("no model: the assertions changed since the last check-sat");
  // Preparing a term declares its new constants, which would end the model: a
  // term with constants the solver has not seen is refused, or, with
  // completion, copied with 0 (false) in their place. The walk lists the
  // term's nodes children first, each once, and which lists have such a
  // constant under them.
  struct Walk {
    SRef node;
    std::size_t next;
  };
  std::vector<Walk> stack{Walk{t.id(), 0}};
  std::unordered_map<SRef, bool> hasUnseen;  // node -> a constant the solver has not seen is in it
  std::vector<SRef> postOrder;
  hasUnseen.emplace(t.id(), false);
  while (!stack.empty()) {
    Walk& w = stack.back();
    if (!pool.isList(w.node) || w.next == pool.size(w.node)) {
      const SRef r = w.node;
      stack.pop_back();
      bool found = false;
      if (!pool.isList(r)) {
        found = unseen(r);
        if (found && !completion)
          throw Exception("unknown constant " + std::string(pool.text(r)) + " (not in the solver)");
      } else {
        for (std::size_t i = 0; i < pool.size(r) && !found; ++i) found = hasUnseen.at(pool.child(r, i));
      }
      hasUnseen[r] = found;
      postOrder.push_back(r);
      continue;
    }
    const SRef c = pool.child(w.node, w.next++);
    if (hasUnseen.emplace(c, false).second) stack.push_back(Walk{c, 0});
  }
  SRef r;
  if (!hasUnseen.at(t.id())) {
    r = d.prepare(t.id());
  } else {
    // The lists over unseen constants are copied for this evaluation only,
    // with 0 (false) in their place; the rest is the term itself.
    SExprPool& store = d.session.store();
    const SRef zero = store.atom(SKind::Numeral, false, "0", 0, 0);
    const SRef no = store.atom(SKind::Symbol, false, "false", 0, 0);
    std::unordered_map<SRef, SRef> copy;
    std::unordered_set<SRef> used;  // copies already made a child
    std::vector<SRef> children;
    for (SRef n : postOrder) {
      if (!hasUnseen.at(n)) {
        copy[n] = d.prepare(n);
      } else if (!pool.isList(n)) {
        copy[n] = d.ctx->sortOf(n) == Sort::Bool ? no : zero;
      } else {
        children.clear();
        for (std::size_t i = 0; i < pool.size(n); ++i) {
          const SRef c = pool.child(n, i);
          // A term of the context is marked where the context made it; a
          // copy is marked when it is a child twice.
          if (pool.isList(c) && hasUnseen.at(c) && !used.insert(c).second) store.markShared(copy.at(c));
          children.push_back(copy.at(c));
        }
        copy[n] = store.list(children.data(), children.size(), 0, 0);
      }
    }
    r = copy.at(t.id());
  }
  ModelValue v;
  try {
    d.inSession([&]() {
      detail::run(d.ctx->info[t.id()].depth > detail::kDeepTerm,
                  [&]() { v = d.session.values(d.session.store(), {r})[0]; });
    });
  } catch (...) {
    detail::rethrow();
  }
  if (v.sort == ::Sort::Bool) return Term(d.ctx, v.truth ? d.ctx->trueNode : d.ctx->falseNode);
  return Term(d.ctx, d.ctx->number(v.number));
}

// A constant of the context that no assertion of the solver mentions may
// take any value: it reads 0 (false), as in a completed model.
Rational Model::value(const Term& t) const {
  // A constant of the model is found first: its entry knows its sort.
  if (const Entry* e = find(t)) {
    if (!e->real) throw Exception("value expects a Real term");
    return e->number;
  }
  if (t.isNull() || !t.isReal()) throw Exception("value expects a Real term");
  if (solver && t.isConstant()) {
    sameContext(*solver, t);
    if (!solver->session.assertionStack().symbols().find(t.name())) return Rational(0);
  }
  return eval(t).numeral();
}

bool Model::boolValue(const Term& t) const {
  if (const Entry* e = find(t)) {
    if (e->real) throw Exception("boolValue expects a Bool term");
    return e->truth;
  }
  if (t.isNull() || !t.isBool()) throw Exception("boolValue expects a Bool term");
  if (solver && t.isConstant()) {
    sameContext(*solver, t);
    if (!solver->session.assertionStack().symbols().find(t.name())) return false;
  }
  return eval(t).isTrue();
}

std::string Model::toString() const {
  std::ostringstream o;
  o << "(\n";
  for (const Entry& e : entries) {
    const Term constant = constantOf(e);
    o << "(define-fun ";
    printSymbol(o, constant.name());
    o << " () " << hylra::toString(constant.sort()) << ' ';
    ModelValue v;
    v.sort = constant.isBool() ? ::Sort::Bool : ::Sort::Real;
    v.truth = e.truth;
    v.number = detail::RationalAccess::value(e.number);
    printValue(o, v);
    o << ")\n";
  }
  o << ")\n";
  return o.str();
}

// Optimisation.

namespace detail {

// The objectives of an Optimize as the program declared them, in the order
// of the interpreter's list (both drop the same ones at pop), and the
// optima of the last check. Each objective has a serial number, so that a
// handle finds its optimum only while it was part of the last check.
struct OptimizeData {
  struct Declared {
    Term term;
    bool maximize;
    unsigned level;
    std::uint64_t serial;
  };
  std::vector<Declared> declared;
  std::uint64_t nextSerial = 1;
  ObjectivePriority priority = ObjectivePriority::Lexicographic;
  bool answeredSat = false;            // the last check answered sat
  std::vector<std::uint64_t> checked;  // serials of the objectives of the last check
  std::vector<OptimumValue> optima;    // theirs, in the same order
};

}  // namespace detail

std::string OptimumValue::toString() const {
  if (kind == Kind::Unbounded) return maximize ? "oo" : "-oo";
  if (epsilon == 0) return value.toString();
  return value.toString() + (epsilon < 0 ? " - epsilon" : " + epsilon");
}

bool operator==(const OptimumValue& a, const OptimumValue& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == OptimumValue::Kind::Unbounded) return a.maximize == b.maximize;
  return a.value == b.value && a.epsilon == b.epsilon;
}

std::ostream& operator<<(std::ostream& out, const OptimumValue& v) { return out << v.toString(); }

OptimumValue OptimizeObjective::value() const {
  if (!owner) throw Exception("no objective");
  const detail::OptimizeData& d = *owner;
  if (!d.answeredSat) throw Exception("no optimum: the last check did not answer sat");
  for (std::size_t i = 0; i < d.checked.size(); ++i)
    if (d.checked[i] == serial) return d.optima[i];
  throw Exception("no optimum: the objective was not declared at the last check");
}

Optimize::Optimize(const Context& ctx)
    : solver(ctx, EngineKind::Online), data(std::make_shared<detail::OptimizeData>()) {}
Optimize::~Optimize() = default;
Optimize::Optimize(Optimize&&) noexcept = default;
Optimize& Optimize::operator=(Optimize&&) noexcept = default;

OptimizeObjective Optimize::maximize(const Term& t) { return declare(t, true); }
OptimizeObjective Optimize::minimize(const Term& t) { return declare(t, false); }

OptimizeObjective Optimize::declare(const Term& t, bool maximize) {
  SolverData& d = *solver.data;
  sameContext(d, t);
  // The interpreter labels an objective with its text as written, for
  // get-objectives. Written out in full, a term with shared subterms may be
  // exponentially long, so such a term gets its let-form as :id (a quoted
  // symbol, hence without bars).
  std::string label;
  detail::printShared(d.ctx->pool, t.id(), label);
  const bool shared = label.compare(0, 5, "(let ") == 0;
  const SRef term = d.prepare(t.id());
  SExprPool& store = d.session.store();
  std::vector<SRef> parts{store.atom(SKind::Symbol, false, maximize ? "maximize" : "minimize", 0, 0), term};
  if (shared) {
    label.erase(std::remove(label.begin(), label.end(), '|'), label.end());
    parts.push_back(store.atom(SKind::Keyword, false, ":id", 0, 0));
    parts.push_back(store.atom(SKind::Symbol, true, label, 0, 0));
  }
  d.execute(store.list(parts.data(), parts.size(), 0, 0), d.ctx->info[t.id()].depth > detail::kDeepTerm);
  OptimizeObjective h;
  h.owner = data;
  h.serial = data->nextSerial++;
  h.objective = t;
  h.maximizing = maximize;
  data->declared.push_back(detail::OptimizeData::Declared{t, maximize, levels(), h.serial});
  return h;
}

std::vector<OptimizeObjective> Optimize::objectives() const {
  std::vector<OptimizeObjective> result;
  for (const detail::OptimizeData::Declared& e : data->declared) {
    OptimizeObjective h;
    h.owner = data;
    h.serial = e.serial;
    h.objective = e.term;
    h.maximizing = e.maximize;
    result.push_back(h);
  }
  return result;
}

void Optimize::setPriority(ObjectivePriority p) {
  SolverData& d = *solver.data;
  SExprPool command;
  const SRef parts[3] = {command.atom(SKind::Symbol, false, "set-option", 0, 0),
                         command.atom(SKind::Keyword, false, ":opt.priority", 0, 0),
                         command.atom(SKind::Symbol, false, p == ObjectivePriority::Box ? "box" : "lex", 0, 0)};
  try {
    d.inSession([&]() { d.session.execute(command, command.list(parts, 3, 0, 0)); });
  } catch (...) {
    detail::rethrow();
  }
  data->priority = p;
}

ObjectivePriority Optimize::priority() const { return data->priority; }

Result Optimize::check(const std::vector<Term>& assumptions) {
  detail::OptimizeData& o = *data;
  o.answeredSat = false;
  o.checked.clear();
  o.optima.clear();
  const Result r = solver.check(assumptions);
  if (r != Result::Sat) return r;
  const std::vector<Optimum>& found = solver.data->session.optima();
  if (found.size() != o.declared.size())
    throw Exception("internal error: " + std::to_string(found.size()) + " optima for " +
                    std::to_string(o.declared.size()) + " objectives");
  for (std::size_t i = 0; i < found.size(); ++i) {
    OptimumValue v;
    v.maximize = o.declared[i].maximize;
    if (found[i].kind == Optimum::Unbounded) {
      v.kind = OptimumValue::Kind::Unbounded;
    } else {
      v.value = detail::RationalAccess::make(found[i].value);
      v.epsilon = found[i].epsilon;
    }
    o.checked.push_back(o.declared[i].serial);
    o.optima.push_back(v);
  }
  o.answeredSat = true;
  return r;
}

void Optimize::pop(unsigned n) {
  solver.pop(n);
  const unsigned level = levels();
  while (!data->declared.empty() && data->declared.back().level > level) data->declared.pop_back();
}

void Optimize::reset() {
  solver.reset();
  data->declared.clear();
}

}  // namespace hylra
