// The C++ interface of hylra, a decision procedure for quantifier-free linear
// real arithmetic. A Context makes terms: Real and Bool constants, exact
// numerals, the linear operations, comparisons and the Boolean connectives.
// Each term is sort-checked when it is made. A Solver decides the terms added
// to it, with push/pop, assumptions, exact models, unsat cores of named
// assertions, a time limit and a choice of engine. A Solver can read an
// SMT-LIB 2 script and print its assertions as one. An Optimize is a Solver
// that also finds the exact optima of linear objectives.
//
//   hylra::Context ctx;
//   hylra::Term x = ctx.real("x"), y = ctx.real("y");
//   hylra::Solver s(ctx);
//   s.add(x + 2 * y <= 3);
//   s.add(x > 0);
//   if (s.check() == hylra::Result::Sat) std::cout << s.model().value(x) << "\n";
//
// Terms are shared DAGs: a term used in several places is stored once and
// compiled once per assertion. Everything out of the logic (a product of two
// non-constant terms, a division by a non-constant term, an ill-sorted term) throws
// hylra::Exception with the message hylra-smt2 gives for it. Nothing here is
// thread-safe: a context, its terms and its solvers belong to one thread at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hylra/rational.h"

namespace hylra {

// Every error the library reports.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

enum class Sort { Bool, Real };
enum class Result { Sat, Unsat, Unknown };
// The online engine runs the exact simplex inside the SAT search; the offline
// engine checks complete propositional models (hylra's loop).
enum class EngineKind { Online, Offline };
enum class Comparison { LessEqual, Less, GreaterEqual, Greater, Equal };

const char* toString(Sort s);
const char* toString(Result r);  // "sat", "unsat", "unknown"
std::ostream& operator<<(std::ostream& out, Result r);

// The library's version, as hylra-smt2 --version prints it.
const char* version();

namespace detail {
struct ContextData;
struct SolverData;

// The number of handles to a context (its terms, Context objects, solvers).
// A plain count, not an atomic one: a context and everything of it belong to
// one thread at a time, and a term is copied often. A check changes no count
// (the Python package lets other threads run during one).
struct Counted {
  std::size_t handles = 0;
};
void destroy(Counted* c);  // deletes the context this count belongs to

// A counted handle to T, a Counted. Only the library looks through it, where
// T is complete.
template <class T>
class Handle {
public:
  Handle() = default;
  explicit Handle(T* t) : p(t) { retain(); }
  Handle(const Handle& o) : p(o.p) { retain(); }
  Handle(Handle&& o) noexcept : p(o.p) { o.p = nullptr; }
  Handle& operator=(Handle o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~Handle() {
    if (p && --p->handles == 0) destroy(p);
  }

  T* get() const { return static_cast<T*>(p); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return p != nullptr; }
  const void* key() const { return p; }  // the same for handles to one T
  friend bool operator==(const Handle& a, const Handle& b) { return a.p == b.p; }
  friend bool operator!=(const Handle& a, const Handle& b) { return a.p != b.p; }

private:
  void retain() {
    if (p) ++p->handles;
  }
  Counted* p = nullptr;
};
using ContextPtr = Handle<ContextData>;
}  // namespace detail

class Context;

// A term of a context: a cheap handle (copying it copies a pointer). A
// default-constructed term is null; every operation on it throws.
class Term {
public:
  Term() = default;

  bool isNull() const { return !ctx; }
  Sort sort() const;
  bool isBool() const { return sort() == Sort::Bool; }
  bool isReal() const { return sort() == Sort::Real; }
  // A declared constant (Real or Bool); name() is its name.
  bool isConstant() const;
  std::string name() const;
  // A numeral (a Real term without constants made by Context::number);
  // numeral() is its value.
  bool isNumeral() const;
  Rational numeral() const;
  // The literal true or false.
  bool isTrue() const;
  bool isFalse() const;

  // The term as SMT-LIB 2 text; subterms that occur more than once are
  // written once, bound by let.
  std::string toString() const;
  // Terms are not hash-consed: two terms are the same when they are the
  // same node, that is, made once and copied. Numerals are the exception:
  // a context makes each value (of machine-word size) once.
  bool same(const Term& o) const { return ctx == o.ctx && ref == o.ref; }
  std::uint32_t id() const { return ref; }
  Context context() const;

