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
  ok            same verdict as the oracles, exit status 0, no "BAD ANSWER"
  wrong         a verdict other than the oracles' (wrong-silent: and no
                "BAD ANSWER" for it, although :status says otherwise)
  crash         ended by a signal or with a non-zero exit status
  no-verdict    exit status 0 but no "VERDICT: sat|unsat" line
  bad-answer    "BAD ANSWER" printed for a verdict that matches :status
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
import datetime
import math
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_smt1  # noqa: E402

DEFAULT_CONVERTER = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "tools",
                                                  "smt1_to_smt2.py"))
VERDICT_RE = re.compile(r"VERDICT: (sat|unsat)\b")
# outcomes of a program under test that fail a run (timeouts do not)
FAILURES = ("wrong", "wrong-silent", "crash", "no-verdict", "bad-answer", "batch-only")
PEERS = ("z3", "cvc5")


def slow_runs(times, peer_answered, factor, minimum):
    """[(program, its seconds, best peer's seconds)] for the programs under
    test in `times` slower than `factor` times the fastest peer that answered
    (and slower than `minimum` seconds)."""
    peers = [times[p] for p in PEERS if p in times and peer_answered.get(p)]
    if not peers:
        return []
    best = min(peers)
    return [(name, t, best) for name, t in sorted(times.items())
            if name not in PEERS and t > minimum and t > factor * best]


RECORD_HEADER = ("date_utc\tcommit\tprograms\toracles\tprofile\tseeds\tinstances\texpected"
                 "\toutcomes\tcpu_seconds\twall_seconds\n")


def append_record(path, fields):
    """Appends one line to the campaign record at path (with the header when
    the file is new); fields from the date and commit to the wall time."""
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M")
    new = not os.path.exists(path)
    with open(path, "a") as fh:
        if new:
            fh.write(RECORD_HEADER)
        fh.write("\t".join([now] + fields) + "\n")


def keep_slow(results, seed, profile, name, t, best, text, suffix):
    """Keeps the input of a slow run beside slow.tsv, adds its line and says so."""
    with open(os.path.join(results, "slow-%s-seed%d%s" % (name, seed, suffix)), "w", newline="") as fh:
        fh.write(text)
    with open(os.path.join(results, "slow.tsv"), "a") as fh:
        fh.write("%d\t%s\t%s\t%.2f\t%.3f\n" % (seed, profile, name, t, best))
    print("SLOW seed %d: %s %.2fs, best oracle %.3fs" % (seed, name, t, best), flush=True)


def print_slow(a, slow, kept):
    """The end-of-run list of slow runs; `kept` when inputs were kept."""
    print("slow instances (over %gx the best oracle and %gs): %d" % (a.slow_factor, a.slow_min, len(slow)))
    for seed, name, t, best in slow:
        print("  seed %d\t%s\t%.2fs\tbest oracle %.3fs" % (seed, name, t, best))
    if kept:
        print("results kept in %s (summary.tsv, slow.tsv)" % a.results)


def run(cmd, timeout, stdin=None):
    """Run cmd with a limit of `timeout` CPU seconds (and a generous wall-clock
    limit, for a process that sleeps).  Returns (exit status, or None when a
    limit stopped it; stdout; stderr; CPU seconds).  CPU time, unlike wall
    time, does not depend on how loaded the machine is.  `stdin`: a file to
    read standard input from (default: none)."""
    cpu_limit = max(1, int(math.ceil(timeout)))

    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (cpu_limit, cpu_limit + 2))

    for attempt in range(10):
        try:
            with open(stdin or os.devnull, "rb") as inp:
                p = subprocess.Popen(cmd, stdin=inp, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=limit)
            break
        except OSError:
            # e.g. the executable is being relinked at this moment
            if attempt == 9:
                raise
            time.sleep(3)
    chunks = {}

    def drain(name, pipe):
        chunks[name] = pipe.read()
        pipe.close()

    readers = [threading.Thread(target=drain, args=("out", p.stdout)),
               threading.Thread(target=drain, args=("err", p.stderr))]
    for t in readers:
        t.start()
    deadline = time.monotonic() + 10 * timeout + 60
    killed = False
    for t in readers:
        t.join(max(0.0, deadline - time.monotonic()))
        if t.is_alive() and not killed:
            p.kill()
            killed = True
    for t in readers:
        t.join()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    cpu = usage.ru_utime + usage.ru_stime
    out = chunks.get("out", b"").decode(errors="replace")
    err = chunks.get("err", b"").decode(errors="replace")
    rc = p.returncode
    if killed or rc == -signal.SIGXCPU or (rc == -signal.SIGKILL and cpu >= 0.9 * cpu_limit):
        rc = None
    return rc, out, err, cpu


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


