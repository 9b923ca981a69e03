#!/usr/bin/env python3
"""Runs hylra on hand-written and real benchmarks and checks what a run must
give: the declared verdict, nothing on standard error, exit status 0, and a
standard output made only of the lines a run writes.

  run_regress.py case HYLRA FILE...        each file alone
  run_regress.py together HYLRA FILE...    all files in one run (running totals)
  run_regress.py refused HYLRA FILE...     benchmarks outside linear arithmetic
  run_regress.py mismatch HYLRA FILE...    benchmarks declaring the wrong status
  run_regress.py corpus HYLRA BENCHMARKS KNOWN_SLOW
  run_regress.py quick HYLRA BENCHMARKS SECONDS   the benchmarks solved within SECONDS
"""
import csv
import os
import re
import resource
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from output_grammar import OutputGrammar  # noqa: E402

GRAMMAR = OutputGrammar()


def declared_status(path):
    with open(path, encoding="latin-1") as f:
        m = re.search(r":status\s+(sat|unsat|unknown)", f.read())
    return m.group(1) if m else "unknown"


def run(hylra, files, limit, cpu_limit=None):
    """Runs hylra; cpu_limit (seconds of processor time) stops a run that takes
    too long on any machine load, where the wall-clock limit is only a backstop."""
    def limit_cpu():
        if cpu_limit is not None:
            resource.setrlimit(resource.RLIMIT_CPU, (cpu_limit, cpu_limit + 5))
    return subprocess.run([hylra] + files, capture_output=True, text=True, errors="replace", timeout=limit,
                          preexec_fn=limit_cpu)


def check_output(stdout, statuses, echo_allowed=False):
    """Problems with a run's standard output, given the files' declared statuses."""
    problems = []
    verdicts, totals = [], []
    if echo_allowed:
        # The lexer echoes stray characters while the file is read, before
        # the first round of the loop; from there on every line is checked.
        start = stdout.find("SMT loop\n")
        stdout = stdout[start:] if start >= 0 else ""
    codes = []
    for line in stdout.splitlines():
        code, m = GRAMMAR.match(line)
        if code is None:
            problems.append(f"unexpected output line: {line!r}")
            continue
        codes.append(code)
        if code == "X":
            totals.append(tuple(float(x) for x in m.groups()))
        elif code == "V":
            verdicts.append(m.group(1))
    if not problems and not GRAMMAR.is_files("".join(codes)):
        problems.append(f"output lines out of order (line codes {''.join(codes)})")
    if len(verdicts) != len(statuses) or len(totals) != len(statuses):
        problems.append(f"{len(verdicts)} verdicts and {len(totals)} times lines for {len(statuses)} files")
    for i, (verdict, status) in enumerate(zip(verdicts, statuses)):
        if status in ("sat", "unsat") and verdict != status:
            problems.append(f"file {i + 1}: verdict {verdict}, declared {status}")
    for before, after in zip(totals, totals[1:]):
        if any(a < b for a, b in zip(after, before)):
            problems.append(f"running totals went down: {before} then {after}")
    return problems


def check_run(hylra, files, limit=60):
    statuses = [declared_status(f) for f in files]
    p = run(hylra, files, limit)
    problems = check_output(p.stdout, statuses)
    if p.returncode != 0:
        problems.append(f"exit status {p.returncode}")
    if p.stderr:
        problems.append(f"standard error: {p.stderr.strip()[:300]!r}")
    return problems


def expected_refusal(path):
    with open(path) as f:
        m = re.search(r':notes\s+"expect: ([^"]*)"', f.read())
    return m.group(1) if m else None


def check_refused(hylra, path):
    p = run(hylra, [path], 60)
    problems = []
    expected = expected_refusal(path)
    if p.returncode != 1:
        problems.append(f"exit status {p.returncode}, expected 1")
    lines = p.stderr.splitlines()
    if len(lines) != 1 or expected is None or expected not in lines[0]:
        problems.append(f"standard error {p.stderr!r}, expected one line with {expected!r}")
    if "VERDICT" in p.stdout:
        problems.append("a verdict was printed")
    return problems


