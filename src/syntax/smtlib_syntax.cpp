// Ownership, flattening, variable collection, node counts and printing of
// the syntax trees. Printing writes benchmark syntax that the reader parses
// back into the same tree.
#include "syntax/smtlib_syntax.h"

#include <ostream>
#include <sstream>

// ---------------------------------------------------------------- bases

void Formula::addToConjunction(And& conjunction) { conjunction.addFormulaWithoutLooking(this); }

void Formula::addToDisjunction(Or& disjunction) { disjunction.addFormulaWithoutLooking(this); }

void Formula::printIdentifier(std::ostream& o) const { o << '@' << static_cast<const void*>(this); }

std::ostream& operator<<(std::ostream& o, const Formula& f) {
  f.print(o);
  return o;
}

std::ostream& operator<<(std::ostream& o, const Expression& e) {
  e.print(o);
  return o;
}

// Deleting the root frees the whole tree, one level of recursion per level of nesting. A node may
// therefore sit in one list only, since a second owner would delete it again.
ManySubFormulas::~ManySubFormulas() {
  for (Formula* f : subFormulas) delete f;
}

int ManySubFormulas::size() const {
  // The node itself counts as 1, so (and p (or q r)) gives 1 + 1 + 3 = 5, and an empty list gives
  // 1.
  int n = 1;
  for (const Formula* f : subFormulas) n += f->size();
  return n;
}

// Names are added to what s already holds and nothing is cleared, so one set can gather the names
// of many trees. The let nodes further down allow for names that were there before them.
void ManySubFormulas::collectPropositionalVariables(std::set<std::string>& s) const {
  for (const Formula* f : subFormulas) f->collectPropositionalVariables(s);
}

void ManySubFormulas::collectNumericVariables(std::set<std::string>& s) const {
  for (const Formula* f : subFormulas) f->collectNumericVariables(s);
}

void ManySubFormulas::printSubFormulas(std::ostream& o) const {
  for (const Formula* f : subFormulas) {
    o << ' ';
    f->print(o);
  }
}

ManyExpression::~ManyExpression() {
  for (Expression* e : expressions) delete e;
}

void ManyExpression::collectPropositionalVariables(std::set<std::string>& s) const {
  for (const Expression* e : expressions) e->collectPropositionalVariables(s);
}

void ManyExpression::collectNumericVariables(std::set<std::string>& s) const {
  for (const Expression* e : expressions) e->collectNumericVariables(s);
}

void ManyExpression::printList(std::ostream& o, const std::string& name) const {
  o << '(' << name;
  for (const Expression* e : expressions) {
    o << ' ';
    e->print(o);
  }
  o << ')';
}

// ---------------------------------------------------------------- formulas

void And::addToConjunction(And& conjunction) {
  // Each child is asked in turn, so conjunctions nested deeper dissolve too and the order is kept:
  // (and q (and r s)) added to (and p) leaves p q r s in one list.
  for (Formula* f : subFormulas) f->addToConjunction(conjunction);
  subFormulas.clear();  // the children now belong to `conjunction`
  // The node must have been made with new, and the caller's pointer to it is dead once this
  // returns.
  delete this;
}

void And::print(std::ostream& o) const {
  o << "(and";
  printSubFormulas(o);
  o << ')';
}

void Or::addToDisjunction(Or& disjunction) {
  for (Formula* f : subFormulas) f->addToDisjunction(disjunction);
  // Without this the destructor run by the next line would delete children that the other list now
  // holds.
  subFormulas.clear();
  delete this;
}

void Or::print(std::ostream& o) const {
  o << "(or";
  printSubFormulas(o);
  o << ')';
}

void Iff::print(std::ostream& o) const {
  o << "(iff";
  printSubFormulas(o);
  o << ')';
}

Not::~Not() { delete f; }

void Not::print(std::ostream& o) const {
  o << "(not ";
  f->print(o);
  o << ')';
}

void Not::collectPropositionalVariables(std::set<std::string>& s) const { f->collectPropositionalVariables(s); }

