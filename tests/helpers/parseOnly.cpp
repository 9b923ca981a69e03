// Parse-only front end: reads every benchmark named on the command line
// with the same reader as hylra (no compilation, no solving), and prints
// how many bytes it read and how long parsing took. Syntax errors end the
// run exactly as in hylra.
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "reader/smtlib_parser.h"
#include "support/stackDepth.h"

namespace {

double now() {
  timeval t;
  gettimeofday(&t, nullptr);
  return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

int run(int argc, char** argv) {
  double parsing = 0.0;
  long long bytes = 0;
  long nodes = 0;
  for (int index = 1; index < argc; ++index) {
    FILE* input = std::fopen(argv[index], "r");
    if (!input) {
      std::fprintf(stderr, "cannot open %s: %s\n", argv[index], std::strerror(errno));
      return 2;
    }
    struct stat info;
    if (fstat(fileno(input), &info) == 0) bytes += info.st_size;
    const double start = now();
    {
      smtlib_parser parser;
      smtlib_in = input;
      smtlib_restart(input);
      smtlib_lineno = 1;
      parser.parse_benchmark();
      parsing += now() - start;
      if (parser.formula) nodes += parser.formula->size();
      for (const auto& a : parser.assumptions) nodes += a->size();
    }
    std::fclose(input);
  }
  std::cout << "files: " << argc - 1 << " bytes: " << bytes << " nodes: " << nodes << " parsing: " << parsing
            << " MB/s: " << (parsing > 0 ? double(bytes) / 1e6 / parsing : 0.0) << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runWithLargeStack([argc, argv] { return run(argc, argv); });
}
