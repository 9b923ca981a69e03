// The C++ door of the benchmark: replays a problem file (problems.py)
// through <hylra/hylra.h>, building every term and reading every model, and
// prints processor seconds (the file is read before the clock starts) and
// the answers:
//   SECONDS CHECK_SECONDS SESSION_SECONDS TERM_SECONDS SAT UNSAT UNKNOWN
// SECONDS: the whole replay. CHECK_SECONDS: inside check() (the engine's
// decision and the exact model check, as hylra-smt2's check-sat).
// SESSION_SECONDS: inside the solver's session (the solver's :session-time):
// the checks and everything else hylra-smt2 also does for these commands,
// that is, declaring, compiling the assertions, push, pop and the model
// values. TERM_SECONDS: making the terms of the assertions in the context.
// The clock is read around each check and each assertion's terms here, and
// around each session call inside the library.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hylra/hylra.h"

namespace {

struct Atom {
  std::vector<std::pair<unsigned, int>> terms;
  std::string op;
  hylra::Rational rhs;
};
struct Command {
  char kind;
  unsigned count = 0;
  std::vector<Atom> clause;
};

double processorSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<Command> read(const char* path) {
  std::ifstream in(path);
  std::vector<Command> commands;
  std::string line;
  while (std::getline(in, line)) {
    Command c;
    c.kind = line[0];
    if (c.kind == 'v') c.count = unsigned(std::stoul(line.substr(2)));
    if (c.kind == 'a') {
      std::stringstream atoms(line.substr(2));
      std::string atom;
      while (std::getline(atoms, atom, '|')) {
        Atom a;
        const std::size_t s1 = atom.find(';'), s2 = atom.find(';', s1 + 1);
        std::stringstream terms(atom.substr(0, s1));
        std::string term;
        while (std::getline(terms, term, ',')) {
          const std::size_t colon = term.find(':');
          a.terms.emplace_back(unsigned(std::stoul(term.substr(0, colon))), std::stoi(term.substr(colon + 1)));
        }
        a.op = atom.substr(s1 + 1, s2 - s1 - 1);
        a.rhs = hylra::Rational(atom.substr(s2 + 1));
        c.clause.push_back(std::move(a));
      }
    }
    commands.push_back(std::move(c));
  }
  return commands;
}

double sessionSeconds(const hylra::Solver& s) {
  for (const auto& entry : s.statistics())
    if (entry.first == ":session-time") return std::stod(entry.second);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_cpp PROBLEM.txt\n";
    return 2;
  }
  const std::vector<Command> commands = read(argv[1]);
  const double start = processorSeconds();
  hylra::Context ctx;
  hylra::Solver s(ctx);
  s.setSessionTiming(true);
  std::vector<hylra::Term> xs;
  unsigned answers[3] = {0, 0, 0};
  double checking = 0, building = 0;
  for (const Command& c : commands) {
    switch (c.kind) {
      case 'v':
        for (unsigned i = 0; i < c.count; ++i) xs.push_back(ctx.real("x" + std::to_string(i)));
        break;
      case 'a': {
        const double before = processorSeconds();
        std::vector<hylra::Term> atoms;
        for (const Atom& a : c.clause) {
          std::vector<hylra::Term> products;
          for (const auto& t : a.terms) products.push_back(t.second * xs[t.first]);
          const hylra::Term lhs = hylra::sum(products);
          atoms.push_back(a.op == "<="   ? lhs <= a.rhs
                          : a.op == ">=" ? lhs >= a.rhs
                          : a.op == "<"  ? lhs < a.rhs
                                         : lhs > a.rhs);
        }
        const hylra::Term clause = atoms.size() == 1 ? atoms[0] : hylra::orOf(atoms);
        building += processorSeconds() - before;
        s.add(clause);
        break;
      }
      case 'p':
        s.push();
        break;
      case 'q':
        s.pop();
        break;
      default: {
        const double before = processorSeconds();
        const hylra::Result r = s.check();
        checking += processorSeconds() - before;
        ++answers[int(r)];
        if (r == hylra::Result::Sat) {
          const hylra::Model m = s.model();
          for (const hylra::Term& x : xs) m.value(x);
        }
      }
    }
  }
  const double seconds = processorSeconds() - start;
  std::printf("%.3f %.3f %.3f %.3f %u %u %u\n", seconds, checking, sessionSeconds(s), building, answers[0], answers[1],
              answers[2]);
  return 0;
}
