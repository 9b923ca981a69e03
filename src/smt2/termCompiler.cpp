// Compilation of SMT-LIB 2 terms into the engine: sort checking, constant
// folding of the Boolean connectives and of linear arithmetic, Tseitin gates,
// atoms, and the Real ite encoding. Recursion follows the nesting of the term;
// the run has a large stack, and StackDepth turns an input nested beyond it
// into an error instead of a crash.
//
// Permanent facts. An assertion made at level 0 without a name stays in force
// until reset (which drops everything compiled with it), is never guarded by
// a selector or a tracker, and no unsat core can leave it out. Two things
// follow, each an equivalence given those facts:
// - A definition x := t taken from a fact (= x t): x has not been compiled
//   into anything before, and t does not contain x. Every later formula G is
//   compiled as G[t/x], and (= x t) is not asserted. Any model of the facts
//   and G[t/x] extends to one of (= x t) and G by giving x the value of t,
//   which is the value the model evaluator gives x; and every model of
//   (= x t) and G is one of G[t/x]. Earlier formulas do not mention x, so
//   they are unaffected. The engine variable of x stays free and unused.
// - A comparison "d op 0" whose value the bounds of the facts fix: every
//   model of the facts gives it that value, so replacing it by the constant
//   changes no formula's value in any model of the facts, and every check
//   from now on includes the facts. Bounds come only from literals that the
//   fact asserts at its top (an atom on one variable, its negation, or an
//   equality on one variable), so the bounds are implied by the facts. A
//   conjunct may use the bounds and definitions of the conjuncts before it:
//   under the conjunction they hold as well.
// Named assertions and assertions made inside push levels are not facts:
// a core may leave the former out, a pop removes the latter.
#include "smt2/termCompiler.h"

#include <unordered_map>

#include "smt2/operators.h"
#include "smt2reader/smt2Error.h"

namespace {

std::string shown(const SExprPool& pool, SRef r) { return pool.toString(r, 200); }

}  // namespace

FastRational parseNumber(std::string_view text, bool isDecimal) {
  if (!isDecimal) {
    if (text.size() <= 9) {
      long v = 0;
      for (char c : text) v = v * 10 + (c - '0');
      return FastRational(int(v));
    }
    return FastRational(FastInteger(std::string(text)));
  }
  const std::size_t dot = text.find('.');
  std::string digits(text.substr(0, dot));
  digits.append(text.substr(dot + 1));
  std::string scale = "1";
  scale.append(text.size() - dot - 1, '0');
  return FastRational(FastInteger(digits)) / FastRational(FastInteger(scale));
}

std::string InternalNames::fresh(const std::string& wanted) {
  unsigned& count = used[wanted];
  ++count;
  // '|' never occurs in a symbol's text, so a suffixed name meets no user name.
  if (count == 1 && wanted.find('|') == std::string::npos) return wanted;
  return wanted + "|" + std::to_string(count);
}

TermCompiler::TermCompiler(Engine& engine, const SymbolTable& symbols, SExprPool& store, InternalNames& names,
                           const KnownBounds& known, DivisionsByZero& divisions)
    : fc(engine.compiler()),
      symbols(symbols),
      known(known),
      store(store),
      names(names),
      divisions(divisions),
      depth(0.9) {}

TermValue TermCompiler::compile(const SExprPool& pool, SRef r) {
  rootPool = &pool;
  root = r;
  return compileTerm(pool, r);
}

const Symbol* TermCompiler::lookup(const std::string& name) const {
  if (const Symbol* s = symbols.find(name)) return s;
  auto named = pendingByName.find(name);
  return named == pendingByName.end() ? nullptr : &pending[named->second].symbol;
}

SRef TermCompiler::keep(const SExprPool& pool, SRef r) { return store.keep(pool, r); }

int TermCompiler::environmentOf(int scope, std::unordered_map<int, int>& made,
                                std::vector<TermEnvironment>& environments) {
  // The scopes still without an environment, innermost first; they are made
  // outermost first, so that each refers to one made before.
  std::vector<int> missing;
  for (int s = scope; s >= 0 && !made.count(s); s = scopes[s].outer) missing.push_back(s);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const Scope& sc = scopes[*it];
    TermEnvironment e;
    e.outer = sc.outer < 0 ? -1 : made.at(sc.outer);
    e.call = sc.call;
    if (!sc.call) {
      e.bindings = keep(*sc.pool, sc.pool->child(sc.node, 1));
    } else {
      for (std::size_t i = 0; i < sc.function->params.size(); ++i) {
        e.params.push_back(sc.function->params[i].first);
        e.arguments.push_back(keep(*sc.pool, sc.pool->child(sc.node, i + 1)));
      }
    }
    made.emplace(*it, int(environments.size()));
    environments.push_back(std::move(e));
  }
  return scope < 0 ? -1 : made.at(scope);
}