void Not::collectNumericVariables(std::set<std::string>& s) const { f->collectNumericVariables(s); }

void PropositionalVariable::print(std::ostream& o) const { o << name; }

void PropositionalVariable::collectPropositionalVariables(std::set<std::string>& s) const { s.insert(name); }

Comparison::~Comparison() {
  delete e1;
  delete e2;
}

std::ostream& operator<<(std::ostream& o, Comparison::ComparisonType kind) {
  switch (kind) {
    case Comparison::LESS_EQ:
      return o << "<=";
    case Comparison::LESS:
      return o << "<";
    case Comparison::GREATER_EQ:
      return o << ">=";
    case Comparison::GREATER:
      return o << ">";
  }
  return o;
}

void Comparison::print(std::ostream& o) const {
  o << '(' << comparisonKind << ' ';
  e1->print(o);
  o << ' ';
  e2->print(o);
  o << ')';
}

// A comparison holds no propositional variable directly, but the condition of an ite inside one of
// its terms can name some.
void Comparison::collectPropositionalVariables(std::set<std::string>& s) const {
  e1->collectPropositionalVariables(s);
  e2->collectPropositionalVariables(s);
}

void Comparison::collectNumericVariables(std::set<std::string>& s) const {
  e1->collectNumericVariables(s);
  e2->collectNumericVariables(s);
}

void Equality::print(std::ostream& o) const { printListPredicate(o, "="); }

void PairwiseDistinct::print(std::ostream& o) const { printListPredicate(o, "distinct"); }

FormulaIfThenElse::~FormulaIfThenElse() {
  delete condition;
  delete e1;
  delete e2;
}

int FormulaIfThenElse::size() const { return 1 + condition->size() + e1->size() + e2->size(); }

// A choice between formulas is spelled if_then_else, while the one between terms further down is
// spelled ite.
void FormulaIfThenElse::print(std::ostream& o) const {
  o << "(if_then_else ";
  condition->print(o);
  o << ' ';
  e1->print(o);
  o << ' ';
  e2->print(o);
  o << ')';
}

void FormulaIfThenElse::collectPropositionalVariables(std::set<std::string>& s) const {
  condition->collectPropositionalVariables(s);
  e1->collectPropositionalVariables(s);
  e2->collectPropositionalVariables(s);
}

void FormulaIfThenElse::collectNumericVariables(std::set<std::string>& s) const {
  condition->collectNumericVariables(s);
  e1->collectNumericVariables(s);
  e2->collectNumericVariables(s);
}

FLet::~FLet() {
  delete binding;
  delete subFormula;
}

// The binding counts once however often the body names it: (flet ($x (or p q)) (and $x $x)) gives
// 1 + 3 + 3 = 7.
int FLet::size() const { return 1 + binding->size() + subFormula->size(); }

void FLet::print(std::ostream& o) const {
  o << "(flet (" << boundVariable << ' ';
  binding->print(o);
  o << ") ";
  subFormula->print(o);
  o << ')';
}

// The name is bound in the body only; the binding lies outside its scope.
void FLet::collectPropositionalVariables(std::set<std::string>& s) const {
  // Must be read before the body is visited, as afterwards a name put there by the body cannot be
  // told from one the caller had. If s already holds $x from another part of the tree, the erase
  // is skipped and $x stays.
  const bool wasFree = s.count(boundVariable) != 0;
  subFormula->collectPropositionalVariables(s);
  if (!wasFree) s.erase(boundVariable);
  // Comes after the erase so that the binding's own use of the name survives: starting from an
  // empty set, (flet ($x (not $x)) (and $x $y)) collects $x and $y, drops $x, then adds it again
  // from the binding.
  binding->collectPropositionalVariables(s);
}

void FLet::collectNumericVariables(std::set<std::string>& s) const {
  binding->collectNumericVariables(s);
  subFormula->collectNumericVariables(s);
}

