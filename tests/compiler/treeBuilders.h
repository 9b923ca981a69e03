// Small builders for syntax trees in the compiler tests. Every builder returns
// a new node; the caller's root owns the tree.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "syntax/smtlib_syntax.h"

namespace build {

// Turns nested calls into a syntax tree: leaves are made from values and names, and the other
// calls wrap finished child nodes in a parent. The shapes with a variable number of children go
// through fill or fillF, which append to a newly allocated node in the order given and hand the
// same node back. Nodes travel as raw pointers, so a node should be placed under one parent only
// and end up below a root that is owned.
inline Expression* num(int v) { return new IntegerConstant(integer(v)); }
// Takes the digits as text, so that a constant too large for an int can be written.
inline Expression* big(const char* digits) { return new IntegerConstant(integer(digits)); }
inline Expression* var(const std::string& name) { return new NumericVariable(name); }
inline Expression* neg(Expression* e) { return new UnaryNeg(e); }
inline Expression* quot(Expression* a, Expression* b) { return new Quotient(a, b); }
inline Expression* ite(Formula* c, Expression* a, Expression* b) { return new ExpressionIfThenElse(c, a, b); }

// Returns the concrete list type, so the same template serves Sum and Product, which become
// expressions, and Equality, which becomes a formula.
template <class List>
inline List* fill(List* list, std::initializer_list<Expression*> es) {
  for (Expression* e : es) list->addExpression(e);
  return list;
}
inline Expression* sum(std::initializer_list<Expression*> es) { return fill(new Sum(), es); }
inline Expression* prod(std::initializer_list<Expression*> es) { return fill(new Product(), es); }
// (- a b) as the reader builds it: a plus the negation of b.
inline Expression* minus(Expression* a, Expression* b) { return fill(new Sum(), {a, neg(b)}); }
inline Formula* eq(std::initializer_list<Expression*> es) { return fill(new Equality(), es); }
inline Formula* distinct(std::initializer_list<Expression*> es) { return fill(new PairwiseDistinct(), es); }

inline Formula* cmp(Expression* a, Comparison::ComparisonType k, Expression* b) { return new Comparison(a, k, b); }
inline Formula* le(Expression* a, Expression* b) { return cmp(a, Comparison::LESS_EQ, b); }
inline Formula* lt(Expression* a, Expression* b) { return cmp(a, Comparison::LESS, b); }
inline Formula* ge(Expression* a, Expression* b) { return cmp(a, Comparison::GREATER_EQ, b); }
inline Formula* gt(Expression* a, Expression* b) { return cmp(a, Comparison::GREATER, b); }

inline Formula* prop(const std::string& name) { return new PropositionalVariable(name); }
inline Formula* notf(Formula* f) { return new Not(f); }
// Appends straight to subFormulas, where fill goes through addExpression.
template <class List>
inline List* fillF(List* list, std::initializer_list<Formula*> fs) {
  for (Formula* f : fs) list->subFormulas.push_back(f);
  return list;
}
inline Formula* andf(std::initializer_list<Formula*> fs) { return fillF(new And(), fs); }
inline Formula* orf(std::initializer_list<Formula*> fs) { return fillF(new Or(), fs); }
inline Formula* iff(std::initializer_list<Formula*> fs) { return fillF(new Iff(), fs); }
// A conjunction with no members is true, so no separate constant node is needed.
inline Formula* truef() { return new And(); }
// A disjunction with no members is false.
inline Formula* falsef() { return new Or(); }
inline Formula* ifte(Formula* c, Formula* a, Formula* b) { return new FormulaIfThenElse(c, a, b); }
inline Formula* flet(const std::string& name, Formula* binding, Formula* body) { return new FLet(name, binding, body); }
// The bound value is an expression here; flet binds a formula.
inline Formula* let(const std::string& name, Expression* binding, Formula* body) {
  return new ExprLet(name, binding, body);
}

}  // namespace build
