// Syntax trees of benchmark formulas (Formula) and numeric terms
// (Expression). Every node owns its children through plain pointers and
// deletes them in its destructor; nodes are not copyable. Conjunctions are
// flattened while they are built (And::addFormula). The compile operations
// are defined by the formula compiler (src/compiler); everything else,
// including printing back in benchmark syntax, lives in smtlib_syntax.cpp.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "numbers/fastRationals.h"

// Incomplete types are enough here, since they appear only as return types and reference
// parameters in declarations.
class Lit;
class FormulaCompiler;
class Environment;
template <class T, class C>
class AffineForm;
typedef AffineForm<FastRational, FastRational> CompiledExpression;

class And;
class Or;

class Formula {
public:
  Formula() = default;
  // A copy would hold the same child pointers, and both destructors would delete them.
  Formula(const Formula&) = delete;
  Formula& operator=(const Formula&) = delete;

  virtual void print(std::ostream& o) const = 0;
  // Children are deleted through Formula pointers, so the call must reach the destructor of the
  // real class, which is what frees the subtree below it.
  virtual ~Formula() = default;
  virtual int size() const { return 1; }
  // Append this node to the given list; And and Or dissolve themselves instead.
  virtual void addToConjunction(And& conjunction);
  // Called on the node to be added, not on the list, so the virtual call picks the treatment by
  // the kind of the added node. Ownership passes to the list, and an Or is gone afterwards.
  virtual void addToDisjunction(Or& disjunction);
  virtual void collectPropositionalVariables(std::set<std::string>& s) const = 0;
  // Names of the numeric variables occurring free in this node.
  virtual void collectNumericVariables(std::set<std::string>& s) const = 0;
  virtual Lit compile(FormulaCompiler& compiler, Environment& env) = 0;

  // "@" and the node's address: a name unique while the node lives.
  void printIdentifier(std::ostream& o) const;
};

// Has no base in common with Formula, so a term passed where a truth value is expected does not
// compile. The two hierarchies meet in Comparison, the term lists used as formulas, ExprLet and
// ExpressionIfThenElse.
class Expression {
public:
  Expression() = default;
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;

  virtual void print(std::ostream& o) const = 0;
  virtual ~Expression() = default;
  // No term below overrides this, so a term counts as 1 whatever its depth, and formula sizes do
  // not include the terms inside them.
  virtual int size() const { return 1; }
  // Needed for terms too, because the condition of an ExpressionIfThenElse is a formula.
  virtual void collectPropositionalVariables(std::set<std::string>& s) const = 0;
  virtual void collectNumericVariables(std::set<std::string>& s) const = 0;
  virtual CompiledExpression compile(FormulaCompiler& compiler, Environment& env) = 0;
};

std::ostream& operator<<(std::ostream& o, const Formula& f);
std::ostream& operator<<(std::ostream& o, const Expression& e);

// ---------------------------------------------------------------- lists

class ManySubFormulas : public Formula {
public:
  // Owned by this node. Code that moves a child elsewhere must take its pointer out, as
  // And::addToConjunction does by clearing the list.
  std::vector<Formula*> subFormulas;

  ~ManySubFormulas() override;
  int size() const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>& s) const override;
  // Add a sub-formula; And flattens nested conjunctions here.
  virtual void addFormula(Formula* f) { subFormulas.push_back(f); }
  // Appends without asking the node what it is. Formula::addToConjunction needs this form:
  // And::addFormula calls addToConjunction, so using addFormula there would recurse without end.
  void addFormulaWithoutLooking(Formula* f) { subFormulas.push_back(f); }
  std::vector<Formula*>::const_iterator begin() const { return subFormulas.begin(); }
  std::vector<Formula*>::const_iterator end() const { return subFormulas.end(); }
  // A single space before each sub-formula.
  void printSubFormulas(std::ostream& o) const;

protected:
  ManySubFormulas() = default;
  // Stores both pointers as they are, so And(a, b) with a itself a conjunction stays nested until
  // it is added to another And.
  ManySubFormulas(Formula* a, Formula* b) : subFormulas{a, b} {}
};

// Holds terms for nodes of both hierarchies and so derives from neither. Its destructor is not
// virtual: nodes are to be deleted through Formula or Expression, whose destructors are, and this
// part then frees the terms.
class ManyExpression {
public:
  std::vector<Expression*> expressions;

  ManyExpression() = default;
  ManyExpression(Expression* a, Expression* b) : expressions{a, b} {}
  ManyExpression(const ManyExpression&) = delete;
  ManyExpression& operator=(const ManyExpression&) = delete;
  ~ManyExpression();

