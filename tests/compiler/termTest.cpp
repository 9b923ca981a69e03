// Arithmetic term compilation: affine forms of terms, literals of atoms, and
// the refusal of terms outside linear arithmetic.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "compiler/formulaCompiler.h"
#include "compiler/nonlinearTerm.h"
#include "treeBuilders.h"

using namespace build;

namespace {

// A compiler with the numeric variables of the tree registered in sorted order,
// as the driver does.
struct Fixture {
  FormulaCompiler c;
  // Shared by all calls on one fixture, so a binding left behind by one compilation would be
  // visible to the next.
  Environment env;

  // Sorting holds within one call only. Names already known keep their numbers, and new ones are
  // appended after them.
  void registerNames(const Formula& f) {
    std::set<std::string> names;
    f.collectNumericVariables(names);
    for (const std::string& n : names) c.getNumVar(n);
  }
  void registerNames(const Expression& e) {
    std::set<std::string> names;
    e.collectNumericVariables(names);
    for (const std::string& n : names) c.getNumVar(n);
  }
  // Takes ownership of the term; the tree is freed even when compile throws, which the refusal
  // tests rely on.
  CompiledExpression term(Expression* e) {
    std::unique_ptr<Expression> tree(e);
    registerNames(*tree);
    return tree->compile(c, env);
  }
  Lit formula(Formula* f) {
    std::unique_ptr<Formula> tree(f);
    registerNames(*tree);
    return tree->compile(c, env);
  }
  // "coefficient of name" for every non-zero entry, then the constant.
  std::string text(const CompiledExpression& e) {
    std::ostringstream out;
    // Zero entries are skipped, so a cancelled variable prints the same whether or not the linear
    // part still stores it. For instance, x - x + 4 gives "+ 4".
    for (auto it = e.linearPart().begin(); it != e.linearPart().end(); ++it)
      if (!FastRational(*it).isZero()) out << FastRational(*it) << "*" << c.numVarNames()[it.index()] << " ";
    out << "+ " << e.constantPart();
    return out.str();
  }
  // The sign of the literal is ignored: for a negated literal this is the constraint of the
  // underlying atom, not of its negation.
  const LinearConstraint& constraintOf(Lit l) { return c.propMeanings()[var(l)].getLinearConstraint(); }
};

TEST(TermCompilation, FormsOfLinearTerms) {
  struct Case {
    const char* what;
    Expression* term;
    const char* form;
  } cases[] = {
      {"constant", num(7), "+ 7"},
      {"variable", var("x"), "1*x + 0"},
      {"product of constants and one variable", prod({num(2), var("x"), num(3)}), "6*x + 0"},
      {"empty product", prod({}), "+ 1"},
      {"quotient by a constant", quot(var("x"), num(2)), "1/2*x + 0"},
      {"quotient of constants", quot(num(3), num(-6)), "+ -1/2"},
      {"negation", neg(sum({var("x"), num(1)})), "-1*x + -1"},
      {"binary minus", minus(var("x"), var("y")), "1*x -1*y + 0"},
      {"cancelling sum", sum({var("x"), neg(var("x")), num(4)}), "+ 4"},
      {"product by a constant sum", prod({sum({num(1), num(1)}), sum({var("x"), var("y")})}), "2*x 2*y + 0"},
      {"numerals beyond machine words",
       quot(prod({big("100000000000000000000"), var("x")}), big("300000000000000000000")), "1/3*x + 0"},
  };
  for (Case& k : cases) {
    // A new fixture for each case keeps names and numbering from carrying over.
    Fixture f;
    EXPECT_EQ(f.text(f.term(k.term)), k.form) << k.what;
  }
}

// A product may contain one factor with a variable, as in (1 + 1) * (x + y) above, but two are
// refused even when both use the same x. A divisor must have no variable.
TEST(TermCompilation, NonLinearTermsAreRefused) {
  struct Case {
    const char* what;
    Expression* term;
  } cases[] = {
      {"product of two variables", prod({var("x"), var("y")})},
      {"product of a variable and a sum with a variable", prod({sum({var("x"), num(1)}), var("x")})},
      {"quotient by a variable", quot(num(2), var("x"))},
      {"quotient by a term with a variable", quot(var("x"), sum({var("y"), num(1)}))},
  };
  for (Case& k : cases) {
    Fixture f;
    EXPECT_THROW(f.term(k.term), NonlinearProduct) << k.what;
  }
}

TEST(TermCompilation, DivisionByZeroIsRefusedWithTheTerm) {
  // The zero is found in the compiled divisor, not only in a literal 0: 2 + -2 sums to zero. 0 * y
  // mentions a variable but cancels to zero too, so it is reported as a division by zero and not
  // as a non-linear term.
  for (Expression* divisor : {num(0), sum({num(2), num(-2)}), prod({num(0), var("y")})}) {
    Fixture f;
    try {
      f.term(quot(var("x"), divisor));
      ADD_FAILURE() << "no exception";
    } catch (const DivisionByZero& e) {
      // The message must contain the printed term, so that the offending quotient can be found in
      // the input.
      EXPECT_NE(std::string(e.what()).find("(/ x "), std::string::npos) << e.what();
    }
  }
}

TEST(AtomCompilation, StrictComparisonsAreNegatedOppositeAtoms) {
  Fixture f;
  f.c.getNumVar("x");
  // x > 3 has no atom of its own; it is the negated literal of x <= 3. Later requests for the same
  // bound must return this literal.
  const Lit le3 = f.formula(le(var("x"), num(3)));
  const Lit gt3 = f.formula(gt(var("x"), num(3)));
  const Lit ge3 = f.formula(ge(num(3), var("x")));  // 3 >= x is x <= 3
  EXPECT_EQ(gt3, ~le3);
  EXPECT_EQ(ge3, le3);
  const Lit lt4 = f.formula(lt(var("x"), num(4)));
  // x < 4 is represented as the negation of x >= 4, hence the set sign and the comparator expected
  // below.
  EXPECT_TRUE(sign(lt4));
  EXPECT_EQ(f.constraintOf(lt4).getComparator(), GREATER_OR_EQUAL);
  EXPECT_EQ(f.constraintOf(lt4).rhsPart(), FastRational(4));
  // 2x <= 6 meets x <= 3.
  EXPECT_EQ(f.formula(le(prod({num(2), var("x")}), num(6))), le3);
}

TEST(AtomCompilation, ConstantAtomsFoldWithoutVariables) {
  struct Case {
    Formula* atom;
    bool holds;
  } cases[] = {
      {lt(var("x"), var("x")), false}, {le(var("x"), var("x")), true},
      {le(num(0), num(5)), true},      {ge(num(0), num(0)), true},
      {ge(num(0), num(1)), false},     {gt(sum({var("x"), num(2)}), sum({var("x"), num(1)})), true},
      {eq({num(1), num(1)}), true},
  };
  for (Case& k : cases) {
    Fixture f;
    f.c.getNumVar("x");
    const int before = f.c.getSolver().nVars();
    // Must be determined before f.formula, which takes ownership of the atom and deletes it. The
    // variable count is then left unchecked for equalities.
    const bool isEquality = dynamic_cast<Equality*>(k.atom) != nullptr;
    const Lit l = f.formula(k.atom);
    if (!isEquality) {
      EXPECT_EQ(f.c.getSolver().nVars(), before);
    }
    vec<Lit> assumptions;
    assumptions.push(l);
    // The variable cancels in atoms such as x + 2 > x + 1, which leaves 1 > 0. The folded literal
    // is constant, so assuming it succeeds exactly when the atom holds.
    EXPECT_EQ(f.c.getSolver().solve(assumptions), k.holds);
  }
}

TEST(AtomCompilation, EqualityChainsCompareNeighbours) {
  Fixture f;
  const Lit t = f.formula(eq({var("a"), var("b"), var("c")}));
  // Four atoms a<=b, a>=b, b<=c, b>=c: a-b and b-c, two linear parts, four constraints.
  std::set<int> atoms;
  // The index into propMeanings is the solver variable, so the set collects the variables of the
  // linear atoms.
  for (size_t v = 0; v < f.c.propMeanings().size(); ++v)
    if (f.c.propMeanings()[v].getKind() == Proposition::LINEAR) atoms.insert(static_cast<int>(v));
  EXPECT_EQ(atoms.size(), 4u);
  // The literal of the whole chain is created last, after the atoms it depends on.
  EXPECT_EQ(var(t), static_cast<int>(f.c.propMeanings().size()) - 1);
  Fixture g;
  // With fewer than two terms there are no neighbours to compare, so the chain is simply true.
  EXPECT_EQ(g.formula(eq({var("a")})), g.c.trueVar());
  EXPECT_EQ(g.formula(eq({})), g.c.trueVar());
}

TEST(AtomCompilation, DistinctIsNegatedEqualityOfEveryPair) {
  Fixture f;
  EXPECT_EQ(f.formula(distinct({var("a")})), f.c.trueVar());
  EXPECT_EQ(f.formula(distinct({})), f.c.trueVar());
  const Lit two = f.formula(distinct({var("a"), var("b")}));
  EXPECT_TRUE(sign(two));
  // A fresh fixture is needed for the count: in the first one the atoms of the pair a, b already
  // exist and would be shared.
  Fixture g;
  const int before = g.c.getSolver().nVars();
  g.formula(distinct({var("a"), var("b"), var("c")}));
  // Three pairs, each with two atoms and one equality variable, and the conjunction.
  EXPECT_EQ(g.c.getSolver().nVars() - before, 3 * 3 + 1);
}

TEST(AtomCompilation, LetBindsAFormWithoutNumericVariable) {
  Fixture f;
  const Lit viaLet = f.formula(let("?t", sum({var("x"), num(1)}), lt(var("?t"), var("y"))));
  const Lit direct = f.formula(lt(sum({var("x"), num(1)}), var("y")));
  // The bound form x + 1 is substituted as a whole, so both spellings reach the same atom.
  EXPECT_EQ(viaLet, direct);
  // ?t is missing here because a let name is not registered as a numeric variable.
  EXPECT_EQ(f.c.numVarNames(), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(f.env.numVarMap.empty());
  // Shadowing: the inner ?t is y, and after the inner body the outer x is back.
  Fixture g;
  g.c.getNumVar("x");
  g.c.getNumVar("y");
  const Lit shadowed =
      g.formula(let("?t", var("x"), andf({let("?t", var("y"), le(var("?t"), num(0))), le(var("?t"), num(1))})));
  (void)shadowed;
  std::set<std::string> atoms;
  for (const Proposition& p : g.c.propMeanings())
    if (p.getKind() == Proposition::LINEAR) {
      std::ostringstream out;
      out << p.getLinearConstraint();
      atoms.insert(out.str());
    }
  // Had the inner binding survived its body, the second atom would be a bound on y instead of x.
  EXPECT_EQ(atoms, (std::set<std::string>{"(<= (+ (* 1 y)) 0)", "(<= (+ (* 1 x)) 1)"}));
}

TEST(AtomCompilation, IteTermGetsItsOwnVariableAndTwoCases) {
  Fixture f;
  // The tree is kept here instead of going through f.formula, so that the names can be checked
  // between registration and compilation.
  std::unique_ptr<Formula> tree(le(ite(truef(), var("x"), num(5)), num(2)));
  f.registerNames(*tree);
  ASSERT_EQ(f.c.numVarNames().size(), 2u);
  EXPECT_EQ(f.c.numVarNames()[0].rfind("#@ite_var@", 0), 0u);  // sorts first
  const Lit l = tree->compile(f.c, f.env);
  // Condition true: still both cases, four atoms v<=x, v>=x, v<=5, v>=5 and the atom v<=2.
  int atoms = 0;
  for (const Proposition& p : f.c.propMeanings()) atoms += p.getKind() == Proposition::LINEAR;
  EXPECT_EQ(atoms, 5);
  // The ite is x here, so v <= 2 with x = 3 is impossible, with x = 1 possible.
  for (int xv : {1, 3}) {
    Fixture g;
    std::unique_ptr<Formula> t2(andf({le(ite(truef(), var("x"), num(5)), num(2)), eq({var("x"), num(xv)})}));
    g.registerNames(*t2);
    const Lit r = t2->compile(g.c, g.env);
    vec<Lit> assumptions;
    assumptions.push(r);
    testing::internal::CaptureStdout();
    // The full loop is needed because the contradiction is arithmetic: the Boolean solver alone
    // does not know that v = x and x = 3 exclude v <= 2. Output is captured around the call only
    // to keep the test log quiet.
    const bool sat = g.c.solve(assumptions);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sat, xv == 1) << "x = " << xv;
  }
  (void)l;
}

}  // namespace
