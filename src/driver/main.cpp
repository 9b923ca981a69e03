// Entry point: parses each benchmark named on the command line, runs the
// decision phase on it and prints the running totals of the phase times.
// The whole run happens on a large stack, since parsing, compiling and
// freeing the syntax trees recurse as deep as the benchmark nests.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "driver/decisionPhase.h"
#include "reader/smtlib_parser.h"
#include "simplex/fastSimplex.h"
#include "support/stackDepth.h"
#include "support/stageTimer.h"

namespace {

int run(int argc, char** argv) {
  // Set on the thread that runs everything: the floating-point simplex
  // relies on double precision with subnormal results flushed to zero.
  setupFloatingPointArithmetic();
  double parsing_time = 0.0, compile_time = 0.0, solve_time = 0.0;
  for (int index = 1; index < argc; ++index) {
    const Stopwatch parsing;
    smtlib_parser parser;
    FILE* input = std::fopen(argv[index], "r");
    if (!input) {
      std::cout.flush();
      std::fprintf(stderr, "cannot open %s: %s\n", argv[index], std::strerror(errno));
      return 2;
    }
    smtlib_in = input;
    smtlib_restart(input);
    smtlib_lineno = 1;  // parse errors give lines of the file being read
    parser.parse_benchmark();
    std::fclose(input);
    parsing_time += parsing.seconds();

    if (!parser.formula) {
      std::cout.flush();
      std::cerr << "bad formula" << std::endl;
      return 1;
    }

    runDecisionPhase(parser, compile_time, solve_time);

    std::cout << "parsing: " << parsing_time << " compile: " << compile_time << " solve: " << solve_time << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The run ends the process from its own thread, so that state the
  // libraries keep per thread (GLPK's environment) lives until the end.
  return runWithLargeStack([argc, argv]() -> int { std::exit(run(argc, argv)); });
}
