// The decision phase of one parsed benchmark: register its numeric variables,
// compile the formula and the assumptions, run the SMT loop, print the verdict
// and compare it with the declared status.
#pragma once

class smtlib_parser;

// Adds the compile and solve times to the accumulators. A benchmark that
// declares an integer function (refused before compiling) or that is outside
// linear arithmetic (a non-linear product or quotient, a division by zero) ends
// the process with a one-line diagnostic on standard error and exit status 1.
void runDecisionPhase(const smtlib_parser& parser, double& compile_time, double& solve_time);