def oracle_answer(rc, out, err):
    """sat, unsat, unknown (also for a timeout) or error."""
    if rc is None:
        return "unknown"
    first = out.strip().split("\n", 1)[0].strip() if out.strip() else ""
    if first in ("sat", "unsat"):
        return first
    if "timeout" in out.lower() or "timeout" in err.lower():
        return "unknown"
    if "error" in out.lower() or "error" in err.lower() or (rc != 0 and first != "unknown"):
        return "error"
    return "unknown"


class Oracles:
    def __init__(self, timeout, use_cvc5=True):
        self.timeout = timeout
        self.z3 = shutil.which("z3")
        self.cvc5 = shutil.which("cvc5") if use_cvc5 else None

    def ask(self, smt2):
        """{name: (answer, seconds)} for each installed oracle."""
        res = {}
        if self.z3:
            rc, out, err, dt = run([self.z3, "-smt2", smt2], self.timeout)
            res["z3"] = (oracle_answer(rc, out, err), dt, out + err)
        if self.cvc5:
            rc, out, err, dt = run([self.cvc5, "--lang", "smt2", smt2], self.timeout)
            res["cvc5"] = (oracle_answer(rc, out, err), dt, out + err)
        return res


# characters the SMT-LIB 1 lexer echoes to standard output (it ignores them)
ECHOED = gen_smt1.JUNK_CHARS + ";\r\t "


def plain_answer(out):
    """hylra-smt2's answer: its last line, after the characters that reading
    an SMT-LIB 1 file echoes before it; None when that is not an answer."""
    lines = [l for l in out.split("\n") if l.strip(ECHOED)]
    last = lines[-1].strip(ECHOED) if lines else ""
    return last if last in ("sat", "unsat", "unknown") else None


def classify_smt2(rc, out, err, expected):
    """(outcome, verdict) for one hylra-smt2 run on a file whose :status is
    expected (None: no :status, only a crash or a missing answer counts)."""
    if rc is None:
        return "timeout", None
    answer = plain_answer(out)
    verdict = answer if answer in ("sat", "unsat") else None
    if rc < 0:
        return "crash", verdict
    if verdict is None:
        return ("crash" if rc != 0 else "no-verdict"), answer
    if expected is not None and verdict != expected:
        # the declared :status must make it say so and exit non-zero
        return ("wrong" if rc != 0 and err.strip() else "wrong-silent"), verdict
    if rc != 0:
        return "crash", verdict
    if err.strip():
        return "bad-answer", verdict
    return "ok", verdict


class Subject:
    """A program under test: hylra, or hylra-smt2 with one of its engines."""

    def __init__(self, name, cmd, plain):
        self.name = name
        self.cmd = cmd
        self.plain = plain

    def outcome_name(self, outcome):
        return outcome if self.name == "hylra" else "%s-%s" % (self.name, outcome)

    def classify(self, rc, out, err, expected):
        if self.plain:
            return classify_smt2(rc, out, err, expected)
        outcome, verdict = classify_hylra(rc, out, err, expected)
        if outcome == "wrong" and "BAD ANSWER" not in err:
            outcome = "wrong-silent"  # a wrong verdict, and no "BAD ANSWER" for it either
        return outcome, verdict


def subjects_of(a):
    subjects = []
    if a.hylra:
        subjects.append(Subject("hylra", [a.hylra], False))
    if a.smt2:
        for e in a.engines.split(","):
            cmd = [a.smt2] if e == "online" else [a.smt2, "--engine=%s" % e]
            subjects.append(Subject(e, cmd, True))
    return subjects


