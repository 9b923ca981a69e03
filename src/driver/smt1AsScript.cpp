// SMT-LIB 1 syntax trees printed as SMT-LIB 2 terms. Every name is written
// as a quoted symbol, so that SMT-LIB 1 identifiers ('x', $f, ?v) stay
// themselves. The reader has already turned implies into an or and (- a b)
// into a sum of negations; an empty and is true, an empty or false, an empty
// sum 0 and an empty product 1, as hylra's compiler reads them.
#include "driver/smt1AsScript.h"

#include <ostream>
#include <set>
#include <string>

#include "reader/smtlib_parser.h"
#include "syntax/smtlib_syntax.h"

namespace {

class ScriptWriter {
public:
  explicit ScriptWriter(std::ostream& out) : out(out) {}

  bool divides = false;  // a quotient was met

  void name(const std::string& s) { out << '|' << s << '|'; }

  void formula(const Formula& f) {
    if (const auto* a = dynamic_cast<const And*>(&f)) return list("and", "true", *a);
    if (const auto* o = dynamic_cast<const Or*>(&f)) return list("or", "false", *o);
    if (const auto* i = dynamic_cast<const Iff*>(&f)) return list("=", "true", *i);
    if (const auto* n = dynamic_cast<const Not*>(&f)) {
      out << "(not ";
      formula(*n->f);
      out << ')';
      return;
    }
    if (const auto* p = dynamic_cast<const PropositionalVariable*>(&f)) return name(p->name);
    if (const auto* c = dynamic_cast<const Comparison*>(&f)) {
      static const char* const ops[] = {"<=", "<", ">=", ">"};
      out << '(' << ops[c->comparisonKind] << ' ';
      expression(*c->e1);
      out << ' ';
      expression(*c->e2);
      out << ')';
      return;
    }
    if (const auto* e = dynamic_cast<const Equality*>(&f)) return terms("=", *e);
    if (const auto* d = dynamic_cast<const PairwiseDistinct*>(&f)) return terms("distinct", *d);
    if (const auto* t = dynamic_cast<const FormulaIfThenElse*>(&f)) {
      out << "(ite ";
      formula(*t->condition);
      out << ' ';
      formula(*t->e1);
      out << ' ';
      formula(*t->e2);
      out << ')';
      return;
    }
    if (const auto* l = dynamic_cast<const FLet*>(&f)) {
      out << "(let ((";
      name(l->boundVariable);
      out << ' ';
      formula(*l->binding);
      out << ")) ";
      formula(*l->subFormula);
      out << ')';
      return;
    }
    if (const auto* l = dynamic_cast<const ExprLet*>(&f)) {
      out << "(let ((";
      name(l->boundVariable);
      out << ' ';
      expression(*l->binding);
      out << ")) ";
      formula(*l->subFormula);
      out << ')';
      return;
    }
    unknownNode();
  }

  void expression(const Expression& e) {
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
    if (const auto* s = dynamic_cast<const Sum*>(&e)) return operands("+", "0.0", *s);
    if (const auto* p = dynamic_cast<const Product*>(&e)) return operands("*", "1.0", *p);
    if (const auto* n = dynamic_cast<const UnaryNeg*>(&e)) {
      out << "(- ";
      expression(*n->f);
      out << ')';
      return;
    }
    if (const auto* t = dynamic_cast<const ExpressionIfThenElse*>(&e)) {
      out << "(ite ";
      formula(*t->condition);
      out << ' ';
      expression(*t->e1);
      out << ' ';
      expression(*t->e2);
      out << ')';
      return;
    }
    if (const auto* q = dynamic_cast<const Quotient*>(&e)) {
      // A numeral other than 0 divides alike in both languages.
      const auto* d = dynamic_cast<const IntegerConstant*>(q->e2);
      if (!d || d->value.isZero()) {
        divides = true;
        out << "0.0";
        return;
      }
      out << "(/ ";
      expression(*q->e1);
      out << ' ';
      expression(*d);
      out << ')';
      return;
    }
    unknownNode();
  }

private:
  std::ostream& out;

  // An operator over formulas; `none` stands for it without operands, and
  // one operand stands for itself.
  void list(const char* op, const char* none, const ManySubFormulas& f) {
    if (f.subFormulas.empty()) {
      out << none;
      return;
    }
    if (f.subFormulas.size() == 1) return formula(*f.subFormulas[0]);
    out << '(' << op;
    for (const Formula* g : f.subFormulas) {
      out << ' ';
      formula(*g);
    }
    out << ')';
  }

  // = and distinct over terms: of fewer than two, true.
  void terms(const char* op, const ManyExpression& m) {
    if (m.expressions.size() < 2) {
      out << "true";
      return;
    }
    out << '(' << op;
    for (const Expression* e : m.expressions) {
      out << ' ';
      expression(*e);
    }
    out << ')';
  }

  void operands(const char* op, const char* none, const ManyExpression& m) {
    if (m.expressions.empty()) {
      out << none;
      return;
    }
    if (m.expressions.size() == 1) return expression(*m.expressions[0]);
    out << '(' << op;
    for (const Expression* e : m.expressions) {
      out << ' ';
      expression(*e);
    }
    out << ')';
  }

  // A node this writer does not know: left to hylra's compiler, like a
  // quotient.
  void unknownNode() {
    divides = true;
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
    w.formula(*a);
    out << ")\n";
  }
  out << "(assert ";
  w.formula(*parser.formula);
  out << ")\n(check-sat)\n";
  return !w.divides;
}
