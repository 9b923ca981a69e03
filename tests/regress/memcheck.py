#!/usr/bin/env python3
"""Runs hylra and hylra-smt2 under valgrind memcheck (or, with --direct, as
they are: for a sanitizer build) over their regression cases and, optionally,
the quick part of the two benchmark collections. A run passes when memcheck
(or the sanitizers) report no error and no definite or possible leak, the
program ends with the expected exit status, and every answer that is known
(declared status, expected output, the peers' answers) is given.

  memcheck.py SUPPRESSIONS REGRESS_DIR [--hylra HYLRA] [--smt2 HYLRA_SMT2]
              [--corpus BENCHMARKS] [--corpus-smt2 BENCHMARKS_SMT2] [--quick SECONDS] [--direct]

REGRESS_DIR holds cases/, refused/, mismatch/ and engines/ (SMT-LIB 1, run
through hylra and through both engines of hylra-smt2) and smt2/cases/ (the
scripted cases of hylra-smt2). --corpus adds every accepted benchmark of the
SMT-LIB 1 collection that hylra solves natively within --quick processor
seconds, --corpus-smt2 every file of the SMT-LIB 2 collection (except those of
smt2/known_slow.txt) that hylra-smt2 answers natively within --quick seconds,
--batch files per process.
Exit status: 0 when every run passed, 1 otherwise, 77 when valgrind is
missing (ctest's skip code).
"""
import argparse
import glob
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import manifest  # noqa: E402
from hylratest.cases import Case  # noqa: E402
from hylratest.run import run as run_program  # noqa: E402

VERDICT = re.compile(r"^VERDICT: (sat|unsat)$", re.M)
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:")
ENGINES = ["--engine=online", "--engine=offline"]


class Run:
    """One process: program, arguments, optional standard input and working
    directory, the exit statuses it may end with, and a check of its standard
    output returning a list of problems."""

    def __init__(self, label, argv, exits, check, stdin=None, cwd=None):
        self.label, self.argv, self.exits, self.check = label, argv, exits, check
        self.stdin, self.cwd = stdin, cwd


