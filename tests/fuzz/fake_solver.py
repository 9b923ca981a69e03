#!/usr/bin/env python3
"""A stand-in for hylra with planted faults, used to test the fuzzing tools.

For each file named on the command line it prints z3's verdict on the
converted benchmark the way hylra does ("VERDICT: sat" or "VERDICT: unsat",
then "BAD ANSWER" on standard error when it contradicts the declared :status).
With FAKE_SOLVER_STYLE=smt2 it answers like hylra-smt2 instead: one line,
sat or unsat, and a contradicted :status reported on standard error with exit
status 1; --engine=offline picks the offline engine.
The faults, chosen by the comma-separated list in FAKE_SOLVER_FAULTS:
  distinct   the opposite verdict for every benchmark that uses `distinct`
  online-distinct  the same, in the online engine of the smt2 style only
  abort      SIGABRT on a benchmark that contains a quotient `(/`
  carry      every file after the first gets the previous file's verdict
"""

import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import difftest  # noqa: E402


def z3_verdict(path):
    converter = os.environ.get("HYLRA_SMT1_TO_SMT2", difftest.DEFAULT_CONVERTER)
    with tempfile.TemporaryDirectory() as d:
        smt2 = os.path.join(d, "b.smt2")
        if subprocess.run([sys.executable, converter, "--no-status", "-q", path, smt2]).returncode:
            sys.exit(1)
        out = subprocess.run(["z3", "-smt2", smt2], stdout=subprocess.PIPE, text=True).stdout.split()
    return out[0] if out else "unknown"


def main(argv):
    faults = set(os.environ.get("FAKE_SOLVER_FAULTS", "").split(","))
    plain = os.environ.get("FAKE_SOLVER_STYLE") == "smt2"
    online = "--engine=offline" not in argv
    argv = [x for x in argv if not x.startswith("--engine=")]
    previous = None
    contradicted = False
    for path in argv:
        with open(path, encoding="latin-1") as fh:
            text = fh.read()
        if "abort" in faults and "(/" in text:
            sys.stdout.flush()
            os.abort()
        verdict = z3_verdict(path)
        if ("distinct" in faults or ("online-distinct" in faults and plain and online)) and "distinct" in text:
            verdict = {"sat": "unsat", "unsat": "sat"}.get(verdict, verdict)
        if "carry" in faults and previous is not None:
            verdict = previous
        previous = verdict
        print(verdict if plain else "VERDICT: %s" % verdict, flush=True)
        status = re.findall(r":\s*status\s+(sat|unsat|unknown)", text)
        if status and status[-1] != "unknown" and status[-1] != verdict:
            print("answer %s contradicts :status %s" % (verdict, status[-1]) if plain else "BAD ANSWER",
                  file=sys.stderr, flush=True)
            contradicted = True
        if not plain:
            print("parsing: 0 compile: 0 solve: 0", flush=True)
    return 1 if plain and contradicted else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