TermCompiler::NamedTerms TermCompiler::takeNamed() {
  NamedTerms named;
  named.terms.reserve(pending.size());
  std::unordered_map<int, int> made;
  for (PendingName& p : pending) {
    p.symbol.body = keep(*p.pool, p.term);
    p.symbol.environment = environmentOf(p.scope, made, named.environments);
    named.terms.push_back(NamedTerm{std::move(p.symbol), p.atRoot});
  }
  pending.clear();
  pendingByName.clear();
  if (currentScope < 0) scopes.clear();
  return named;
}

Lit TermCompiler::compileFormula(const SExprPool& pool, SRef r) {
  TermValue v = compile(pool, r);
  if (v.sort != Sort::Bool) failAt(pool, r, "expected a Bool term, found a Real term: " + shown(pool, r));
  return v.lit;
}

Lit TermCompiler::compileFact(const SExprPool& pool, SRef r) {
  rootPool = &pool;
  root = r;
  collecting = true;
  startNoting();
  try {
    const bool conjunction = pool.isList(r) && pool.size(r) >= 2 && pool.isSymbol(pool.child(r, 0), "and");
    if (!conjunction) {
      const TermValue v = compileConjunct(pool, r);
      if (v.sort != Sort::Bool) failAt(pool, r, "expected a Bool term, found a Real term: " + shown(pool, r));
      collectGuarded({v.lit}, staged.guarded);
      collecting = noting = false;
      return v.lit;
    }
    // As compileList does for and: every conjunct first, then the sorts.
    std::vector<TermValue> args;
    args.reserve(pool.size(r) - 1);
    for (std::size_t i = 1; i < pool.size(r); ++i) args.push_back(compileConjunct(pool, pool.child(r, i)));
    std::vector<Lit> lits;
    lits.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i].sort != Sort::Bool)
        failAt(pool, pool.child(r, i + 1), "and expects Bool arguments, found " + shown(pool, pool.child(r, i + 1)));
      lits.push_back(args[i].lit);
    }
    collectGuarded(lits, staged.guarded);
    collecting = noting = false;
    return gateAnd(lits);
  } catch (...) {
    collecting = noting = false;
    throw;
  }
}

Lit TermCompiler::compileGuarded(const SExprPool& pool, SRef r, std::vector<GuardedValues::Fact>& out) {
  startNoting();
  try {
    const Lit p = compileFormula(pool, r);
    collectGuarded({p}, out);
    noting = false;
    return p;
  } catch (...) {
    noting = false;
    throw;
  }
}

void TermCompiler::startNoting() {
  noting = true;
  gateBase = -1;
  gateSpans.clear();
  gateOperands.clear();
  equalityGates.clear();
}

TermCompiler::Facts TermCompiler::takeFacts() {
  Facts facts = std::move(staged);
  staged = Facts();
  stagedByName.clear();
  return facts;
}

TermValue TermCompiler::compileConjunct(const SExprPool& pool, SRef r) {
  lastAtom.made = lastEquality.made = false;
  TermValue v;
  if (compileDefinition(pool, r, v)) return v;
  v = compileTerm(pool, r);
  if (v.sort == Sort::Bool) noteBound(v.lit);
  return v;
}

