#!/usr/bin/env python3
"""Tests of the fuzzing tools themselves: generator, runner and minimiser.

The runner and the minimiser are checked against fake_solver.py, a stand-in
for hylra with planted faults, so that a tool that misses a disagreement (or
reports one that is not there) fails here rather than hiding a solver bug.
Needs z3; exits 77 (skipped) without it.
"""

import os
import shutil
import sys
import tempfile
import unittest

import gen_smt1

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the hylratest package
from hylratest import answers, smt1tree  # noqa: E402
from hylratest.run import run  # noqa: E402

FAKE = os.path.join(HERE, "fake_solver.py")
CONVERTER = os.environ.get("HYLRA_SMT1_TO_SMT2", "")


def tool(name, *args, faults="", style=""):
    """One run of a tool against the fake (which runs under the tool's own
    limits; this one covers the tool)."""
    env = dict(os.environ, FAKE_SOLVER_FAULTS=faults, FAKE_SOLVER_STYLE=style)
    cmd = [sys.executable, os.path.join(HERE, name)] + list(args)
    if CONVERTER:
        cmd += ["--converter", CONVERTER]
    return run(cmd, 600, env=env)


def reported_outcomes(results):
    """{seed: outcome} from a runner's summary.tsv (empty when nothing was reported)."""
    reported = {}
    summary = os.path.join(results, "summary.tsv")
    if os.path.exists(summary):
        with open(summary) as fh:
            for line in fh.read().splitlines():
                outcome, seed = line.split("\t")[:2]
                reported[int(seed.split()[1])] = outcome
    return reported


class GeneratorTest(unittest.TestCase):
    def test_same_seed_same_bytes_and_status_adds_one_line(self):
        for seed in (1, 7, 123456):
            for profile in ("tiny", "medium"):
                plain = gen_smt1.generate(seed, profile)
                self.assertEqual(plain, gen_smt1.generate(seed, profile))
                with_status = gen_smt1.generate(seed, profile, "unsat")
                nl = "\r\n" if "\r\n" in plain else "\n"
                lines = with_status.split(nl)
                self.assertEqual(sum(1 for l in lines if l == ":status unsat"), 1)
                self.assertEqual([l for l in lines if l != ":status unsat"], plain.split(nl))

    def test_files_cover_the_language(self):
        # Over a few dozen seeds every construct shows up somewhere.
        text = "".join(gen_smt1.generate(s, "small") for s in range(60))
        for word in ("(and", "(or", "(not", "(implies", "(iff", "(if_then_else", "(flet", "(let",
                     "(ite", "(distinct", "(=", "(<", "(<=", "(>", "(>=", "(*", "(/", "(~",
                     "(- ", "(+", ":assumption", "18446744073709551616", "\t", "\r\n"):
            self.assertIn(word, text, word)

    def test_reader_round_trip(self):
        # What the minimiser prints reads back to the same tree.
        for seed in range(20):
            tree = smt1tree.read(gen_smt1.generate(seed, "small"))
            self.assertEqual(smt1tree.read(smt1tree.show_benchmark(tree)), tree)

    def test_stray_characters_are_known_to_the_answer_readers(self):
        # A stray character the generator writes and the answer readers do
        # not know would turn an echoed answer into a missing one.
        self.assertTrue(set(gen_smt1.JUNK_CHARS) <= set(answers.ECHOED))