def classify_hylra(rc, out, err, expected):
    """(outcome, verdict) for one hylra run on a file whose :status is expected."""
    if rc is None:
        return "timeout", None
    m = VERDICT_RE.findall(out)
    verdict = m[-1] if m else None
    if rc != 0:
        return "crash", verdict
    if verdict is None:
        return "no-verdict", None
    if verdict != expected:
        return "wrong", verdict
    if "BAD ANSWER" in err:
        return "bad-answer", verdict
    return "ok", verdict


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
        self.commit = current_commit()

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
            rc, out, err, _ = run([sys.executable, a.converter, "--no-status", "-q", smt1, smt2], 60)
            problem = None if rc == 0 else out + err
        if problem is not None:
            case.update(outcome="convert-error", log="converter: %s" % problem)
            return case
        case["smt2"] = smt2
        ans = self.oracles.ask(smt2)
        case["log"] = "".join("== %s (%.3fs): %s\n%s\n" % (k, v[1], v[0], v[2]) for k, v in ans.items())
        answers = {k: v[0] for k, v in ans.items()}
        case["times"] = {k: v[1] for k, v in ans.items()}
        case["peer_answered"] = {k: v in ("sat", "unsat") for k, v in answers.items()}
        decided = {v for v in answers.values() if v in ("sat", "unsat")}
        if any(v == "error" for v in answers.values()):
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
        rc, out, err, dt = run(subject.cmd + [case["smt1"]], self.a.timeout)
        name = subject.name
        case["times"][name] = case["times"].get(name, 0.0) + dt
        outcome, verdict = subject.classify(rc, out, err, case["expected"])
        case["results"][name] = (outcome, verdict)
        case["log"] += "== %s (%.3fs CPU) exit %s, verdict %s, expected %s\n--- stdout\n%s\n--- stderr\n%s\n" % (
            name, dt, rc, verdict, case["expected"], out[-20000:], err[-20000:])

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
        rc, out, err, dt = run([self.a.hylra] + [c["smt1"] for c in todo], self.a.timeout * len(todo))
        verdicts = VERDICT_RE.findall(out)
        bad = err.count("BAD ANSWER")
        if rc == 0 and bad == 0 and verdicts == [c["expected"] for c in todo]:
            for c in todo:
                c["results"]["hylra"] = ("ok", c["expected"])
                c["times"]["hylra"] = dt / len(todo)
            return
        for c in todo:
            self.run_single(c)
        if all(c["results"]["hylra"][0] == "ok" for c in todo):
            log = "== hylra on %s: exit %s, verdicts %s, expected %s\n--- stdout\n%s\n--- stderr\n%s\n" % (
                " ".join(os.path.basename(c["smt1"]) for c in todo), rc, verdicts,
                [c["expected"] for c in todo], out[-20000:], err[-20000:])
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
        for name, t, best in slow_runs(case["times"], case.get("peer_answered", {}), self.a.slow_factor,
                                       self.a.slow_min):
            self.slow.append((seed, name, t, best))
            keep_slow(self.a.results, seed, self.a.profile, name, t, best, case["text"], ".smt")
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
        print_slow(a, self.slow, self.problems or self.slow)

    def record(self, secs):
        """One line of the campaign record: what ran, on what, and the counts."""
        a = self.a
        oracles = "+".join(k for k in ("z3", "cvc5") if getattr(self.oracles, k))
        append_record(a.record, [
            self.commit, ",".join(s.name for s in self.subjects) or "-", oracles, a.profile,
            "%d..%d%s" % (a.start, a.start + self.done - 1, " (stopped)" if self.stopped else ""),
            str(sum(self.counts.values())),
            "sat %d unsat %d" % (self.expected["sat"], self.expected["unsat"]),
            ", ".join("%s %d" % kv for kv in sorted(self.counts.items())) + "; slow %d" % len(self.slow),
            ", ".join("%s %.1f" % kv for kv in sorted(self.times.items())), "%.0f" % secs])


def current_commit():
    """The checked-out commit, read when a run starts (the code it runs), with
    "+" when the fuzzing tools have changes not yet committed."""
    def git(*args):
        try:
            return subprocess.run(["git", "-C", HERE] + list(args), stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True).stdout.strip()
        except OSError:
            return ""
    commit = git("rev-parse", "--short", "HEAD") or "-"
    changed = git("status", "--porcelain", "--", HERE, os.path.join(HERE, "..", "regress", "smt2", "smt2check.py"))
    if any(l.strip() and not l.endswith("campaign.tsv") for l in changed.splitlines()):
        commit += "+"
    return commit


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
    ap.add_argument("--converter", default=os.environ.get("HYLRA_SMT1_TO_SMT2", DEFAULT_CONVERTER))
    ap.add_argument("--no-cvc5", action="store_true", help="use z3 alone as the oracle")
    ap.add_argument("--jobs", type=int, default=1, help="instances run at once")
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