bool TermCompiler::compileDefinition(const SExprPool& pool, SRef r, TermValue& result) {
  if (!pool.isList(r) || pool.size(r) != 3 || !pool.isSymbol(pool.child(r, 0), "=")) return false;
  // x: the first side that is a declared Real constant still free to define.
  const Symbol* x = nullptr;
  std::size_t side = 0;
  for (std::size_t i = 1; i <= 2 && !x; ++i) {
    const SRef a = pool.child(r, i);
    if (!pool.isSymbol(a)) continue;
    const std::string name(pool.text(a));
    auto bound = bindings.find(name);
    if (bound != bindings.end() && !bound->second.empty()) continue;
    const Symbol* s = lookup(name);
    if (s && s->kind == Symbol::Declared && s->sort == Sort::Real && !s->substituted && !s->compiled &&
        !stagedByName.count(name)) {
      x = s;
      side = i;
    }
  }
  if (!x) return false;
  const SRef tRef = pool.child(r, 3 - side);
  TermValue t = compileTerm(pool, tRef);
  if (t.sort != Sort::Real) {
    // The errors of the general case, which checks the sides against the first.
    const SRef second = pool.child(r, 2);
    failAt(pool, second,
           std::string("= expects ") + sortName(side == 1 ? Sort::Real : Sort::Bool) + " arguments, found " +
               shown(pool, second));
  }
  if (x->compiled || t.real.monomials.size() > kMaxDefinitionTerms) {
    // t contains x (compiling it used x), or is too large to copy into every
    // use of x: the equality as written.
    x->compiled = true;
    const LinearTerm xv = LinearTerm::variable(x->numVar);
    result = TermValue::boolean(side == 1 ? realEquality(xv, t.real) : realEquality(t.real, xv));
    noteBound(result.lit);
    return true;
  }
  stagedByName.emplace(x->name, staged.definitions.size());
  staged.definitions.emplace_back(x->name, std::move(t.real));
  result = TermValue::boolean(fc.trueVar());
  return true;
}

void TermCompiler::noteBound(Lit p) {
  if (lastEquality.made && p == lastEquality.lit) {
    stageBound(lastEquality.d, true, false);
    stageBound(lastEquality.d, false, false);
    return;
  }
  if (!lastAtom.made) return;
  const bool below = lastAtom.op == LESS_OR_EQUAL;
  if (p == lastAtom.lit)
    stageBound(lastAtom.d, below, false);
  else if (p == ~lastAtom.lit)  // not (d <= 0) is d > 0; not (d >= 0) is d < 0
    stageBound(lastAtom.d, !below, true);
}

void TermCompiler::stageBound(const LinearTerm& d, bool below, bool strict) {
  const unsigned v = d.monomials.front().first;
  if (!staged.bounds.find(v))
    if (const KnownBounds::Range* r = known.find(v)) staged.bounds.set(v, *r);
  staged.bounds.add(d, below, strict);
}

std::optional<bool> TermCompiler::decided(const LinearTerm& d, comparator op) const {
  if (known.empty() && staged.bounds.empty()) return std::nullopt;
  return KnownBounds::decide(d, op, [this](unsigned v) {
    const KnownBounds::Range* r = staged.bounds.find(v);
    return r ? r : known.find(v);
  });
}

Lit TermCompiler::atom(const LinearTerm& d, comparator op) {
  const Lit t = fc.trueVar();
  if (d.isConstant()) {
    const int s = d.constant.sign();
    return (op == LESS_OR_EQUAL ? s <= 0 : s >= 0) ? t : ~t;
  }
  if (const std::optional<bool> holds = decided(d, op)) return *holds ? t : ~t;
  LinearForm<FastRational> form(fc.numVarNames());
  for (const auto& m : d.monomials) form[m.first] = m.second;
  const Lit p = fc.getPropLit(Proposition(LinearConstraint(form, op, -d.constant)));
  if (collecting && d.monomials.size() == 1) {
    lastAtom.made = true;
    lastAtom.lit = p;
    lastAtom.d = d;
    lastAtom.op = op;
  }
  return p;
}

Lit TermCompiler::gateAnd(std::vector<Lit>& operands) {
  const Lit t = fc.trueVar();
  std::size_t kept = 0;
  for (Lit p : operands) {
    if (p == t) continue;
    if (p == ~t) return ~t;
    operands[kept++] = p;
  }
  operands.resize(kept);
  if (operands.empty()) return t;
  if (operands.size() == 1) return operands[0];
  const Lit g = fc.newAuxiliary();
  fc.genAnd(g, operands);
  if (noting) noteGate(g, operands);
  return g;
}

void TermCompiler::noteGate(Lit g, const std::vector<Lit>& operands) {
  if (gateBase < 0) gateBase = var(g);
  const std::size_t i = std::size_t(var(g) - gateBase);
  if (gateSpans.size() <= i) gateSpans.resize(i + 1, {0, 0});
  gateSpans[i] = {std::uint32_t(gateOperands.size()), std::uint32_t(operands.size())};
  gateOperands.insert(gateOperands.end(), operands.begin(), operands.end());
}

bool TermCompiler::isGate(Lit p) const {
  if (sign(p) || gateBase < 0 || var(p) < gateBase) return false;
  const std::size_t i = std::size_t(var(p) - gateBase);
  return i < gateSpans.size() && gateSpans[i].second > 0;
}