  void addExpression(Expression* e) { expressions.push_back(e); }
  std::vector<Expression*>::const_iterator begin() const { return expressions.begin(); }
  std::vector<Expression*>::const_iterator end() const { return expressions.end(); }
  void collectPropositionalVariables(std::set<std::string>& s) const;
  void collectNumericVariables(std::set<std::string>& s) const;

protected:
  // "(" name, then " " and each element, then ")".
  void printList(std::ostream& o, const std::string& name) const;
};

class ManyExpressionFormula : public Formula, public ManyExpression {
public:
  int size() const override { return 1; }
  // Both bases declare a function of this name, and ManyExpression's does not override Formula's
  // pure virtual one, so without this forwarding the class could not be instantiated.
  void collectPropositionalVariables(std::set<std::string>& s) const override {
    ManyExpression::collectPropositionalVariables(s);
  }
  void collectNumericVariables(std::set<std::string>& s) const override { ManyExpression::collectNumericVariables(s); }
  void printListPredicate(std::ostream& o, const std::string& name) const { printList(o, name); }

protected:
  ManyExpressionFormula() = default;
  ManyExpressionFormula(Expression* a, Expression* b) : ManyExpression(a, b) {}
};

// The counterpart of ManyExpressionFormula for terms; size stays at the 1 inherited from
// Expression.
class ManyExpressionExpression : public Expression, public ManyExpression {
public:
  void collectPropositionalVariables(std::set<std::string>& s) const override {
    ManyExpression::collectPropositionalVariables(s);
  }
  void collectNumericVariables(std::set<std::string>& s) const override { ManyExpression::collectNumericVariables(s); }
  void printCompoundExpression(std::ostream& o, const std::string& name) const { printList(o, name); }

protected:
  ManyExpressionExpression() = default;
  ManyExpressionExpression(Expression* a, Expression* b) : ManyExpression(a, b) {}
};

// ---------------------------------------------------------------- formulas

// Conjunction; empty means true.
class And : public ManySubFormulas {
public:
  And() = default;
  And(Formula* a, Formula* b) : ManySubFormulas(a, b) {}
  void print(std::ostream& o) const override;
  // Adding (and q r) to (and p) gives three children p, q and r rather than two. The caller must
  // not use f afterwards, since an And has by then deleted itself.
  void addFormula(Formula* f) override { f->addToConjunction(*this); }
  // Moves the sub-formulas into `conjunction` and deletes this node.
  void addToConjunction(And& conjunction) override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

// Disjunction; empty means false. Parsed disjunctions are not flattened.
class Or : public ManySubFormulas {
public:
  // Inherits the plain addFormula, so a nested Or stays a child of its own unless addToDisjunction
  // is called for it.
  Or() = default;
  Or(Formula* a, Formula* b) : ManySubFormulas(a, b) {}
  void print(std::ostream& o) const override;
  // Moves the sub-formulas into `disjunction` and deletes this node.
  void addToDisjunction(Or& disjunction) override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

// Nested equivalences are kept as children: addFormula is inherited unchanged, and
// addToConjunction appends an Iff whole.
class Iff : public ManySubFormulas {
public:
  Iff() = default;
  Iff(Formula* a, Formula* b) : ManySubFormulas(a, b) {}
  void print(std::ostream& o) const override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

class Not : public Formula {
public:
  Formula* f;

  // Takes ownership of f, which must not be null: printing and collecting follow it unchecked.
  explicit Not(Formula* f) : f(f) {}
  ~Not() override;
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>& s) const override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

class PropositionalVariable : public Formula {
public:
  std::string name;

  explicit PropositionalVariable(std::string name) : name(std::move(name)) {}
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>&) const override {}
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

class Comparison : public Formula {
public:
  // Bit 0 is set for the strict kinds and bit 1 for the greater kinds: GREATER = 3 = 2 + 1.
  enum ComparisonType { LESS_EQ = 0, LESS = 1, GREATER_EQ = 2, GREATER = 3 };

  Expression* e1;
  Expression* e2;
  ComparisonType comparisonKind;

  // Arguments are in infix order, so Comparison(x, LESS, y) means x < y and prints as (< x y).
  Comparison(Expression* e1, ComparisonType kind, Expression* e2) : e1(e1), e2(e2), comparisonKind(kind) {}
  ~Comparison() override;
  ComparisonType readComparisonKind() const { return comparisonKind; }
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>& s) const override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

// "<=", "<", ">=", ">".
std::ostream& operator<<(std::ostream& o, Comparison::ComparisonType kind);

// May hold more than two terms: the two-argument constructor starts a list that addExpression
// extends. (= x y z) is one node of size 1.
class Equality : public ManyExpressionFormula {
public:
  Equality() = default;
  Equality(Expression* a, Expression* b) : ManyExpressionFormula(a, b) {}
  void print(std::ostream& o) const override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

// Kept as one node with its whole list of terms; printing gives (distinct x y z), not the separate
// pairs.
class PairwiseDistinct : public ManyExpressionFormula {
public:
  PairwiseDistinct() = default;
  PairwiseDistinct(Expression* a, Expression* b) : ManyExpressionFormula(a, b) {}
  void print(std::ostream& o) const override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

class FormulaIfThenElse : public Formula {
public:
  Formula* condition;
  Formula* e1;  // then
  Formula* e2;  // else

