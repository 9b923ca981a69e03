// Arithmetic term compilation: every term becomes an affine form over the
// compiler's numeric variables; comparisons, equalities and distinct become
// literals of normalised linear constraints. A term-level ite becomes a numeric
// variable of its own, tied to its branches by clauses.
#include <sstream>

#include "compiler/formulaCompiler.h"
#include "compiler/nonlinearTerm.h"
#include "syntax/smtlib_syntax.h"

namespace {

// The benchmark text of a term, shortened for a one-line diagnostic.
std::string termText(const Expression& e) {
  std::ostringstream out;
  e.print(out);
  std::string text = out.str();
  // A longer text keeps its first 200 characters and gains three dots, so the result has at most
  // 203.
  const size_t limit = 200;
  if (text.size() > limit) text = text.substr(0, limit) + "...";
  return text;
}

// A form without monomials whose value is c. It is tied to the compiler's table of variable names
// and is the starting point for variables, sums and products.
CompiledExpression constantForm(const FormulaCompiler& compiler, const FastRational& c) {
  return CompiledExpression(LinearForm<FastRational>(compiler.numVarNames()), c);
}

CompiledExpression variableForm(FormulaCompiler& compiler, const std::string& name) {
  const unsigned index = compiler.getNumVar(name);
  // Starts from 0 and adds the variable with coefficient 1, giving 1*x + 0.
  CompiledExpression v = constantForm(compiler, FastRational(0));
  v.addMonomial(index, FastRational(1));
  return v;
}

// The literal of the atom a op b.
Lit atomLiteral(FormulaCompiler& compiler, const CompiledExpression& a, comparator op, const CompiledExpression& b) {
  return compiler.getPropLit(Proposition(LinearConstraint::genComparison(a, op, b)));
}

// Defines t as x <= y and x >= y. The definition works in both directions, so PairwiseDistinct can
// use ~t to say that x and y differ.
Lit binaryEqualityCompile(FormulaCompiler& compiler, const CompiledExpression& x, const CompiledExpression& y) {
  std::vector<Lit> atoms{atomLiteral(compiler, x, LESS_OR_EQUAL, y), atomLiteral(compiler, x, GREATER_OR_EQUAL, y)};
  const Lit t = compiler.newAuxiliary();
  compiler.genAnd(t, atoms);
  return t;
}

}  // namespace

CompiledExpression IntegerConstant::compile(FormulaCompiler& compiler, Environment&) {
  return constantForm(compiler, FastRational(value));
}

CompiledExpression NumericVariable::compile(FormulaCompiler& compiler, Environment& env) {
  // A name bound by an enclosing ExprLet stands for its compiled form and hides a variable of the
  // same name. Only unbound names reach the compiler's numbering.
  auto it = env.numVarMap.find(name);
  if (it != env.numVarMap.end()) return it->second;
  return variableForm(compiler, name);
}

CompiledExpression UnaryNeg::compile(FormulaCompiler& compiler, Environment& env) { return -f->compile(compiler, env); }

CompiledExpression Sum::compile(FormulaCompiler& compiler, Environment& env) {
  // Zero is neutral for addition, so an empty sum compiles to 0.
  CompiledExpression result = constantForm(compiler, FastRational(0));
  for (Expression* e : expressions) result += e->compile(compiler, env);
  return result;
}

CompiledExpression Product::compile(FormulaCompiler& compiler, Environment& env) {
  // One is neutral for multiplication, so an empty product compiles to 1. For 2 * x * 3 the result
  // goes from 1 to 2, 2x and 6x.
  CompiledExpression result = constantForm(compiler, FastRational(1));
  try {
    for (Expression* e : expressions) result *= e->compile(compiler, env);
  } catch (const NonlinearTerm&) {
    // A nested term has already put its own text in the exception. Passing it on unchanged keeps
    // the diagnostic on the innermost term.
    throw;
  } catch (const NonlinearProduct&) {
    throw NonlinearTerm(termText(*this));
  }
  return result;
}

CompiledExpression Quotient::compile(FormulaCompiler& compiler, Environment& env) {
  const CompiledExpression numerator = e1->compile(compiler, env);
  const CompiledExpression divisor = e2->compile(compiler, env);
  // The compiled form decides, not the syntax: x / (1 + 1) is accepted because the divisor
  // compiles to the constant 2.
  if (!divisor.isConstant()) throw NonlinearTerm(termText(*this));
  // Must follow the isConstant test, since a divisor such as y also has a constant part of 0.
  if (divisor.constantPart().isZero()) throw DivisionByZero(termText(*this));
  return numerator / divisor;
}