void TermCompiler::collectGuarded(const std::vector<Lit>& facts, std::vector<GuardedValues::Fact>& out) {
  // The literals the facts assert: through their and-gates, down to those
  // that are no and-gate. Each that is an implication, the negation of
  // and(guard, not E) with E an equality gate, is collected; the guard is
  // read through its and-gates as well.
  if (equalityGates.empty()) return;  // no implication of a value was made
  auto span = [&](Lit g) { return gateSpans[std::size_t(var(g) - gateBase)]; };
  // The literals under the stack's that are no and-gate, until more than
  // `limit`. With `seen`, each gate is read once: the gates of a fact may
  // share operands, and a DAG has exponentially many paths. A guard's walk
  // needs no marks: every gate has two operands or more, so it stops within
  // a few gates of its kMaxVars + 1 leaves.
  auto leaves = [&](std::vector<Lit> stack, std::vector<Lit>& found, std::size_t limit, std::vector<char>* seen) {
    while (!stack.empty() && found.size() <= limit) {
      const Lit p = stack.back();
      stack.pop_back();
      if (!isGate(p)) {
        found.push_back(p);
        continue;
      }
      if (seen) {
        char& mark = (*seen)[std::size_t(var(p) - gateBase)];
        if (mark) continue;
        mark = 1;
      }
      const auto s = span(p);
      stack.insert(stack.end(), gateOperands.begin() + s.first, gateOperands.begin() + s.first + s.second);
    }
  };
  std::vector<char> seen(gateSpans.size(), 0);
  std::vector<Lit> asserted;
  leaves(facts, asserted, std::size_t(-1), &seen);
  for (Lit f : asserted) {
    if (!isGate(~f) || span(~f).second != 2) continue;
    const Lit* both = &gateOperands[span(~f).first];
    for (int e = 0; e < 2; ++e) {
      const Lit notEquality = both[e];
      auto equality = sign(notEquality) ? equalityGates.find(var(notEquality)) : equalityGates.end();
      if (equality == equalityGates.end()) continue;
      GuardedValues::Fact g;
      leaves({both[1 - e]}, g.guard, GuardedValues::kMaxVars, nullptr);
      if (g.guard.size() > GuardedValues::kMaxVars) break;
      g.d = equality->second;
      out.push_back(std::move(g));
      break;
    }
  }
}

Lit TermCompiler::gateIff(Lit a, Lit b) {
  const Lit t = fc.trueVar();
  if (a == t) return b;
  if (a == ~t) return ~b;
  if (b == t) return a;
  if (b == ~t) return ~a;
  if (a == b) return t;
  if (a == ~b) return ~t;
  const Lit g = fc.newAuxiliary();
  fc.genIff(g, a, b);
  return g;
}

Lit TermCompiler::gateIte(Lit c, Lit a, Lit b) {
  const Lit t = fc.trueVar();
  if (c == t) return a;
  if (c == ~t) return b;
  if (a == b) return a;
  const Lit g = fc.newAuxiliary();
  fc.genIfThenElse(g, c, a, b);
  return g;
}

Lit TermCompiler::realEquality(const LinearTerm& a, const LinearTerm& b) {
  LinearTerm d = a;
  d.addScaled(b, FastRational(-1));
  std::vector<Lit> both{atom(d, LESS_OR_EQUAL), atom(d, GREATER_OR_EQUAL)};
  const Lit g = gateAnd(both);
  if (noting && isGate(g)) equalityGates.emplace(var(g), d);
  if (collecting && d.monomials.size() == 1 && g != fc.trueVar() && g != ~fc.trueVar()) {
    lastEquality.made = true;
    lastEquality.lit = g;
    lastEquality.d = std::move(d);
  }
  return g;
}

LinearTerm TermCompiler::realIte(Lit c, const LinearTerm& a, const LinearTerm& b) {
  const Lit t = fc.trueVar();
  if (c == t || a == b) return a;
  if (c == ~t) return b;
  // v = a when c holds, v = b otherwise, with v a fresh variable.
  const unsigned v = fc.getNumVar(names.fresh("ite"));
  const LinearTerm var = LinearTerm::variable(v);
  for (int branch = 0; branch < 2; ++branch) {
    LinearTerm d = var;
    d.addScaled(branch == 0 ? a : b, FastRational(-1));
    const Lit guard = branch == 0 ? ~c : c;
    fc.addBinaryClause(guard, atom(d, LESS_OR_EQUAL));
    fc.addBinaryClause(guard, atom(d, GREATER_OR_EQUAL));
  }
  return var;
}

