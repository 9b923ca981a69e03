// Boolean encoding: the compiled literal must have exactly the formula's truth
// value in every model, and the clause shapes of the connectives are fixed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compiler/formulaCompiler.h"
#include "treeBuilders.h"

using namespace build;

namespace {

// Checks the Boolean encoding in two ways. Random formulas are built as Node trees, which evaluate
// themselves, and the compiled literal is compared with that value by solving under complete
// assignments. Small fixed formulas go through Compiled, which records the clauses added during
// compilation so that their exact order and literals can be compared. Both ways reach named
// variables through benchmarkVar, which creates a variable on the first request and finds it
// afterwards, so the moment of a lookup matters wherever variables are counted.
typedef std::vector<std::vector<Lit>> Clauses;

Lit benchmarkVar(FormulaCompiler& c, const std::string& name) { return c.getPropLit(Proposition(name, true)); }

TEST(FormulaCompiler, StartsWithTheTrueVariableFixedByAUnitClause) {
  FormulaCompiler c;
  EXPECT_EQ(c.getSolver().nVars(), 1);
  EXPECT_EQ(c.trueVar(), Lit(0));
  EXPECT_EQ(c.getSolver().value(0), l_True);  // fixed at level 0 by the unit clause
  vec<Lit> assumeFalse;
  // Assuming the negation must fail without harming the solver: the following solve with no
  // assumptions still has to find a model.
  assumeFalse.push(~c.trueVar());
  EXPECT_FALSE(c.getSolver().solve(assumeFalse));
  vec<Lit> none;
  ASSERT_TRUE(c.getSolver().solve(none));
  EXPECT_EQ(c.modelValue(c.trueVar()), l_True);
}

TEST(FormulaCompiler, BenchmarkNamesAreSharedAuxiliariesAreNot) {
  FormulaCompiler c;
  const Lit p1 = benchmarkVar(c, "p");
  EXPECT_EQ(benchmarkVar(c, "p"), p1);
  EXPECT_NE(benchmarkVar(c, "q"), p1);
  // With the flag false, two requests with equal arguments still give two different variables.
  const Lit a1 = c.getPropLit(Proposition("", false));
  const Lit a2 = c.getPropLit(Proposition("", false));
  EXPECT_NE(a1, a2);
  EXPECT_FALSE(sign(a1));
  // A benchmark variable spelt $true is not the true variable.
  EXPECT_NE(benchmarkVar(c, "$true"), c.trueVar());
  // The true variable, p, q, two auxiliaries and the benchmark $true make 6; the repeated request
  // for p added none.
  EXPECT_EQ(c.getSolver().nVars(), 6);
}

TEST(FormulaCompiler, NumericVariablesAreNumberedInCallOrder) {
  FormulaCompiler c;
  EXPECT_EQ(c.getNumVar("z"), 0u);
  EXPECT_EQ(c.getNumVar("a"), 1u);
  EXPECT_EQ(c.getNumVar("z"), 0u);
  EXPECT_EQ(c.numVarNames(), (std::vector<std::string>{"z", "a"}));
}

TEST(LboolAssignmentDeathTest, ContradictoryOrMissingReasonsStopTheProcess) {
  // Three entries, so valid variables are 0 to 2 and Lit(3) is the first one out of range.
  // Repeating the same value is accepted; only the opposite value stops the process. Each death
  // statement runs in a child process, so it leaves this object unchanged.
  lboolAssignment a(3);
  a.assign(Lit(1));
  a.assign(Lit(1));
  EXPECT_EQ(a[1], l_True);
  a.assign(~Lit(2));
  EXPECT_EQ(a[2], l_False);
  EXPECT_EQ(a[0], l_Undef);
  EXPECT_DEATH(a.assign(~Lit(1)), "wrong assignment");
  EXPECT_DEATH(a.assign(lit_Undef), "bad result variable");
  EXPECT_DEATH(a.assign(Lit(3)), "bad result variable");  // beyond the assignment
}

// ---------------------------------------------------------------- random formulas

// A propositional formula of the test, with its own evaluator.
struct Node {
  // NOT has one kid, ITE has condition, then and else, FLET has the bound formula and then the
  // body. AND, OR and IFF take any number of kids, including none.
  enum Kind { VAR, TRUE, FALSE, NOT, AND, OR, IFF, ITE, FLET } kind;
  std::string name;  // VAR: the variable; FLET: the bound name
  std::vector<Node> kids;

