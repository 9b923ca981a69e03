// Measurement front end: solves one DIMACS CNF file with the SAT solver.
//
// Usage: satdimacs [-m] FILE   (FILE "-" reads standard input)
// Prints "s SATISFIABLE" or "s UNSATISFIABLE" (with -m also the model as
// "v" lines), then statistics as "c" lines; exits 10 for satisfiable and
// 20 for unsatisfiable, like other SAT solvers. Every model is checked
// against the clauses as read before it is reported. Malformed input or a
// model that fails the check gives one line on standard error and exit 1.
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>

#include "helpers/dimacsReader.h"
#include "sat/Solver.h"

namespace {

double now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  bool printModel = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "-m") == 0)
      printModel = true;
    else if (path == nullptr)
      path = argv[i];
    else
      path = "";
  }
  if (path == nullptr || *path == '\0') {
    std::fprintf(stderr, "usage: satdimacs [-m] FILE\n");
    return 1;
  }

  const double start = now();
  DimacsCnf cnf;
  try {
    if (std::strcmp(path, "-") == 0) {
      cnf = readDimacs(std::cin);
    } else {
      std::ifstream in(path);
      if (!in) {
        std::fprintf(stderr, "satdimacs: cannot open %s\n", path);
        return 1;
      }
      cnf = readDimacs(in);
    }
  } catch (const DimacsError& e) {
    std::fprintf(stderr, "satdimacs: %s: %s\n", path, e.what());
    return 1;
  }
  const double parsed = now();

  Solver solver;
  bool sat = false;
  try {
    for (int v = 0; v < cnf.variables; v++) solver.newVar(true, true);
    vec<Lit> lits;
    for (const auto& clause : cnf.clauses) {
      lits.clear();
      for (int l : clause) lits.push(Lit(l > 0 ? l - 1 : -l - 1, l < 0));
      if (!solver.addClause(lits)) break;
    }
    sat = solver.solve();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "satdimacs: %s: out of memory\n", path);
    return 1;
  }
  const double solved = now();

  if (sat) {
    for (const auto& clause : cnf.clauses) {
      bool ok = false;
      for (int l : clause) ok = ok || solver.modelValue(Lit(l > 0 ? l - 1 : -l - 1, l < 0)) == l_True;
      if (!ok) {
        std::fprintf(stderr, "satdimacs: model does not satisfy a clause\n");
        return 1;
      }
    }
  }

  std::printf("s %s\n", sat ? "SATISFIABLE" : "UNSATISFIABLE");
  if (sat && printModel) {
    std::printf("v");
    for (int v = 0; v < cnf.variables; v++) std::printf(" %d", solver.model[v] == l_True ? v + 1 : -(v + 1));
    std::printf(" 0\n");
  }
  const double t = solved - parsed;
  std::printf("c parse time %.6f\n", parsed - start);
  std::printf("c solve time %.6f\n", t);
  std::printf("c conflicts %llu\n", static_cast<unsigned long long>(solver.conflicts));
  std::printf("c decisions %llu\n", static_cast<unsigned long long>(solver.decisions));
  std::printf("c propagations %llu\n", static_cast<unsigned long long>(solver.propagations));
  std::printf("c restarts %llu\n", static_cast<unsigned long long>(solver.starts));
  return sat ? 10 : 20;
}
