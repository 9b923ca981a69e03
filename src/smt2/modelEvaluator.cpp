// Evaluation of terms in a model (see modelEvaluator.h) and the printing of
// exact values.
#include "smt2/modelEvaluator.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string_view>

#include <boost/container/small_vector.hpp>

#include "smt2/operators.h"
#include "smt2/termCompiler.h"
#include "smt2reader/smt2Error.h"

namespace {

ModelValue boolean(bool b) {
  ModelValue v;
  v.sort = Sort::Bool;
  v.truth = b;
  return v;
}

ModelValue real(FastRational q) {
  ModelValue v;
  v.sort = Sort::Real;
  v.number = std::move(q);
  return v;
}

}  // namespace

// A substituted constant has no engine variable of its own to ask for: its value is summed from
// its linear term. If x stands for 2*y + 1 and the model has y = 3, the sum starts at 1 and ends
// at 7.
ModelValue declaredValue(const Engine& engine, const Symbol& s) {
  if (s.sort == Sort::Bool) return boolean(engine.boolValue(s.lit));
  if (!s.substituted) return real(engine.realValue(s.numVar));
  // A linear term over engine variables: no chain of definitions to follow.
  const LinearTerm& t = s.value.real;
  FastRational sum = t.constant;
  for (const auto& m : t.monomials) sum += m.second * engine.realValue(m.first);
  return real(std::move(sum));
}

// The sign is written outside the fraction, so numerator and denominator are taken from the
// absolute value: -7/2 gives (- (/ 7.0 2.0)), and zero, not being negative, gives 0.0.
void printRational(std::ostream& out, const FastRational& q) {
  const bool negative = q.sign() < 0;
  const FastRational a = negative ? -q : q;
  if (negative) out << "(- ";
  const FastInteger den = a.get_den();
  if (den == FastInteger(1)) {
    out << a.get_num() << ".0";
  } else {
    out << "(/ " << a.get_num() << ".0 " << den << ".0)";
  }
  if (negative) out << ')';
}

void printValue(std::ostream& out, const ModelValue& v) {
  if (v.sort == Sort::Bool)
    out << (v.truth ? "true" : "false");
  else
    printRational(out, v.number);
}

ModelEvaluator::ModelEvaluator(const Engine& engine, const SymbolTable& symbols, const SExprPool& store,
                               const DivisionsByZero* divisions)
    : engine(engine), symbols(symbols), store(store), divisions(divisions), depth(kStackShare) {}

FastRational ModelEvaluator::divisionByZero(const SExprPool& pool, SRef r, const FastRational& argument) {
  if (!divisions) failAt(pool, r, "division by zero in " + pool.toString(r, 200));
  auto byArgument = [](const std::pair<FastRational, FastRational>& a, const std::pair<FastRational, FastRational>& b) {
    return a.first < b.first;
  };
  if (!divisionTableMade) {
    for (const DivisionsByZero::Entry& e : divisions->entries()) {
      FastRational at = e.argument.constant;
      for (const auto& m : e.argument.monomials) at += m.second * engine.realValue(m.first);
      divisionTable.emplace_back(std::move(at), engine.realValue(e.numVar));
    }
    std::sort(divisionTable.begin(), divisionTable.end(), byArgument);
    for (std::size_t i = 1; i < divisionTable.size(); ++i)
      if (divisionTable[i].first == divisionTable[i - 1].first &&
          divisionTable[i].second != divisionTable[i - 1].second) {
        std::ostringstream at;
        printRational(at, divisionTable[i].first);
        failAt(pool, r, "the model gives division by zero two values at " + at.str());
      }
    divisionTableMade = true;
  }
  const auto it = std::lower_bound(divisionTable.begin(), divisionTable.end(),
                                   std::make_pair(argument, FastRational(0)), byArgument);
  return it != divisionTable.end() && it->first == argument ? it->second : FastRational(0);
}