class RunnerTest(unittest.TestCase):
    def run_fake(self, faults, start, count, *extra, program="--hylra", style=""):
        """(exit status, {seed: outcome} from summary.tsv, results folder)."""
        results = tempfile.mkdtemp(prefix="hylra-tools-")
        self.addCleanup(shutil.rmtree, results, True)
        p = tool("difftest.py", program, FAKE, "--start", str(start), "--count", str(count),
                 "--profile", "tiny", "--results", results, "--timeout", "30", *extra, faults=faults,
                 style=style)
        self.assertIn(p.status, (0, 1), p.stdout + p.stderr)
        reported = reported_outcomes(results)
        return p.status, reported, results

    def test_every_flipped_verdict_is_reported_and_nothing_else(self):
        rc, reported, results = self.run_fake("distinct", 40, 12)
        wrong = {s for s in range(40, 52) if "distinct" in gen_smt1.generate(s, "tiny")}
        self.assertEqual(reported, {s: "wrong" for s in wrong})
        self.assertEqual(rc, 1 if wrong else 0)
        for seed in wrong:
            self.assertTrue(os.path.exists(os.path.join(results, "wrong-seed%d.smt" % seed)))

    def test_each_engine_of_hylra_smt2_is_judged_on_its_own(self):
        # Only the online engine flips its verdict; the offline one is right,
        # and the record gets one line with the counts.
        record = os.path.join(tempfile.mkdtemp(prefix="hylra-tools-"), "campaign.tsv")
        self.addCleanup(shutil.rmtree, os.path.dirname(record), True)
        rc, reported, results = self.run_fake("online-distinct", 40, 12, "--record", record,
                                               program="--smt2", style="smt2")
        wrong = {s for s in range(40, 52) if "distinct" in gen_smt1.generate(s, "tiny")}
        self.assertTrue(wrong)
        self.assertEqual((rc, reported), (1, {s: "online-wrong" for s in wrong}))
        with open(record) as fh:
            header, line = fh.read().splitlines()
        row = dict(zip(header.split("\t"), line.split("\t")))
        self.assertEqual((row["programs"], row["seeds"], row["instances"]), ("online,offline", "40..51", "12"))
        self.assertIn("online-wrong %d" % len(wrong), row["outcomes"])

    def test_state_carried_between_files_is_caught_only_in_batches(self):
        # The fake answers each file after the first with the previous verdict:
        # fine when every file has a run of its own, wrong in batches of four
        # as soon as two neighbours differ.
        rc, reported, _ = self.run_fake("carry", 60, 12)
        self.assertEqual((rc, reported), (0, {}))
        rc, reported, _ = self.run_fake("carry", 60, 12, "--batch", "4")
        self.assertEqual(rc, 1)
        self.assertTrue(reported)
        self.assertEqual(set(reported.values()), {"batch-only"})


    def test_slow_runs_are_listed_and_counted(self):
        # hylra-smt2's online engine spends a second on every file, far more
        # than z3 on a tiny benchmark: every seed is in slow.tsv, the offline
        # engine never, and the record line carries the count.
        record = os.path.join(tempfile.mkdtemp(prefix="hylra-tools-"), "campaign.tsv")
        self.addCleanup(shutil.rmtree, os.path.dirname(record), True)
        rc, reported, results = self.run_fake("online-slow", 70, 3, "--record", record, "--slow-factor", "5",
                                               "--slow-min", "0.95", program="--smt2", style="smt2")
        self.assertEqual((rc, reported), (0, {}))
        with open(os.path.join(results, "slow.tsv")) as fh:
            rows = [l.split("\t") for l in fh.read().splitlines()]
        self.assertEqual(sorted((int(r[0]), r[2]) for r in rows), [(70, "online"), (71, "online"), (72, "online")])
        self.assertTrue(all(float(r[3]) >= 1.0 for r in rows))
        with open(record) as fh:
            self.assertIn("; slow 3", fh.read())