  // Positional children (the operands of an operation) and the operator
  // ("+", "<=", "and", ...; empty for constants and numerals).
  std::string op() const;
  std::vector<Term> children() const;

  // For the library's own use.
  Term(detail::ContextPtr c, std::uint32_t r) : ctx(std::move(c)), ref(r) {}
  const detail::ContextPtr& contextData() const { return ctx; }

private:
  detail::ContextPtr ctx;
  std::uint32_t ref = 0;
};

std::ostream& operator<<(std::ostream& out, const Term& t);

// Makes terms and owns them. Copies of a Context share it; terms keep their
// context alive.
class Context {
public:
  Context();

  // The constant called `name` of sort Real (Bool): made at the first call,
  // the same term at the next ones. Throws when the name is a constant of the
  // other sort, a label of a named assertion, or a name SMT-LIB gives a
  // meaning to (and, or, true, ...).
  Term real(const std::string& name);
  Term boolean(const std::string& name);
  Term constant(const std::string& name, Sort sort);
  Term number(const Rational& q);
  Term boolValue(bool b);

  // Declared constants, in the order they were made.
  std::vector<Term> constants() const;

  bool operator==(const Context& o) const { return data == o.data; }
  bool operator!=(const Context& o) const { return data != o.data; }

  // For the library's own use.
  explicit Context(detail::ContextPtr d) : data(std::move(d)) {}
  const detail::ContextPtr& contextData() const { return data; }

private:
  detail::ContextPtr data;
};

// Operations. Operands must come from one context; numerals (Rational, or
// any integer through it) take the context of the term beside them.
Term operator+(const Term& a, const Term& b);
Term operator-(const Term& a, const Term& b);
Term operator*(const Term& a, const Term& b);  // one factor must be constant, else the error comes at add
// The divisor must be constant, else the error comes at add. A division by
// zero is, as in SMT-LIB 2, the value of one unspecified function at the
// dividend: (x / 0 == y / 0) holds whenever x == y.
Term operator/(const Term& a, const Term& b);
Term operator-(const Term& a);
Term operator+(const Term& a, const Rational& b);
Term operator+(const Rational& a, const Term& b);
Term operator-(const Term& a, const Rational& b);
Term operator-(const Rational& a, const Term& b);
Term operator*(const Term& a, const Rational& b);
Term operator*(const Rational& a, const Term& b);
Term operator/(const Term& a, const Rational& b);

// Comparisons of Real terms; == and != also compare Bool terms (iff, xor).
Term operator<=(const Term& a, const Term& b);
Term operator<(const Term& a, const Term& b);
Term operator>=(const Term& a, const Term& b);
Term operator>(const Term& a, const Term& b);
Term operator==(const Term& a, const Term& b);
Term operator!=(const Term& a, const Term& b);
Term operator<=(const Term& a, const Rational& b);
Term operator<(const Term& a, const Rational& b);
Term operator>=(const Term& a, const Rational& b);
Term operator>(const Term& a, const Rational& b);
Term operator==(const Term& a, const Rational& b);
Term operator!=(const Term& a, const Rational& b);
Term operator<=(const Rational& a, const Term& b);
Term operator<(const Rational& a, const Term& b);
Term operator>=(const Rational& a, const Term& b);
Term operator>(const Rational& a, const Term& b);
Term operator==(const Rational& a, const Term& b);
Term operator!=(const Rational& a, const Term& b);

// Connectives of Bool terms.
Term operator!(const Term& a);
Term operator&&(const Term& a, const Term& b);
Term operator||(const Term& a, const Term& b);
Term implies(const Term& a, const Term& b);
Term xorOf(const Term& a, const Term& b);
// if c then a else b: a and b both Real or both Bool.
Term ite(const Term& c, const Term& a, const Term& b);

// n-ary forms (at least one operand; sum and the comparisons take the
// context from their first operand). compare gives the chain
// t0 op t1 op t2 ..., that is, each neighbouring pair compared.
Term sum(const std::vector<Term>& terms);
Term andOf(const std::vector<Term>& terms);
Term orOf(const std::vector<Term>& terms);
Term distinct(const std::vector<Term>& terms);
Term compare(Comparison op, const std::vector<Term>& terms);

class Solver;

// The model of a sat answer. Values of constants are taken when the model
// is; eval computes any term in the solver's model and needs the solver
// unchanged since that check (no add, push, pop or reset).
class Model {
public:
  // The constants the solver has seen, with their values.
  std::vector<Term> constants() const;
  // A constant the solver has not seen reads 0 (false): any value would do.
  // Other terms are evaluated as by eval(t) without completion.
  Rational value(const Term& realTerm) const;
  bool boolValue(const Term& boolTerm) const;
  // The value as a term: a numeral, true or false. A term with a constant
  // the solver has not seen throws, unless `completion` is on: then such a
  // constant takes the value value() reads for it, 0 (false), as in z3's
  // model completion.
  Term eval(const Term& t, bool completion = false) const;
  // The model as SMT-LIB 2 prints it: (define-fun x () Real 1.0) ...
  std::string toString() const;

private:
  friend class Solver;
  // A constant's value: its node, and its truth (a Bool's) or its number (a
  // Real's; most are held in place). Handles are made when asked for, so a
  // model costs no reference count per constant.
  struct Entry {
    std::uint32_t constant = 0;
    bool real = false;   // the constant's sort; its value is
    bool truth = false;  // this for a Bool constant,
    Rational number;     // this for a Real one
  };
  std::shared_ptr<detail::SolverData> solver;
  std::uint64_t generation = 0;
  std::vector<Entry> entries;
  mutable std::shared_ptr<std::unordered_map<std::uint32_t, std::size_t>> index;  // constant -> entry, made on demand
  const Entry* find(const Term& c) const;
  Term constantOf(const Entry& e) const;
};

// Statistics of all checks so far: name and value, as :all-statistics gives
// them (":conflicts", "12").
using Statistics = std::vector<std::pair<std::string, std::string>>;

class Solver {
public:
  explicit Solver(const Context& ctx, EngineKind engine = EngineKind::Online);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
  Solver(Solver&&) noexcept;
  Solver& operator=(Solver&&) noexcept;