LinearTerm TermCompiler::divisionByZero(const LinearTerm& argument) {
  const long known = divisions.find(argument);
  if (known >= 0) return LinearTerm::variable(unsigned(known));
  const unsigned v = fc.getNumVar(names.fresh("div0"));
  // Against every argument in scope: equal arguments, equal values. Two
  // arguments that differ by a non-zero constant are never equal.
  for (const DivisionsByZero::Entry& e : divisions.entries()) {
    LinearTerm apart = argument;
    apart.addScaled(e.argument, FastRational(-1));
    if (apart.isConstant()) continue;
    const Lit atMost = atom(apart, LESS_OR_EQUAL), atLeast = atom(apart, GREATER_OR_EQUAL);
    LinearTerm values = LinearTerm::variable(v);
    values.addScaled(LinearTerm::variable(e.numVar), FastRational(-1));
    for (const comparator side : {LESS_OR_EQUAL, GREATER_OR_EQUAL}) {
      vec<Lit> axiom;
      axiom.push(~atMost);
      axiom.push(~atLeast);
      axiom.push(atom(values, side));
      fc.addClause(axiom);
    }
  }
  divisions.add(argument, v);
  return LinearTerm::variable(v);
}

TermValue TermCompiler::compileTerm(const SExprPool& pool, SRef r) {
  if (depth.exhausted()) failAt(pool, r, "term nested too deeply");
  const SNode& n = pool.node(r);
  switch (n.kind) {
    case SKind::List:
      if (n.shared && currentScope < 0 && &pool == &store) {
        auto known = sharedValues.find(r);
        if (known != sharedValues.end()) return known->second;
        TermValue v = compileList(pool, r);
        sharedValues.emplace(r, v);
        return v;
      }
      return compileList(pool, r);
    case SKind::Numeral:
    case SKind::Decimal:
      return TermValue::number(LinearTerm::number(parseNumber(pool.text(r), n.kind == SKind::Decimal)));
    case SKind::Symbol:
      break;
    default:
      failAt(pool, r, "not a term: " + shown(pool, r));
  }
  const std::string name(pool.text(r));
  auto bound = bindings.find(name);
  if (bound != bindings.end() && !bound->second.empty()) return bound->second.back();
  const Symbol* s = lookup(name);
  if (!s) {
    if (name == "true") return TermValue::boolean(fc.trueVar());
    if (name == "false") return TermValue::boolean(~fc.trueVar());
    failAt(pool, r, "unknown constant " + name);
  }
  switch (s->kind) {
    case Symbol::Declared:
      if (s->sort == Sort::Real) {
        if (s->substituted) return s->value;
        if (!stagedByName.empty()) {
          auto defined = stagedByName.find(name);
          if (defined != stagedByName.end()) return TermValue::number(staged.definitions[defined->second].second);
        }
      }
      s->compiled = true;
      return s->sort == Sort::Bool ? TermValue::boolean(s->lit) : TermValue::number(LinearTerm::variable(s->numVar));
    case Symbol::Named:
      return s->value;
    case Symbol::Defined:
      if (!s->params.empty())
        failAt(pool, r, "function " + name + " expects " + std::to_string(s->params.size()) + " arguments");
      return s->value;
  }
  failAt(pool, r, "unknown constant " + name);
}

std::vector<TermValue> TermCompiler::arguments(const SExprPool& pool, SRef r) {
  std::vector<TermValue> args;
  args.reserve(pool.size(r) - 1);
  for (std::size_t i = 1; i < pool.size(r); ++i) args.push_back(compileTerm(pool, pool.child(r, i)));
  return args;
}

std::vector<Lit> TermCompiler::flatOperands(const SExprPool& pool, SRef r, Operator op) {
  // Only nodes that occur once are taken apart: a shared node (a term built
  // by a program and used twice) keeps its one gate. The nest is walked with
  // a stack of (list, next child), left to right, so the operands are
  // compiled in the order they are written, and a nest thousands deep needs
  // no recursion.
  std::vector<Lit> lits;
  std::vector<std::pair<SRef, std::size_t>> open{{r, 1}};
  while (!open.empty()) {
    auto& top = open.back();
    if (top.second == pool.size(top.first)) {
      open.pop_back();
      continue;
    }
    const SRef parent = top.first, c = pool.child(parent, top.second++);
    if (pool.isList(c) && pool.size(c) > 1 && !pool.node(c).shared && headOperator(pool, c) == op) {
      open.emplace_back(c, 1);
      continue;
    }
    const TermValue v = compileTerm(pool, c);
    if (v.sort != Sort::Bool)
      failAt(pool, c,
             std::string(pool.text(pool.child(parent, 0))) + " expects Bool arguments, found " + shown(pool, c));
    lits.push_back(v.lit);
  }
  return lits;
}