class ScriptRunnerTest(unittest.TestCase):
    """scriptdiff.py against the fake in its script style (z3 underneath)."""

    def run_fake(self, faults, start, count, *extra):
        results = tempfile.mkdtemp(prefix="hylra-tools-")
        self.addCleanup(shutil.rmtree, results, True)
        env = dict(os.environ, FAKE_SOLVER_FAULTS=faults, FAKE_SOLVER_STYLE="script")
        p = run([sys.executable, os.path.join(HERE, "scriptdiff.py"), "--smt2", FAKE, "--start", str(start),
                 "--count", str(count), "--results", results, "--timeout", "30"] + list(extra), 600, env=env)
        self.assertIn(p.status, (0, 1), p.stdout + p.stderr)
        reported = reported_outcomes(results)
        return p.status, reported, p.stdout, results

    def test_right_answers_models_and_cores_pass(self):
        rc, reported, out, _ = self.run_fake("", 1, 6, "--profile", "mix")
        self.assertEqual((rc, reported), (0, {}), out)
        self.assertRegex(out, r"models checked [1-9]")
        self.assertRegex(out, r"cores checked [1-9]")

    def test_a_wrong_model_of_one_engine_is_caught(self):
        # one real value off by one: z3 and the exact evaluator reject most
        # such models; the offline engine (right models) is never blamed
        rc, reported, out, _ = self.run_fake("online-model", 1, 6)
        self.assertEqual(rc, 1, out)
        self.assertTrue(reported)
        self.assertEqual(set(reported.values()), {"online-model"})

    def test_a_core_that_is_not_unsat_is_caught(self):
        rc, reported, out, _ = self.run_fake("online-core", 1, 6)
        self.assertEqual(rc, 1, out)
        self.assertEqual(set(reported.values()), {"online-core"})
        self.assertTrue(reported)

    def test_a_slow_engine_is_listed_and_recorded(self):
        record = os.path.join(tempfile.mkdtemp(prefix="hylra-tools-"), "campaign.tsv")
        self.addCleanup(shutil.rmtree, os.path.dirname(record), True)
        rc, reported, out, results = self.run_fake("online-slow", 1, 2, "--slow-factor", "5", "--slow-min", "0.95",
                                                  "--record", record)
        self.assertEqual((rc, reported), (0, {}), out)
        with open(os.path.join(results, "slow.tsv")) as fh:
            self.assertEqual(sorted(l.split("\t")[2] for l in fh.read().splitlines()), ["online", "online"])
        with open(record) as fh:
            row = dict(zip(*[l.split("\t") for l in fh.read().splitlines()]))
        self.assertEqual((row["programs"], row["profile"], row["instances"]),
                         ("smt2-scripts:online,offline", "scripts-random", "2"))
        self.assertIn("; slow 2;", row["outcomes"])


class MinimiserTest(unittest.TestCase):
    def shrink(self, text, faults, program="--hylra", *extra, style=""):
        d = tempfile.mkdtemp(prefix="hylra-tools-")
        try:
            src = os.path.join(d, "in.smt")
            dst = os.path.join(d, "out.smt")
            with open(src, "w", newline="") as fh:
                fh.write(text)
            p = tool("minimize.py", src, "-o", dst, program, FAKE, "-q", *extra, faults=faults, style=style)
            self.assertEqual(p.status, 0, p.stderr)
            with open(dst) as fh:
                return fh.read()
        finally:
            shutil.rmtree(d, ignore_errors=True)

    def test_wrong_verdict_shrinks_to_the_construct_that_causes_it(self):
        seed = next(s for s in range(1, 100) if "distinct" in gen_smt1.generate(s, "small"))
        original = gen_smt1.generate(seed, "small")
        result = self.shrink(original, "distinct")
        self.assertIn("distinct", result)
        self.assertLess(smt1tree.size(smt1tree.read(result)), 15)

    def test_engines_that_differ_shrink_without_an_oracle(self):
        seed = next(s for s in range(1, 100) if "distinct" in gen_smt1.generate(s, "small"))
        result = self.shrink(gen_smt1.generate(seed, "small"), "online-distinct",
                             "--smt2", "--engine", "both", style="smt2")
        self.assertIn("distinct", result)
        self.assertLess(smt1tree.size(smt1tree.read(result)), 15)

    def test_crash_shrinks_and_keeps_crashing(self):
        seed = next(s for s in range(1, 100) if "(/" in gen_smt1.generate(s, "small"))
        result = self.shrink(gen_smt1.generate(seed, "small"), "abort")
        self.assertIn("(/", result)
        # e.g. (benchmark b :formula (<= (/ 1 1) 0)): twelve nodes
        self.assertLessEqual(smt1tree.size(smt1tree.read(result)), 12)


if __name__ == "__main__":
    if not shutil.which("z3"):
        print("test_tools: skipped: z3 is not installed")
        sys.exit(77)
    unittest.main()