def execute(run, suppressions, direct, cpu_limit=600):
    """Problems of one run, under memcheck or (direct) as it is."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".log") as log:
        cmd = run.argv if direct else [
            "valgrind", "--tool=memcheck", "--leak-check=full", "--errors-for-leak-kinds=definite,possible",
            "--error-exitcode=99", f"--suppressions={suppressions}", f"--log-file={log.name}"] + run.argv
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        if not direct:
            # memcheck spends seconds on each gigabyte of reserved stack, and
            # no input here nests deeply.
            env["HYLRA_STACK_MB"] = "64"
        p = run_program(cmd, cpu_limit, input=run.stdin, cwd=run.cwd, env=env)
        report = log.read()
    problems = []
    if direct:
        if SANITIZER_REPORT.search(p.stderr):
            problems.append("sanitizer: " + " | ".join(p.stderr.strip().splitlines()[:4]))
    elif p.status == 99 or not re.search(r"ERROR SUMMARY: 0 errors", report):
        summary = re.findall(r"==\d+== (?:Invalid|Conditional|Use of|Mismatched|\d[\d,]* bytes in).*", report)
        problems.append("memcheck: " + ("; ".join(summary[:3]) or report[-300:]))
    if not problems and (p.stopped or p.status not in run.exits):
        problems.append(f"exit status {p.status}{' (stopped by the limit)' if p.stopped else ''}, expected "
                        f"{sorted(run.exits)}: {p.stderr.strip()[:200]}")
    return problems + run.check(p.stdout)


def answers_check(pattern, expected):
    """A check that the answers matched by `pattern` in standard output come in
    the expected order (None: any answer)."""
    def check(stdout):
        got = pattern.findall(stdout)
        if len(got) != len(expected):
            return [f"{len(got)} answers, expected {len(expected)}"]
        return [f"answer {i + 1}: {g}, expected {w}" for i, (g, w) in enumerate(zip(got, expected))
                if w is not None and g != w]
    return check


def declared(files):
    return [s if s != "unknown" else None for s in map(manifest.declared_status, files)]


def hylra_runs(hylra, regress_dir):
    # Files that end normally share a process: memcheck needs a second or two
    # to start a program, whatever the input.
    cases = sorted(glob.glob(os.path.join(regress_dir, "cases", "*.smt")))
    mismatch = sorted(glob.glob(os.path.join(regress_dir, "mismatch", "*.smt")))
    runs = [Run("hylra cases", [hylra] + cases, {0}, answers_check(VERDICT, declared(cases))),
            Run("hylra mismatch", [hylra] + mismatch, {0}, answers_check(VERDICT, [None] * len(mismatch)))]
    for f in sorted(glob.glob(os.path.join(regress_dir, "refused", "*.smt"))):
        runs.append(Run("hylra " + os.path.basename(f), [hylra, f], {1}, answers_check(VERDICT, [])))
    return runs


SMT2_ANSWER = re.compile(r"^(sat|unsat|unknown)$", re.M)


def outputs_check(cases):
    """A check that the output is that of the scripted cases, one after the other."""
    def check(stdout):
        pos, problems = 0, []
        for c in cases:
            found, _, pos = c.check_output(stdout, pos)
            if found:
                return [f"{c.name}: {found[0]}"]
        if pos != len(stdout):
            problems.append(f"more output than expected: {stdout[pos:pos + 200]!r}")
        return problems
    return check


def smt2_runs(smt2, regress_dir):
    runs = []
    # Scripted cases: those that run from a file with the default options and
    # end normally share one process (each file has its own interpreter);
    # the others run alone as their header says.
    case_dir = os.path.join(regress_dir, "smt2", "cases")
    cases = [Case(path) for path in sorted(glob.glob(os.path.join(case_dir, "*.smt2")))]
    plain = [c for c in cases if not c.args and not c.stdin and c.exit == 0]
    for c in cases:
        if c not in plain:
            argv, stdin = c.command(smt2, [])
            runs.append(Run("hylra-smt2 case " + c.name, argv, {c.exit}, outputs_check([c]), stdin=stdin,
                            cwd=case_dir))
    runs.insert(0, Run("hylra-smt2 cases", [smt2] + [c.name for c in plain], {0}, outputs_check(plain), cwd=case_dir))
    # SMT-LIB 1 benchmarks through both engines.
    smt1 = sorted(glob.glob(os.path.join(regress_dir, "cases", "*.smt")) +
                  glob.glob(os.path.join(regress_dir, "engines", "*.smt")))
    mismatch = sorted(glob.glob(os.path.join(regress_dir, "mismatch", "*.smt")))
    for engine in ENGINES:
        runs.append(Run(f"hylra-smt2 {engine} SMT-LIB 1 cases", [smt2, engine] + smt1, {0},
                        answers_check(SMT2_ANSWER, declared(smt1))))
        runs.append(Run(f"hylra-smt2 {engine} mismatch", [smt2, engine] + mismatch, {3},
                        answers_check(SMT2_ANSWER, [None] * len(mismatch))))
    # A refused benchmark ends the run; refusal comes before the engine, so
    # the files take turns with the engines.
    for i, f in enumerate(sorted(glob.glob(os.path.join(regress_dir, "refused", "*.smt")))):
        engine = ENGINES[i % 2]
        runs.append(Run(f"hylra-smt2 {engine} {os.path.basename(f)}", [smt2, engine, f], {1},
                        answers_check(SMT2_ANSWER, [])))
    return runs


def native_cpu(argv, seconds):
    """(run, processor seconds) of one native run."""
    p = run_program(argv, seconds + 1)
    return p, p.cpu


def batched(items, size):
    return [items[i:i + size] for i in range(0, len(items), size)]


def hylra_corpus_runs(hylra, benchmarks, seconds, batch):
    """The accepted benchmarks hylra solves natively within `seconds`."""
    quick = []
    for relative, want in manifest.known_answers(benchmarks):
        path = os.path.join(benchmarks, relative)
        p, used = native_cpu([hylra, path], seconds)
        if p.status == 0 and used <= seconds:
            quick.append((path, want))
    print(f"memcheck: {len(quick)} quick benchmarks of the SMT-LIB 1 collection")
    return [Run("hylra corpus " + ", ".join(os.path.relpath(p, benchmarks) for p, _ in b), [hylra] + [p for p, _ in b],
                {0}, answers_check(VERDICT, [w for _, w in b])) for b in batched(quick, batch)]


def smt2_corpus_runs(smt2, benchmarks, known_path, seconds, batch):
    """The files of the SMT-LIB 2 collection hylra-smt2 answers natively within
    `seconds`; those ending with status 0 share processes, the others (an
    error or a contradicted status, where the peers agree) run alone."""
    known = manifest.read_known(known_path)
    normal, alone = [], []
    for row in manifest.unlisted(manifest.rows(benchmarks), known):
        path = os.path.join(benchmarks, row["path"])
        expected = manifest.expected_answers(row)
        p, used = native_cpu([smt2, path], seconds)
        if used <= seconds and not p.stopped and p.status in manifest.allowed_exits(row, expected):
            (normal if p.status == 0 else alone).append((row["path"], expected, {p.status}))
    print(f"memcheck: {len(normal) + len(alone)} quick files of the SMT-LIB 2 collection")
    runs = []
    for b in batched(normal, batch) + [[x] for x in alone]:
        runs.append(Run("hylra-smt2 corpus " + ", ".join(p for p, _, _ in b),
                        [smt2] + [os.path.join(benchmarks, p) for p, _, _ in b], b[0][2] if len(b) == 1 else {0},
                        answers_check(SMT2_ANSWER, [e for _, expected, _ in b for e in expected])))
    return runs


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("suppressions")
    ap.add_argument("regress_dir")
    ap.add_argument("--hylra", help="the SMT-LIB 1 program")
    ap.add_argument("--smt2", help="the SMT-LIB 2 program")
    ap.add_argument("--corpus", help="SMT-LIB 1 collection (with MANIFEST.tsv), run through --hylra")
    ap.add_argument("--corpus-smt2", help="SMT-LIB 2 collection (with MANIFEST.tsv), run through --smt2")
    ap.add_argument("--quick", type=float, default=0.2, help="native processor seconds that make a file quick")
    ap.add_argument("--batch", type=int, default=10, help="collection files per process")
    ap.add_argument("--direct", action="store_true",
                    help="run the programs without valgrind (a sanitizer build reports on its own)")
    ap.add_argument("--collections-only", action="store_true", help="leave out the regression cases")
    ap.add_argument("--verbose", action="store_true", help="a line for every run, with its wall-clock time")
    a = ap.parse_args()
    # Some runs change directory.
    a.hylra, a.smt2, a.suppressions = [os.path.abspath(x) if x else None for x in (a.hylra, a.smt2, a.suppressions)]
    if not a.direct and shutil.which("valgrind") is None:
        print("memcheck: valgrind is not installed; skipped")
        return 77

    runs = []
    if a.hylra:
        if not a.collections_only:
            runs += hylra_runs(a.hylra, a.regress_dir)
        if a.corpus:
            runs += hylra_corpus_runs(a.hylra, a.corpus, a.quick, a.batch)
    if a.smt2:
        if not a.collections_only:
            runs += smt2_runs(a.smt2, a.regress_dir)
        if a.corpus_smt2:
            runs += smt2_corpus_runs(a.smt2, a.corpus_smt2, os.path.join(a.regress_dir, "smt2", "known_slow.txt"),
                                     a.quick, a.batch)

    failures = 0
    start = time.time()
    for run in runs:
        began = time.time()
        problems = execute(run, a.suppressions, a.direct)
        if problems:
            failures += 1
            print(f"FAIL {run.label}: {'; '.join(problems)}", flush=True)
        elif a.verbose:
            print(f"ok   {run.label} ({time.time() - began:.0f} s)", flush=True)
    tool = "sanitizer build" if a.direct else "memcheck"
    print(f"{tool}: {len(runs)} runs, {failures} failed, {time.time() - start:.0f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
