#!/usr/bin/env python3
"""Runs hylra-smt2 on scripted conformance cases and on the SMT-LIB 2
collection, and checks answers and models. Every run, of hylra-smt2 and of
z3, is limited in processor time.

  run_smt2.py cases HYLRA_SMT2 CASE.smt2...
      Each case runs alone, with each engine (unless its options name one):
      its standard output must match CASE.out, byte for byte but for the
      directive lines that stand for a model, values or a core and are
      checked against the script; the header of the case sets options,
      standard input, exit status and standard error (see
      tests/hylratest/cases.py). Exit status 77 when everything passed but a
      check that needs z3 was left out for want of it.

  run_smt2.py collection HYLRA_SMT2 BENCHMARKS KNOWN SECONDS [--z3-sample N]
      Every file of BENCHMARKS/MANIFEST.tsv except those listed in KNOWN (path
      and reason per line): the answers must agree with z3 and cvc5 (where they
      agree with each other; else with the declared status), every check-sat
      must be answered within SECONDS of processor time, and every model (asked
      for after each sat answer, in a second run on standard input) must
      satisfy the assertions in force, checked by hylratest/smt2check.py. With
      --z3-sample N, the models of N single-query files are also checked by z3.
"""
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))  # the hylratest package
from hylratest import manifest, oracles, smt2check  # noqa: E402
from hylratest.answers import ANSWERS  # noqa: E402
from hylratest.cases import Case  # noqa: E402
from hylratest.run import describe, run  # noqa: E402

CASE_CPU = 60


def run_cases(exe, paths):
    failures = skipped = 0
    for path in paths:
        case = Case(path)
        for engine in case.engines():
            argv, stdin = case.command(exe, engine)
            problems, notes = case.check_run(run(argv, CASE_CPU, input=stdin, cwd=case.folder))
            label = " ".join([case.name] + engine)
            if problems:
                failures += 1
                print(f"FAIL {label}")
                for p in problems:
                    print("  " + p.replace("\n", "\n  "))
            else:
                print(f"ok   {label}" + "".join(f"\n  {n}" for n in notes))
                skipped += bool(notes)
    return 1 if failures else 77 if skipped else 0


def model_script(commands):
    """The script with an echo marker and (get-model) after each check-sat, and
    without output-channel options."""
    out = []
    for c in commands:
        if isinstance(c, list) and c and c[0] == "set-option" and len(c) > 1 and "output-channel" in c[1]:
            continue
        out.append(smt2check.emit(c))
        if isinstance(c, list) and c and c[0] in ("check-sat", "check-sat-assuming"):
            out.append('(echo "@@model")')
            out.append("(get-model)")
        if isinstance(c, list) and c and c[0] == "exit":
            break
    return "\n".join(out) + "\n"


def models_from_output(stdout):
    """The get-model response after each check-sat (None when it was an error)."""
    parts = stdout.split('"@@model"\n')[1:]
    models = []
    for p in parts:
        p = p.lstrip()
        if p.startswith("(error"):
            models.append(None)
            continue
        try:
            first = smt2check.parse(p)[0]
            models.append(smt2check.parse_model(smt2check.emit(first)))
        except (ValueError, IndexError):
            models.append(None)
    return models


def check_models(exe, commands, answers, seconds):
    """Problems found by checking the model of every sat answer."""
    r = run([exe], seconds * max(1, len(answers)) * 4 + 10, input=model_script(commands))
    models = models_from_output(r.stdout)
    problems = []
    s = smt2check.Script(commands)
    for i, assumptions in enumerate(s.steps()):
        if i >= len(answers) or answers[i] != "sat":
            continue
        if i >= len(models) or models[i] is None:
            problems.append(f"check-sat {i + 1}: no model in the second run")
            continue
        why = s.check_model(assumptions, models[i])
        if why and why.startswith(smt2check.DIVISION_BY_ZERO) and i == 0:
            if oracles.z3() is None:
                # Whether some function for division by zero goes with these
                # constants is z3's to say; the answers were still compared.
                print(f"  check-sat {i + 1}: z3 not installed, the model is not checked ({why[:120]})")
                continue
            # z3 finds a function for division by zero that, with these
            # constants, satisfies the assertions.
            why = None if z3_confirms(commands, models[i]) else f"z3 finds no such model: {why}"
        if why:
            problems.append(f"check-sat {i + 1}: {why}")
    return problems


