// Entry point of hylra-smt2: reads the SMT-LIB 2 scripts named on the command
// line (or standard input when there is none) with the command interpreter,
// and SMT-LIB 1 benchmarks (files whose first token after "(" is benchmark)
// with the SMT-LIB 1 session. Everything runs on a large stack, since terms
// are compiled and evaluated by recursion as deep as they nest.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "driver/smt1Session.h"
#include "simplex/fastSimplex.h"
#include "smt2/interpreter.h"
#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Scanner.h"
#include "support/stackDepth.h"

namespace {

const char* const usage =
    "usage: hylra-smt2 [OPTIONS] [FILE...]\n"
    "Decides SMT-LIB 2 scripts (QF_LRA, QF_RDL, propositional) and SMT-LIB 1 benchmarks.\n"
    "Without FILE, reads commands from standard input and answers each one as soon as it is read.\n"
    "\n"
    "  --engine=online|offline  decision engine (default online)\n"
    "  --timeout=SECONDS        time limit of each check-sat; past it the answer is unknown\n"
    "  --stats                  print statistics on standard error at the end\n"
    "  --version                print the version and exit\n"
    "  --help                   print this text and exit\n"
    "\n"
    "Exit status: 0; 1 after an error in a file (the first error ends the run); 2 when a file\n"
    "cannot be opened or read; 3 when an answer contradicts a declared :status.\n";

struct Settings {
  EngineKind engine = EngineKind::Online;
  double timeout = 0;
  bool stats = false;
  std::vector<std::string> files;
};

// True when the first token of the file, after blanks and comments, is "("
// followed by the word benchmark. The file position is left at the start.
bool isSmt1Benchmark(std::FILE* f) {
  int c;
  for (;;) {
    c = std::fgetc(f);
    if (c == ';') {
      while (c != EOF && c != '\n') c = std::fgetc(f);
      continue;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
  }
  bool result = false;
  if (c == '(') {
    do c = std::fgetc(f);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    const char* word = "benchmark";
    std::size_t i = 0;
    while (word[i] && c == word[i]) {
      ++i;
      c = std::fgetc(f);
    }
    result = !word[i] && (c == EOF || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')');
  }
  std::rewind(f);
  return result;
}

// Runs a script. The run's last script (`last`) ends the process here once
// the output is out, with the run's status (the script's, or `earlier`'s
// when the script's is 0): taking the session's structures apart again
// would only cost time (several per cent of a run on a file of a few
// thousand lines).
int runScript(std::FILE* input, const Settings& settings, bool stopOnError, bool last, int earlier = 0) {
  Smt2Scanner scanner(input);
  SExprReader reader(scanner);
  Smt2Interpreter interpreter(std::cout, std::cerr, settings.engine, settings.timeout);
  const int status = interpreter.run(reader, stopOnError);
  std::cout.flush();
  if (settings.stats) {
    std::cerr << "(";
    interpreter.printStatistics(std::cerr);
    std::cerr << ")" << std::endl;
  }
#if defined(__SANITIZE_ADDRESS__)
  // Sanitizer builds take everything apart, so that the leak check at exit
  // covers the session too.
  last = false;
#endif
  if (last) {
    const int code = status != 0 ? status : earlier;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return status;
}

int run(const Settings& settings) {
  setupFloatingPointArithmetic();
  if (settings.files.empty()) return runScript(stdin, settings, false, true);
  int result = 0;
  for (const std::string& path : settings.files) {
    std::FILE* input = std::fopen(path.c_str(), "r");
    if (!input) {
      std::cout.flush();
      std::cerr << "hylra-smt2: cannot open " << path << ": " << std::strerror(errno) << std::endl;
      return 2;
    }
    int status;
    if (isSmt1Benchmark(input)) {
      std::fclose(input);
      status = runSmt1Benchmark(path.c_str(), settings.engine, settings.timeout, settings.stats);
    } else {
      status = runScript(input, settings, true, &path == &settings.files.back(), result);
      std::fclose(input);
    }
    if (status == 1 || status == 2) return status;
    if (status != 0) result = status;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << usage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << kSmt2SolverName << " " << kSmt2SolverVersion << std::endl;
      return 0;
    }
    if (arg == "--stats") {
      settings.stats = true;
    } else if (arg == "--engine=online") {
      settings.engine = EngineKind::Online;
    } else if (arg == "--engine=offline") {
      settings.engine = EngineKind::Offline;
    } else if (arg.rfind("--timeout=", 0) == 0) {
      char* end = nullptr;
      const std::string value = arg.substr(10);
      settings.timeout = std::strtod(value.c_str(), &end);
      if (value.empty() || *end || settings.timeout < 0) {
        std::cerr << "hylra-smt2: --timeout expects a number of seconds, not '" << value << "'" << std::endl;
        return 1;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "hylra-smt2: unknown option " << arg << " (see --help)" << std::endl;
      return 1;
    } else {
      settings.files.push_back(arg);
    }
  }
  // The run ends the process from its own thread, so that state the
  // libraries keep per thread (GLPK's environment) lives until the end.
  return runWithLargeStack([&settings]() -> int {
    std::cout.flush();
    std::exit(run(settings));
  });
}
