// Reads SMT-LIB 2 files with the scanner and the S-expression reader only
// (no interpretation), for measuring the reader's throughput; prints the
// number of top-level expressions and nodes read.
#include <cstdio>
#include <iostream>

#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Error.h"
#include "smt2reader/smt2Scanner.h"

int main(int argc, char** argv) {
  unsigned long long commands = 0, nodes = 0;
  for (int i = 1; i < argc; ++i) {
    std::FILE* f = std::fopen(argv[i], "r");
    if (!f) {
      std::cerr << "cannot open " << argv[i] << std::endl;
      return 2;
    }
    Smt2Scanner scanner(f);
    SExprReader reader(scanner);
    SExprPool pool;
    for (;;) {
      pool.clear();
      SRef r;
      try {
        if (!reader.read(pool, r)) break;
      } catch (const Smt2Error& e) {
        std::cerr << argv[i] << ": line " << e.line() << ": " << e.what() << std::endl;
        return 1;
      }
      ++commands;
      nodes += r + 1;
    }
    std::fclose(f);
  }
  std::cout << commands << " commands, " << nodes << " nodes" << std::endl;
  return 0;
}
