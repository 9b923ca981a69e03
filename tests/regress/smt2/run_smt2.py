#!/usr/bin/env python3
"""Runs hylra-smt2 on scripted conformance cases and on the SMT-LIB 2
collection, and checks answers and models.

  run_smt2.py cases HYLRA_SMT2 CASE.smt2...
      Each case runs alone; its standard output must equal CASE.out. Lines at
      the top of the case set the run: "; ARGS: --opt ..." (command-line
      options), "; STDIN" (feed the case on standard input instead of naming
      the file), "; EXIT: n" (expected exit status, default 0), "; STDERR: text"
      (standard error must contain text; otherwise it must be empty).

  run_smt2.py collection HYLRA_SMT2 BENCHMARKS KNOWN SECONDS [--z3-sample N]
      Every file of BENCHMARKS/MANIFEST.tsv except those listed in KNOWN (path
      and reason per line): the answers must agree with z3 and cvc5 (where they
      agree with each other; else with the declared status), every check-sat
      must be answered within SECONDS, and every model (asked for after each
      sat answer, in a second run on standard input) must satisfy the
      assertions in force, checked by smt2check.py. With --z3-sample N, the
      models of N single-query files are also checked by z3.
"""
import csv
import os
import random
import resource
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smt2check  # noqa: E402

ANSWERS = ("sat", "unsat", "unknown")
CASE_CPU_SECONDS = 30


def limit_case_cpu():
    """A conformance case gets CASE_CPU_SECONDS of processor time (the wall-clock
    timeout only catches a run that waits)."""
    resource.setrlimit(resource.RLIMIT_CPU, (CASE_CPU_SECONDS, CASE_CPU_SECONDS))


def case_settings(text):
    """(options, read from standard input, expected exit status, text expected
    on standard error or None) from the comment lines at the top of a case."""
    args, use_stdin, exit_expected, stderr_expected = [], False, 0, None
    for line in text.splitlines():
        if not line.startswith(";"):
            break
        if line.startswith("; ARGS:"):
            args = line[len("; ARGS:"):].split()
        elif line.strip() == "; STDIN":
            use_stdin = True
        elif line.startswith("; EXIT:"):
            exit_expected = int(line[len("; EXIT:"):])
        elif line.startswith("; STDERR:"):
            stderr_expected = line[len("; STDERR:"):].strip()
    return args, use_stdin, exit_expected, stderr_expected


def run_cases(exe, cases):
    failures = 0
    for case in cases:
        with open(case, encoding="utf-8") as f:
            text = f.read()
        args, use_stdin, exit_expected, stderr_expected = case_settings(text)
        expected_path = case[:-len(".smt2")] + ".out"
        with open(expected_path, encoding="utf-8") as f:
            expected = f.read()
        cmd = [exe] + args + ([] if use_stdin else [os.path.basename(case)])
        r = subprocess.run(cmd, input=text if use_stdin else None, capture_output=True, text=True, timeout=60,
                           cwd=os.path.dirname(case), preexec_fn=limit_case_cpu)
        problems = []
        if r.stdout != expected:
            problems.append(f"standard output differs:\n--- expected\n{expected}--- got\n{r.stdout}")
        if r.returncode != exit_expected:
            problems.append(f"exit status {r.returncode}, expected {exit_expected}")
        if stderr_expected is None and r.stderr:
            problems.append(f"unexpected standard error: {r.stderr}")
        if stderr_expected is not None and stderr_expected not in r.stderr:
            problems.append(f"standard error lacks {stderr_expected!r}: {r.stderr!r}")
        name = os.path.basename(case)
        if problems:
            failures += 1
            print(f"FAIL {name}")
            for p in problems:
                print("  " + p.replace("\n", "\n  "))
        else:
            print(f"ok   {name}")
    return 1 if failures else 0


def expected_answers(row):
    """Per check-sat: 'sat', 'unsat' or None (no reliable answer)."""
    n = int(row["check_sat_count"])
    split = lambda s: (s.split(",") + ["none"] * n)[:n]  # noqa: E731
    z3, cvc5, declared = split(row["z3_answer"]), split(row["cvc5_answer"]), split(row["declared_status"])
    result = []
    for a, b, d in zip(z3, cvc5, declared):
        known = {x for x in (a, b) if x in ("sat", "unsat")}
        if len(known) == 1:
            result.append(known.pop())
        elif not known and d in ("sat", "unsat"):
            result.append(d)
        else:
            result.append(None)
    return result