  // Builds a new tree on each call and hands it to the caller, who must take ownership. The
  // structure mirrors eval case by case, so a new kind has to be added to both.
  Formula* build() const {
    switch (kind) {
      case VAR:
        return prop(name);
      case TRUE:
        return truef();
      case FALSE:
        return falsef();
      case NOT:
        return notf(kids[0].build());
      case ITE:
        return ifte(kids[0].build(), kids[1].build(), kids[2].build());
      case FLET:
        return flet(name, kids[0].build(), kids[1].build());
      default: {
        // AND, OR and IFF land here. The casts give the three branches of the conditional one
        // common pointer type.
        ManySubFormulas* list = kind == AND  ? static_cast<ManySubFormulas*>(new And())
                                : kind == OR ? static_cast<ManySubFormulas*>(new Or())
                                             : static_cast<ManySubFormulas*>(new Iff());
        for (const Node& k : kids) list->subFormulas.push_back(k.build());
        return list;
      }
    }
  }

  // The map is taken by value, so a binding made for an FLET body disappears on return and the
  // caller sees the outer meaning again.
  bool eval(std::map<std::string, bool> env) const {
    switch (kind) {
      case VAR:
        return env.at(name);
      case TRUE:
        return true;
      case FALSE:
        return false;
      case NOT:
        return !kids[0].eval(env);
      case AND:
        for (const Node& k : kids)
          if (!k.eval(env)) return false;
        return true;
      case OR:
        for (const Node& k : kids)
          if (k.eval(env)) return true;
        return false;
      case IFF:
        // Comparing with the first kid is enough for all to be equal. With zero or one kid the
        // loop does not run and the result is true.
        for (size_t i = 1; i < kids.size(); ++i)
          if (kids[i].eval(env) != kids[0].eval(env)) return false;
        return true;
      case ITE:
        return kids[0].eval(env) ? kids[1].eval(env) : kids[2].eval(env);
      case FLET: {
        // The bound formula is evaluated before the name is set, so the name inside its own
        // binding still has the outer meaning.
        const bool b = kids[0].eval(env);
        env[name] = b;
        return kids[1].eval(env);
      }
    }
    return false;
  }
};

// $f and $g are also the names FLET binds, so random trees can use them both as free variables and
// as bound names.
const std::vector<std::string> kNames{"p", "q", "r", "$f", "$g"};

Node randomNode(std::mt19937& rng, int depth) {
  // Depth 0 draws 0 to 2 and so yields only leaves, which ends the recursion. Above that the range
  // is 0 to 10.
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 2 : 10);
  const int k = pick(rng);
  Node n;
  // A draw of 2 is a variable while depth remains and a constant only at depth 0, so constants
  // appear only at the deepest level.
  if (k <= 1 || (k == 2 && depth > 0)) {
    n.kind = Node::VAR;
    n.name = kNames[std::uniform_int_distribution<size_t>(0, kNames.size() - 1)(rng)];
    return n;
  }
  if (k == 2) {
    n.kind = rng() % 2 ? Node::TRUE : Node::FALSE;
    return n;
  }
  static const Node::Kind kinds[] = {Node::NOT, Node::AND,  Node::OR,  Node::IFF,
                                     Node::ITE, Node::FLET, Node::AND, Node::IFF};
  // Draws 3 to 10 map to indices 0 to 7. AND and IFF are listed twice and are therefore twice as
  // likely as the other connectives.
  n.kind = kinds[k - 3];
  int arity = 1;
  if (n.kind == Node::ITE) arity = 3;
  if (n.kind == Node::FLET) {
    arity = 2;
    n.name = rng() % 2 ? "$f" : "$g";
  }
  if (n.kind == Node::AND || n.kind == Node::OR || n.kind == Node::IFF)
    arity = std::uniform_int_distribution<int>(0, 4)(rng);
  for (int i = 0; i < arity; ++i) n.kids.push_back(randomNode(rng, depth - 1));
  return n;
}

