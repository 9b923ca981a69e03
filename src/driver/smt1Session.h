// hylra-smt2 on an SMT-LIB 1 benchmark file: read it with hylra's reader,
// compile it, decide it with the chosen engine and print one line, "sat",
// "unsat" or "unknown".
#pragma once

#include "engine/engine.h"

// Returns 0 when the answer was printed and agrees with the declared
// :status (or none is declared), 3 when it contradicts it (a line on
// standard error says so). A file that cannot be opened gives hylra's
// diagnostic and 2; syntax errors, a missing formula and refused terms give
// hylra's diagnostics and end the process with status 1.
// With printStats, the engine's statistics follow on standard error.
int runSmt1Benchmark(const char* path, EngineKind kind, double timeLimitSeconds, bool printStats = false);
