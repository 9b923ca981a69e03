// Reads and decides one SMT-LIB 1 benchmark for hylra-smt2, with the same
// diagnostics and exit statuses as hylra, and compares the answer with the
// declared status. The benchmark is decided as the SMT-LIB 2 script it
// amounts to, by the interpreter and its front end; one that divides, or that
// the interpreter refuses, is compiled by hylra's compiler instead, which
// gives hylra's diagnostics.
#include "driver/smt1Session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "driver/decisionPhase.h"
#include "driver/smt1AsScript.h"
#include "reader/smtlib_parser.h"
#include "smt2/interpreter.h"
#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Scanner.h"

namespace {

const char* answerText(Answer a) {
  switch (a) {
    case Answer::Sat:
      return "sat";
    case Answer::Unsat:
      return "unsat";
    default:
      return "unknown";
  }
}

// The benchmark decided as a script: true with the answer, false when the
// benchmark divides or the interpreter stops at an error.
bool decideAsScript(const smtlib_parser& parser, EngineKind kind, double timeLimitSeconds, std::string* stats,
                    Answer& answer) {
  std::string script;
  {
    std::ostringstream text;
    if (!writeSmt1AsScript(parser, text)) return false;
    script = text.str();
  }
  std::ostringstream out, err;
  int status;
  {
    Smt2Scanner scanner{std::string_view(script)};
    SExprReader reader(scanner);
    Smt2Interpreter interpreter(out, err, kind, timeLimitSeconds);
    status = interpreter.run(reader, true);
    if (status == 0 && stats) {
      std::ostringstream text;
      interpreter.printStatistics(text);
      *stats = text.str();
    }
  }
  if (status != 0) return false;
  const std::string said = out.str();
  if (said == "sat\n")
    answer = Answer::Sat;
  else if (said == "unsat\n")
    answer = Answer::Unsat;
  else if (said == "unknown\n")
    answer = Answer::Unknown;
  else
    return false;
  return true;
}

// The benchmark compiled by hylra's compiler, which refuses (ending the
// process) what hylra refuses.
Answer decideWithCompiler(const smtlib_parser& parser, EngineKind kind, double timeLimitSeconds, std::string* stats) {
  const std::unique_ptr<Engine> engine = Engine::create(kind);
  engine->setTimeLimit(timeLimitSeconds);
  vec<Lit> literals;
  const std::string refusal = compileBenchmark(parser, engine->compiler(), literals);
  if (!refusal.empty()) refuse(refusal);
  for (int i = 0; i < literals.size(); ++i) engine->addFact(literals[i]);
  const Answer answer = engine->check({});
  if (stats) {
    std::ostringstream text;
    engine->printStatistics(text);
    *stats = text.str();
  }
  return answer;
}

}  // namespace

int runSmt1Benchmark(const char* path, EngineKind kind, double timeLimitSeconds, bool printStats) {
  smtlib_parser parser;
  FILE* input = std::fopen(path, "r");
  if (!input) {
    std::cout.flush();
    std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
    return 2;
  }
  // hylra echoes characters outside any token; here the answer line is the
  // only output, so the echo goes nowhere.
  FILE* echo = std::fopen("/dev/null", "w");
  if (echo) smtlib_out = echo;
  smtlib_in = input;
  smtlib_restart(input);
  smtlib_lineno = 1;
  parser.parse_benchmark();
  std::fclose(input);
  if (echo) {
    smtlib_out = stdout;
    std::fclose(echo);
  }
  if (!parser.formula) {
    std::cout.flush();
    std::cerr << "bad formula" << std::endl;
    std::exit(1);
  }

  const std::string integers = integerRefusal(parser);
  if (!integers.empty()) refuse(integers);

  Answer answer;
  std::string stats;
  if (!decideAsScript(parser, kind, timeLimitSeconds, printStats ? &stats : nullptr, answer))
    answer = decideWithCompiler(parser, kind, timeLimitSeconds, printStats ? &stats : nullptr);
  std::cout << answerText(answer) << std::endl;
  if (printStats) std::cerr << "(" << stats << ")" << std::endl;
  if ((parser.status == SAT && answer == Answer::Unsat) || (parser.status == UNSAT && answer == Answer::Sat)) {
    std::cerr << path << ": the answer " << answerText(answer) << " contradicts the declared status "
              << (parser.status == SAT ? "sat" : "unsat") << std::endl;
    return 3;
  }
  return 0;
}
