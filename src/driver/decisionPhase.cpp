// The decision phase of one benchmark: refusals, compilation, the SMT loop,
// the verdict and its comparison with the declared status.
#include "driver/decisionPhase.h"

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "compiler/formulaCompiler.h"
#include "reader/smtlib_parser.h"
#include "support/stageTimer.h"
#include "syntax/smtlib_syntax.h"

void refuse(const std::string& reason) {
  std::cout.flush();
  std::cerr << "error: " << reason << std::endl;
  std::exit(1);
}

std::string compileBenchmark(const smtlib_parser& parser, FormulaCompiler& compiler, vec<Lit>& literals) {
  // The process ends outside the handler: an exception still being handled
  // at exit is never freed.
  try {
    // Every numeric variable, the ite variables included, exists before the
    // first form is built, so all forms have the same dimension.
    std::set<std::string> numVars;
    parser.formula->collectNumericVariables(numVars);
    for (const auto& assumption : parser.assumptions) assumption->collectNumericVariables(numVars);
    for (const std::string& name : numVars) compiler.getNumVar(name);

    Environment env;
    literals.push(parser.formula->compile(compiler, env));
    for (const auto& assumption : parser.assumptions) literals.push(assumption->compile(compiler, env));
  } catch (const NonlinearProduct& e) {
    return e.what();
  } catch (const DivisionByZero& e) {
    return e.what();
  }
  return std::string();
}

void runDecisionPhase(const smtlib_parser& parser, double& compile_time, double& solve_time) {
  // Everything below computes over the reals; an integer unknown would be
  // relaxed silently and could turn an unsat benchmark into a sat verdict.
  const std::string integers = integerRefusal(parser);
  if (!integers.empty()) refuse(integers);

  const Stopwatch compiling;
  FormulaCompiler solver;
  vec<Lit> booleanAssumptions;
  const std::string refusal = compileBenchmark(parser, solver, booleanAssumptions);
  if (!refusal.empty()) refuse(refusal);
  compile_time += compiling.seconds();

  bool solvable;
  {
    StageTimer timer(solve_time);
    solvable = solver.solve(booleanAssumptions);
  }

  std::cout << "VERDICT: " << (solvable ? "sat" : "unsat") << std::endl;
  if ((parser.status == SAT && !solvable) || (parser.status == UNSAT && solvable)) {
    std::cerr << "BAD ANSWER" << std::endl;
  }
}
