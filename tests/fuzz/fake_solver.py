#!/usr/bin/env python3
"""A stand-in for hylra with a planted fault, used to test the fuzzing tools.

It answers with z3's verdict (on the converted benchmark) and prints it the
way hylra does, except that it gives the opposite verdict whenever the
benchmark uses `distinct`, and that it crashes (SIGABRT) on a `/` when the
environment variable FAKE_SOLVER_ABORT_ON_DIVISION is set.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import difftest  # noqa: E402


def main(argv):
    path = argv[0]
    with open(path, encoding="latin-1") as fh:
        text = fh.read()
    if os.environ.get("FAKE_SOLVER_ABORT_ON_DIVISION") and "(/" in text:
        sys.stdout.flush()
        os.abort()
    converter = os.environ.get("HYLRA_SMT1_TO_SMT2", difftest.DEFAULT_CONVERTER)
    with tempfile.TemporaryDirectory() as d:
        smt2 = os.path.join(d, "b.smt2")
        if subprocess.run([sys.executable, converter, "--no-status", "-q", path, smt2]).returncode:
            return 1
        out = subprocess.run(["z3", "-smt2", smt2], stdout=subprocess.PIPE, text=True).stdout.split()
    verdict = out[0] if out else "unknown"
    if "distinct" in text:
        verdict = {"sat": "unsat", "unsat": "sat"}.get(verdict, verdict)
    print("VERDICT: %s" % verdict)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