  Context context() const;
  EngineKind engine() const;

  // Asserts a Bool term. With a name, the assertion is named: an unsat core
  // is made of named assertions. A name is used once per solver (push/pop do
  // not free it) and is not a constant's.
  void add(const Term& f);
  void add(const Term& f, const std::string& name);

  Result check();
  // Decides the assertions together with the assumptions (Bool terms).
  Result check(const std::vector<Term>& assumptions);

  // After sat.
  Model model() const;
  // After unsat: the names of named assertions whose conjunction with the
  // other assertions and the assumptions is unsat (made small, not minimal).
  std::vector<std::string> unsatCore() const;
  // After unsat under assumptions: assumptions whose conjunction with the
  // assertions is unsat.
  std::vector<Term> failedAssumptions() const;
  // After unknown: "timeout" or "incomplete".
  std::string reasonUnknown() const;

  void push(unsigned levels = 1);
  void pop(unsigned levels = 1);  // throws when fewer levels are open
  unsigned levels() const;
  // Drops every assertion and level; the constants stay usable.
  void reset();

  // Wall-clock seconds allowed to each check (0: no limit). Past it, check
  // answers unknown with reason "timeout".
  void setTimeout(double seconds);
  Statistics statistics() const;
  // While on, statistics() also gives ":session-time": the seconds, by the
  // steady clock, spent inside the solver's session while on, that is, in
  // the work hylra-smt2 does for the same commands: declaring, compiling
  // assertions, push and pop, the checks with their model checks, and
  // computing model values. The rest of a program's time in the library is
  // the interface's own (making terms and handing them to the session).
  // Off by default: each timed call reads the steady clock twice (in user
  // space, without a system call), and :session-calls counts them (a
  // measurement can subtract the clock's cost).
  void setSessionTiming(bool on);

  // Runs the commands of an SMT-LIB 2 script on this solver (declarations,
  // definitions, assertions, push/pop, check-sat, ...), as hylra-smt2 would,
  // and returns what they printed. Constants the script declares become
  // constants of the context. The first error throws, with its line and
  // column; what ran before it stays. (reset) acts as reset() and
  // :global-declarations and :produce-unsat-cores stay on and the output
  // channels cannot be redirected.
  std::string readSmt2(const std::string& script);
  std::string readSmt2File(const std::string& path);
  // The assertions as an SMT-LIB 2 script: the logic, the declarations, the
  // definitions, each assertion (named ones with their names), check-sat.
  std::string toSmt2() const;
  // The assertions made with add() that are in force, in order.
  std::vector<Term> assertions() const;

private:
  friend class Model;
  friend class Optimize;
  std::shared_ptr<detail::SolverData> data;
};

// The optimum of an objective, exact. Finite: value is the maximum
// (minimum), and epsilon is 0 when a model attains it; -1 for a supremum
// that strict bounds keep out of reach (value - ε: every model stays below
// it, and any value below it is exceeded by some model), +1 for such an
// infimum (value + ε). Unbounded: +oo for a maximised objective, -oo for a
// minimised one (value 0, epsilon 0).
struct OptimumValue {
  enum class Kind { Finite, Unbounded };
  Kind kind = Kind::Finite;
  Rational value;
  int epsilon = 0;
  bool maximize = true;  // the objective's direction: the sign of an unbounded optimum

