// The C++ door of the benchmark: replays a problem file (problems.py)
// through <hylra/hylra.h>, building every term and reading every model, and
// prints the time of the replay (the file is read before the clock starts)
// and the answers:
//   SECONDS WALL SESSION_WALL SESSION_CALLS CLOCK_READ CHECK_SECONDS TERM_SECONDS SAT UNSAT UNKNOWN
// SECONDS: the whole replay in processor seconds; WALL: the same by the
// steady clock. SESSION_WALL: by the steady clock, the time inside the
// solver's session (the solver's :session-time): the work hylra-smt2 also
// does for these commands, that is, declaring, compiling the assertions,
// push, pop, the checks with their model checks and the model values.
// SESSION_CALLS: the calls timed; each reads the steady clock twice (in user
// space), whose cost (CLOCK_READ, seconds per read, measured here before the
// replay) falls half inside and half outside the session. With --detail the
// replay also reads the processor clock around each check (CHECK_SECONDS:
// the engine's decision and the exact model check, as hylra-smt2's
// check-sat) and around the terms of each assertion (TERM_SECONDS: making
// them in the context); without it both are -1 and the replay reads no clock
// of its own.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hylra/hylra.h"

namespace {

// The problem, read before the clock starts, in flat arrays: walking it
// costs the replay as little as a program's own data would (after each
// check the caches hold the solver's memory, not the next command).
struct Atom {
  unsigned firstTerm, terms;  // in Problem::terms
  hylra::Comparison op;       // read from the file's text once
  unsigned rhs;               // in Problem::numbers
};
struct Command {
  char kind;
  unsigned count = 0;      // 'v': constants; 'a': atoms of the clause
  unsigned firstAtom = 0;  // 'a': in Problem::atoms
};
struct Problem {
  std::vector<Command> commands;
  std::vector<Atom> atoms;
  std::vector<std::pair<unsigned, int>> terms;  // (constant, coefficient)
  std::vector<hylra::Rational> numbers;
};

double processorSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Problem read(const char* path) {
  std::ifstream in(path);
  Problem p;
  std::string line;
  while (std::getline(in, line)) {
    Command c;
    c.kind = line[0];
    if (c.kind == 'v') c.count = unsigned(std::stoul(line.substr(2)));
    if (c.kind == 'a') {
      c.firstAtom = unsigned(p.atoms.size());
      std::stringstream atoms(line.substr(2));
      std::string atom;
      while (std::getline(atoms, atom, '|')) {
        Atom a;
        a.firstTerm = unsigned(p.terms.size());
        const std::size_t s1 = atom.find(';'), s2 = atom.find(';', s1 + 1);
        std::stringstream terms(atom.substr(0, s1));
        std::string term;
        while (std::getline(terms, term, ',')) {
          const std::size_t colon = term.find(':');
          p.terms.emplace_back(unsigned(std::stoul(term.substr(0, colon))), std::stoi(term.substr(colon + 1)));
        }
        a.terms = unsigned(p.terms.size()) - a.firstTerm;
        const std::string op = atom.substr(s1 + 1, s2 - s1 - 1);
        a.op = op == "<="   ? hylra::Comparison::LessEqual
               : op == ">=" ? hylra::Comparison::GreaterEqual
               : op == "<"  ? hylra::Comparison::Less
                            : hylra::Comparison::Greater;
        a.rhs = unsigned(p.numbers.size());
        p.numbers.emplace_back(atom.substr(s2 + 1));
        p.atoms.push_back(a);
      }
      c.count = unsigned(p.atoms.size()) - c.firstAtom;
    }
    p.commands.push_back(c);
  }
  return p;
}

double figure(const hylra::Solver& s, const char* key) {
  for (const auto& entry : s.statistics())
    if (entry.first == key) return std::stod(entry.second);
  return 0;
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds of one read of the steady clock: the least of a few batches.
double clockRead() {
  double best = 1;
  for (int batch = 0; batch < 5; ++batch) {
    const int reads = 20000;
    const double start = steadySeconds();
    for (int i = 0; i < reads; ++i) steadySeconds();
    best = std::min(best, (steadySeconds() - start) / (reads + 1));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const bool detail = argc == 3 && std::string(argv[2]) == "--detail";
  if (argc != 2 && !detail) {
    std::cerr << "usage: bench_cpp PROBLEM.txt [--detail]\n";
    return 2;
  }
  const Problem problem = read(argv[1]);
  const double clock = clockRead();
  const double start = processorSeconds(), wallStart = steadySeconds();
  hylra::Context ctx;
  hylra::Solver s(ctx);
  s.setSessionTiming(true);
  std::vector<hylra::Term> xs;
  unsigned answers[3] = {0, 0, 0};
  double checking = 0, building = 0;
  std::vector<hylra::Term> atoms, products;  // reused, as a program building many terms would
  for (const Command& c : problem.commands) {
    switch (c.kind) {
      case 'v':
        for (unsigned i = 0; i < c.count; ++i) xs.push_back(ctx.real("x" + std::to_string(i)));
        break;
      case 'a': {
        const double before = detail ? processorSeconds() : 0;
        atoms.clear();
        for (unsigned i = 0; i < c.count; ++i) {
          const Atom& a = problem.atoms[c.firstAtom + i];
          const hylra::Rational& rhs = problem.numbers[a.rhs];
          products.clear();
          for (unsigned j = 0; j < a.terms; ++j) {
            const auto& t = problem.terms[a.firstTerm + j];
            products.push_back(t.second * xs[t.first]);
          }
          const hylra::Term lhs = hylra::sum(products);
          switch (a.op) {
            case hylra::Comparison::LessEqual:
              atoms.push_back(lhs <= rhs);
              break;
            case hylra::Comparison::GreaterEqual:
              atoms.push_back(lhs >= rhs);
              break;
            case hylra::Comparison::Less:
              atoms.push_back(lhs < rhs);
              break;
            default:
              atoms.push_back(lhs > rhs);
          }
        }
        const hylra::Term clause = atoms.size() == 1 ? atoms[0] : hylra::orOf(atoms);
        if (detail) building += processorSeconds() - before;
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
        const double before = detail ? processorSeconds() : 0;
        const hylra::Result r = s.check();
        if (detail) checking += processorSeconds() - before;
        ++answers[int(r)];
        if (r == hylra::Result::Sat) {
          const hylra::Model m = s.model();
          for (const hylra::Term& x : xs) m.value(x);
        }
      }
    }
  }
  const double seconds = processorSeconds() - start, wall = steadySeconds() - wallStart;
  if (!detail) checking = building = -1;
  std::printf("%.6f %.6f %.9f %.0f %.9f %.6f %.6f %u %u %u\n", seconds, wall, figure(s, ":session-time"),
              figure(s, ":session-calls"), clock, checking, building, answers[0], answers[1], answers[2]);
  return 0;
}