TermValue TermCompiler::compileLet(const SExprPool& pool, SRef r) {
  // A let whose body is a let again (tools write chains of them thousands
  // long, one binding each) is taken level by level in this loop, not by
  // recursion: the machine stack holds one level's frames, not the chain's,
  // and a long chain no longer pays a page fault every few levels.
  const int outer = currentScope;
  // The values of every name the chain bound, in order (the map's values
  // stay where they are as it grows, so unbinding needs no lookup).
  std::vector<std::vector<TermValue>*>& bound = letBound;
  const std::size_t boundBefore = bound.size();
  auto unbind = [&]() {
    currentScope = outer;
    for (std::size_t i = bound.size(); i-- > boundBefore;) bound[i]->pop_back();
    bound.resize(boundBefore);
  };
  TermValue result;
  try {
    SRef let = r;
    for (;;) {
      if (pool.size(let) != 3 || !pool.isList(pool.child(let, 1)) || pool.size(pool.child(let, 1)) == 0)
        failAt(pool, let, "let expects a list of bindings and a body");
      const SRef list = pool.child(let, 1);
      // Parallel: every bound term is compiled before any name is bound.
      std::vector<std::pair<std::string, TermValue>> values;
      values.reserve(pool.size(list));
      for (std::size_t i = 0; i < pool.size(list); ++i) {
        const SRef b = pool.child(list, i);
        if (!pool.isList(b) || pool.size(b) != 2 || !pool.isSymbol(pool.child(b, 0)))
          failAt(pool, b, "a let binding is (name term)");
        std::string name(pool.text(pool.child(b, 0)));
        for (const auto& earlier : values)
          if (earlier.first == name) failAt(pool, b, "let binds " + name + " twice");
        values.emplace_back(std::move(name), compileTerm(pool, pool.child(b, 1)));
      }
      // Only names bound here are in `bound`, so that unbind takes back
      // exactly what was bound.
      for (auto& v : values) {
        std::vector<TermValue>& stack = bindings[v.first];
        stack.push_back(std::move(v.second));
        bound.push_back(&stack);
      }
      scopes.push_back(Scope{currentScope, false, &pool, let, nullptr});
      currentScope = int(scopes.size()) - 1;
      const SRef body = pool.child(let, 2);
      if (headOperator(pool, body) != Operator::Let) break;
      let = body;
    }
    result = compileTerm(pool, pool.child(let, 2));
  } catch (...) {
    unbind();
    throw;
  }
  unbind();
  return result;
}

TermValue TermCompiler::compileNamed(const SExprPool& pool, SRef r) {
  if (pool.size(r) < 2) failAt(pool, r, "! expects a term and attributes");
  TermValue v = compileTerm(pool, pool.child(r, 1));
  for (std::size_t i = 2; i < pool.size(r); ++i) {
    const SRef key = pool.child(r, i);
    if (pool.kind(key) != SKind::Keyword) failAt(pool, key, "expected an attribute keyword");
    if (pool.text(key) != ":named") {
      // Other attributes (:pattern, ...) carry a value, if any, and are ignored.
      if (i + 1 < pool.size(r) && pool.kind(pool.child(r, i + 1)) != SKind::Keyword) ++i;
      continue;
    }
    if (i + 1 >= pool.size(r) || !pool.isSymbol(pool.child(r, i + 1))) failAt(pool, key, ":named expects a symbol");
    const SRef nameRef = pool.child(r, ++i);
    const std::string name(pool.text(nameRef));
    if (isPredefinedName(name)) failAt(pool, nameRef, "cannot declare the predefined symbol " + name);
    if (lookup(name)) failAt(pool, nameRef, "symbol " + name + " is already declared");
    Symbol s;
    s.kind = Symbol::Named;
    s.sort = v.sort;
    s.name = name;
    s.value = v;
    pendingByName.emplace(name, pending.size());
    pending.push_back(PendingName{std::move(s), &pool, pool.child(r, 1), currentScope, &pool == rootPool && r == root});
  }
  return v;
}

