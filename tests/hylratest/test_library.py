#!/usr/bin/env python3
"""Tests of the test tooling's library: that a run is limited in processor
time and not in wall time, that hylra's output grammar check sees what
reading a file echoes and nothing more, and that the conformance cases'
directives accept every output the standard allows and reject planted
faults (wrong values, cores that are not unsat or not minimal, a term
echoed differently). The checks that need z3 are skipped without it.
"""
import os
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import answers  # noqa: E402
from hylratest.cases import Case  # noqa: E402
from hylratest.run import run  # noqa: E402

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "regress", "smt2", "cases")
needs_z3 = unittest.skipUnless(shutil.which("z3"), "z3 is not installed")


class RunTest(unittest.TestCase):
    def test_a_busy_program_is_stopped_by_its_processor_limit(self):
        r = run([sys.executable, "-c", "while True: pass"], 1)
        self.assertTrue(r.stopped)
        self.assertEqual(r.status, -signal.SIGXCPU)
        self.assertGreaterEqual(r.cpu, 0.75)  # the reported time may fall a few ticks short on a busy machine

    def test_wall_time_beyond_the_processor_limit_does_not_stop_a_run(self):
        # As on a loaded machine: a run that takes longer than its processor
        # limit in wall time, but not in processor time, ends normally.
        r = run(["sleep", "1.5"], 1)
        self.assertEqual((r.status, r.stopped), (0, False))
        self.assertLess(r.cpu, 0.5)

    def test_only_the_wall_backstop_stops_a_program_that_waits(self):
        r = run(["sleep", "30"], 1, wall=1)
        self.assertTrue(r.stopped)
        self.assertLess(r.cpu, 0.5)

    def test_input_output_and_exit_status(self):
        r = run([sys.executable, "-c", "import sys; print(sys.stdin.read().upper()); "
                 "print('e', file=sys.stderr); sys.exit(3)"], 10, input="abc")
        self.assertEqual((r.status, r.stopped, r.stdout, r.stderr), (3, False, "ABC\n", "e\n"))


RUN_SAT = """SMT loop
starting simplex
GLPK: sat
FLOAT SIMPLEX: 
EXACT SIMPLEX: pivot: 0, pivot+update: 0, max size: 64
Times: precheck=1e-06 checkTimeF=9e-05 reduceTimeF=0, transferTimeFtoQ=3e-06, checkTimeQ=1e-06
gen_theory: 6e-06 sat: 2e-06 simplex_setup: 6e-06 simplex_init: 6e-05 simplex_solve: 0.0001
VERDICT: sat
parsing: 0.0004 compile: 7e-05 solve: 0.0002
"""
RUN_UNSAT = """SMT loop
gen_theory: 2e-06 sat: 0 simplex_setup: 0 simplex_init: 7e-06 simplex_solve: 0
VERDICT: unsat
parsing: 0.0009 compile: 0.0001 solve: 0.0003
"""


class OutputGrammarTest(unittest.TestCase):
    def test_two_files_in_one_run(self):
        self.assertEqual(answers.check_hylra_output(RUN_SAT + RUN_UNSAT, ["sat", "unsat"]), [])
        self.assertEqual(len(answers.check_hylra_output(RUN_SAT + RUN_UNSAT, ["sat", "sat"])), 1)

    def test_echo_is_allowed_only_while_a_file_is_read(self):
        echoed = ",#\n@ " + RUN_SAT + "\r;" + RUN_UNSAT
        self.assertTrue(answers.check_hylra_output(echoed, ["sat", "unsat"]))
        self.assertEqual(answers.check_hylra_output(echoed, ["sat", "unsat"], echo_allowed=True), [])
        inside = RUN_SAT.replace("VERDICT", ",VERDICT")
        self.assertTrue(answers.check_hylra_output(inside, ["sat"], echo_allowed=True))

    def test_order_and_running_totals(self):
        swapped = RUN_UNSAT.replace("VERDICT: unsat\nparsing: 0.0009 compile: 0.0001 solve: 0.0003\n",
                                    "parsing: 0.0009 compile: 0.0001 solve: 0.0003\nVERDICT: unsat\n")
        self.assertIn("out of order", " ".join(answers.check_hylra_output(swapped, ["unsat"])))
        down = RUN_SAT + RUN_UNSAT.replace("solve: 0.0003", "solve: 0.0001")
        self.assertIn("went down", " ".join(answers.check_hylra_output(down, ["sat", "unsat"])))


# hylra-smt2's outputs on the cases, as the online engine gives them today.
UNSAT_CORES = """unsat
(big negative either guard)
unsat
(big negative either guard)
unsat
((> z 1) (< z 0))
sat
((z (/ 3.0 2.0)) (p false))
"""
TERMS = """sat
((x (- 3.0)) ((- x) 3.0) ((- x y z) (- (/ 3.0 2.0))))
sat
((a true) (b false))
sat
sat
((x 2.0) (y 1.0) (z 4.0))
unsat
sat
((x 2.0) (scaled true) (a false))
"""
MODEL = """(
(define-fun x () Real (/ 1.0 3.0))
(define-fun y () Real (- 2.0))
(define-fun p () Bool false)
(define-fun |odd name| () Real (/ 1.0 2000.0))
)
"""
MODEL_VALUES = ("sat\n" + MODEL + "((x (/ 1.0 3.0)) (y (- 2.0)) (p false) ((+ x y) (- (/ 5.0 3.0))) "
                "((- x) (- (/ 1.0 3.0))) ((* 2.5 y) (- 5.0)) ((/ y 4) (- (/ 1.0 2.0))) ((ite p 1 0) 0.0) "
                "(0.75 (/ 3.0 4.0)) ((> x 0) true))\n((|odd name| (/ 1.0 2000.0)))\n")