TEST(BooleanEncoding, CompiledLiteralHasTheFormulaValueUnderEveryAssignment) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 300; ++round) {
    const Node node = randomNode(rng, 1 + round % 5);
    std::unique_ptr<Formula> tree(node.build());
    FormulaCompiler c;
    Environment env;
    const Lit result = tree->compile(c, env);
    EXPECT_TRUE(env.propVarMap.empty());
    std::vector<Lit> vars;
    // Looked up after compiling: names in the tree are found, and the others get fresh variables
    // that cannot affect the result.
    for (const std::string& name : kNames) vars.push_back(benchmarkVar(c, name));
    for (unsigned bits = 0; bits < (1u << kNames.size()); ++bits) {
      std::map<std::string, bool> values;
      vec<Lit> assumptions;
      for (size_t i = 0; i < kNames.size(); ++i) {
        // Bit i is the value of name i. For example, bits = 5 makes p and r true and the other
        // three false.
        const bool v = (bits >> i) & 1;
        values[kNames[i]] = v;
        assumptions.push(v ? vars[i] : ~vars[i]);
      }
      const bool expected = node.eval(values);
      // Both polarities are needed. If only the expected one were tried, a literal left
      // unconstrained by the clauses would pass, since it can take either value. Assumptions last
      // for one call, so one solver serves all 32 assignments.
      assumptions.push(result);
      EXPECT_EQ(c.getSolver().solve(assumptions), expected) << "round " << round << ": " << *tree;
      assumptions.last() = ~result;
      EXPECT_EQ(c.getSolver().solve(assumptions), !expected) << "round " << round << ": " << *tree;
    }
  }
}

// ---------------------------------------------------------------- clause shapes

struct Compiled {
  FormulaCompiler c;
  Clauses clauses;
  Lit result;
  int varsBefore = 0;

  // Takes ownership of the formula. Names in declared get their variables before the count and the
  // recording start, so newVars and clauses cover only what compilation adds.
  explicit Compiled(Formula* f, const std::vector<std::string>& declared = {}) {
    std::unique_ptr<Formula> tree(f);
    for (const std::string& name : declared) benchmarkVar(c, name);
    varsBefore = c.getSolver().nVars();
    c.recordClausesInto(&clauses);
    Environment env;
    result = tree->compile(c, env);
  }
  Lit lit(const std::string& name) { return benchmarkVar(c, name); }
  // Counts at the time of the call, so an earlier lit() on an unknown name is included.
  int newVars() const { return c.getSolver().nVars() - varsBefore; }
};

TEST(BooleanEncoding, ConstantsFoldWithoutVariables) {
  Compiled emptyAnd(truef());
  EXPECT_EQ(emptyAnd.result, emptyAnd.c.trueVar());
  EXPECT_EQ(emptyAnd.newVars(), 0);
  Compiled emptyOr(falsef());
  EXPECT_EQ(emptyOr.result, ~emptyOr.c.trueVar());
  EXPECT_EQ(emptyOr.newVars(), 0);
  Compiled iffOfOne(iff({prop("p")}));
  EXPECT_EQ(iffOfOne.result, iffOfOne.c.trueVar());
  Compiled orWithTrue(orf({prop("p"), truef(), prop("q")}));
  EXPECT_EQ(orWithTrue.result, orWithTrue.c.trueVar());
  EXPECT_EQ(orWithTrue.newVars(), 1);  // p only; q is never compiled
  EXPECT_TRUE(orWithTrue.clauses.empty());
}

TEST(BooleanEncoding, ConjunctionStopsAtTheFirstFalseOperand) {
  Compiled c(andf({prop("p"), falsef(), prop("r")}));
  EXPECT_EQ(c.result, ~c.c.trueVar());
  EXPECT_EQ(c.newVars(), 1);  // p; no variable for r, none for the conjunction
  EXPECT_TRUE(c.clauses.empty());
}

