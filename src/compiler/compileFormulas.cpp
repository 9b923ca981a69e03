// Boolean encoding: every formula node compiles to one literal that is
// equivalent to the node under the clauses added here (two-sided definitions of
// every connective). Constants fold against the true literal; flet names are
// resolved through the environment.
#include "compiler/formulaCompiler.h"
#include "syntax/smtlib_syntax.h"

namespace {
Lit binaryIffCompile(FormulaCompiler& compiler, Lit x, Lit y) {
  const Lit t = compiler.newAuxiliary();
  compiler.genIff(t, x, y);
  return t;
}
}  // namespace

Lit Not::compile(FormulaCompiler& compiler, Environment& env) { return ~f->compile(compiler, env); }

Lit And::compile(FormulaCompiler& compiler, Environment& env) {
  const Lit T = compiler.trueVar();
  if (subFormulas.empty()) return T;
  std::vector<Lit> literals;
  literals.reserve(subFormulas.size());
  for (Formula* sub : subFormulas) {
    const Lit l = sub->compile(compiler, env);
    if (l == ~T) return ~T;
    literals.push_back(l);
  }
  const Lit t = compiler.newAuxiliary();
  compiler.genAnd(t, literals);
  return t;
}

Lit Or::compile(FormulaCompiler& compiler, Environment& env) {
  const Lit T = compiler.trueVar();
  if (subFormulas.empty()) return ~T;
  std::vector<Lit> negations;
  negations.reserve(subFormulas.size());
  for (Formula* sub : subFormulas) {
    const Lit l = sub->compile(compiler, env);
    if (l == T) return T;
    negations.push_back(~l);
  }
  const Lit t = compiler.newAuxiliary();
  compiler.genAnd(~t, negations);
  return t;
}

Lit Iff::compile(FormulaCompiler& compiler, Environment& env) {
  const size_t n = subFormulas.size();
  if (n < 2) return compiler.trueVar();
  if (n == 2) {
    const Lit l1 = subFormulas[0]->compile(compiler, env);
    const Lit l2 = subFormulas[1]->compile(compiler, env);
    return binaryIffCompile(compiler, l1, l2);
  }
  // All operands equal: every neighbouring pair equivalent.
  std::vector<Lit> pairs;
  pairs.reserve(n - 1);
  Lit p = subFormulas[0]->compile(compiler, env);
  for (size_t i = 1; i < n; ++i) {
    const Lit q = subFormulas[i]->compile(compiler, env);
    pairs.push_back(binaryIffCompile(compiler, p, q));
    p = q;
  }
  const Lit t = compiler.newAuxiliary();
  compiler.genAnd(t, pairs);
  return t;
}

Lit FormulaIfThenElse::compile(FormulaCompiler& compiler, Environment& env) {
  const Lit T = compiler.trueVar();
  const Lit c = condition->compile(compiler, env);
  if (c == T) return e1->compile(compiler, env);
  if (c == ~T) return e2->compile(compiler, env);
  const Lit l1 = e1->compile(compiler, env);
  const Lit l2 = e2->compile(compiler, env);
  const Lit t = compiler.newAuxiliary();
  compiler.genIfThenElse(t, c, l1, l2);
  return t;
}

Lit FLet::compile(FormulaCompiler& compiler, Environment& env) {
  // The bound name is not visible in its own binding.
  const Lit b = binding->compile(compiler, env);
  auto it = env.propVarMap.find(boundVariable);
  if (it != env.propVarMap.end()) {
    const Lit outer = it->second;
    it->second = b;
    const Lit r = subFormula->compile(compiler, env);
    env.propVarMap[boundVariable] = outer;  // the body may have rehashed the map
    return r;
  }
  env.propVarMap.emplace(boundVariable, b);
  const Lit r = subFormula->compile(compiler, env);
  env.propVarMap.erase(boundVariable);
  return r;
}

Lit PropositionalVariable::compile(FormulaCompiler& compiler, Environment& env) {
  auto it = env.propVarMap.find(name);
  if (it != env.propVarMap.end()) return it->second;
  return compiler.getPropLit(Proposition(name, true));
}
