#!/usr/bin/env python3
"""Runs hylra-smt2 on SMT-LIB 1 benchmarks with both engines and checks what a
run must give: one answer line agreeing with the declared status, and, for bad
input, exactly hylra's diagnostic and exit status. Every run is limited in
processor time.

  run_smt1_engines.py cases HYLRA_SMT2 FILE...            declared verdicts, both engines
  run_smt1_engines.py refused HYLRA_SMT2 HYLRA FILE...    same stderr and exit status as hylra
  run_smt1_engines.py mismatch HYLRA_SMT2 FILE...         wrong declared status: a line on stderr, exit 3
  run_smt1_engines.py corpus HYLRA_SMT2 BENCHMARKS KNOWN_SLOW SECONDS
                                                         the collection, online engine, SECONDS of
                                                         processor time per file
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import manifest  # noqa: E402
from hylratest.run import describe, run  # noqa: E402

ENGINES = ["--engine=online", "--engine=offline"]
# Processor seconds of a run over one hand-written benchmark.
CASE_CPU = 60


def cases(smt2, files):
    failures = []
    for path in files:
        status = manifest.declared_status(path)
        for engine in ENGINES:
            r = run([smt2, engine, path], CASE_CPU)
            answer = r.stdout.strip()
            expected = status if status != "unknown" else None
            if r.status != 0 or r.stopped or r.stderr or answer not in ("sat", "unsat") or (
                    expected and answer != expected):
                failures.append(f"{os.path.basename(path)} {engine}: {describe(r)}, "
                                f"stdout {r.stdout!r}, stderr {r.stderr!r}, declared {status}")
    return failures


def refused(smt2, hylra, files):
    failures = []
    for path in files:
        ref = run([hylra, path], CASE_CPU)
        for engine in ENGINES:
            r = run([smt2, engine, path], CASE_CPU)
            if (r.status, r.stderr) != (ref.status, ref.stderr) or r.stdout:
                failures.append(f"{os.path.basename(path)} {engine}: {describe(r)} stderr {r.stderr!r} "
                                f"stdout {r.stdout!r}; hylra: {describe(ref)} stderr {ref.stderr!r}")
    return failures


def mismatch(smt2, files):
    failures = []
    for path in files:
        for engine in ENGINES:
            r = run([smt2, engine, path], CASE_CPU)
            if r.status != 3 or "contradicts the declared status" not in r.stderr or \
                    r.stdout.strip() not in ("sat", "unsat"):
                failures.append(f"{os.path.basename(path)} {engine}: {describe(r)} stderr {r.stderr!r}")
    return failures


def corpus(smt2, bench, known_slow_path, seconds):
    known = manifest.read_known(known_slow_path)
    failures = []
    solved = total = 0
    for row in manifest.unlisted(manifest.rows(bench, accepted_only=True), known):
        if row["declared_status"] not in ("sat", "unsat"):
            continue
        total += 1
        start = time.time()
        r = run([smt2, os.path.join(bench, row["path"])], seconds)
        if r.stopped:
            failures.append(f"{row['path']}: no answer within {seconds} s of processor time")
            continue
        answer = r.stdout.strip()
        if answer != row["declared_status"] or r.status != 0:
            failures.append(f"{row['path']}: answer {answer!r} {describe(r)} stderr {r.stderr.strip()!r}, "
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
