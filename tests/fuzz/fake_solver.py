#!/usr/bin/env python3
"""A stand-in for hylra with planted faults, used to test the fuzzing tools.

For each file named on the command line it prints z3's verdict on the
converted benchmark the way hylra does ("VERDICT: sat" or "VERDICT: unsat",
then "BAD ANSWER" on standard error when it contradicts the declared :status).
With FAKE_SOLVER_STYLE=smt2 it answers like hylra-smt2 instead: one line,
sat or unsat, and a contradicted :status reported on standard error with exit
status 1; --engine=offline picks the offline engine.
With FAKE_SOLVER_STYLE=script it reads an SMT-LIB 2 script on standard
input, has z3 run it and prints z3's answers, cores and models the way
hylra-smt2 does (a refused query after the wrong answer as "no model: the
last check-sat did not answer sat").
The faults, chosen by the comma-separated list in FAKE_SOLVER_FAULTS:
  distinct   the opposite verdict for every benchmark that uses `distinct`
  online-distinct  the same, in the online engine of the smt2 style only
  abort      SIGABRT on a benchmark that contains a quotient `(/`
  carry      every file after the first gets the previous file's verdict
  online-model     (script style, online engine) every model with its first
                   real value increased by one
  online-core      (script style, online engine) every unsat core empty
  slow       a second of busy work first (online-slow: the online engine only,
             in the smt2 and script styles)
"""

import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import manifest, smt2check  # noqa: E402
from hylratest.oracles import z3_script  # noqa: E402
from hylratest.run import run  # noqa: E402


def z3_verdict(path):
    with tempfile.TemporaryDirectory() as d:
        smt2 = os.path.join(d, "b.smt2")
        if run([sys.executable, manifest.CONVERTER, "--no-status", "-q", path, smt2], 60).status:
            sys.exit(1)
        out = run(["z3", "-smt2", smt2], 60).stdout.split()
    return out[0] if out else "unknown"


def script_main(faults, online):
    """The script style: z3 on standard input, its output reshaped."""
    script = sys.stdin.read()
    # the assumptions of each check-sat: z3 prints failed ones rewritten, the
    # fake prints them all as written (a superset of the failed ones)
    assumed = [list(c[1]) if c[0] == "check-sat-assuming" else []
               for c in smt2check.parse(script) if c[0] in ("check-sat", "check-sat-assuming")]
    out = z3_script(script).stdout
    last, marker, checks = None, None, 0
    for e in smt2check.parse(out):
        if isinstance(e, smt2check.Sym) and e in ("sat", "unsat", "unknown"):
            last = str(e)
            checks += 1
            print(e)
        elif isinstance(e, smt2check.Sym):  # an echoed marker
            marker = str(e)
            print('"%s"' % e)
        elif e and e[0] == "error":
            what = {"@@model": "model", "@@core": "unsat core"}.get(marker, "unsat assumptions")
            print('(error "no %s: the last check-sat did not answer %s")' % (
                what, "sat" if what == "model" else "unsat"))
        elif marker == "@@model":
            model = [d for d in e if d[2] == [] and d[3] in ("Real", "Bool") and not (
                isinstance(d[4], list) and d[4][0] not in ("-", "/")) and not (
                    isinstance(d[4], smt2check.Sym) and d[4] not in ("true", "false"))]
            if online and "online-model" in faults:
                for d in model:
                    if d[3] == "Real":
                        d[4] = smt2check.Fraction(smt2check.parse_value(d[4]) + 1)
                        break
            print("(\n%s\n)" % "\n".join(smt2check.emit(d) for d in model))
        elif marker == "@@core":
            # z3's core lists the failed assumptions too; the named assertions alone
            core = [x for x in e if re.fullmatch(r"a[0-9]+", str(x))]
            print("()" if online and "online-core" in faults else smt2check.emit(core))
        else:
            print(smt2check.emit(assumed[checks - 1]))
    return 0


def main(argv):
    faults = set(os.environ.get("FAKE_SOLVER_FAULTS", "").split(","))
    plain = os.environ.get("FAKE_SOLVER_STYLE") == "smt2"
    online = "--engine=offline" not in argv
    argv = [x for x in argv if not x.startswith("--engine=")]
    if "slow" in faults or ("online-slow" in faults and online and os.environ.get("FAKE_SOLVER_STYLE")):
        end = time.process_time() + 1.0
        while time.process_time() < end:
            pass
    if os.environ.get("FAKE_SOLVER_STYLE") == "script":
        return script_main(faults, online)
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