ExprLet::~ExprLet() {
  delete binding;
  delete subFormula;
}

// The binding is a term and adds nothing to the count, unlike the formula bound by FLet.
int ExprLet::size() const { return 1 + subFormula->size(); }

void ExprLet::print(std::ostream& o) const {
  o << "(let (" << boundVariable << ' ';
  binding->print(o);
  o << ')';
  subFormula->print(o);
  o << ')';
}

// The binding may hold conditional terms whose conditions name free
// propositional variables, so it is visited as well.
void ExprLet::collectPropositionalVariables(std::set<std::string>& s) const {
  subFormula->collectPropositionalVariables(s);
  binding->collectPropositionalVariables(s);
}

// The name is bound in the body only; the binding lies outside its scope.
void ExprLet::collectNumericVariables(std::set<std::string>& s) const {
  const bool wasFree = s.count(boundVariable) != 0;
  subFormula->collectNumericVariables(s);
  // For (let (?x (+ ?y 1)) (< ?x ?z)) and an empty set, the body adds ?x and ?z, ?x is removed
  // here, and the binding then adds ?y, leaving ?y and ?z.
  if (!wasFree) s.erase(boundVariable);
  binding->collectNumericVariables(s);
}

// ---------------------------------------------------------------- terms

void Sum::print(std::ostream& o) const { printCompoundExpression(o, "+"); }

void Product::print(std::ostream& o) const { printCompoundExpression(o, "*"); }

Quotient::~Quotient() {
  delete e1;
  delete e2;
}

void Quotient::print(std::ostream& o) const {
  o << "(/ ";
  e1->print(o);
  o << ' ';
  e2->print(o);
  o << ')';
}

void Quotient::collectPropositionalVariables(std::set<std::string>& s) const {
  e1->collectPropositionalVariables(s);
  e2->collectPropositionalVariables(s);
}

void Quotient::collectNumericVariables(std::set<std::string>& s) const {
  e1->collectNumericVariables(s);
  e2->collectNumericVariables(s);
}

UnaryNeg::~UnaryNeg() { delete f; }

void UnaryNeg::print(std::ostream& o) const {
  o << "(~ ";
  f->print(o);
  o << ')';
}

void UnaryNeg::collectPropositionalVariables(std::set<std::string>& s) const { f->collectPropositionalVariables(s); }

void UnaryNeg::collectNumericVariables(std::set<std::string>& s) const { f->collectNumericVariables(s); }

void IntegerConstant::print(std::ostream& o) const { value.print(o); }

void NumericVariable::print(std::ostream& o) const { o << name; }

void NumericVariable::collectNumericVariables(std::set<std::string>& s) const { s.insert(name); }

ExpressionIfThenElse::~ExpressionIfThenElse() {
  delete condition;
  delete e1;
  delete e2;
}

void ExpressionIfThenElse::print(std::ostream& o) const {
  o << "(ite ";
  condition->print(o);
  o << ' ';
  e1->print(o);
  o << ' ';
  e2->print(o);
  o << ')';
}

void ExpressionIfThenElse::collectPropositionalVariables(std::set<std::string>& s) const {
  condition->collectPropositionalVariables(s);
  e1->collectPropositionalVariables(s);
  e2->collectPropositionalVariables(s);
}

void ExpressionIfThenElse::collectNumericVariables(std::set<std::string>& s) const {
  condition->collectNumericVariables(s);
  e1->collectNumericVariables(s);
  e2->collectNumericVariables(s);
  // Each conditional term adds a name of its own, so the set can hold names that do not occur in
  // the benchmark: (ite p x (ite q y z)) yields x, y, z and two generated ones.
  s.insert(variableName());
}

std::string ExpressionIfThenElse::variableName() const {
  std::ostringstream name;
  // The name follows from the address alone, so repeated calls on one node agree and two living
  // nodes differ. Addresses can change between runs, and with them the sorted order of these names
  // in a set.
  name << "#@ite_var@" << static_cast<const void*>(this);
  return name.str();
}
