#!/usr/bin/env python3
"""Differential testing of hylra against z3 and cvc5 on generated benchmarks.

For each seed: generate a benchmark (gen_smt1.py), convert it to SMT-LIB 2
with smt1_to_smt2.py, ask z3 and cvc5, then run hylra on the benchmark with
the oracles' answer written in as its :status.  With --smt2, hylra-smt2 runs
on it too, once with each engine of --engines (online: `hylra-smt2 FILE`,
offline: `hylra-smt2 --engine=offline FILE`); when the oracles give no answer
the two engines are compared with each other.  Every outcome that is not a
clean agreement is kept in the results folder (the benchmark, its SMT-LIB 2
form, and hylra's output), one line per case is appended to summary.tsv there,
and a line is printed at once; at the end the verdict counts are printed.

Outcomes for hylra:
  ok            same verdict as the oracles, exit status 0, nothing on
                standard error
  wrong         a verdict other than the oracles' (wrong-silent: and no
                "BAD ANSWER" for it, although :status says otherwise)
  crash         ended by a signal or with a non-zero exit status
  no-verdict    exit status 0 but no "VERDICT: sat|unsat" line
  bad-answer    a verdict that matches :status, and a line on standard
                error ("BAD ANSWER" or any other)
  bad-output    with --grammar: a right verdict, but standard output has a
                line outside hylra's output grammar or lines out of its
                order (tests/helpers/output_grammar.txt)
  timeout       no answer within the CPU time limit
  batch-only    with --batch: right when run alone, wrong in a run over
                several files (state carried from one file to the next)
and for the oracles: oracle-disagree (z3 and cvc5 differ), oracle-error
(an oracle rejected the converted file), convert-error, undecided (neither
oracle answered).  Without --hylra and --smt2 only the oracles are compared,
which validates the generator.

hylra-smt2 prints one line, sat, unsat or unknown, and reports a :status that
contradicts its answer on standard error with a non-zero exit status.  Its
outcomes carry the engine's name: online-wrong, offline-crash, ...; unknown
counts as no-verdict, and any line on standard error with a right answer as
bad-answer.  engines-differ: the oracles gave no answer and the two engines
gave different ones.

--record FILE appends one line per run to a campaign record (see
campaign.tsv): date, commit, programs, profile, seeds, counts, times.

Slow instances: every run of a program under test that takes more than
--slow-factor (100) times the CPU time of the fastest oracle that answered,
and more than --slow-min (0.5) CPU seconds, is listed at the end, written to
slow.tsv in the results folder (seed, profile, program, its time, the best
oracle's time; the benchmark is kept as slow-<program>-seedN.smt) and counted
in the record line ("slow N" after the outcomes).  A timeout of ours on an
instance an oracle decides quickly is such a case.

Exit status: 0 when everything agreed (timeouts are listed but do not count
against it), 1 when something did not, 2 on a usage
error, 77 with --skip-missing when z3, hylra or hylra-smt2 is not available
(ctest's skip code).
"""

import argparse
import collections
import os
import shutil
import signal
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import gen_smt1

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import answers, manifest, records  # noqa: E402
from hylratest.oracles import Oracles  # noqa: E402
from hylratest.run import describe, run  # noqa: E402

# outcomes of a program under test that fail a run (timeouts do not)
FAILURES = ("wrong", "wrong-silent", "crash", "no-verdict", "bad-answer", "bad-output", "batch-only")


class InProcessConverter:
    """The SMT-LIB 1 to 2 converter loaded as a module, which saves starting
    an interpreter for every benchmark.  It sets process-wide limits while it
    works, so one conversion runs at a time."""

    def __init__(self, path):
        import importlib.util
        spec = importlib.util.spec_from_file_location("smt1_to_smt2_converter", path)
        self.mod = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(self.mod)
        self.lock = threading.Lock()

    def convert(self, smt1, smt2):
        """None when the converted file is written, else the error text."""
        with open(smt1, encoding="latin-1") as fh:
            text = fh.read()
        with self.lock:
            try:
                out = self.mod.convert_text(text, write_status=False, quiet=True)
            except self.mod.ConvError as ex:
                return "error: %s" % ex
        with open(smt2, "w") as fh:
            fh.write(out)
        return None


