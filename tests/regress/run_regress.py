#!/usr/bin/env python3
"""Runs hylra on hand-written and real benchmarks and checks what a run must
give: the declared verdict, nothing on standard error, exit status 0, and a
standard output made only of the lines a run writes (hylra's output grammar).
Every run is limited in processor time.

  run_regress.py case HYLRA FILE...        each file alone
  run_regress.py together HYLRA FILE...    all files in one run (running totals)
  run_regress.py refused HYLRA FILE...     benchmarks outside linear arithmetic
  run_regress.py mismatch HYLRA FILE...    benchmarks declaring the wrong status
  run_regress.py corpus HYLRA BENCHMARKS KNOWN_SLOW
  run_regress.py quick HYLRA BENCHMARKS SECONDS   the benchmarks solved within SECONDS
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import manifest  # noqa: E402
from hylratest.answers import check_hylra_output  # noqa: E402
from hylratest.run import describe, run  # noqa: E402

# Processor seconds of a run over the hand-written benchmarks (each takes a
# fraction of a second).
CASE_CPU = 60


def check_run(hylra, files):
    statuses = [manifest.declared_status(f) for f in files]
    return check_output_and_end(run([hylra] + files, CASE_CPU), statuses)


def check_output_and_end(r, statuses, echo_allowed=False):
    """The grammar and verdicts of a run's output, exit status 0, nothing on
    standard error."""
    problems = check_hylra_output(r.stdout, statuses, echo_allowed)
    if r.status != 0 or r.stopped:
        problems.append(describe(r))
    if r.stderr:
        problems.append(f"standard error: {r.stderr.strip()[:300]!r}")
    return problems


def expected_refusal(path):
    with open(path) as f:
        m = re.search(r':notes\s+"expect: ([^"]*)"', f.read())
    return m.group(1) if m else None


def check_refused(hylra, path):
    r = run([hylra, path], CASE_CPU)
    problems = []
    expected = expected_refusal(path)
    if r.status != 1:
        problems.append(f"{describe(r)}, expected exit status 1")
    lines = r.stderr.splitlines()
    if len(lines) != 1 or expected is None or expected not in lines[0]:
        problems.append(f"standard error {r.stderr!r}, expected one line with {expected!r}")
    if "VERDICT" in r.stdout:
        problems.append("a verdict was printed")
    return problems


def check_mismatch(hylra, files):
    """Each file with a sat or unsat status declares the opposite of its answer:
    one "BAD ANSWER" for each of them on standard error (none for an unknown
    status), and every file still gets its verdict and times line."""
    r = run([hylra] + files, CASE_CPU)
    flipped = {"sat": "unsat", "unsat": "sat", "unknown": "unknown"}
    statuses = [manifest.declared_status(f) for f in files]
    problems = check_hylra_output(r.stdout, [flipped[s] for s in statuses])
    if r.status != 0 or r.stopped:
        problems.append(describe(r))
    wrong = sum(s != "unknown" for s in statuses)
    if r.stderr.splitlines() != ["BAD ANSWER"] * wrong:
        problems.append(f"standard error {r.stderr!r}, expected {wrong} BAD ANSWER lines")
    return problems


def corpus(hylra, benchmarks, known_slow_file):
    """Every accepted benchmark with a declared sat or unsat status, apart from
    the files listed (with their reason) as not yet solved in time."""
    known_slow = manifest.read_known(known_slow_file)
    rows = [r for r in manifest.rows(benchmarks, accepted_only=True) if r["declared_status"] in ("sat", "unsat")]
    failures = 0
    for row in manifest.unlisted(rows, known_slow, lambda path, reason: print(f"NOT RUN {path}: {reason}")):
        path = row["path"]
        # Processor time, generous against the reference time.
        cpu_limit = int(max(30.0, 20 * float(row["cvc4_seconds"] or 1)))
        start = time.time()
        r = run([hylra, os.path.join(benchmarks, path)], cpu_limit)
        if r.stopped or r.status < 0:
            print(f"FAIL {path}: {describe(r)} (processor limit {cpu_limit} s)")
            failures += 1
            continue
        # Benchmarks may hold characters that the lexer echoes before the run's own lines.
        problems = check_output_and_end(r, [row["declared_status"]], echo_allowed=True)
        status = "FAIL" if problems else "ok"
        print(f"{status} {path} {time.time() - start:.2f}s {'; '.join(problems)}")
        failures += bool(problems)
    return failures


def quick_corpus(hylra, benchmarks, seconds):
    """Every accepted benchmark with a known answer (declared, or cvc4's) that
    hylra finishes within `seconds` of processor time must give that answer,
    exit 0 and write nothing on standard error (where a sanitizer reports).
    Runs stopped by the limit are counted, not failed: this mode is for
    instrumented builds, several times slower than the optimised one."""
    failures = ran = stopped = 0
    for path, want in manifest.known_answers(benchmarks):
        r = run([hylra, os.path.join(benchmarks, path)], seconds, wall=20 * seconds)
        if r.stopped:
            stopped += 1
            continue
        ran += 1
        problems = check_output_and_end(r, [want], echo_allowed=True)
        if problems:
            failures += 1
            print(f"FAIL {path}: {'; '.join(problems)}")
    print(f"quick corpus: {ran} benchmarks checked, {failures} failed, {stopped} stopped at {seconds} s")
    return failures


def main(argv):
    mode, hylra, args = argv[1], argv[2], argv[3:]
    if mode == "corpus":
        return 1 if corpus(hylra, args[0], args[1]) else 0
    if mode == "quick":
        return 1 if quick_corpus(hylra, args[0], int(args[1])) else 0
    problems = []
    if mode == "case":
        for f in args:
            problems += [f"{os.path.basename(f)}: {p}" for p in check_run(hylra, [f])]
    elif mode == "together":
        problems = check_run(hylra, args)
    elif mode == "refused":
        for f in args:
            problems += [f"{os.path.basename(f)}: {p}" for p in check_refused(hylra, f)]
    elif mode == "mismatch":
        problems = check_mismatch(hylra, args)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
