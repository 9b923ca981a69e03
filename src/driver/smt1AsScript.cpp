// SMT-LIB 1 syntax trees printed as SMT-LIB 2 terms. Every name is written
// as a quoted symbol, so that SMT-LIB 1 identifiers (x.1, $f, ?v) stay
// themselves. The reader has already turned implies into an or and (- a b)
// into a sum of negations; an empty and is true, an empty or false, an empty
// sum 0 and an empty product 1, as hylra's compiler reads them.
#include "driver/smt1AsScript.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "reader/smtlib_parser.h"
#include "syntax/smtlib_syntax.h"

namespace {

class ScriptWriter {
public:
  explicit ScriptWriter(std::ostream& out) : out(out) {}

  bool leftToCompiler = false;  // a node met that only hylra's compiler may take

  void name(const std::string& s) { out << '|' << s << '|'; }

  void write(const Formula& f) {
    if (const auto* a = dynamic_cast<const And*>(&f)) return nary("and", "true", a->subFormulas);
    if (const auto* o = dynamic_cast<const Or*>(&f)) return nary("or", "false", o->subFormulas);
    if (const auto* i = dynamic_cast<const Iff*>(&f)) return nary("=", "true", i->subFormulas);
    if (const auto* n = dynamic_cast<const Not*>(&f)) return apply("not", *n->f);
    if (const auto* p = dynamic_cast<const PropositionalVariable*>(&f)) return name(p->name);
    if (const auto* c = dynamic_cast<const Comparison*>(&f)) {
      static const char* const ops[] = {"<=", "<", ">=", ">"};
      return apply(ops[c->comparisonKind], *c->e1, *c->e2);
    }
    if (const auto* e = dynamic_cast<const Equality*>(&f)) return pairwise("=", e->expressions);
    if (const auto* d = dynamic_cast<const PairwiseDistinct*>(&f)) return pairwise("distinct", d->expressions);
    if (const auto* t = dynamic_cast<const FormulaIfThenElse*>(&f)) return apply("ite", *t->condition, *t->e1, *t->e2);
    if (const auto* l = dynamic_cast<const FLet*>(&f)) return let(l->boundVariable, *l->binding, *l->subFormula);
    if (const auto* l = dynamic_cast<const ExprLet*>(&f)) return let(l->boundVariable, *l->binding, *l->subFormula);
    unknownNode();
  }

  void write(const Expression& e) {
    if (const auto* v = dynamic_cast<const NumericVariable*>(&e)) return name(v->name);
    if (const auto* c = dynamic_cast<const IntegerConstant*>(&e)) {
      if (c->value.sign() < 0) {
        out << "(- ";
        (-c->value).print(out);
        out << ".0)";
      } else {
        c->value.print(out);
        out << ".0";
      }
      return;
    }
    if (const auto* s = dynamic_cast<const Sum*>(&e)) return nary("+", "0.0", s->expressions);
    if (const auto* p = dynamic_cast<const Product*>(&e)) return nary("*", "1.0", p->expressions);
    if (const auto* n = dynamic_cast<const UnaryNeg*>(&e)) return apply("-", *n->f);
    if (const auto* t = dynamic_cast<const ExpressionIfThenElse*>(&e))
      return apply("ite", *t->condition, *t->e1, *t->e2);
    if (const auto* q = dynamic_cast<const Quotient*>(&e)) {
      // A numeral other than 0 divides alike in both languages.
      const auto* d = dynamic_cast<const IntegerConstant*>(q->e2);
      if (d && !d->value.isZero()) return apply("/", *q->e1, *d);
    }
    unknownNode();
  }

private:
  std::ostream& out;

  // (op a b ...), each operand a formula or an expression.
  template <class... Operands>
  void apply(const char* op, const Operands&... operands) {
    out << '(' << op;
    ((out << ' ', write(operands)), ...);
    out << ')';
  }

  template <class Node>
  void applyToAll(const char* op, const std::vector<Node*>& operands) {
    out << '(' << op;
    for (const Node* x : operands) {
      out << ' ';
      write(*x);
    }
    out << ')';
  }

  // An associative operator: `none` stands for it without operands, and one
  // operand stands for itself.
  template <class Node>
  void nary(const char* op, const char* none, const std::vector<Node*>& operands) {
    if (operands.empty())
      out << none;
    else if (operands.size() == 1)
      write(*operands[0]);
    else
      applyToAll(op, operands);
  }

  // = and distinct over terms: of fewer than two, true.
  void pairwise(const char* op, const std::vector<Expression*>& operands) {
    if (operands.size() < 2)
      out << "true";
    else
      applyToAll(op, operands);
  }

  template <class Binding>
  void let(const std::string& variable, const Binding& binding, const Formula& body) {
    out << "(let ((";
    name(variable);
    out << ' ';
    write(binding);
    out << ")) ";
    write(body);
    out << ')';
  }

  // A node this writer does not take (a division by anything but a non-zero
  // numeral): the benchmark is left to hylra's compiler.
  void unknownNode() {
    leftToCompiler = true;
    out << "true";
  }
};

}  // namespace

bool writeSmt1AsScript(const smtlib_parser& parser, std::ostream& out) {
  std::set<std::string> numeric, propositional;
  parser.formula->collectNumericVariables(numeric);
  parser.formula->collectPropositionalVariables(propositional);
  for (const auto& a : parser.assumptions) {
    a->collectNumericVariables(numeric);
    a->collectPropositionalVariables(propositional);
  }
  ScriptWriter w(out);
  out << "(set-logic QF_LRA)\n";
  // Everything the benchmark declares, in its order, since the order in
  // which variables are made steers the search; then the names used
  // undeclared.
  auto declare = [&](const std::string& x, bool predicate) {
    out << "(declare-fun ";
    w.name(x);
    out << (predicate ? " () Bool)\n" : " () Real)\n");
  };
  std::set<std::string> declared;
  for (const auto& d : parser.declarations) {
    if (!declared.insert(d.first).second) continue;
    (d.second ? propositional : numeric).erase(d.first);
    declare(d.first, d.second);
  }
  for (const std::string& x : numeric) declare(x, false);
  for (const std::string& p : propositional) declare(p, true);
  for (const auto& a : parser.assumptions) {
    out << "(assert ";
    w.write(*a);
    out << ")\n";
  }
  out << "(assert ";
  w.write(*parser.formula);
  out << ")\n(check-sat)\n";
  return !w.leftToCompiler;
}