def allowed_exits(row, expected):
    """The exit statuses a run of the collection file of MANIFEST row `row` may
    end with, given its expected answers: 0, 3 when a declared status is
    contradicted by the peers too, 1 when the peers also report an error."""
    declared = row["declared_status"].split(",")
    wrong_status = any(d in ("sat", "unsat") and e is not None and d != e for d, e in zip(declared, expected))
    peer_errors = int(row["z3_error_lines"] or 0) + int(row["cvc5_error_lines"] or 0) > 0
    return {0} | ({3} if wrong_status else set()) | ({1} if peer_errors else set())


def read_known(known_path):
    """Path -> reason of the files listed in KNOWN."""
    known = {}
    with open(known_path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                path, _, reason = line.partition(" ")
                known[path] = reason
    return known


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


def check_models(exe, path, commands, answers, seconds):
    """Problems found by checking the model of every sat answer."""
    script = model_script(commands)
    r = subprocess.run([exe], input=script, capture_output=True, text=True, timeout=seconds * 4 + 10)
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
        if why:
            problems.append(f"check-sat {i + 1}: {why}")
    return problems


def z3_confirms(path, commands, model):
    """Runs z3 on the script up to its check-sat with the model as equalities."""
    lines = []
    for c in commands:
        if isinstance(c, list) and c and c[0] in ("check-sat", "check-sat-assuming"):
            break
        if isinstance(c, list) and c and c[0] in ("get-model", "get-value", "set-option", "get-info"):
            continue
        lines.append(smt2check.emit(c))
    for name, v in model.items():
        lines.append(f"(assert (= {smt2check.emit(smt2check.Sym(name))} {smt2check.emit(v) if not isinstance(v, bool) else str(v).lower()}))")
    lines.append("(check-sat)")
    r = subprocess.run(["z3", "-in"], input="\n".join(lines) + "\n", capture_output=True, text=True, timeout=120)
    return r.stdout.split("\n")[-2:] , "sat" in r.stdout.split()


def run_collection(exe, bench, known_path, seconds, z3_sample):
    known = read_known(known_path)
    with open(os.path.join(bench, "MANIFEST.tsv"), encoding="utf-8") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    failures, checked_models, sample = [], 0, []
    total_time = 0.0
    for row in rows:
        path = row["path"]
        if path in known:
            print(f"listed {path}: {known[path]}")
            continue
        full = os.path.join(bench, path)
        expected = expected_answers(row)
        limit = seconds * max(1, len(expected)) + 5
        start = time.monotonic()
        try:
            r = subprocess.run([exe, full], capture_output=True, text=True, timeout=limit, errors="replace")
        except subprocess.TimeoutExpired:
            failures.append(f"{path}: no end within {limit} s")
            print(f"FAIL {path}: timeout")
            continue
        elapsed = time.monotonic() - start
        total_time += elapsed
        got = [line for line in r.stdout.splitlines() if line in ANSWERS]
        problems = []
        allowed_exit = allowed_exits(row, expected)
        if r.returncode not in allowed_exit:
            problems.append(f"exit status {r.returncode}: {(r.stdout.strip().splitlines() or [''])[-1][:200]} {r.stderr.strip()[:200]}")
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
            problems += smt2check.with_deep_recursion(check_models, exe, full, commands, got, seconds)
            checked_models += got.count("sat")
            if len(got) == 1 and got[0] == "sat":
                sample.append((path, commands))
        if problems:
            failures.append(f"{path}: " + "; ".join(problems))
            print(f"FAIL {path} ({elapsed:.2f} s): " + "; ".join(problems))
        else:
            print(f"ok   {path} ({elapsed:.2f} s) {','.join(got)}")
    if z3_sample and shutil.which("z3"):
        rng = random.Random(2026)
        for path, commands in rng.sample(sample, min(z3_sample, len(sample))):
            script = model_script(commands)
            r = subprocess.run([exe], input=script, capture_output=True, text=True, timeout=120)
            models = models_from_output(r.stdout)
            if not models or models[0] is None:
                failures.append(f"{path}: no model for z3")
                continue
            _, ok = smt2check.with_deep_recursion(z3_confirms, path, commands, models[0])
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