TermValue TermCompiler::apply(const Symbol& f, const SExprPool& pool, SRef r) {
  const std::size_t given = pool.size(r) - 1;
  if (given != f.params.size())
    failAt(pool, r,
           "function " + f.name + " expects " + std::to_string(f.params.size()) + " arguments, given " +
               std::to_string(given));
  std::vector<TermValue> args = arguments(pool, r);
  for (std::size_t i = 0; i < given; ++i)
    if (args[i].sort != f.params[i].second)
      failAt(pool, pool.child(r, i + 1),
             "argument " + std::to_string(i + 1) + " of " + f.name + " must be " + sortName(f.params[i].second));
  // The body sees its parameters and the global symbols, not the bindings
  // around the application.
  std::unordered_map<std::string, std::vector<TermValue>> outer;
  outer.swap(bindings);
  for (std::size_t i = 0; i < given; ++i) bindings[f.params[i].first].push_back(std::move(args[i]));
  const int caller = currentScope;
  scopes.push_back(Scope{caller, true, &pool, r, &f});
  currentScope = int(scopes.size()) - 1;
  TermValue result;
  try {
    result = compileTerm(store, f.body);
  } catch (...) {
    currentScope = caller;
    bindings.swap(outer);
    throw;
  }
  currentScope = caller;
  bindings.swap(outer);
  if (result.sort != f.sort) failAt(pool, r, "the body of " + f.name + " is not of sort " + sortName(f.sort));
  return result;
}