def check_mismatch(hylra, files):
    """Each file with a sat or unsat status declares the opposite of its answer:
    one "BAD ANSWER" for each of them on standard error (none for an unknown
    status), and every file still gets its verdict and times line."""
    p = run(hylra, files, 60)
    flipped = {"sat": "unsat", "unsat": "sat", "unknown": "unknown"}
    statuses = [declared_status(f) for f in files]
    problems = check_output(p.stdout, [flipped[s] for s in statuses])
    if p.returncode != 0:
        problems.append(f"exit status {p.returncode}")
    wrong = sum(s != "unknown" for s in statuses)
    if p.stderr.splitlines() != ["BAD ANSWER"] * wrong:
        problems.append(f"standard error {p.stderr!r}, expected {wrong} BAD ANSWER lines")
    return problems


def corpus(hylra, benchmarks, known_slow_file):
    """Every accepted benchmark with a declared sat or unsat status, apart from
    the files listed (with their reason) as not yet solved in time."""
    known_slow = {}
    with open(known_slow_file) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                path, _, reason = line.partition(" ")
                known_slow[path] = reason.strip()
    with open(os.path.join(benchmarks, "MANIFEST.tsv"), newline="") as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t")
                if r["accepted"] == "yes" and r["declared_status"] in ("sat", "unsat")]
    failures = 0
    for r in rows:
        path = r["path"]
        if path in known_slow:
            print(f"NOT RUN {path}: {known_slow[path]}")
            continue
        # Processor time, generous against the reference time; wall time only as a backstop.
        cpu_limit = int(max(30.0, 20 * float(r["cvc4_seconds"] or 1)))
        start = time.time()
        try:
            p = run(hylra, [os.path.join(benchmarks, path)], 10 * cpu_limit, cpu_limit)
        except subprocess.TimeoutExpired:
            print(f"FAIL {path}: no answer within {10 * cpu_limit} s of wall-clock time")
            failures += 1
            continue
        if p.returncode < 0:
            print(f"FAIL {path}: ended by signal {-p.returncode} (processor limit {cpu_limit} s)")
            failures += 1
            continue
        # Benchmarks may hold characters that the lexer echoes before the run's own lines.
        problems = check_output(p.stdout, [r["declared_status"]], echo_allowed=True)
        if p.returncode != 0:
            problems.append(f"exit status {p.returncode}")
        if p.stderr:
            problems.append(f"standard error: {p.stderr.strip()[:300]!r}")
        status = "FAIL" if problems else "ok"
        print(f"{status} {path} {time.time() - start:.2f}s {'; '.join(problems)}")
        failures += bool(problems)
    return failures


def known_answers(benchmarks):
    """(path relative to the collection, answer) of every accepted benchmark
    whose answer is known: the declared status, or else cvc4's."""
    with open(os.path.join(benchmarks, "MANIFEST.tsv"), newline="") as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t") if r["accepted"] == "yes"]
    answers = []
    for r in rows:
        want = r["declared_status"] if r["declared_status"] in ("sat", "unsat") else r["cvc4_answer"]
        if want in ("sat", "unsat"):
            answers.append((r["path"], want))
    return answers


def quick_corpus(hylra, benchmarks, seconds):
    """Every accepted benchmark with a known answer (declared, or cvc4's) that
    hylra finishes within `seconds` of processor time must give that answer,
    exit 0 and write nothing on standard error (where a sanitizer reports).
    Runs stopped by the limit are counted, not failed: this mode is for
    instrumented builds, several times slower than the optimised one."""
    failures = ran = stopped = 0
    for path, want in known_answers(benchmarks):
        try:
            p = run(hylra, [os.path.join(benchmarks, path)], 20 * seconds, seconds)
        except subprocess.TimeoutExpired:  # wall-clock backstop on a loaded machine
            stopped += 1
            continue
        if p.returncode in (-signal.SIGXCPU, -signal.SIGKILL):
            stopped += 1
            continue
        ran += 1
        problems = check_output(p.stdout, [want], echo_allowed=True)
        if p.returncode != 0:
            problems.append(f"exit status {p.returncode}")
        if p.stderr:
            problems.append(f"standard error: {p.stderr.strip()[:300]!r}")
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
