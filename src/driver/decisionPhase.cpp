#include "driver/decisionPhase.h"

#include <sys/time.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "compiler/formulaCompiler.h"
#include "reader/smtlib_parser.h"
#include "syntax/smtlib_syntax.h"

namespace {

double elapsed(const timeval& t1, const timeval& t2) {
  return (t2.tv_sec - t1.tv_sec) + (t2.tv_usec - t1.tv_usec) * 1e-6;
}

[[noreturn]] void refuse(const std::string& reason) {
  std::cout.flush();
  std::cerr << "error: " << reason << std::endl;
  std::exit(1);
}

// Registers the numeric variables, then compiles the formula and the
// assumptions, one literal each.
void compileBenchmark(const smtlib_parser& parser, FormulaCompiler& solver, Environment& env,
                      vec<Lit>& booleanAssumptions) {
  // Every numeric variable, the ite variables included, exists before the
  // first form is built, so all forms have the same dimension.
  std::set<std::string> numVars;
  parser.formula->collectNumericVariables(numVars);
  for (const auto& assumption : parser.assumptions) assumption->collectNumericVariables(numVars);
  for (const std::string& name : numVars) solver.getNumVar(name);

  booleanAssumptions.push(parser.formula->compile(solver, env));
  for (const auto& assumption : parser.assumptions) booleanAssumptions.push(assumption->compile(solver, env));
}

}  // namespace

void runDecisionPhase(const smtlib_parser& parser, double& compile_time, double& solve_time) {
  // Everything below computes over the reals; an integer unknown would be
  // relaxed silently and could turn an unsat benchmark into a sat verdict.
  const std::string integers = integerRefusal(parser);
  if (!integers.empty()) refuse(integers);

  timeval t1, t2;
  gettimeofday(&t1, nullptr);
  FormulaCompiler solver;
  Environment env;
  vec<Lit> booleanAssumptions;
  // The process ends outside the handler: an exception still being handled
  // at exit is never freed.
  std::string refusal;
  try {
    compileBenchmark(parser, solver, env, booleanAssumptions);
  } catch (const NonlinearProduct& e) {
    refusal = e.what();
  } catch (const DivisionByZero& e) {
    refusal = e.what();
  }
  if (!refusal.empty()) refuse(refusal);
  gettimeofday(&t2, nullptr);
  compile_time += elapsed(t1, t2);

  gettimeofday(&t1, nullptr);
  const bool solvable = solver.solve(booleanAssumptions);
  gettimeofday(&t2, nullptr);
  solve_time += elapsed(t1, t2);

  std::cout << "VERDICT: " << (solvable ? "sat" : "unsat") << std::endl;
  if ((parser.status == SAT && !solvable) || (parser.status == UNSAT && solvable)) {
    std::cerr << "BAD ANSWER" << std::endl;
  }
}