TermValue TermCompiler::compileList(const SExprPool& pool, SRef r) {
  const std::size_t size = pool.size(r);
  if (size == 0) failAt(pool, r, "() is not a term");
  const SRef head = pool.child(r, 0);
  if (!pool.isSymbol(head)) failAt(pool, r, "unsupported term " + shown(pool, r));
  const std::string_view headName = pool.text(head);

  // A user definition shadows nothing built in (redefining a built-in name is
  // refused), so look at the operators first.
  const Operator op = operatorOf(headName);
  if (op == Operator::None) {
    const std::string name(headName);
    const Symbol* s = lookup(name);
    if (s && s->kind == Symbol::Defined && !s->params.empty()) return apply(*s, pool, r);
    if (s || bindings.count(name)) failAt(pool, r, name + " is not a function: " + shown(pool, r));
    if (name == "to_real" || name == "to_int" || name == "is_int" || name == "abs" || name == "div" || name == "mod")
      failAt(pool, r, "integer operation " + name + " is not supported (logic QF_LRA has no Int)");
    failAt(pool, r, "unknown function " + name);
  }
  if (op == Operator::Let) return compileLet(pool, r);
  if (op == Operator::Named) return compileNamed(pool, r);
  if (op == Operator::Quantifier) failAt(pool, r, "quantifiers are not supported");

  const std::size_t argc = size - 1;
  if (argc == 0) failAt(pool, r, std::string(headName) + " expects arguments");
  if (op == Operator::And) {
    std::vector<Lit> v = flatOperands(pool, r, op);
    return TermValue::boolean(gateAnd(v));
  }
  if (op == Operator::Or) {
    std::vector<Lit> v = flatOperands(pool, r, op);
    for (Lit& p : v) p = ~p;
    return TermValue::boolean(~gateAnd(v));
  }
  std::vector<TermValue> args = arguments(pool, r);
  auto requireSort = [&](Sort s) {
    for (std::size_t i = 0; i < argc; ++i)
      if (args[i].sort != s)
        failAt(pool, pool.child(r, i + 1),
               std::string(headName) + " expects " + sortName(s) + " arguments, found " +
                   shown(pool, pool.child(r, i + 1)));
  };
  auto requireCount = [&](std::size_t lo, std::size_t hi) {
    if (argc < lo || argc > hi)
      failAt(pool, r, std::string(headName) + " given " + std::to_string(argc) + " arguments: " + shown(pool, r));
  };
  const Lit t = fc.trueVar();

  switch (op) {
    case Operator::Not:
      requireCount(1, 1);
      requireSort(Sort::Bool);
      return TermValue::boolean(~args[0].lit);
    case Operator::Xor: {
      requireSort(Sort::Bool);
      Lit acc = args[0].lit;
      for (std::size_t i = 1; i < argc; ++i) acc = ~gateIff(acc, args[i].lit);
      return TermValue::boolean(acc);
    }
    case Operator::Implies: {
      requireSort(Sort::Bool);
      // Right-associative: a => (b => c).
      Lit acc = args[argc - 1].lit;
      for (std::size_t i = argc - 1; i-- > 0;) {
        std::vector<Lit> v{args[i].lit, ~acc};
        acc = ~gateAnd(v);
      }
      return TermValue::boolean(acc);
    }
    case Operator::Equal:
    case Operator::Distinct: {
      requireCount(2, size_t(-1));
      requireSort(args[0].sort);
      std::vector<Lit> parts;
      if (op == Operator::Equal) {
        for (std::size_t i = 0; i + 1 < argc; ++i)
          parts.push_back(args[0].sort == Sort::Bool ? gateIff(args[i].lit, args[i + 1].lit)
                                                     : realEquality(args[i].real, args[i + 1].real));
        return TermValue::boolean(gateAnd(parts));
      }
      if (args[0].sort == Sort::Bool) {
        // Only two Boolean values exist.
        if (argc > 2) return TermValue::boolean(~t);
        return TermValue::boolean(~gateIff(args[0].lit, args[1].lit));
      }
      for (std::size_t i = 0; i < argc; ++i)
        for (std::size_t j = i + 1; j < argc; ++j) parts.push_back(~realEquality(args[i].real, args[j].real));
      return TermValue::boolean(gateAnd(parts));
    }
    case Operator::Ite: {
      requireCount(3, 3);
      if (args[0].sort != Sort::Bool) failAt(pool, pool.child(r, 1), "the condition of ite must be Bool");
      if (args[1].sort != args[2].sort) failAt(pool, r, "the branches of ite have different sorts: " + shown(pool, r));
      if (args[1].sort == Sort::Bool) return TermValue::boolean(gateIte(args[0].lit, args[1].lit, args[2].lit));
      return TermValue::number(realIte(args[0].lit, args[1].real, args[2].real));
    }
    case Operator::Plus: {
      requireSort(Sort::Real);
      LinearTerm sum = std::move(args[0].real);
      for (std::size_t i = 1; i < argc; ++i) sum.addScaled(args[i].real, FastRational(1));
      return TermValue::number(std::move(sum));
    }
    case Operator::Minus: {
      requireSort(Sort::Real);
      LinearTerm d = std::move(args[0].real);
      if (argc == 1) {
        d.scale(FastRational(-1));
        return TermValue::number(std::move(d));
      }
      for (std::size_t i = 1; i < argc; ++i) d.addScaled(args[i].real, FastRational(-1));
      return TermValue::number(std::move(d));
    }
    case Operator::Times: {
      requireSort(Sort::Real);
      // At most one factor may have variables; the others scale it.
      FastRational k(1);
      std::size_t variableFactor = argc;
      for (std::size_t i = 0; i < argc; ++i) {
        if (args[i].real.isConstant()) {
          k *= args[i].real.constant;
        } else if (variableFactor == argc) {
          variableFactor = i;
        } else {
          failAt(pool, r, "non-linear term " + shown(pool, r) + " (a product of two non-constant terms)");
        }
      }
      if (variableFactor == argc) return TermValue::number(LinearTerm::number(k));
      LinearTerm p = std::move(args[variableFactor].real);
      p.scale(k);
      return TermValue::number(std::move(p));
    }
    case Operator::Divide: {
      requireCount(2, size_t(-1));
      requireSort(Sort::Real);
      LinearTerm q = std::move(args[0].real);
      for (std::size_t i = 1; i < argc; ++i) {
        if (!args[i].real.isConstant())
          failAt(pool, r, "non-linear term " + shown(pool, r) + " (division by a non-constant term)");
        if (args[i].real.constant.isZero())
          q = divisionByZero(q);
        else
          q.scale(args[i].real.constant.inverse());
      }
      return TermValue::number(std::move(q));
    }
    case Operator::LessEq:
    case Operator::Less:
    case Operator::GreaterEq:
    case Operator::Greater: {
      requireCount(2, size_t(-1));
      requireSort(Sort::Real);
      std::vector<Lit> parts;
      for (std::size_t i = 0; i + 1 < argc; ++i) {
        LinearTerm d = args[i].real;
        d.addScaled(args[i + 1].real, FastRational(-1));
        // a < b is not (a >= b); a > b is not (a <= b).
        switch (op) {
          case Operator::LessEq:
            parts.push_back(atom(d, LESS_OR_EQUAL));
            break;
          case Operator::Less:
            parts.push_back(~atom(d, GREATER_OR_EQUAL));
            break;
          case Operator::GreaterEq:
            parts.push_back(atom(d, GREATER_OR_EQUAL));
            break;
          default:
            parts.push_back(~atom(d, LESS_OR_EQUAL));
            break;
        }
      }
      return TermValue::boolean(gateAnd(parts));
    }
    default:
      break;
  }
  failAt(pool, r, "unsupported term " + shown(pool, r));
}
