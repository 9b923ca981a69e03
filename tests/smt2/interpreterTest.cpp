// Interpreter tests in one process: the semantics that distinguish correct
// term handling from plausible mistakes (parallel let, right-associative =>,
// unary minus, static scoping of definitions), deep nesting, and many
// incremental rounds against answers known by construction.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "smt2/interpreter.h"
#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Scanner.h"
#include "support/stackDepth.h"

namespace {

// Runs a script as if read from standard input (errors do not stop it) and
// returns what it printed.
std::string runScript(const std::string& script, EngineKind kind = EngineKind::Online) {
  std::ostringstream out, diagnostics;
  int status = 0;
  runWithLargeStack([&]() -> int {
    Smt2Scanner scanner(script);
    SExprReader reader(scanner);
    Smt2Interpreter interpreter(out, diagnostics, kind, 0);
    status = interpreter.run(reader, false);
    return 0;
  });
  EXPECT_EQ(status, 0);
  return out.str();
}

struct Case {
  const char* what;
  const char* script;
  const char* expected;
};

TEST(Smt2Interpreter, TermSemantics) {
  const std::vector<Case> cases = {
      {"=> is right-associative", "(assert (=> false true false))(check-sat)", "sat\n"},
      {"let binds in parallel", "(assert (let ((x 1)) (let ((x 2) (y x)) (= y 1))))(check-sat)", "sat\n"},
      {"let shadows and restores",
       "(declare-const x Real)(assert (= x 7))(assert (let ((x 1)) (= x 1)))(assert (= x 7))(check-sat)", "sat\n"},
      {"a chain of lets shadows level by level and restores the constant after it",
       "(declare-const x Real)(assert (= x 7))"
       "(assert (let ((x 1)) (let ((x (+ x 1)) (y x)) (let ((x (* 2 x))) (and (= x 4) (= y 1))))))"
       "(assert (= x 7))(check-sat)(get-value (x))",
       "sat\n((x 7.0))\n"},
      {"a let chain whose innermost level fails binds nothing afterwards",
       "(assert (let ((u 1)) (let ((w (+ u 1))) (let ((z (foo w))) (> z 0)))))(assert (> w 0))(check-sat)",
       "(error \"line 1 column 50: unknown function foo\")\n(error \"line 1 column 82: unknown constant w\")\nsat\n"},
      {"a let chain binds a name twice only across levels",
       "(assert (let ((u 1)) (let ((u 2) (u 3)) (= u 2))))(check-sat)",
       "(error \"line 1 column 34: let binds u twice\")\nsat\n"},
      {"unary minus negates", "(declare-const x Real)(assert (= (- x) 5))(check-sat)(get-value (x))",
       "sat\n((x (- 5.0)))\n"},
      {"binary minus subtracts left to right",
       "(declare-const x Real)(assert (= x (- 10 3 2)))(check-sat)(get-value (x))", "sat\n((x 5.0))\n"},
      {"definitions see global names, not the bindings at the application",
       "(declare-const y Real)(assert (= y 1))(define-fun f ((a Real)) Real (+ a y))"
       "(assert (let ((y 5)) (= (f 0) 1)))(check-sat)",
       "sat\n"},
      {"a constant factor through let is linear",
       "(declare-const v Real)(assert (let ((k 6)) (= (* k v) 3)))(check-sat)(get-value (v))",
       "sat\n((v (/ 1.0 2.0)))\n"},
      {"division chains", "(declare-const v Real)(assert (= v (/ 12 2 3)))(check-sat)(get-value (v))",
       "sat\n((v 2.0))\n"},
      {"strict bounds get a concrete value between them",
       "(declare-const v Real)(assert (< 1 v 2))(check-sat)(get-value ((< 1 v) (< v 2)))",
       "sat\n(((< 1 v) true) ((< v 2) true))\n"},
      {"distinct over reals",
       "(declare-const a Real)(declare-const b Real)(assert (distinct a b))(assert (<= a b a))(check-sat)", "unsat\n"},
      {"equal Bool chain",
       "(declare-const p Bool)(declare-const q Bool)(assert (= p q true))(check-sat)(get-value (p q))",
       "sat\n((p true) (q true))\n"},
      {"ite over reals picks its branch",
       "(declare-const c Bool)(declare-const v Real)(assert (= v (ite c 3 4)))(assert (> v 3.5))(check-sat)(get-value "
       "(c v))",
       "sat\n((c false) (v 4.0))\n"},
      {"named real term", "(declare-const v Real)(assert (= (! (+ v 1) :named w) 3))(check-sat)(get-value (w))",
       "sat\n((w 3.0))\n"},
      {"a name is declared once",
       "(declare-const v Real)(assert (! (> v 0) :named n))(assert (! (> v 1) :named n))(check-sat)",
       "(error \"line 1 column 78: symbol n is already declared\")\nsat\n"},
      {"values read again after each check (the evaluator is kept between get-values only)",
       "(declare-const x Real)(define-fun d () Real (* 2 x))(push 1)(assert (! (= x 1) :named a))(check-sat)"
       "(get-value (d))(get-value (d x))(get-assignment)(pop 1)(assert (= x 2))(check-sat)(get-value (d))",
       "sat\n((d 2.0))\n((d 2.0) (x 1.0))\n((a true))\nsat\n((d 4.0))\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(runScript(c.script), c.expected) << c.what;
}

TEST(Smt2Interpreter, WhatCommandsKeepOutlivesTheCommandsThatKeepNothing) {
  // Commands are read where assertions and definitions are kept, and the
  // text of those that keep nothing is dropped after them: the kept terms
  // must stay whole through queries, errors, an unfinished command and
  // levels (each check verifies every assertion as written).
  const std::string script =
      "(declare-const x Real)(assert (let ((y (+ x 1))) (= (* 2 y) 5)))(check-sat)"
      "(get-value ((let ((z (* 3 x))) (+ z 1))))(echo \"a long string that takes room\")"
      "(define-fun f ((a Real)) Real (+ a x))(get-info :name)(assert (> x (- 7 1 1 1 1 1 1 1)))"
      "(check-sat)(get-value ((f 2) (f (f 1))))(assert (> x ))(get-info :nonexistent)"
      "(push 1)(assert (< (f 1) 3))(check-sat)(get-value ((f 0)))(pop 1)"
      "(define-fun g () Real (f (f x)))(check-sat)(get-value (g))(assert (< g 9))(check-sat)(get-value (x))"
      "(assert (> x (+ 1";
  const std::string expected =
      "sat\n"
      "(((let ((z (* 3 x))) (+ z 1)) (/ 11.0 2.0)))\n"
      "\"a long string that takes room\"\n"
      "(:name \"hylra-smt2\")\n"
      "sat\n"
      "(((f 2) (/ 7.0 2.0)) ((f (f 1)) 4.0))\n"
      "(error \"line 1 column 291: > given 1 arguments: (> x)\")\n"
      "unsupported\n"
      "sat\n"
      "(((f 0) (/ 3.0 2.0)))\n"
      "sat\n"
      "((g (/ 9.0 2.0)))\n"
      "sat\n"
      "((x (/ 3.0 2.0)))\n";
  const std::string got = runScript(script);
  EXPECT_EQ(got.substr(0, expected.size()), expected);
  EXPECT_NE(got.find("error", expected.size()), std::string::npos) << got;  // the unfinished command
}

TEST(Smt2Interpreter, NestedAndsAndOrsAreTakenApartInPlace) {
  const std::string decls =
      "(declare-const p Bool)(declare-const q Bool)(declare-const r Bool)(declare-const s Bool)"
      "(declare-const x Real)";
  const std::vector<Case> cases = {
      {"a nest of ands under an or, and one of ors under a not",
       "(assert (or (and p (and q (and r (not s)))) (> x 5)))(assert (<= x 5))"
       "(assert (not (or s (or (not p) (and q (not r))))))(check-sat)(get-value (p q r s))",
       "sat\n((p true) (q true) (r true) (s false))\n"},
      {"an and inside an or inside an and is its own gate",
       "(assert (and p (or q (and r s)) (not q)))(assert (not (and (and p r) (and s (> x 0)))))(check-sat)"
       "(get-value ((> x 0)))",
       "sat\n(((> x 0) false))\n"},
      {"a named and inside a nest keeps its name and value",
       "(assert (or (> x 1) (and p (! (and q (and r s)) :named n))))(assert (< x 0))(check-sat)(get-value (n p))",
       "sat\n((n true) (p true))\n"},
      {"a let-bound and used twice",
       "(assert (let ((a (and p (and q r)))) (and (or a s) (not s) (or (not a) (> x 2)))))"
       "(assert (< x 3))(check-sat)(get-value (p (> x 2)))",
       "sat\n((p true) ((> x 2) true))\n"},
      {"a Real operand deep in a nest is refused where it is written", "(assert (or p (and q (and r x))))(check-sat)",
       "(error \"line 1 column 139: and expects Bool arguments, found x\")\nsat\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(runScript(decls + c.script), c.expected) << c.what;
}

TEST(Smt2Interpreter, ANestOfAndsIsOneGate) {
  // The same disjunction written flat and as nests: the nests make no more
  // variables and clauses than the flat form.
  auto statistics = [](const std::string& formula) {
    std::string s;
    for (const char* v : {"p", "q", "r", "s", "t"}) s += std::string("(declare-const ") + v + " Bool)";
    s += "(assert " + formula + ")(check-sat)(get-info :all-statistics)";
    const std::string out = runScript(s);
    auto figure = [&](const std::string& key) {
      const std::size_t at = out.find(key + " ");
      return at == std::string::npos ? -1L : std::stol(out.substr(at + key.size() + 1));
    };
    return std::make_pair(figure(":boolean-variables"), figure(":clauses"));
  };
  const auto flat = statistics("(or p (and q r s t) (not (or q s)))");
  ASSERT_GT(flat.first, 0);
  ASSERT_GT(flat.second, 0);
  EXPECT_EQ(statistics("(or p (and q (and r (and s t))) (not (or q s)))"), flat);
  EXPECT_EQ(statistics("(or (or p (and (and (and q r) s) t)) (not (or (or q) s)))"), flat);
}

TEST(Smt2Interpreter, HundredThousandLevelLetChain) {
  // (let ((a1 (+ a0 1))) (let ((a2 (+ a1 1))) ... (= aN 100000)))
  const int depth = 100000;
  std::string s = "(declare-const a0 Real)(assert ";
  for (int i = 1; i <= depth; ++i) s += "(let ((a" + std::to_string(i) + " (+ a" + std::to_string(i - 1) + " 1))) ";
  s += "(= a" + std::to_string(depth) + " " + std::to_string(depth) + ")";
  s += std::string(depth, ')');
  s += ")(check-sat)(get-value (a0))";
  EXPECT_EQ(runScript(s), "sat\n((a0 0.0))\n");
}

TEST(Smt2Interpreter, DeepBooleanNesting) {
  const int depth = 100000;
  std::string s = "(declare-const p Bool)(assert ";
  for (int i = 0; i < depth; ++i) s += "(not ";
  s += "p" + std::string(depth, ')') + ")(check-sat)(get-value (p))";
  EXPECT_EQ(runScript(s), "sat\n((p true))\n");
  // (or q (and p (and (or q (and p (and ... (> x 0) (> x 1)))))...): each
  // and in an and is taken apart, each or between them is not.
  std::string nest = "(declare-const p Bool)(declare-const q Bool)(declare-const x Real)(assert (not q))(assert ";
  for (int i = 0; i < depth / 2; ++i) nest += "(or q (and p (and ";
  nest += "(> x 0) (> x 1)" + std::string(3 * (depth / 2), ')') + ")(check-sat)(get-value (p (> x 1)))";
  EXPECT_EQ(runScript(nest), "sat\n((p true) ((> x 1) true))\n");
}

TEST(Smt2Interpreter, ManyIncrementalRounds) {
  // Round i asks for x in [i, i + 1/2] on top of x >= 0, which holds, then
  // also x < i, which does not; the answers alternate by construction.
  for (EngineKind kind : {EngineKind::Online, EngineKind::Offline}) {
    std::string s = "(declare-const x Real)(declare-const y Real)(assert (>= x 0))(assert (= y (* 2 x)))";
    std::string expected;
    for (int i = 0; i < 300; ++i) {
      const std::string n = std::to_string(i);
      s += "(push 1)(assert (<= " + n + " x (+ " + n + " 0.5)))(check-sat)";
      s += "(push 1)(assert (< y " + std::to_string(2 * i) + "))(check-sat)(pop 2)";
      expected += "sat\nunsat\n";
    }
    EXPECT_EQ(runScript(s, kind), expected);
  }
}

TEST(Smt2Interpreter, PopRemovesNamesAndAssertions) {
  const std::string s =
      "(declare-const x Real)(push 1)(declare-const y Real)(assert (> y x))(assert (< y x))(check-sat)(pop 1)"
      "(check-sat)(assert (> y 0))(declare-const y Bool)(assert y)(check-sat)(get-value (y))";
  EXPECT_EQ(runScript(s), "unsat\nsat\n(error \"line 1 column 125: unknown constant y\")\nsat\n((y true))\n");
}

// The online engine stops deciding what a popped level made; what a later
// assertion meets again (an atom, a Boolean of a global declaration, a named
// gate whose inputs were made in the popped level too) must come back, or a
// sat answer would rest on clauses the search never satisfied. Each script's
// answers are checked against the model evaluator by the interpreter itself.
TEST(Smt2Interpreter, WhatAPopTookAwayComesBackWhenUsedAgain) {
  const Case cases[] = {
      {"an atom of a popped level",
       "(declare-const x Real)(push 1)(assert (> x 5))(check-sat)(pop 1)"
       "(assert (< x 3))(assert (or (> x 5) (< x 0)))(check-sat)(get-value ((< x 0)))",
       "sat\nsat\n(((< x 0) true))\n"},
      {"a global Boolean and a named gate",
       "(set-option :global-declarations true)(declare-const x Real)(push 1)(declare-const p Bool)"
       "(declare-const q Bool)(assert (! (or (> x 5) (and p q)) :named g))(assert (< x 0))(check-sat)(pop 1)"
       "(assert g)(assert (< x 1))(check-sat)(get-value (p q))",
       "sat\nsat\n((p true) (q true))\n"},
      {"every round after pops",
       "(declare-const x Real)(declare-const y Real)(assert (<= 0 x 10))"
       "(push 1)(assert (> (+ x y) 30))(assert (< y 5))(check-sat)(pop 1)"
       "(push 1)(assert (or (> (+ x y) 30) (< y (- 2))))(assert (> y 21))(check-sat)(pop 1)"
       "(assert (or (< y 5) (> (+ x y) 30)))(assert (> y 4))(assert (< y 20))(check-sat)(get-value ((< y 5)))",
       "unsat\nsat\nsat\n(((< y 5) true))\n"},
      // The row of (+ x y) leaves the tableau with the pop; a new atom on the
      // form and the popped atom met again in a clause bring it back.
      {"a popped form met again",
       "(declare-const x Real)(declare-const y Real)(push 1)(assert (> (+ x y) 5))(check-sat)(pop 1)"
       "(assert (< (+ x y) 3))(assert (> x 1))(check-sat)"
       "(assert (or (> (+ x y) 5) (< x 0)))(check-sat)",
       "sat\nsat\nunsat\n"},
  };
  for (const Case& c : cases)
    for (EngineKind kind : {EngineKind::Online, EngineKind::Offline})
      EXPECT_EQ(runScript(c.script, kind), c.expected) << c.what;
}

// What a run printed on each stream, its exit status and the seeds the
// engine was given after the interpreter was made.
struct Captured {
  std::string out, err;
  int status = 0;
  std::vector<unsigned> seeds;
};

Captured runCapturing(const std::string& script) {
  std::ostringstream out, err;
  Captured r;
  runWithLargeStack([&]() -> int {
    Smt2Scanner scanner(script);
    SExprReader reader(scanner);
    Smt2Interpreter interpreter(out, err, EngineKind::Online, 0);
    interpreter.observeEngineSeed([&](unsigned seed) { r.seeds.push_back(seed); });
    r.status = interpreter.run(reader, false);
    return 0;
  });
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Smt2Interpreter, DiagnosticsGoToTheDiagnosticChannel) {
  const std::string contradiction =
      "(declare-const x Real)(set-info :status unsat)(assert (> x 0))(check-sat)(echo \"after\")";
  const std::string message = "error: the answer sat contradicts the declared status unsat (line 1)\n";

  Captured byDefault = runCapturing(contradiction);
  EXPECT_EQ(byDefault.out, "sat\n\"after\"\n");
  EXPECT_EQ(byDefault.err, message);
  EXPECT_EQ(byDefault.status, 3);

  Captured toStdout = runCapturing("(set-option :diagnostic-output-channel \"stdout\")" + contradiction);
  EXPECT_EQ(toStdout.out, "sat\n" + message + "\"after\"\n");
  EXPECT_EQ(toStdout.err, "");
  EXPECT_EQ(toStdout.status, 3);

  char name[] = "/tmp/hylra-diagnostics-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  Captured toFile = runCapturing(std::string("(set-option :diagnostic-output-channel \"") + name + "\")" +
                                 contradiction + "(get-option :diagnostic-output-channel)");
  EXPECT_EQ(toFile.out, std::string("sat\n\"after\"\n\"") + name + "\"\n");
  EXPECT_EQ(toFile.err, "");
  EXPECT_EQ(readFile(name), message);
  std::remove(name);
}

TEST(Smt2Interpreter, VerbosityReportsEachCheckOnTheDiagnosticChannel) {
  const std::string checks = "(declare-const x Real)(assert (> x 0))(check-sat)(assert (< x 0))(check-sat)";
  EXPECT_EQ(runCapturing(checks).err, "");
  const Captured one = runCapturing("(set-option :verbosity 1)" + checks);
  EXPECT_EQ(one.out, "sat\nunsat\n");
  std::istringstream lines(one.err);
  std::string first, second, rest;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first.rfind("; check-sat 1: sat in ", 0), 0u) << one.err;
  EXPECT_EQ(second.rfind("; check-sat 2: unsat in ", 0), 0u) << one.err;
  EXPECT_FALSE(std::getline(lines, rest)) << one.err;
  // From 2 on, the engine's statistics follow each line.
  const Captured two = runCapturing("(set-option :verbosity 2)" + checks);
  EXPECT_NE(two.err.find("; check-sat 2: unsat in "), std::string::npos);
  EXPECT_GT(two.err.size(), one.err.size() + 20) << two.err;
}

TEST(Smt2Interpreter, RandomSeedReachesEveryEngine) {
  const Captured r = runCapturing(
      "(set-option :random-seed 7)(get-option :random-seed)(reset-assertions)"
      "(set-option :random-seed 8)(reset)(get-option :random-seed)");
  EXPECT_EQ(r.out, "7\n0\n");
  // Set; the engine of reset-assertions; set again; the reset of the option
  // and the engine of (reset).
  EXPECT_EQ(r.seeds, (std::vector<unsigned>{7, 7, 8, 0, 0}));
}

}  // namespace