  bool isFinite() const { return kind == Kind::Finite; }
  bool isUnbounded() const { return kind == Kind::Unbounded; }
  // "7", "-5/2", "7 - epsilon", "1 + epsilon", "oo", "-oo".
  std::string toString() const;
};

bool operator==(const OptimumValue& a, const OptimumValue& b);
inline bool operator!=(const OptimumValue& a, const OptimumValue& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& out, const OptimumValue& v);

namespace detail {
struct OptimizeData;
}

// An objective of an Optimize, as maximize or minimize returned it: a
// handle on the objective (copying it copies a pointer).
class OptimizeObjective {
public:
  Term term() const { return objective; }
  bool isMaximize() const { return maximizing; }
  // The optimum the last check found; throws unless that check answered sat
  // with this objective declared.
  OptimumValue value() const;
  // The bounds of the optimum. The optimum is exact, so both are value().
  OptimumValue lower() const { return value(); }
  OptimumValue upper() const { return value(); }

private:
  friend class Optimize;
  std::shared_ptr<detail::OptimizeData> owner;
  std::uint64_t serial = 0;
  Term objective;
  bool maximizing = true;
};

// How several objectives combine: each optimised with the attained optima of
// those before it kept (Lexicographic, the default), or each on its own
// (Box; the model is then the last objective's).
enum class ObjectivePriority { Lexicographic, Box };

// A Solver that also optimises linear Real objectives: check() answers with
// a model that attains every attained optimum, and each objective's handle
// gives its optimum exactly.
//
//   hylra::Optimize o(ctx);
//   o.add(x + y <= 4);
//   hylra::OptimizeObjective h = o.maximize(x);
//   if (o.check() == hylra::Result::Sat) std::cout << h.value() << "\n";
//
// This is the session of a Solver on the online engine with (maximize t) and
// (minimize t) run on it: objectives are scoped by push and pop like
// assertions, and a Bool or non-linear objective throws.
class Optimize {
public:
  explicit Optimize(const Context& ctx);
  ~Optimize();
  Optimize(const Optimize&) = delete;
  Optimize& operator=(const Optimize&) = delete;
  Optimize(Optimize&&) noexcept;
  Optimize& operator=(Optimize&&) noexcept;

  Context context() const { return solver.context(); }

  void add(const Term& f) { solver.add(f); }
  void add(const Term& f, const std::string& name) { solver.add(f, name); }
  OptimizeObjective maximize(const Term& t);
  OptimizeObjective minimize(const Term& t);
  // The objectives declared and in force, in order.
  std::vector<OptimizeObjective> objectives() const;
  void setPriority(ObjectivePriority p);
  ObjectivePriority priority() const;

  Result check() { return check({}); }
  Result check(const std::vector<Term>& assumptions);
  Model model() const { return solver.model(); }
  std::vector<std::string> unsatCore() const { return solver.unsatCore(); }
  std::vector<Term> failedAssumptions() const { return solver.failedAssumptions(); }
  std::string reasonUnknown() const { return solver.reasonUnknown(); }

  void push(unsigned levels = 1) { solver.push(levels); }
  void pop(unsigned levels = 1);
  unsigned levels() const { return solver.levels(); }
  // Drops every assertion, objective and level.
  void reset();

  // The time limit covers a whole check, every objective included.
  void setTimeout(double seconds) { solver.setTimeout(seconds); }
  Statistics statistics() const { return solver.statistics(); }
  void setSessionTiming(bool on) { solver.setSessionTiming(on); }
  std::vector<Term> assertions() const { return solver.assertions(); }

private:
  OptimizeObjective declare(const Term& t, bool maximize);
  Solver solver;
  std::shared_ptr<detail::OptimizeData> data;
};

}  // namespace hylra