class Subject:
    """A program under test: hylra, or hylra-smt2 with one of its engines."""

    def __init__(self, name, cmd, plain, grammar=False):
        self.name = name
        self.cmd = cmd
        self.plain = plain
        self.grammar = grammar

    def outcome_name(self, outcome):
        return outcome if self.name == "hylra" else "%s-%s" % (self.name, outcome)

    def classify(self, r, expected):
        """(outcome, verdict) of a run on one file; with grammar, a right
        answer whose output breaks hylra's output grammar is bad-output."""
        if self.plain:
            return answers.classify_smt2(r, expected)
        outcome, verdict = answers.classify_hylra(r, expected)
        if outcome == "ok" and self.grammar and answers.check_hylra_output(r.stdout, [expected], echo_allowed=True):
            outcome = "bad-output"
        return outcome, verdict


def subjects_of(a):
    subjects = []
    if a.hylra:
        subjects.append(Subject("hylra", [a.hylra], False, a.grammar))
    if a.smt2:
        for e in a.engines.split(","):
            cmd = [a.smt2] if e == "online" else [a.smt2, "--engine=%s" % e]
            subjects.append(Subject(e, cmd, True))
    return subjects


class Runner:
    def __init__(self, args):
        self.a = args
        self.oracles = Oracles(args.timeout, not args.no_cvc5)
        self.subjects = subjects_of(args)
        self.done = 0
        self.stopped = False
        self.counts = collections.Counter()
        self.by_subject = {s.name: collections.Counter() for s in self.subjects}
        self.expected = collections.Counter()
        self.times = collections.defaultdict(float)
        self.problems = []
        self.slow = []
        self.work = tempfile.mkdtemp(prefix="hylra-diff-")
        self.converter = None
        if args.converter.endswith(".py"):
            try:
                self.converter = InProcessConverter(args.converter)
            except Exception:  # an older converter without convert_text: run it as a program
                self.converter = None
        os.makedirs(args.results, exist_ok=True)
        self.summary = os.path.join(args.results, "summary.tsv")
        self.commit = records.current_commit()

    def keep(self, seed, outcome, text, smt2_path, log):
        base = os.path.join(self.a.results, "%s-seed%d" % (outcome, seed))
        with open(base + ".smt", "w", newline="") as fh:
            fh.write(text)
        if smt2_path and os.path.exists(smt2_path):
            shutil.copyfile(smt2_path, base + ".smt2")
        with open(base + ".log", "w") as fh:
            fh.write(log)
        return base + ".smt"

    def report(self, seed, outcome, detail, path):
        line = "%s\tseed %d\t%s\t%s" % (outcome, seed, detail, path)
        self.problems.append(line)
        with open(self.summary, "a") as fh:
            fh.write(line + "\n")
        print("DISAGREEMENT " + line if is_failure(outcome) else "PROBLEM " + line, flush=True)

    def prepare(self, seed):
        """Generate, convert and ask the oracles.  Returns a case: a dict with
        seed, outcome (None while hylra is still to run), expected, text,
        smt1, smt2, log, times."""
        a = self.a
        text = gen_smt1.generate(seed, a.profile)
        smt1 = os.path.join(self.work, "s%d.smt" % seed)
        smt2 = os.path.join(self.work, "s%d.smt2" % seed)
        case = {"seed": seed, "outcome": None, "expected": None, "text": text, "smt1": smt1,
                "smt2": None, "log": "", "times": {}, "verdict": None, "results": {}, "culprit": None}
        with open(smt1, "w", newline="") as fh:
            fh.write(text)
        if self.converter and hasattr(self.converter.mod, "convert_text"):
            problem = self.converter.convert(smt1, smt2)
        else:
            r = run([sys.executable, a.converter, "--no-status", "-q", smt1, smt2], 60)
            problem = None if r.status == 0 else r.stdout + r.stderr
        if problem is not None:
            case.update(outcome="convert-error", log="converter: %s" % problem)
            return case
        case["smt2"] = smt2
        ans = self.oracles.ask(smt2)
        case["log"] = "".join("== %s (%.3fs): %s\n%s\n" % (k, v[1], v[0], v[2]) for k, v in ans.items())
        said = {k: v[0] for k, v in ans.items()}
        case["times"] = {k: v[1] for k, v in ans.items()}
        case["peer_answered"] = {k: v in ("sat", "unsat") for k, v in said.items()}
        decided = {v for v in said.values() if v in ("sat", "unsat")}
        if any(v == "error" for v in said.values()):
            case["outcome"] = "oracle-error"
        elif len(decided) > 1:
            case["outcome"] = "oracle-disagree"
        elif not decided:
            case["outcome"] = "undecided"
        else:
            case["expected"] = decided.pop()
            if not self.subjects:
                case["outcome"] = "oracles-agree"
            else:
                # the programs read the file with the oracles' answer as its :status
                case["text"] = gen_smt1.generate(seed, a.profile, case["expected"])
                with open(smt1, "w", newline="") as fh:
                    fh.write(case["text"])
        return case

    def run_single(self, case, subject=None):
        subject = subject or self.subjects[0]
        r = run(subject.cmd + [case["smt1"]], self.a.timeout)
        name = subject.name
        case["times"][name] = case["times"].get(name, 0.0) + r.cpu
        outcome, verdict = subject.classify(r, case["expected"])
        case["results"][name] = (outcome, verdict)
        case["log"] += "== %s (%.3fs CPU) %s, verdict %s, expected %s\n--- stdout\n%s\n--- stderr\n%s\n" % (
            name, r.cpu, describe(r), verdict, case["expected"], r.stdout[-20000:], r.stderr[-20000:])

    def run_all(self, cases):
        """Every program under test on every case the oracles decided, then
        the case's outcome: ok, or the first program's failure."""
        for subject in self.subjects:
            if subject.name == "hylra":
                self.run_batch(cases)
            else:
                for c in cases:
                    if c["outcome"] is None:
                        self.run_single(c, subject)
        for c in cases:
            if c["outcome"] is not None:
                if c["outcome"] == "undecided":
                    self.compare_engines(c)
                continue
            c["outcome"] = "ok"
            for subject in self.subjects:
                outcome, verdict = c["results"][subject.name]
                if outcome != "ok":
                    c.update(outcome=subject.outcome_name(outcome), verdict=verdict, culprit=subject.name)
                    break

    def compare_engines(self, case):
        """Without an oracle's answer, the online and the offline engine must
        at least agree with each other."""
        engines = [s for s in self.subjects if s.name in ("online", "offline")]
        if len(engines) != 2:
            return
        for s in engines:
            self.run_single(case, s)
        verdicts = {case["results"][s.name][1] for s in engines}
        if len(verdicts) == 2 and None not in verdicts:
            case["outcome"] = "engines-differ"

    def run_batch(self, cases):
        """One hylra run over several files: every file must get its verdict,
        in order.  When the batch fails, each file is run alone; if all pass
        alone, the batch itself is the fault (state carried between files)."""
        todo = [c for c in cases if c["outcome"] is None]
        if not todo:
            return
        if len(todo) == 1:
            self.run_single(todo[0])
            return
        r = run([self.a.hylra] + [c["smt1"] for c in todo], self.a.timeout * len(todo))
        expected = [c["expected"] for c in todo]
        verdicts = answers.VERDICT_RE.findall(r.stdout)
        if (not r.stopped and r.status == 0 and not r.stderr.strip() and verdicts == expected and not (
                self.a.grammar and answers.check_hylra_output(r.stdout, expected, echo_allowed=True))):
            for c in todo:
                c["results"]["hylra"] = ("ok", c["expected"])
                c["times"]["hylra"] = r.cpu / len(todo)
            return
        for c in todo:
            self.run_single(c)
        if all(c["results"]["hylra"][0] == "ok" for c in todo):
            log = "== hylra on %s: %s, verdicts %s, expected %s\n--- stdout\n%s\n--- stderr\n%s\n" % (
                " ".join(os.path.basename(c["smt1"]) for c in todo), describe(r), verdicts, expected,
                r.stdout[-20000:], r.stderr[-20000:])
            for c in todo:
                c["results"]["hylra"] = ("batch-only", c["expected"])
                c["log"] += log

    def finish(self, case):
        seed, outcome, expected = case["seed"], case["outcome"], case["expected"]
        self.counts[outcome] += 1
        for name, (o, _) in case["results"].items():
            self.by_subject[name][o] += 1
        if expected:
            self.expected[expected] += 1
        for k, v in case["times"].items():
            self.times[k] += v
        for name, t, best in records.slow_runs(case["times"], case.get("peer_answered", {}), self.a.slow_factor,
                                       self.a.slow_min):
            self.slow.append((seed, name, t, best))
            records.keep_slow(self.a.results, seed, self.a.profile, name, t, best, case["text"], ".smt")
        if outcome not in ("ok", "oracles-agree") or self.a.keep_all:
            path = self.keep(seed, outcome, case["text"], case["smt2"], case["log"])
            if outcome not in ("ok", "oracles-agree"):
                if outcome == "batch-only":
                    detail = "fine alone, wrong when run after or before others in one run"
                elif expected and case["culprit"]:
                    detail = "expected %s, %s %s" % (expected, case["culprit"], case["verdict"])
                elif outcome == "engines-differ":
                    detail = "no oracle answer; online %s, offline %s" % (
                        case["results"]["online"][1], case["results"]["offline"][1])
                else:
                    detail = case["log"].replace("\n", " ")[:200]
                self.report(seed, outcome, detail, path)
        for f in ("s%d.smt" % seed, "s%d.smt2" % seed):
            try:
                os.remove(os.path.join(self.work, f))
            except OSError:
                pass

    def main(self):
        a = self.a
        seeds = list(range(a.start, a.start + a.count))
        t0 = time.monotonic()
        done = 0
        groups = [seeds[i:i + a.batch] for i in range(0, len(seeds), a.batch)]

        def handle(group):
            cases = [self.prepare(s) for s in group]
            if self.subjects:
                self.run_all(cases)
            return cases

        # A stopped run (Ctrl-C or SIGTERM) still prints and records what it
        # finished: the seeds from the first one on, in order.
        signal.signal(signal.SIGTERM, stop_run)
        try:
            if a.jobs > 1:
                ex = ThreadPoolExecutor(a.jobs)
                try:
                    for cases in ex.map(handle, groups):
                        for c in cases:
                            self.finish(c)
                            done += 1
                            self.progress(done, t0)
                finally:
                    ex.shutdown(wait=False, cancel_futures=True)
            else:
                for g in groups:
                    for c in handle(g):
                        self.finish(c)
                        done += 1
                        self.progress(done, t0)
        except KeyboardInterrupt:
            self.stopped = True
            print("stopped after %d instances" % done, flush=True)
        self.done = done
        shutil.rmtree(self.work, ignore_errors=True)
        secs = time.monotonic() - t0
        self.print_summary(secs)
        if a.record:
            self.record(secs)
        # A run over its time limit is slow, not wrong: it is listed in the
        # summary but does not fail the run.
        bad = sum(v for k, v in self.counts.items()
                  if k not in ("ok", "oracles-agree", "undecided") and not k.endswith("timeout"))
        return 1 if bad else 0

    def progress(self, done, t0):
        if self.a.progress and done % self.a.progress == 0:
            print("progress: %d instances, %.0fs, %s" % (
                done, time.monotonic() - t0, dict(self.counts)), flush=True)

    def print_summary(self, secs):
        a = self.a
        n = sum(self.counts.values())
        print("seeds %d..%d (%d instances, profile %s) in %.1fs" % (
            a.start, a.start + max(self.done, 1) - 1, n, a.profile, secs))
        print("expected verdicts: sat %d, unsat %d" % (self.expected["sat"], self.expected["unsat"]))
        print("outcomes: " + ", ".join("%s %d" % kv for kv in sorted(self.counts.items())))
        for name, counts in self.by_subject.items():
            print("%s: %s" % (name, ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
        if self.times:
            print("total CPU seconds: " + ", ".join("%s %.2f" % kv for kv in sorted(self.times.items())))
        records.print_slow(a, self.slow, self.problems or self.slow)

    def record(self, secs):
        """One line of the campaign record: what ran, on what, and the counts."""
        a = self.a
        oracles = "+".join(k for k in ("z3", "cvc5") if getattr(self.oracles, k))
        records.append_record(a.record, [
            self.commit, ",".join(s.name for s in self.subjects) or "-", oracles, a.profile,
            "%d..%d%s" % (a.start, a.start + self.done - 1, " (stopped)" if self.stopped else ""),
            str(sum(self.counts.values())),
            "sat %d unsat %d" % (self.expected["sat"], self.expected["unsat"]),
            ", ".join("%s %d" % kv for kv in sorted(self.counts.items())) + "; slow %d" % len(self.slow),
            ", ".join("%s %.1f" % kv for kv in sorted(self.times.items())), "%.0f" % secs])


def stop_run(signum, frame):
    raise KeyboardInterrupt


def is_failure(outcome):
    return outcome == "engines-differ" or outcome.split("-", 1)[-1] in FAILURES or outcome in FAILURES


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--hylra", help="hylra executable")
    ap.add_argument("--smt2", help="hylra-smt2 executable (run with each engine of --engines)")
    ap.add_argument("--engines", default="online,offline", help="engines of hylra-smt2 to run")
    ap.add_argument("--start", type=int, default=1, help="first seed")
    ap.add_argument("--count", type=int, default=100, help="number of seeds")
    ap.add_argument("--profile", default="mixed", choices=gen_smt1.PROFILE_CHOICES)
    ap.add_argument("--timeout", type=float, default=20.0, help="CPU seconds per solver run")
    ap.add_argument("--results", default="/tmp/diff-results", help="folder for kept cases")
    ap.add_argument("--converter", default=manifest.CONVERTER)
    ap.add_argument("--no-cvc5", action="store_true", help="use z3 alone as the oracle")
    ap.add_argument("--jobs", type=int, default=1, help="instances run at once")
    ap.add_argument("--grammar", action="store_true",
                    help="check hylra's standard output against its output grammar too")
    ap.add_argument("--batch", type=int, default=1,
                    help="files per hylra run (more than one also checks that nothing carries over)")
    ap.add_argument("--keep-all", action="store_true", help="keep every instance, not only problems")
    ap.add_argument("--progress", type=int, default=0, help="print a progress line every N instances")
    ap.add_argument("--fresh", action="store_true", help="empty the results folder first")
    ap.add_argument("--record", help="append a line with this run's counts to this campaign record")
    ap.add_argument("--slow-factor", type=float, default=100.0,
                    help="list runs slower than this many times the fastest oracle")
    ap.add_argument("--slow-min", type=float, default=0.5, help="... and slower than this many CPU seconds")
    ap.add_argument("--skip-missing", action="store_true",
                    help="exit 77 (skipped) when z3, the converter, hylra or hylra-smt2 is missing")
    a = ap.parse_args(argv)
    sys.setrecursionlimit(20000)
    missing = []
    if not shutil.which("z3"):
        missing.append("z3 is not installed")
    if not os.path.isfile(a.converter):
        missing.append("converter %s not found" % a.converter)
    if a.hylra and not (os.path.isfile(a.hylra) and os.access(a.hylra, os.X_OK)):
        missing.append("hylra executable %s is not built" % a.hylra)
    if a.smt2 and not (os.path.isfile(a.smt2) and os.access(a.smt2, os.X_OK)):
        missing.append("hylra-smt2 executable %s is not built" % a.smt2)
    bad = [e for e in a.engines.split(",") if e not in ("online", "offline")]
    if bad:
        ap.error("unknown engines: " + ", ".join(bad))
    if missing:
        msg = "difftest: skipped: " + "; ".join(missing)
        print(msg, flush=True)
        return 77 if a.skip_missing else 2
    if a.fresh and os.path.isdir(a.results):
        shutil.rmtree(a.results)
    return Runner(a).main()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
