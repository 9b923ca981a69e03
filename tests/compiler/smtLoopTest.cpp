// The SMT loop: verdicts, the output lines of a run, and the conflict clause
// built from the contradicting row.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/formulaCompiler.h"
#include "helpers/outputGrammar.h"
#include "treeBuilders.h"

using namespace build;

namespace {

// Runs the whole SMT loop on small problems and checks the verdict, the printed lines and the
// clauses added on the way. The constructor does all the work: it registers the numeric variables
// of all formulas, compiles each into an assumption, starts recording, and solves with standard
// output captured. Recording starts after compilation, so the clauses are those the solve adds.
// The tests then read the stored results, and expectRunGrammar checks that the order of the lines
// fits the verdict.
struct LoopRun {
  bool result = false;
  std::vector<std::string> lines;
  std::vector<std::vector<Lit>> clauses;
  FormulaCompiler c;

  explicit LoopRun(const std::vector<Formula*>& formulas) {
    std::vector<std::unique_ptr<Formula>> trees;
    // The set removes duplicates and sorts, so variable numbers do not depend on the order of the
    // formulas.
    std::set<std::string> names;
    for (Formula* f : formulas) {
      trees.emplace_back(f);
      f->collectNumericVariables(names);
    }
    for (const std::string& n : names) c.getNumVar(n);
    vec<Lit> assumptions;
    Environment env;
    for (auto& t : trees) assumptions.push(t->compile(c, env));
    c.recordClausesInto(&clauses);
    testing::internal::CaptureStdout();
    result = c.solve(assumptions);
    std::istringstream out(testing::internal::GetCapturedStdout());
    for (std::string line; std::getline(out, line);) lines.push_back(line);
  }
  int count(const std::string& prefix) const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

const testhelpers::OutputGrammar& grammar() {
  static const testhelpers::OutputGrammar g(HYLRA_OUTPUT_GRAMMAR);
  return g;
}

// The lines of the run follow the loop pattern of the output grammar; a run
// that found a model ends with a check that accepted it (statistics, then
// straight to the timing line), one that did not with a failed search.
void expectRunGrammar(const std::vector<std::string>& lines, bool result) {
  // One character per line, with '?' for a line the grammar does not know.
  const std::string codes = grammar().codes(lines);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(codes[i], '?') << "unexpected line: " << lines[i];
  EXPECT_TRUE(grammar().isLoop(codes)) << codes;
  // The size is tested first because size() - 2 is unsigned and would wrap for a shorter string,
  // making compare throw.
  EXPECT_EQ(codes.size() >= 2 && codes.compare(codes.size() - 2, 2, "TZ") == 0, result) << codes;
}

TEST(SmtLoop, FalseFormulaEndsAfterOneSearch) {
  LoopRun r({falsef()});
  EXPECT_FALSE(r.result);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], "SMT loop");
  EXPECT_EQ(r.lines[1].rfind("gen_theory: ", 0), 0u);
  // The surrounding spaces make sure that the whole field is 0.
  EXPECT_NE(r.lines[1].find(" sat: 0 "), std::string::npos) << r.lines[1];
}

TEST(SmtLoop, SatisfiableWithoutLinearAtomsNeedsOneCheck) {
  LoopRun r({orf({prop("p"), prop("q")})});
  EXPECT_TRUE(r.result);
  EXPECT_EQ(r.count("SMT loop"), 1);
  EXPECT_EQ(r.count("starting simplex"), 1);
  EXPECT_EQ(r.count("clause size: "), 0);
  expectRunGrammar(r.lines, true);
}