CompiledExpression ExpressionIfThenElse::compile(FormulaCompiler& compiler, Environment& env) {
  const Lit c = condition->compile(compiler, env);
  const CompiledExpression f1 = e1->compile(compiler, env);
  const CompiledExpression f2 = e2->compile(compiler, env);
  // The caller receives only this variable, so the surrounding term stays affine while the case
  // split is left to the clauses.
  const CompiledExpression v = variableForm(compiler, variableName());
  // c1 <-> (c and v = f1), c2 <-> (not c and v = f2), and one of them holds.
  const std::vector<Lit> thenCase{c, atomLiteral(compiler, v, LESS_OR_EQUAL, f1),
                                  atomLiteral(compiler, v, GREATER_OR_EQUAL, f1)};
  const Lit c1 = compiler.newAuxiliary();
  compiler.genAnd(c1, thenCase);
  const std::vector<Lit> elseCase{~c, atomLiteral(compiler, v, LESS_OR_EQUAL, f2),
                                  atomLiteral(compiler, v, GREATER_OR_EQUAL, f2)};
  const Lit c2 = compiler.newAuxiliary();
  compiler.genAnd(c2, elseCase);
  // With c true, ~c makes c2 false, so this clause forces c1 and thereby v = f1. For an ite with
  // branches 3 and 5 that means v <= 3 and v >= 3. With c false, c2 forces v = 5 in the same way.
  compiler.addBinaryClause(c1, c2);
  return v;
}

Lit Comparison::compile(FormulaCompiler& compiler, Environment& env) {
  const CompiledExpression a = e1->compile(compiler, env);
  const CompiledExpression b = e2->compile(compiler, env);
  // A strict comparison is the negation of the opposite non-strict one.
  switch (comparisonKind) {
    case LESS_EQ:
      return atomLiteral(compiler, a, LESS_OR_EQUAL, b);
    case LESS:
      // Here x < 3 becomes the negation of x >= 3, so atoms need only the two non-strict
      // comparators.
      return ~atomLiteral(compiler, a, GREATER_OR_EQUAL, b);
    case GREATER_EQ:
      return atomLiteral(compiler, a, GREATER_OR_EQUAL, b);
    case GREATER:
      return ~atomLiteral(compiler, a, LESS_OR_EQUAL, b);
  }
  return atomLiteral(compiler, a, LESS_OR_EQUAL, b);
}

Lit Equality::compile(FormulaCompiler& compiler, Environment& env) {
  // Fewer than two operands are trivially equal, and a single one is not compiled at all.
  if (expressions.size() < 2) return compiler.trueVar();
  // Neighbouring terms are equal.
  std::vector<Lit> atoms;
  // Two atoms for each neighbouring pair, so four terms need 6. Transitivity covers the pairs that
  // are not neighbours.
  atoms.reserve(2 * (expressions.size() - 1));
  CompiledExpression f = expressions[0]->compile(compiler, env);
  for (size_t i = 1; i < expressions.size(); ++i) {
    CompiledExpression g = expressions[i]->compile(compiler, env);
    atoms.push_back(atomLiteral(compiler, f, LESS_OR_EQUAL, g));
    atoms.push_back(atomLiteral(compiler, f, GREATER_OR_EQUAL, g));
    // The right side becomes the left side of the next pair, so each operand is compiled once.
    // Compiling may add clauses, as an ite does, so repeating it is not free.
    f = std::move(g);
  }
  const Lit t = compiler.newAuxiliary();
  compiler.genAnd(t, atoms);
  return t;
}

Lit PairwiseDistinct::compile(FormulaCompiler& compiler, Environment& env) {
  std::vector<CompiledExpression> terms;
  terms.reserve(expressions.size());
  // Compiles each operand once up front, since its form is used in several pairs.
  for (Expression* e : expressions) terms.push_back(e->compile(compiler, env));
  const size_t n = terms.size();
  if (n < 2) return compiler.trueVar();
  if (n == 2) return ~binaryEqualityCompile(compiler, terms[0], terms[1]);
  std::vector<Lit> differences;
  // Being different is not transitive (1, 2, 1 differ only between neighbours), so every pair is
  // needed: four terms give 6 literals.
  differences.reserve(n * (n - 1) / 2);
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = i + 1; j < n; ++j) differences.push_back(~binaryEqualityCompile(compiler, terms[i], terms[j]));
  const Lit t = compiler.newAuxiliary();
  compiler.genAnd(t, differences);
  return t;
}

Lit ExprLet::compile(FormulaCompiler& compiler, Environment& env) {
  // Compiled before the name is entered, so an occurrence of the name inside its own binding
  // refers to the outer meaning.
  CompiledExpression b = binding->compile(compiler, env);
  auto it = env.numVarMap.find(boundVariable);
  if (it != env.numVarMap.end()) {
    // Forms are replaced, not assigned, so the map holds exactly the bound form.
    CompiledExpression outer = it->second;
    // The outer form was copied above because erasing destroys it. The erase is needed because
    // emplace leaves an existing entry unchanged.
    env.numVarMap.erase(it);
    env.numVarMap.emplace(boundVariable, std::move(b));
    const Lit r = subFormula->compile(compiler, env);
    // Removes the entry by name, as a nested let of the same name in the body may have replaced
    // it. The outer form then goes back for the code after this let.
    env.numVarMap.erase(boundVariable);
    env.numVarMap.emplace(boundVariable, std::move(outer));
    return r;
  }
  env.numVarMap.emplace(boundVariable, std::move(b));
  const Lit r = subFormula->compile(compiler, env);
  // Ends the scope: after the body the name is unbound again and would denote a variable of the
  // compiler.
  env.numVarMap.erase(boundVariable);
  return r;
}
