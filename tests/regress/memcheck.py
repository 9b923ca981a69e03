#!/usr/bin/env python3
"""Runs hylra under valgrind memcheck over the regression benchmarks and,
optionally, the quick part of the real benchmark collection. A run passes when
memcheck reports no error and no definite or possible leak, hylra ends with
the expected exit status (1 for the refused inputs, 0 otherwise), and a
benchmark with a declared sat or unsat status gets that verdict.

  memcheck.py HYLRA SUPPRESSIONS REGRESS_DIR [--corpus BENCHMARKS] [--quick SECONDS]

REGRESS_DIR holds cases/, refused/ and mismatch/. With --corpus, every
accepted benchmark that hylra solves natively within --quick processor seconds
runs under memcheck too, --batch files per process.
Exit status: 0 when every run passed, 1 otherwise, 77 when valgrind is
missing (ctest's skip code).
"""
import argparse
import glob
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_regress import declared_status, known_answers  # noqa: E402

VERDICT = re.compile(r"^VERDICT: (sat|unsat)$", re.M)


def cpu_limited(seconds):
    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (seconds, seconds + 5))
    return limit


def memcheck(hylra, suppressions, files, expected_exit, verdicts, cpu_limit=600):
    """Problems of one memcheck run of hylra over files; verdicts lists the
    expected verdict per file (None: not checked)."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".log") as log:
        cmd = ["valgrind", "--tool=memcheck", "--leak-check=full", "--errors-for-leak-kinds=definite,possible",
               "--error-exitcode=99", f"--suppressions={suppressions}", f"--log-file={log.name}", hylra] + files
        p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", preexec_fn=cpu_limited(cpu_limit))
        report = log.read()
    problems = []
    if p.returncode == 99 or not re.search(r"ERROR SUMMARY: 0 errors", report):
        summary = re.findall(r"==\d+== (?:Invalid|Conditional|Use of|Mismatched|\d[\d,]* bytes in).*", report)
        problems.append("memcheck: " + ("; ".join(summary[:3]) or report[-300:]))
    elif p.returncode != expected_exit:
        problems.append(f"exit status {p.returncode}, expected {expected_exit}")
    got = VERDICT.findall(p.stdout)
    for i, want in enumerate(verdicts):
        if want is not None and (i >= len(got) or got[i] != want):
            problems.append(f"file {i + 1}: verdict {got[i] if i < len(got) else None}, expected {want}")
    return problems


def quick_corpus(hylra, benchmarks, seconds):
    """(path, expected verdict) of the accepted benchmarks hylra solves natively
    within `seconds` of processor time."""
    quick = []
    for relative, want in known_answers(benchmarks):
        path = os.path.join(benchmarks, relative)
        start = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
        p = subprocess.run([hylra, path], capture_output=True, text=True, errors="replace",
                           preexec_fn=cpu_limited(max(1, int(seconds) + 1)))
        used = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - start
        if p.returncode == 0 and used <= seconds:
            quick.append((path, want))
    return quick


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("hylra")
    ap.add_argument("suppressions")
    ap.add_argument("regress_dir")
    ap.add_argument("--corpus", help="benchmark collection (with MANIFEST.tsv)")
    ap.add_argument("--quick", type=float, default=0.2, help="native processor seconds that make a benchmark quick")
    ap.add_argument("--batch", type=int, default=10, help="corpus files per memcheck run")
    a = ap.parse_args()
    if shutil.which("valgrind") is None:
        print("memcheck: valgrind is not installed; skipped")
        return 77

    # Files that end normally share a process: memcheck needs seconds to start
    # hylra (it shadows the whole reserved stack), whatever the input.
    runs = []  # (label, files, expected exit status, expected verdicts)
    cases = sorted(glob.glob(os.path.join(a.regress_dir, "cases", "*.smt")))
    runs.append(("cases", cases, 0, [s if s != "unknown" else None for s in map(declared_status, cases)]))
    mismatch = sorted(glob.glob(os.path.join(a.regress_dir, "mismatch", "*.smt")))
    runs.append(("mismatch", mismatch, 0, [None] * len(mismatch)))
    for f in sorted(glob.glob(os.path.join(a.regress_dir, "refused", "*.smt"))):
        runs.append((os.path.basename(f), [f], 1, []))
    if a.corpus:
        quick = quick_corpus(a.hylra, a.corpus, a.quick)
        print(f"memcheck: {len(quick)} quick benchmarks of the collection")
        for i in range(0, len(quick), a.batch):
            batch = quick[i:i + a.batch]
            label = "corpus " + ", ".join(os.path.relpath(p, a.corpus) for p, _ in batch)
            runs.append((label, [p for p, _ in batch], 0, [w for _, w in batch]))

    failures = 0
    start = time.time()
    for label, files, exit_status, verdicts in runs:
        problems = memcheck(a.hylra, a.suppressions, files, exit_status, verdicts)
        if problems:
            failures += 1
            print(f"FAIL {label}: {'; '.join(problems)}", flush=True)
    print(f"memcheck: {len(runs)} runs, {failures} failed, {time.time() - start:.0f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