@needs_z3
class DirectiveTest(unittest.TestCase):
    """Outputs the standard allows pass, planted faults fail."""

    def problems(self, case, output):
        problems, notes, end = Case(os.path.join(CASES, case)).check_output(output)
        self.assertEqual(notes, [])
        if not problems and end != len(output):
            problems = ["output left over"]
        return problems

    def assertPasses(self, case, output):
        self.assertEqual(self.problems(case, output), [], output)

    def assertFails(self, case, output, why):
        found = " ".join(self.problems(case, output))
        self.assertIn(why, found, output)

    def test_the_outputs_of_today_pass(self):
        for case, output in (("unsat_cores.smt2", UNSAT_CORES), ("terms.smt2", TERMS),
                             ("model_values.smt2", MODEL_VALUES)):
            self.assertPasses(case, output)

    def check_table(self, case, output, old, table):
        """The output with old replaced by each new text of the table: None
        where it must pass, else a part of the problem it must give."""
        for new, why in table:
            changed = output.replace(old, new, 1)
            if why:
                self.assertFails(case, changed, why)
            else:
                self.assertPasses(case, changed)

    def test_cores(self):
        first = "(big negative either guard)"
        self.check_table("unsat_cores.smt2", UNSAT_CORES, first, (
            ("(guard either negative big)", None),
            ("(big negative either)", "z3 finds sat"),
            ("(big negative either guard unrelated)", "not named assertions in force"),
            ("(big big negative either guard)", "a name twice"),
            ("((big))", "not a list of names")))
        # After the push, "unrelated" is in force but not needed.
        second = UNSAT_CORES.rindex(first)
        bigger = UNSAT_CORES[:second] + "(big negative either guard unrelated)" + UNSAT_CORES[second + len(first):]
        self.assertFails("unsat_cores.smt2", bigger, "without unrelated: z3 finds unsat")

    def test_unsat_assumptions(self):
        self.check_table("unsat_cores.smt2", UNSAT_CORES, "((> z 1) (< z 0))", (
            ("((< z 0) (> z 1))", None),
            ("((> z 1) p (< z 0))", "without p: z3 finds unsat"),
            ("((> z 1))", "z3 finds sat"),
            ("((> z 2) (< z 0))", "not assumptions of the last check-sat-assuming")))

    def test_values(self):
        self.check_table("unsat_cores.smt2", UNSAT_CORES, "((z (/ 3.0 2.0)) (p false))", (
            ("((z 2.0) (p false))", None),
            ("((z 0.5) (p false))", "does not hold"),
            ("((z (/ 3.0 2.0)) (p true))", "does not hold"),
            ("((p false) (z 2.0))", "is echoed as"),
            ("((z 2.0))", "not one pair for each")))
        # No term to check there: z3 judges the values against the assertions.
        self.check_table("terms.smt2", TERMS, "((x (- 3.0)) ((- x) 3.0) ((- x y z) (- (/ 3.0 2.0))))", (
            ("((x (- 3.0)) ((- x) 3.0) ((- x y z) (- 1.0)))", None),
            ("((x (- 3.0)) ((- x) 3.0) ((- x y z) 5.0))", "z3 finds unsat"),
            ("((x (- 3.0)) ((- x) (- 3.0)) ((- x y z) (- 1.0)))", "z3 finds unsat")))

    def test_models(self):
        odd = "(define-fun |odd name| () Real (/ 1.0 2000.0))"
        output = MODEL_VALUES.replace("(/ 1.0 2000.0)))\n", "(/ 1.0 4000.0)))\n")
        self.check_table("model_values.smt2", output, MODEL, (
            (MODEL.replace("(/ 1.0 2000.0)", "(/ 1.0 4000.0)"), None),
            ("(" + "".join(sorted(MODEL[1:-2].splitlines(True))) + ")\n", None),
            (MODEL.replace("(/ 1.0 2000.0)", "0.5"), "false assertion"),
            (MODEL.replace("(/ 1.0 3.0)", "(/ 1.0 2.0)"), "false assertion"),
            (MODEL.replace("(define-fun p () Bool false)\n", ""), "no value for p"),
            (MODEL.replace("Bool false", "Bool 0.0"), "is not a value of sort Bool"),
            (MODEL.replace(odd, odd.replace("|odd name|", "odd name")), "not a definition of a constant")))

    def test_what_the_standard_fixes_stays_fixed(self):
        self.assertFails("terms.smt2", "unsat" + TERMS[3:], "expected 'sat'")
        self.assertFails("terms.smt2", TERMS.replace("((a true) (b false))", "((a true)  (b false))"),
                         "expected '((a true) (b false))'")
        # The layout of a response is open.
        self.assertPasses("unsat_cores.smt2", UNSAT_CORES.replace("(big negative either guard)\n",
                                                                  "(big negative\n either guard)\n", 1))

    def test_a_directive_for_some_commands_of_its_kind_only_is_refused(self):
        folder = tempfile.mkdtemp(prefix="hylra-cases-")
        self.addCleanup(shutil.rmtree, folder, True)
        with open(os.path.join(folder, "two.smt2"), "w") as f:
            f.write("(declare-const x Real)\n(check-sat)\n(get-value (x))\n(get-value (x))\n")
        with open(os.path.join(folder, "two.out"), "w") as f:
            f.write("sat\n@values\n((x 0.0))\n")
        problems, _, _ = Case(os.path.join(folder, "two.smt2")).check_output("sat\n((x 0.0))\n((x 0.0))\n")
        self.assertIn("1 @values directives for 2 get-value commands", " ".join(problems))


if __name__ == "__main__":
    unittest.main()
