// The decision phase of one parsed benchmark: register its numeric variables,
// compile the formula and the assumptions, run the SMT loop, print the verdict
// and compare it with the declared status.
#pragma once

#include <string>

#include "sat/SolverTypes.h"
#include "sat/Vec.h"

class smtlib_parser;
class FormulaCompiler;

// Registers the numeric variables of a parsed benchmark, then compiles its
// formula and its assumptions into literals, one each, in that order. Returns
// why the benchmark is outside linear arithmetic (a non-linear product or
// quotient, a division by zero), or an empty string.
std::string compileBenchmark(const smtlib_parser& parser, FormulaCompiler& compiler, vec<Lit>& literals);

// Ends the process with the line "error: REASON" and exit status 1.
[[noreturn]] void refuse(const std::string& reason);

// Adds the compile and solve times to the accumulators. A benchmark that
// declares an integer function (refused before compiling) or that is outside
// linear arithmetic (a non-linear product or quotient, a division by zero) ends
// the process with a one-line diagnostic on standard error and exit status 1.
void runDecisionPhase(const smtlib_parser& parser, double& compile_time, double& solve_time);
