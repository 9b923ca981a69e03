#!/usr/bin/env python3
"""Runs hylra-smt2 on SMT-LIB 1 benchmarks with both engines and checks what a
run must give: one answer line agreeing with the declared status, and, for bad
input, exactly hylra's diagnostic and exit status.

  run_smt1_engines.py cases HYLRA_SMT2 FILE...            declared verdicts, both engines
  run_smt1_engines.py refused HYLRA_SMT2 HYLRA FILE...    same stderr and exit status as hylra
  run_smt1_engines.py mismatch HYLRA_SMT2 FILE...         wrong declared status: a line on stderr, exit 3
  run_smt1_engines.py corpus HYLRA_SMT2 BENCHMARKS KNOWN_SLOW SECONDS
                                                         the collection, online engine, per-file limit
"""
import csv
import os
import re
import subprocess
import sys
import time

ENGINES = ["--engine=online", "--engine=offline"]


def declared_status(path):
    with open(path, encoding="latin-1") as f:
        m = re.search(r":status\s+(sat|unsat|unknown)", f.read())
    return m.group(1) if m else "unknown"


def run(cmd, limit):
    return subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=limit)


def cases(smt2, files):
    failures = []
    for path in files:
        status = declared_status(path)
        for engine in ENGINES:
            r = run([smt2, engine, path], 120)
            answer = r.stdout.strip()
            expected = status if status != "unknown" else None
            if r.returncode != 0 or r.stderr or answer not in ("sat", "unsat") or (expected and answer != expected):
                failures.append(f"{os.path.basename(path)} {engine}: exit {r.returncode}, "
                                f"stdout {r.stdout!r}, stderr {r.stderr!r}, declared {status}")
    return failures


def refused(smt2, hylra, files):
    failures = []
    for path in files:
        ref = run([hylra, path], 60)
        for engine in ENGINES:
            r = run([smt2, engine, path], 60)
            if (r.returncode, r.stderr) != (ref.returncode, ref.stderr) or r.stdout:
                failures.append(f"{os.path.basename(path)} {engine}: exit {r.returncode} stderr {r.stderr!r} "
                                f"stdout {r.stdout!r}; hylra: exit {ref.returncode} stderr {ref.stderr!r}")
    return failures


def mismatch(smt2, files):
    failures = []
    for path in files:
        for engine in ENGINES:
            r = run([smt2, engine, path], 60)
            if r.returncode != 3 or "contradicts the declared status" not in r.stderr or \
                    r.stdout.strip() not in ("sat", "unsat"):
                failures.append(f"{os.path.basename(path)} {engine}: exit {r.returncode} stderr {r.stderr!r}")
    return failures


def corpus(smt2, bench, known_slow_path, seconds):
    known = set()
    with open(known_slow_path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                known.add(line.split()[0])
    failures = []
    solved = total = 0
    with open(os.path.join(bench, "MANIFEST.tsv")) as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t") if r["accepted"] == "yes"]
    for row in rows:
        if row["path"] in known or row["declared_status"] not in ("sat", "unsat"):
            continue
        total += 1
        start = time.time()
        try:
            r = run([smt2, os.path.join(bench, row["path"])], seconds)
        except subprocess.TimeoutExpired:
            failures.append(f"{row['path']}: no answer within {seconds} s")
            continue
        answer = r.stdout.strip()
        if answer != row["declared_status"] or r.returncode != 0:
            failures.append(f"{row['path']}: answer {answer!r} exit {r.returncode} stderr {r.stderr.strip()!r}, "
                            f"declared {row['declared_status']}")
        else:
            solved += 1
        print(f"{time.time() - start:7.2f} s {answer:7} {row['path']}", flush=True)
    print(f"{solved} of {total} answered as declared")
    return failures


def main(argv):
    mode = argv[1]
    if mode == "cases":
        failures = cases(argv[2], argv[3:])
    elif mode == "refused":
        failures = refused(argv[2], argv[3], argv[4:])
    elif mode == "mismatch":
        failures = mismatch(argv[2], argv[3:])
    elif mode == "corpus":
        failures = corpus(argv[2], argv[3], argv[4], float(argv[5]))
    else:
        sys.exit(f"unknown mode {mode}")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
