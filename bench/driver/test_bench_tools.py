#!/usr/bin/env python3
"""Tests of the side-by-side measurement scripts: how compare_peers.py judges
answers of scripts with several check-sat, which files count in a ratio,
how each peer is called, the processor-time limit; that the growth
generators' declared answers are right (checked with z3 on small sizes, if
installed); and the growth exponent that growth.py prints."""

import os
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "bench", "theory"))
import compare_peers as cp  # noqa: E402
import gen_growth  # noqa: E402
import growth  # noqa: E402


def result(family, expected, **got):
    """A result line as compare_peers keeps it: solver=(answer, seconds)."""
    return (family, family + ".smt2", expected, got)


class AnswersTest(unittest.TestCase):
    def test_expected_answers_of_the_smt2_manifest(self):
        cases = [  # z3, cvc5, declared -> expected
            (("sat,unsat", "sat,unsat", "none,none"), "sat,unsat"),
            (("unsat", "unsat", "sat"), "unsat"),  # a wrong declared status loses to the peers
            (("timeout", "timeout", "unsat"), "unsat"),  # nobody answered: the declared status
            (("sat", "unsat", "sat"), "none"),  # the peers disagree
            (("error", "sat", "none"), "sat"),
            (("sat", "sat", "none"), "sat,none"),  # two check-sat, the peers stopped after one
        ]
        for (z3, cvc5, declared), want in cases:
            n = len(want.split(","))
            row = {"check_sat_count": str(n), "z3_answer": z3, "cvc5_answer": cvc5, "declared_status": declared}
            self.assertEqual(cp.smt2_expected(row), want, (z3, cvc5, declared))

    def test_solved_and_wrong_per_check_sat(self):
        peers = ["yices", "z3"]
        r = result("f", "sat,none,unsat", yices=("sat,unsat,unsat", 1.0), z3=("sat,unsat,unsat", 1.0),
                   short=("sat,unsat", 1.0), wrong=("sat,sat,unsat", 1.0), unknown=("sat,unknown,unsat", 1.0),
                   good=("sat,unsat,unsat", 1.0))
        expected = cp.expected_answers(r[2], r[3], peers)
        self.assertEqual(expected, ["sat", "unsat", "unsat"])  # the middle one from the peers
        self.assertTrue(cp.solved_right(r, "good", peers))
        self.assertFalse(cp.solved_right(r, "short", peers))  # fewer answers than check-sat
        self.assertFalse(cp.solved_right(r, "unknown", peers))
        self.assertFalse(cp.solved_right(r, "wrong", peers))
        self.assertTrue(cp.is_wrong("sat,sat,unsat", expected))
        self.assertFalse(cp.is_wrong("sat,unknown", expected))  # unknown is unsolved, not wrong

    def test_ratio_counts_only_files_both_solved_rightly(self):
        peers = ["yices", "z3"]
        sel = [
            result("a", "sat", us=("sat", 2.0), yices=("sat", 1.0), z3=("sat", 4.0)),
            result("b", "unsat", us=("unsat", 3.0), yices=("error", 0.0), z3=("unsat", 1.0)),
            result("c", "sat", us=("timeout", 60.0), yices=("sat", 5.0), z3=("sat", 6.0)),
            result("d", "sat", us=("unsat", 0.1), yices=("sat", 1.0), z3=("sat", 1.0)),  # ours wrong
            result("e", "sat", us=("sat", 1.0), yices=("unsat", 0.1), z3=("sat", 2.0)),  # Yices wrong
        ]
        self.assertEqual(cp.ratio(sel, "us", "yices", peers), (2.0, 1.0, 1))
        self.assertEqual(cp.ratio(sel, "us", "best", peers), (6.0, 4.0, 3))