TEST(BooleanEncoding, ClausesOfTheConnectives) {
  {
    // A conjunction of one operand still gets its own variable instead of returning p.
    Compiled c(andf({prop("p")}), {"p"});
    const Lit t = c.result, p = c.lit("p");
    EXPECT_EQ(c.clauses, (Clauses{{~t, p}, {t, ~p}}));
  }
  {
    Compiled c(orf({prop("p"), prop("q")}), {"p", "q"});
    const Lit t = c.result, p = c.lit("p"), q = c.lit("q");
    EXPECT_EQ(c.clauses, (Clauses{{t, ~p}, {t, ~q}, {~t, p, q}}));
  }
  {
    // In order: both true gives t, t carries truth from p to q and from q to p, and both false
    // gives t.
    Compiled c(iff({prop("p"), prop("q")}), {"p", "q"});
    const Lit t = c.result, a = c.lit("p"), b = c.lit("q");
    EXPECT_EQ(c.clauses, (Clauses{{~a, ~b, t}, {~a, ~t, b}, {~b, ~t, a}, {a, b, t}}));
  }
  {
    Compiled c(ifte(prop("c"), prop("p"), prop("q")), {"c", "p", "q"});
    const Lit t = c.result, k = c.lit("c"), p = c.lit("p"), q = c.lit("q");
    EXPECT_EQ(c.clauses, (Clauses{{~k, ~p, t}, {~k, p, ~t}, {k, ~q, t}, {k, q, ~t}}));
  }
}

TEST(BooleanEncoding, ThreeOperandIffIsAConjunctionOfNeighbouringEquivalences) {
  Compiled c(iff({prop("p"), prop("q"), prop("r")}), {"p", "q", "r"});
  EXPECT_EQ(c.newVars(), 3);
  ASSERT_EQ(c.clauses.size(), 4u + 4u + 3u);
  // The last three clauses define the result as the conjunction of the two pair literals.
  const Lit t = c.result;
  // Each pair contributes four clauses, the first of the form {~a, ~b, t}. Its third literal is
  // the pair's own, so the pairs are read at clauses 0 and 4.
  const Lit pq = c.clauses[0][2], qr = c.clauses[4][2];
  EXPECT_EQ(c.clauses[8], (std::vector<Lit>{~t, pq}));
  EXPECT_EQ(c.clauses[9], (std::vector<Lit>{~t, qr}));
  EXPECT_EQ(c.clauses[10], (std::vector<Lit>{t, ~pq, ~qr}));
}

TEST(BooleanEncoding, ConditionalWithConstantConditionCompilesOneBranch) {
  Compiled c(ifte(truef(), prop("p"), prop("q")));
  EXPECT_EQ(c.result, c.lit("p"));
  EXPECT_EQ(c.newVars(), 1);  // p; asking for p above found it
  Compiled d(ifte(falsef(), prop("p"), prop("q")));
  // Counted before q is looked up, so the single new variable came from compilation.
  EXPECT_EQ(d.newVars(), 1);
  EXPECT_EQ(d.result, d.lit("q"));
}

TEST(BooleanEncoding, FletBindsTheLiteralAndRestoresShadowedBindings) {
  {
    Compiled c(flet("$f", prop("p"), andf({prop("$f"), prop("$f")})), {"p"});
    const Lit p = c.lit("p");
    EXPECT_EQ(c.newVars(), 1);  // the conjunction only
    // Both uses of $f become p itself, and the repeated operand is not merged: ~p stands twice in
    // the last clause.
    EXPECT_EQ(c.clauses, (Clauses{{~c.result, p}, {~c.result, p}, {c.result, ~p, ~p}}));
  }
  {
    // (flet ($f p) (and (flet ($f q) $f) $f)): inner use is q, outer use is p again.
    Compiled c(flet("$f", prop("p"), andf({flet("$f", prop("q"), prop("$f")), prop("$f")})), {"p", "q"});
    const Lit p = c.lit("p"), q = c.lit("q");
    EXPECT_EQ(c.clauses, (Clauses{{~c.result, q}, {~c.result, p}, {c.result, ~q, ~p}}));
  }
  {
    // The bound name is not visible in its own binding: there it is the benchmark variable.
    Compiled c(flet("$f", notf(prop("$f")), prop("$f")), {"$f"});
    EXPECT_EQ(c.result, ~c.lit("$f"));
  }
}

}  // namespace