TEST(SmtLoop, RowContradictionGivesTheClauseOfItsThreeAtoms) {
  // The first two bounds give x + y >= 2, against x + y <= 1. Dropping any one of the three leaves
  // a satisfiable problem, so the clause needs all of them.
  LoopRun r({ge(var("x"), num(1)), ge(var("y"), num(1)), le(sum({var("x"), var("y")}), num(1))});
  EXPECT_FALSE(r.result);
  expectRunGrammar(r.lines, false);
  ASSERT_EQ(r.count("clause size: "), 1);
  EXPECT_EQ(r.count("clause size: 3"), 1);
  // The theory clause is the last clause recorded: the three atoms negated, by variable.
  ASSERT_FALSE(r.clauses.empty());
  const std::vector<Lit>& clause = r.clauses.back();
  ASSERT_EQ(clause.size(), 3u);
  for (size_t i = 0; i < clause.size(); ++i) {
    EXPECT_TRUE(sign(clause[i]));
    EXPECT_EQ(r.c.propMeanings()[var(clause[i])].getKind(), Proposition::LINEAR);
    if (i > 0) {
      // Strictly ascending variables also rule out a repeated atom.
      EXPECT_LT(var(clause[i - 1]), var(clause[i]));
    }
  }
}

TEST(SmtLoop, VerdictsOfSmallProblems) {
  struct Case {
    const char* what;
    std::vector<Formula*> formulas;
    bool sat;
  };
  // In the second-round case x > 5 is denied, so x < 0 must hold, and x = -1/2 also satisfies -1 <
  // x < 6. The distinct case has three variables but only the values 0 and 1, so two of them must
  // be equal.
  std::vector<Case> cases = {
      {"strict cycle", {lt(var("x"), var("y")), lt(var("y"), var("x"))}, false},
      {"non-strict cycle", {le(var("x"), var("y")), le(var("y"), var("x"))}, true},
      {"x <= 0 false asserts x > 0", {notf(le(var("x"), num(0))), le(var("x"), num(0))}, false},
      {"x < 0 false asserts x >= 0", {notf(lt(var("x"), num(0))), le(var("x"), num(0))}, true},
      {"open interval", {gt(var("x"), num(0)), lt(var("x"), num(1))}, true},
      {"empty open interval", {gt(var("x"), num(0)), lt(var("x"), num(0))}, false},
      {"point excluded by strictness",
       {ge(var("x"), num(3)), le(var("x"), num(3)), notf(eq({var("x"), num(3)}))},
       false},
      {"disjunction needs a second round",
       {orf({gt(var("x"), num(5)), lt(var("x"), num(0))}), gt(var("x"), num(-1)), lt(var("x"), num(6)),
        notf(gt(var("x"), num(5)))},
       true},
      {"three distinct values in two points",
       {distinct({var("a"), var("b"), var("c")}), orf({eq({var("a"), num(0)}), eq({var("a"), num(1)})}),
        orf({eq({var("b"), num(0)}), eq({var("b"), num(1)})}), orf({eq({var("c"), num(0)}), eq({var("c"), num(1)})})},
       false},
      {"sum of strict bounds",
       {gt(var("x"), num(0)), gt(var("y"), num(0)), le(sum({var("x"), var("y")}), num(0))},
       false},
  };
  for (Case& k : cases) {
    // The run takes ownership of the formulas and deletes them, so a case can be run only once.
    LoopRun r(k.formulas);
    EXPECT_EQ(r.result, k.sat) << k.what;
    expectRunGrammar(r.lines, k.sat);
  }
}

TEST(SmtLoop, SeveralRoundsPrintOneClauseLinePerFailedCheck) {
  // Each disjunction's first choice contradicts the sum bound; the loop learns its way out.
  LoopRun r({orf({gt(var("a"), num(10)), lt(var("a"), num(1))}), orf({gt(var("b"), num(10)), lt(var("b"), num(1))}),
             lt(sum({var("a"), var("b")}), num(5))});
  // Choosing both a > 10 and b > 10 breaks the sum bound, but a = b = 0 satisfies all three
  // formulas.
  EXPECT_TRUE(r.result);
  expectRunGrammar(r.lines, true);
  // Each round prints its heading, and each round except the accepted last one adds a clause line.
  // The equation holds for any number of rounds.
  EXPECT_EQ(r.count("clause size: "), r.count("SMT loop") - 1);
  EXPECT_EQ(r.count("gen_theory: "), 1);
}

}  // namespace
