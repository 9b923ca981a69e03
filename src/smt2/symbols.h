// What a name stands for in an SMT-LIB 2 script: a declared constant (a
// propositional literal or a numeric variable of the engine), a definition
// (define-fun, kept as its body and, without parameters, also compiled), or a
// term named with (! t :named n), which stands for its term in the
// environment of lets and function parameters it was written in. The table
// resolves the names visible at the current push level and keeps those
// environments.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sat/SolverTypes.h"
#include "smt2/linearTerm.h"
#include "smt2reader/sexpr.h"

enum class Sort : unsigned char { Bool, Real };

inline const char* sortName(Sort s) { return s == Sort::Bool ? "Bool" : "Real"; }

// Names the front end gives a meaning to; scripts cannot declare or name them.
inline bool isPredefinedName(const std::string& name) {
  static const std::unordered_set<std::string> predefined = {
      "true", "false", "not", "and", "or",  "xor", "=>",     "=",      "distinct", "ite", "+", "-",  "*",    "/",
      "<=",   "<",     ">=",  ">",   "let", "!",   "forall", "exists", "match",    "par", "_", "as", "Bool", "Real"};
  return predefined.count(name) != 0;
}

// A compiled term: a literal for Bool, a linear term for Real.
struct TermValue {
  Sort sort = Sort::Bool;
  Lit lit;
  LinearTerm real;

  static TermValue boolean(Lit p) {
    TermValue v;
    v.sort = Sort::Bool;
    v.lit = p;
    return v;
  }
  static TermValue number(LinearTerm t) {
    TermValue v;
    v.sort = Sort::Real;
    v.real = std::move(t);
    return v;
  }
};

// The names a let or a function application binds around a named term:
// `outer` is the environment the let is in, or the caller's for an application
// (whose body does not see it, but its arguments do). Terms are in the store.
struct TermEnvironment {
  int outer = -1;  // index in the table, or -1 for none
  bool call = false;
  SRef bindings = 0;                // let: its binding list ((name term) ...)
  std::vector<std::string> params;  // application: the function's parameters
  std::vector<SRef> arguments;      // and the arguments given to them, in `outer`
};

struct Symbol {
  enum Kind { Declared, Defined, Named };

  Kind kind = Declared;
  Sort sort = Sort::Bool;
  std::string name;    // as written
  unsigned level = 0;  // push level of the declaration
  bool alive = true;   // false once popped or reset
  // Declared: lit (Bool) or numVar (Real). Named and parameterless Defined:
  // value, the compiled term.
  Lit lit;
  unsigned numVar = 0;
  TermValue value;
  // Declared Real: an unnamed level-0 assertion (= x t) made before anything
  // used x defined it, and value is t compiled: x stands for it everywhere
  // after, and its model value is that term's (numVar is left unused).
  bool substituted = false;
  // Declared: some compiled term refers to lit or numVar (set by the term
  // compiler as it compiles the name; it only ever goes from false to true
  // for a binding, so a table seen as const may still set it).
  mutable bool compiled = false;
  // Defined: parameters and body. Named: body, the term as written, in the
  // environment (an index in the table, -1 for none) that binds the let-bound
  // names and parameters free in it. Bodies are in the store of kept terms
  // (AssertionStack).
  std::vector<std::pair<std::string, Sort>> params;
  SRef body = 0;
  int environment = -1;
};

class SymbolTable {
public:
  // The live symbol called `name`, or null.
  const Symbol* find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &symbols[it->second];
  }
  Symbol* find(const std::string& name) {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &symbols[it->second];
  }
  bool contains(const std::string& name) const { return byName.count(name) != 0; }
  // Adds a symbol whose name is not in use; returns its index.
  unsigned add(Symbol s) {
    const unsigned index = unsigned(symbols.size());
    byName.emplace(s.name, index);
    symbols.push_back(std::move(s));
    return index;
  }
  // Removes the live symbols declared at levels above `level`, except those
  // that `keep` accepts.
  template <class Keep>
  void popAbove(unsigned level, Keep keep) {
    for (std::size_t i = symbols.size(); i-- > 0;) {
      Symbol& s = symbols[i];
      if (!s.alive || s.level <= level) continue;
      if (keep(s)) {
        s.level = level;
        continue;
      }
      s.alive = false;
      byName.erase(s.name);
    }
  }
  void clear() {
    symbols.clear();
    byName.clear();
    environments.clear();
  }
  // Environments of named terms; added ones refer to earlier ones only.
  int addEnvironment(TermEnvironment e) {
    environments.push_back(std::move(e));
    return int(environments.size()) - 1;
  }
  const TermEnvironment& environment(int i) const { return environments[i]; }
  std::size_t environmentCount() const { return environments.size(); }
  // Drops the environments added after the first `count` (with the named
  // terms of popped levels).
  void dropEnvironmentsFrom(std::size_t count) { environments.resize(count); }
  // All symbols ever added, in order (popped ones have alive false).
  const std::vector<Symbol>& all() const { return symbols; }
  std::vector<Symbol>& all() { return symbols; }

private:
  std::vector<Symbol> symbols;
  std::unordered_map<std::string, unsigned> byName;
  std::vector<TermEnvironment> environments;
};