class CommandsTest(unittest.TestCase):
    def setUp(self):
        self.args = type("Args", (), {"yices": "/peers/yices-smt2", "hylra": "/b/hylra", "hylra_smt2": "/b/hylra-smt2"})

    def test_incremental_flag_only_for_peers_that_need_it(self):
        for name, plain, incremental in [
            ("yices", ["/peers/yices-smt2", "f.smt2"], ["/peers/yices-smt2", "--incremental", "f.smt2"]),
            ("cvc5", ["cvc5", "--lang", "smt2", "f.smt2"], ["cvc5", "--lang", "smt2", "--incremental", "f.smt2"]),
            ("z3", ["z3", "-smt2", "f.smt2"], ["z3", "-smt2", "f.smt2"]),
            # our SMT-LIB 2 program reads the same converted file as the peers; hylra the SMT-LIB 1 one
            ("hylra-smt2", ["/b/hylra-smt2", "f.smt2"], ["/b/hylra-smt2", "f.smt2"]),
            ("hylra", ["/b/hylra", "f.smt"], ["/b/hylra", "f.smt"]),
        ]:
            self.assertEqual(cp.solver_command(name, self.args, "f.smt", "f.smt2", False), plain, name)
            self.assertEqual(cp.solver_command(name, self.args, "f.smt", "f.smt2", True), incremental, name)
        self.args.native = True
        self.assertEqual(cp.solver_command("hylra-smt2", self.args, "f.smt", "f.smt2", False), ["/b/hylra-smt2", "f.smt"])

    def test_scripts_that_need_incremental_mode(self):
        cases = [
            ("(assert true)\n(check-sat)\n", False),
            ("(push 1)\n(assert true)\n(check-sat)\n(pop 1)\n", True),
            ("(push)(check-sat)", True),
            ("(check-sat)\n(assert false)\n(check-sat-assuming (a))\n", True),
            ("(declare-fun pushed () Bool)\n(assert pushed)\n(check-sat)\n", False),
        ]
        with tempfile.TemporaryDirectory() as d:
            for text, want in cases:
                path = os.path.join(d, "s.smt2")
                with open(path, "w") as fh:
                    fh.write(text)
                self.assertEqual(cp.has_push_pop(path), want, text)

    def test_run_stops_at_the_processor_time_limit(self):
        busy = [sys.executable, "-c", "while True: pass"]
        answer, seconds = cp.run(busy, 1, cp.parse_answers)
        self.assertEqual((answer, seconds), ("timeout", 1.0))
        # a solver that catches the signal and exits by itself (cvc5 does) timed out all the same
        catching = [sys.executable, "-c", "import signal, sys\n"
                    "signal.signal(signal.SIGXCPU, lambda *a: sys.exit(1))\nwhile True: pass"]
        self.assertEqual(cp.run(catching, 1, cp.parse_answers)[0], "timeout")
        echo = [sys.executable, "-c", "print('sat'); print('(model)'); print('unsat')"]
        self.assertEqual(cp.run(echo, 5, cp.parse_answers)[0], "sat,unsat")


def z3_answers(path, seconds=30):
    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (seconds, seconds + 1))

    out = subprocess.run(["z3", path], capture_output=True, text=True, preexec_fn=limit).stdout
    return [line for line in out.split() if line in ("sat", "unsat", "unknown")]


class GrowthTest(unittest.TestCase):
    def test_generated_scripts_are_fixed(self):
        for family in gen_growth.FAMILIES:
            self.assertEqual(gen_growth.generate(family, 300), gen_growth.generate(family, 300), family)

    @unittest.skipUnless(shutil.which("z3"), "z3 not installed")
    def test_declared_answers_hold(self):
        with tempfile.TemporaryDirectory() as d:
            for family, size in [("diff-sat", 400), ("diff-unsat", 400), ("rows-sat", 200), ("rows-unsat", 200),
                                 ("ite-sat", 60), ("ite-unsat", 60)]:
                path = os.path.join(d, "g.smt2")
                with open(path, "w") as fh:
                    fh.write(gen_growth.generate(family, size))
                self.assertEqual(z3_answers(path), [gen_growth.expected(family, size)], family)
            with open(path, "w") as fh:
                fh.write(gen_growth.generate("pushpop", 40))
            answers = z3_answers(path)
            self.assertEqual(len(answers), 40)
            self.assertGreater(answers.count("sat"), 5)  # both kinds of rounds
            self.assertGreater(answers.count("unsat"), 5)

    def test_exponent_and_its_lower_bound(self):
        small, big = gen_growth.EXPONENT_SIZES["diff-sat"]
        rows = [(small, "sat", {"a": ("sat", 0.1), "b": ("sat", 0.5), "c": ("sat", 0.2)}),
                (big, "sat", {"a": ("sat", 0.1 * (big / small) ** 2), "b": ("timeout", 30.0), "c": ("unsat", 1.0)})]
        self.assertEqual(growth.exponent(rows, "a", "diff-sat", [], 30), "2.00")
        bound = growth.exponent(rows, "b", "diff-sat", [], 30)
        self.assertTrue(bound.startswith("> "), bound)
        self.assertEqual(growth.exponent(rows, "c", "diff-sat", [], 30), "?")  # a wrong answer has no time


if __name__ == "__main__":
    unittest.main()