  FormulaIfThenElse(Formula* condition, Formula* e1, Formula* e2) : condition(condition), e1(e1), e2(e2) {}
  ~FormulaIfThenElse() override;
  int size() const override;
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>& s) const override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

// subFormula with the propositional name boundVariable standing for binding.
class FLet : public Formula {
public:
  std::string boundVariable;
  // Lies outside the scope of boundVariable, so the same name inside it refers to whatever
  // surrounds this node. Kept as one subtree, not copied into each place where the body uses the
  // name.
  Formula* binding;
  Formula* subFormula;

  FLet(std::string boundVariable, Formula* binding, Formula* subFormula)
      : boundVariable(std::move(boundVariable)), binding(binding), subFormula(subFormula) {}
  ~FLet() override;
  int size() const override;
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>& s) const override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

// subFormula with the numeric name boundVariable standing for binding.
class ExprLet : public Formula {
public:
  std::string boundVariable;
  // A term inside a node that is itself a formula: this let yields a truth value, not a number.
  Expression* binding;
  Formula* subFormula;

  ExprLet(std::string boundVariable, Expression* binding, Formula* subFormula)
      : boundVariable(std::move(boundVariable)), binding(binding), subFormula(subFormula) {}
  ~ExprLet() override;
  int size() const override;
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>& s) const override;
  Lit compile(FormulaCompiler& compiler, Environment& env) override;
};

// ---------------------------------------------------------------- terms

class Sum : public ManyExpressionExpression {
public:
  Sum() = default;
  Sum(Expression* a, Expression* b) : ManyExpressionExpression(a, b) {}
  void print(std::ostream& o) const override;
  CompiledExpression compile(FormulaCompiler& compiler, Environment& env) override;
};

// The operands are kept in the order given, and a factor may be any term; nothing here demands
// that at most one of them varies.
class Product : public ManyExpressionExpression {
public:
  Product() = default;
  Product(Expression* a, Expression* b) : ManyExpressionExpression(a, b) {}
  void print(std::ostream& o) const override;
  CompiledExpression compile(FormulaCompiler& compiler, Environment& env) override;
};

// Takes exactly two operands, so it holds them in named fields rather than in a ManyExpression
// list.
class Quotient : public Expression {
public:
  Expression* e1;  // numerator
  Expression* e2;  // denominator

  Quotient(Expression* e1, Expression* e2) : e1(e1), e2(e2) {}
  ~Quotient() override;
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>& s) const override;
  CompiledExpression compile(FormulaCompiler& compiler, Environment& env) override;
};

// Prints as (~ x), which keeps negation apart from Sum and its + sign.
class UnaryNeg : public Expression {
public:
  Expression* f;

  explicit UnaryNeg(Expression* f) : f(f) {}
  ~UnaryNeg() override;
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  void collectNumericVariables(std::set<std::string>& s) const override;
  CompiledExpression compile(FormulaCompiler& compiler, Environment& env) override;
};

// Holds whole numbers only; a fraction such as one half is built as a Quotient of two constants,
// (/ 1 2).
class IntegerConstant : public Expression {
public:
  integer value;

  explicit IntegerConstant(const integer& value) : value(value) {}
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>&) const override {}
  void collectNumericVariables(std::set<std::string>&) const override {}
  CompiledExpression compile(FormulaCompiler& compiler, Environment& env) override;
};

class NumericVariable : public Expression {
public:
  std::string name;

  explicit NumericVariable(std::string name) : name(std::move(name)) {}
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>&) const override {}
  void collectNumericVariables(std::set<std::string>& s) const override;
  CompiledExpression compile(FormulaCompiler& compiler, Environment& env) override;
};

// The one kind of term that owns a formula, so formulas and terms can nest in each other to any
// depth.
class ExpressionIfThenElse : public Expression {
public:
  Formula* condition;
  Expression* e1;  // then
  Expression* e2;  // else

  ExpressionIfThenElse(Formula* condition, Expression* e1, Expression* e2) : condition(condition), e1(e1), e2(e2) {}
  ~ExpressionIfThenElse() override;
  void print(std::ostream& o) const override;
  void collectPropositionalVariables(std::set<std::string>& s) const override;
  // The children's variables, then variableName().
  void collectNumericVariables(std::set<std::string>& s) const override;
  CompiledExpression compile(FormulaCompiler& compiler, Environment& env) override;
  // "#@ite_var@" and the node's address: the numeric variable standing for
  // this term's value. No benchmark identifier can contain '#' or '@'.
  std::string variableName() const;
};