ModelValue ModelEvaluator::evaluate(const SExprPool& pool, SRef r) {
  if (depth.exhausted()) failAt(pool, r, "term nested too deeply");
  const SNode& n = pool.node(r);
  switch (n.kind) {
    case SKind::List:
      if (n.shared && binding == 0 && &pool == &store) {
        auto known = sharedValues.find(r);
        if (known != sharedValues.end()) return known->second;
        ModelValue v = evaluateList(pool, r);
        sharedValues.emplace(r, v);
        return v;
      }
      return evaluateList(pool, r);
    case SKind::Numeral:
    case SKind::Decimal:
      return real(parseNumber(pool.text(r), n.kind == SKind::Decimal));
    case SKind::Symbol:
      break;
    default:
      failAt(pool, r, "not a term: " + pool.toString(r, 200));
  }
  const std::string name(pool.text(r));
  auto bound = bindings.find(name);
  if (bound != bindings.end() && !bound->second.empty()) return bound->second.back();
  const Symbol* s = symbols.find(name);
  if (!s) {
    if (name == "true") return boolean(true);
    if (name == "false") return boolean(false);
    failAt(pool, r, "unknown constant " + name);
  }
  switch (s->kind) {
    case Symbol::Declared:
      return declaredValue(engine, *s);
    case Symbol::Named:
      return evaluateBody(*s);
    case Symbol::Defined:
      break;
  }
  if (!s->params.empty()) failAt(pool, r, "function " + name + " expects arguments");
  return evaluateBody(*s);
}

// The result is kept under the name for as long as the evaluator lives, so it holds only while the
// model and the meaning of that name stay the same. When the body throws, nothing is kept.
ModelValue ModelEvaluator::evaluateBody(const Symbol& s) {
  auto found = known.find(s.name);
  if (found != known.end()) return found->second;
  // A definition's body sees global symbols only (-1), whereas a named term may mention the lets
  // and parameters it was written under.
  const ModelValue v = evaluateIn(s.kind == Symbol::Named ? s.environment : -1, store, s.body);
  known.emplace(s.name, v);
  return v;
}

// The caller's bindings are swapped out for the duration and put back on return and on a throw
// alike, so r cannot see the caller's names. On success the bindings built here move to
// lastBindings for the next call.
ModelValue ModelEvaluator::evaluateIn(int environment, const SExprPool& pool, SRef r) {
  std::unordered_map<std::string, std::vector<ModelValue>> outer;
  outer.swap(bindings);
  // The environments that r sees, outermost first: the lets up to the
  // innermost application, whose parameters are seen and not its caller.
  std::vector<int> chain;
  // The walk stops after a call environment because a body cannot see its caller. If let 5 lies in
  // call 3, whose outer is 1, this collects 5 and 3, which the reversal turns into 3, 5.
  for (int e = environment; e >= 0; e = symbols.environment(e).call ? -1 : symbols.environment(e).outer)
    chain.push_back(e);
  std::reverse(chain.begin(), chain.end());
  ModelValue v;
  try {
    // The bindings kept from the last evaluation are reused as far as its
    // chain and this one agree (named terms of nested lets, as get-value
    // and get-assignment list them, differ by a let or two): the rest of
    // the kept chain is unbound and the rest of this one bound.
    std::size_t common = 0;
    // With a kept chain 3, 5, 6 and a new chain 3, 5, 8, two environments are common: 6 is unbound
    // below and 8 bound, while 3 and 5 stay as they are.
    if (lastEnvironment != -2) {
      bindings.swap(lastBindings);
      while (common < chain.size() && common < lastChain.size() && chain[common] == lastChain[common]) ++common;
      // Innermost first, undoing the pushes in reverse. These values are already in
      // `environments`, since they were bound from there, so nothing is evaluated here.
      for (std::size_t i = lastChain.size(); i-- > common;)
        for (const auto& b : environmentValues(lastChain[i])) bindings[b.first].pop_back();
    }
    // lastBindings is empty after the swap while lastChain still describes the old content. The
    // mark keeps a nested evaluateIn() from pairing the two, and leaves nothing stale to reuse
    // after a throw.
    lastEnvironment = -2;  // taken (an evaluation inside may set it again)
    // Outermost first, because computing a let's values needs the environments around it to be
    // bound already.
    for (std::size_t i = common; i < chain.size(); ++i)
      for (const auto& b : environmentValues(chain[i])) bindings[b.first].push_back(b.second);
    const unsigned outerBinding = binding;
    binding = environment >= 0 ? 1 : 0;
    try {
      v = evaluate(pool, r);
    } catch (...) {
      binding = outerBinding;
      throw;
    }
    binding = outerBinding;
  } catch (...) {
    bindings.swap(outer);
    throw;
  }
  // What evaluate() bound it has unbound: the bindings are the chain's
  // again, kept for the next term.
  lastBindings.swap(bindings);
  // Chain and bindings are replaced together: the next call trusts that lastChain names exactly
  // what lastBindings holds.
  lastChain.swap(chain);
  lastEnvironment = environment;
  bindings.swap(outer);
  return v;
}

