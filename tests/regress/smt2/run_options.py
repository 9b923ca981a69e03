#!/usr/bin/env python3
"""hylra-smt2's command-line options that change how it runs, checked at the
level of the program with one engine. Every run is limited in processor time.

  run_options.py timeout HYLRA_SMT2 ENGINE HARD.smt2 HARD.smt
      --timeout: a check-sat that takes longer is interrupted and answers
      unknown, (get-info :reason-unknown) answers (:reason-unknown timeout),
      and the session goes on; the same for an SMT-LIB 1 benchmark. HARD.smt2
      (one check-sat, SMT-LIB 2) and HARD.smt (SMT-LIB 1) must each take the
      engine far longer than a millisecond, so that a limit of a millisecond always
      interrupts it. A limit that is not reached changes nothing, and a
      malformed one is refused.

  run_options.py stats HYLRA_SMT2 ENGINE FILE.smt
      --stats: at the end, standard error holds the statistics as one SMT-LIB
      2 attribute list (keywords with numbers, among them :checks, :conflicts
      and :decisions), after a script and after an SMT-LIB 1 benchmark
      (FILE.smt); (get-info :all-statistics) answers the same counters.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))  # the hylratest package
from hylratest import smt2check  # noqa: E402
from hylratest.run import describe, run  # noqa: E402

# Processor seconds of one run: far more than an interrupted run takes, far
# less than the hard inputs take when nothing interrupts them.
CPU = 10
COUNTERS = (":checks", ":conflicts", ":decisions")


def expect(label, r, stdout=None, status=0, stderr=""):
    """Problems of a run against its expected output (None: not checked),
    exit status and standard error."""
    problems = []
    if r.stopped or r.status != status:
        problems.append(f"{describe(r)}, expected exit status {status}")
    if stdout is not None and r.stdout != stdout:
        problems.append(f"standard output {r.stdout[-400:]!r}, expected {stdout!r}")
    if stderr is not None and r.stderr != stderr:
        problems.append(f"standard error {r.stderr[-400:]!r}, expected {stderr!r}")
    return [f"{label}: {p}" for p in problems]


def timeout(exe, engine, hard_smt2, hard_smt1):
    with open(hard_smt2, encoding="utf-8") as f:
        script = f.read().rstrip()
    if script.endswith("(exit)"):
        script = script[:-len("(exit)")].rstrip()
    check = script[script.rindex("(check-sat"):]
    reason = "(get-info :reason-unknown)\n"
    interrupted = "unknown\n(:reason-unknown timeout)\n"
    problems = expect("an interrupted check-sat, then the same again",
                      run([exe, engine, "--timeout=0.001"], CPU,
                          input=script + "\n" + reason + check + "\n" + reason + '(echo "still here")\n'),
                      interrupted + interrupted + '"still here"\n')
    problems += expect("an SMT-LIB 1 benchmark", run([exe, engine, "--timeout=0.001", hard_smt1], CPU), "unknown\n")
    # A limit far from reached: the answer, and no reason to give.
    r = run([exe, engine, "--timeout=600"], CPU,
            input="(declare-const x Real)\n(assert (> x 0))\n(check-sat)\n" + reason)
    problems += expect("a limit not reached", r)
    if not (r.stdout.startswith("sat\n(error \"") and r.stdout.count("\n") == 2):
        problems.append(f"a limit not reached: standard output {r.stdout!r}, expected sat and an error "
                        "for the reason of an answer that is not unknown")
    for value in ("abc", "-1", "", "1s"):
        r = run([exe, engine, "--timeout=" + value], CPU, input="(check-sat)\n")
        problems += expect(f"--timeout={value}", r, "", 1, None)
        if len(r.stderr.splitlines()) != 1 or "--timeout" not in r.stderr:
            problems.append(f"--timeout={value}: standard error {r.stderr!r}, expected one line about --timeout")
    return problems


def attributes(text, label):
    """(problems, {keyword: number}) of text that must be one SMT-LIB 2
    attribute list of keywords with numbers (numerals or decimals)."""
    try:
        parsed = smt2check.parse(text)
    except ValueError as e:
        return [f"{label}: not an S-expression ({e}): {text!r}"], {}
    if len(parsed) != 1 or not isinstance(parsed[0], list):
        return [f"{label}: not one list: {text!r}"], {}
    items, found, problems, i = parsed[0], {}, [], 0
    while i < len(items):
        key, value = items[i], items[i + 1] if i + 1 < len(items) else None
        if not isinstance(key, smt2check.Kw):
            where = f" (after {smt2check.emit(items[i - 1])})" if i else ""
            problems.append(f"{label}: {smt2check.emit(key)} is not a keyword{where}")
            i += 1
            continue
        if key in found:
            problems.append(f"{label}: {key} twice")
        if not isinstance(value, (smt2check.Numeral, smt2check.Decimal)):
            problems.append(f"{label}: the value of {key} is not a numeral or decimal: "
                            f"{'nothing' if value is None else smt2check.emit(value)}")
        else:
            found[str(key)] = value
        i += 2
    for counter in COUNTERS:
        if counter not in found:
            problems.append(f"{label}: no {counter} in {text!r}")
        elif not isinstance(found[counter], smt2check.Numeral):
            problems.append(f"{label}: {counter} is not a count: {found[counter]}")
    if not problems and found[":checks"] < 1:
        problems.append(f"{label}: :checks {found[':checks']} after a check-sat")
    return problems, found


def stats(exe, engine, smt1):
    script = ("(declare-const x Real)\n(declare-const y Real)\n(declare-const p Bool)\n"
              "(assert (or p (> x y)))\n(assert (=> p (< x 0)))\n(assert (> y 2))\n(check-sat)\n"
              "(push 1)\n(assert (and (< x 1) (not p)))\n(check-sat)\n(pop 1)\n(get-info :all-statistics)\n")
    r = run([exe, engine, "--stats"], CPU, input=script)
    problems = expect("a script", r, None, 0, None)
    if not r.stdout.startswith("sat\nunsat\n"):
        problems.append(f"a script: standard output {r.stdout!r}, expected sat, unsat and the statistics")
    else:
        text = r.stdout[len("sat\nunsat\n"):]
        try:
            parsed = smt2check.parse(text)
        except ValueError:
            parsed = None
        # The response lists the attributes, or holds them as the value of
        # its one attribute :all-statistics.
        if (parsed and len(parsed) == 1 and isinstance(parsed[0], list) and len(parsed[0]) == 2
                and parsed[0][0] == ":all-statistics" and isinstance(parsed[0][1], list)):
            text = smt2check.emit(parsed[0][1])
        problems += attributes(text, "(get-info :all-statistics)")[0]
    problems += attributes(r.stderr, "--stats after a script")[0]
    r = run([exe, engine, "--stats", smt1], CPU)
    problems += expect("an SMT-LIB 1 benchmark", r, None, 0, None)
    if r.stdout not in ("sat\n", "unsat\n"):
        problems.append(f"an SMT-LIB 1 benchmark: standard output {r.stdout!r}, expected one answer")
    problems += attributes(r.stderr, "--stats after an SMT-LIB 1 benchmark")[0]
    return problems


def main(argv):
    if len(argv) < 5 or argv[1] not in ("timeout", "stats") or argv[3] not in ("online", "offline"):
        print(__doc__)
        return 2
    exe, engine, files = os.path.abspath(argv[2]), "--engine=" + argv[3], argv[4:]
    missing = [f for f in files if not os.path.isfile(f)]
    if missing:
        print("skipped: not found: " + ", ".join(missing))
        return 77
    problems = timeout(exe, engine, *files) if argv[1] == "timeout" else stats(exe, engine, *files)
    for p in problems:
        print("FAIL " + p)
    print(f"{argv[1]} {argv[3]}: {'failed' if problems else 'ok'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