def z3_confirms(commands, model):
    """z3 on the script up to its check-sat with the model as equalities: sat."""
    lines = []
    for c in commands:
        if isinstance(c, list) and c and c[0] in ("check-sat", "check-sat-assuming"):
            break
        if isinstance(c, list) and c and c[0] in ("get-model", "get-value", "set-option", "get-info"):
            continue
        lines.append(smt2check.emit(c))
    for name, v in model.items():
        value = str(v).lower() if isinstance(v, bool) else smt2check.emit(v)
        lines.append(f"(assert (= {smt2check.emit(smt2check.Sym(name))} {value}))")
    lines.append("(check-sat)")
    return "sat" in oracles.z3_script("\n".join(lines) + "\n", 120).stdout.split()


def run_collection(exe, bench, known_path, seconds, z3_sample):
    known = manifest.read_known(known_path)
    rows = manifest.rows(bench)
    failures, checked_models, sample = [], 0, []
    total_time = 0.0
    for row in manifest.unlisted(rows, known, lambda path, reason: print(f"listed {path}: {reason}")):
        path = row["path"]
        full = os.path.join(bench, path)
        expected = manifest.expected_answers(row)
        limit = seconds * max(1, len(expected)) + 5
        start = time.monotonic()
        r = run([exe, full], limit)
        if r.stopped:
            failures.append(f"{path}: no end within {limit} s of processor time")
            print(f"FAIL {path}: timeout")
            continue
        elapsed = time.monotonic() - start
        total_time += elapsed
        got = [line for line in r.stdout.splitlines() if line in ANSWERS]
        problems = []
        if r.status not in manifest.allowed_exits(row, expected):
            problems.append(f"{describe(r)}: {(r.stdout.strip().splitlines() or [''])[-1][:200]} "
                            f"{r.stderr.strip()[:200]}")
        if len(got) != len(expected):
            problems.append(f"{len(got)} answers for {len(expected)} check-sat commands")
        for i, (g, e) in enumerate(zip(got, expected)):
            if g == "unknown":
                problems.append(f"check-sat {i + 1}: unknown")
            elif e is not None and g != e:
                problems.append(f"check-sat {i + 1}: {g}, peers say {e}")
        if not problems and "sat" in got:
            with open(full, encoding="utf-8", errors="replace") as f:
                commands = smt2check.with_deep_recursion(smt2check.parse, f.read())
            problems += smt2check.with_deep_recursion(check_models, exe, commands, got, seconds)
            checked_models += got.count("sat")
            if len(got) == 1 and got[0] == "sat":
                sample.append((path, commands))
        if problems:
            failures.append(f"{path}: " + "; ".join(problems))
            print(f"FAIL {path} ({elapsed:.2f} s): " + "; ".join(problems))
        else:
            print(f"ok   {path} ({elapsed:.2f} s) {','.join(got)}")
    if z3_sample and oracles.z3():
        rng = random.Random(2026)
        for path, commands in rng.sample(sample, min(z3_sample, len(sample))):
            models = models_from_output(run([exe], 120, input=model_script(commands)).stdout)
            if not models or models[0] is None:
                failures.append(f"{path}: no model for z3")
                continue
            ok = smt2check.with_deep_recursion(z3_confirms, commands, models[0])
            print(f"{'ok  ' if ok else 'FAIL'} z3 confirms the model of {path}")
            if not ok:
                failures.append(f"{path}: z3 rejects the model")
    elif z3_sample:
        print("z3 not installed: the z3 model sample is skipped")
    print(f"{len(rows) - len(known)} files run, {len(known)} listed, {checked_models} models checked, "
          f"{total_time:.1f} s in all, {len(failures)} failures")
    for f in failures:
        print("  " + f)
    return 1 if failures else 0


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    mode, exe = sys.argv[1], os.path.abspath(sys.argv[2])
    if mode == "cases":
        return run_cases(exe, sys.argv[3:])
    if mode == "collection":
        z3_sample = 0
        if "--z3-sample" in sys.argv:
            z3_sample = int(sys.argv[sys.argv.index("--z3-sample") + 1])
        return run_collection(exe, sys.argv[3], sys.argv[4], float(sys.argv[5]), z3_sample)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