// The returned reference stays valid while nested evaluations add further environments, since an
// unordered_map does not move its elements on insertion.
const std::vector<std::pair<std::string, ModelValue>>& ModelEvaluator::environmentValues(int environment) {
  auto found = environments.find(environment);
  if (found != environments.end()) return found->second;
  const TermEnvironment& e = symbols.environment(environment);
  std::vector<std::pair<std::string, ModelValue>> values;
  if (e.call) {
    // Arguments belong to the caller's side of the call, so each is evaluated in the outer
    // environment with the present bindings set aside.
    for (std::size_t i = 0; i < e.params.size(); ++i)
      values.emplace_back(e.params[i], evaluateIn(e.outer, store, e.arguments[i]));
  } else {
    // In parallel, like let itself: every value before any name is bound.
    for (std::size_t i = 0; i < store.size(e.bindings); ++i) {
      const SRef b = store.child(e.bindings, i);
      values.emplace_back(std::string(store.text(store.child(b, 0))), evaluate(store, store.child(b, 1)));
    }
  }
  return environments.emplace(environment, std::move(values)).first->second;
}

ModelValue ModelEvaluator::evaluateList(const SExprPool& pool, SRef r) {
  const std::size_t size = pool.size(r);
  if (size == 0 || !pool.isSymbol(pool.child(r, 0))) failAt(pool, r, "unsupported term " + pool.toString(r, 200));
  const std::string_view headText = pool.text(pool.child(r, 0));
  const Operator op = operatorOf(headText);
  // The operator's name, for messages only.
  auto head = [&]() { return std::string(pool.text(pool.child(r, 0))); };

  if (op == Operator::Let) {
    // A chain of lets (a let whose body is a let) is bound level by level in
    // a loop, as the compiler does: the stack holds one level, not the chain.
    std::vector<std::vector<ModelValue>*> bound;  // the stacks of the names bound, in order
    const unsigned outer = binding;
    auto unbind = [&]() {
      binding = outer;
      for (std::size_t i = bound.size(); i-- > 0;) bound[i]->pop_back();
    };
    ModelValue result;
    try {
      SRef let = r;
      for (;;) {
        if (pool.size(let) != 3 || !pool.isList(pool.child(let, 1)))
          failAt(pool, let, "let expects a list of bindings and a body");
        const SRef list = pool.child(let, 1);
        // In parallel: every value before any name is bound.
        std::vector<std::pair<std::string, ModelValue>> values;
        values.reserve(pool.size(list));
        for (std::size_t i = 0; i < pool.size(list); ++i) {
          const SRef b = pool.child(list, i);
          if (!pool.isList(b) || pool.size(b) != 2 || !pool.isSymbol(pool.child(b, 0)))
            failAt(pool, b, "a let binding is (name term)");
          values.emplace_back(std::string(pool.text(pool.child(b, 0))), evaluate(pool, pool.child(b, 1)));
        }
        // Only names bound here enter `bound`, for unbind to take back.
        for (auto& v : values) {
          std::vector<ModelValue>& stack = bindings[v.first];
          stack.push_back(std::move(v.second));
          bound.push_back(&stack);
        }
        ++binding;
        const SRef body = pool.child(let, 2);
        if (headOperator(pool, body) != Operator::Let) break;
        let = body;
      }
      result = evaluate(pool, pool.child(let, 2));
    } catch (...) {
      unbind();
      throw;
    }
    unbind();
    return result;
  }
  if (op == Operator::Named) {
    if (size < 2) failAt(pool, r, "! expects a term");
    return evaluate(pool, pool.child(r, 1));
  }

  // Most operations have few operands: their values stay on the stack.
  boost::container::small_vector<ModelValue, 4> args;
  args.reserve(size - 1);
  for (std::size_t i = 1; i < size; ++i) args.push_back(evaluate(pool, pool.child(r, i)));
  const std::size_t argc = args.size();
  auto requireSort = [&](Sort s) {
    for (std::size_t i = 0; i < argc; ++i)
      if (args[i].sort != s) failAt(pool, pool.child(r, i + 1), head() + " expects " + sortName(s) + " arguments");
  };
  auto requireCount = [&](std::size_t lo, std::size_t hi) {
    if (argc < lo || argc > hi) failAt(pool, r, head() + " given " + std::to_string(argc) + " arguments");
  };

  if (op == Operator::Not) {
    requireCount(1, 1);
    requireSort(Sort::Bool);
    return boolean(!args[0].truth);
  }
  if (op == Operator::And || op == Operator::Or) {
    requireCount(1, size_t(-1));
    requireSort(Sort::Bool);
    const bool isAnd = op == Operator::And;
    for (const ModelValue& a : args)
      if (a.truth != isAnd) return boolean(!isAnd);
    return boolean(isAnd);
  }
  if (op == Operator::Xor) {
    requireCount(1, size_t(-1));
    requireSort(Sort::Bool);
    bool acc = false;
    for (const ModelValue& a : args) acc = acc != a.truth;
    return boolean(acc);
  }
  if (op == Operator::Implies) {
    requireCount(1, size_t(-1));
    requireSort(Sort::Bool);
    bool acc = args[argc - 1].truth;
    for (std::size_t i = argc - 1; i-- > 0;) acc = !args[i].truth || acc;
    return boolean(acc);
  }
  if (op == Operator::Equal || op == Operator::Distinct) {
    requireCount(2, size_t(-1));
    requireSort(args[0].sort);
    auto same = [&](const ModelValue& a, const ModelValue& b) {
      return a.sort == Sort::Bool ? a.truth == b.truth : a.number == b.number;
    };
    if (op == Operator::Equal) {
      for (std::size_t i = 0; i + 1 < argc; ++i)
        if (!same(args[i], args[i + 1])) return boolean(false);
      return boolean(true);
    }
    for (std::size_t i = 0; i < argc; ++i)
      for (std::size_t j = i + 1; j < argc; ++j)
        if (same(args[i], args[j])) return boolean(false);
    return boolean(true);
  }
  if (op == Operator::Ite) {
    requireCount(3, 3);
    if (args[0].sort != Sort::Bool || args[1].sort != args[2].sort) failAt(pool, r, "ill-sorted ite");
    return args[0].truth ? args[1] : args[2];
  }
  if (op == Operator::Plus || op == Operator::Minus || op == Operator::Times || op == Operator::Divide) {
    requireCount(op == Operator::Divide ? 2 : 1, size_t(-1));
    requireSort(Sort::Real);
    FastRational acc = args[0].number;
    if (op == Operator::Minus && argc == 1) return real(-acc);
    for (std::size_t i = 1; i < argc; ++i) {
      const FastRational& x = args[i].number;
      if (op == Operator::Plus)
        acc += x;
      else if (op == Operator::Minus)
        acc -= x;
      else if (op == Operator::Times)
        acc *= x;
      else if (x.isZero())
        acc = divisionByZero(pool, r, acc);
      else
        acc /= x;
    }
    return real(std::move(acc));
  }
  if (op == Operator::LessEq || op == Operator::Less || op == Operator::GreaterEq || op == Operator::Greater) {
    requireCount(2, size_t(-1));
    requireSort(Sort::Real);
    for (std::size_t i = 0; i + 1 < argc; ++i) {
      const int c = args[i].number.compare(args[i + 1].number);
      const bool holds = op == Operator::LessEq      ? c <= 0
                         : op == Operator::Less      ? c < 0
                         : op == Operator::GreaterEq ? c >= 0
                                                     : c > 0;
      if (!holds) return boolean(false);
    }
    return boolean(true);
  }
  const std::string name(headText);
  const Symbol* f = symbols.find(name);
  if (!f || f->kind != Symbol::Defined || f->params.size() != argc) failAt(pool, r, "unknown function " + name);
  for (std::size_t i = 0; i < argc; ++i)
    if (args[i].sort != f->params[i].second) failAt(pool, pool.child(r, i + 1), "ill-sorted argument of " + name);
  std::unordered_map<std::string, std::vector<ModelValue>> outer;
  outer.swap(bindings);
  for (std::size_t i = 0; i < argc; ++i) bindings[f->params[i].first].push_back(std::move(args[i]));
  ModelValue v;
  ++binding;
  try {
    v = evaluate(store, f->body);
  } catch (...) {
    --binding;
    bindings.swap(outer);
    throw;
  }
  --binding;
  bindings.swap(outer);
  return v;
}
