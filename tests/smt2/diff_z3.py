#!/usr/bin/env python3
"""Differential run of hylra-smt2 against z3 on generated incremental scripts:
push/pop (with counts), check-sat-assuming, named assertions. For every
check-sat the answers must agree; every model of hylra-smt2 must satisfy the
assertions in force (checked by smt2check.py); every unsat core, together
with the unsat assumptions, must be unsatisfiable for z3.

  diff_z3.py HYLRA_SMT2 COUNT SEED [--keep DIR]

Exit status 77 (skip) when z3 is not installed.
"""
import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "regress", "smt2"))
import smt2check  # noqa: E402


def num(n):
    """A numeral term; negative ones as (- n)."""
    return str(n) if n >= 0 else f"(- {-n})"


def term(rng, reals, bools, depth=0):
    """A random Bool term over the declared constants."""
    r = rng.random()
    if depth > 2 or r < 0.45:
        if bools and rng.random() < 0.25:
            return rng.choice(bools)
        vs = rng.sample(reals, min(len(reals), rng.randint(1, 3)))
        lhs = " ".join(f"(* {num(rng.randint(-4, 4))} {v})" for v in vs)
        op = rng.choice(["<=", "<", ">=", ">", "="])
        c = rng.randint(-6, 6)
        if rng.random() < 0.3:
            c = f"(/ {rng.randint(1, 9)} {rng.randint(1, 4)})"
        elif c < 0:
            c = f"(- {-c})"
        return f"({op} (+ {lhs}) {c})"
    if r < 0.6:
        return f"(not {term(rng, reals, bools, depth + 1)})"
    if r < 0.75:
        return f"(or {term(rng, reals, bools, depth + 1)} {term(rng, reals, bools, depth + 1)})"
    if r < 0.85:
        return f"(and {term(rng, reals, bools, depth + 1)} {term(rng, reals, bools, depth + 1)})"
    if r < 0.92:
        return f"(=> {term(rng, reals, bools, depth + 1)} {term(rng, reals, bools, depth + 1)})"
    v = rng.choice(reals)
    return f"(= {v} (ite {term(rng, reals, bools, depth + 1)} {num(rng.randint(-3, 3))} (- {rng.choice(reals)} 1)))"


def generate(seed):
    """A script and, per check-sat, the names of its assertions."""
    rng = random.Random(seed)
    reals = [f"x{i}" for i in range(rng.randint(2, 5))]
    bools = [f"p{i}" for i in range(rng.randint(0, 3))]
    lines = ["(set-option :produce-unsat-cores true)", "(set-option :produce-unsat-assumptions true)",
             "(set-logic QF_LRA)"]
    lines += [f"(declare-fun {v} () Real)" for v in reals]
    lines += [f"(declare-const {p} Bool)" for p in bools]
    depth, named = 0, 0
    for _ in range(rng.randint(5, 25)):
        r = rng.random()
        if r < 0.45:
            named += 1
            lines.append(f"(assert (! {term(rng, reals, bools)} :named a{named}))")
        elif r < 0.6:
            n = rng.choice([1, 1, 1, 2])
            lines.append(f"(push {n})")
            depth += n
        elif r < 0.7 and depth > 0:
            n = rng.randint(1, depth)
            lines.append(f"(pop {n})")
            depth -= n
        elif r < 0.85:
            lines.append("(check-sat)")
        else:
            assumed = []
            for _ in range(rng.randint(1, 3)):
                if bools and rng.random() < 0.5:
                    p = rng.choice(bools)
                    assumed.append(p if rng.random() < 0.5 else f"(not {p})")
                else:
                    assumed.append(term(rng, reals, []))
            lines.append(f"(check-sat-assuming ({' '.join(assumed)}))")
    lines.append("(check-sat)")
    return "\n".join(lines) + "\n"


def with_queries(script):
    """The script with the core, assumptions and model asked for after each check-sat."""
    out = []
    for line in script.splitlines():
        out.append(line)
        if line.startswith("(check-sat"):
            out += ['(echo "@@core")', "(get-unsat-core)", '(echo "@@assumptions")', "(get-unsat-assumptions)",
                    '(echo "@@model")', "(get-model)", '(echo "@@end")']
    return "\n".join(out) + "\n"


def answers(text):
    return [w for w in text.split("\n") if w in ("sat", "unsat", "unknown")]


def section(block, marker, end):
    return block.split(f'"{marker}"\n', 1)[1].split(f'"{end}"\n', 1)[0].strip()


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    exe, count, seed = os.path.abspath(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
    if not shutil.which("z3"):
        print("diff_z3: z3 is not installed; skipped")
        return 77
    failures = 0
    counts = {"sat": 0, "unsat": 0, "cores": 0}
    for k in range(count):
        script = generate(seed + k)
        z3 = subprocess.run(["z3", "-in"], input=script, capture_output=True, text=True, timeout=60)
        ours = subprocess.run([exe], input=with_queries(script), capture_output=True, text=True, timeout=60)
        problems = []
        za, oa = answers(z3.stdout), answers(ours.stdout)
        if za != oa:
            problems.append(f"answers {oa}, z3 {za}")
        blocks = ours.stdout.split('"@@end"\n')
        commands = smt2check.parse(script)
        steps = smt2check.Script(commands)
        declarations = [smt2check.emit(c) for c in commands if c[0] in ("declare-fun", "declare-const")]
        for i, assumptions in enumerate(steps.steps()):
            if problems or i >= len(oa):
                break
            block = blocks[i] + '"@@end"\n'
            if oa[i] == "sat":
                counts["sat"] += 1
                model = smt2check.parse_model(section(block, "@@model", "@@end"))
                why = steps.check_model(assumptions, model)
                if why:
                    problems.append(f"check-sat {i + 1}: {why}")
            elif oa[i] == "unsat":
                counts["unsat"] += 1
                core = smt2check.parse(section(block, "@@core", "@@assumptions"))[0]
                failed = smt2check.parse(section(block, "@@assumptions", "@@model"))[0]
                named = {}
                for level in steps.frames:
                    for a in level:
                        if isinstance(a, list) and a[0] == "!":
                            named[a[-1]] = a[1]
                check = declarations + [f"(assert {smt2check.emit(named[n])})" for n in core]
                check += [f"(assert {smt2check.emit(a)})" for a in failed] + ["(check-sat)"]
                r = subprocess.run(["z3", "-in"], input="\n".join(check) + "\n", capture_output=True, text=True,
                                   timeout=60)
                counts["cores"] += 1
                if r.stdout.strip() != "unsat":
                    problems.append(f"check-sat {i + 1}: core {smt2check.show(core)} with assumptions "
                                    f"{smt2check.show(failed)} is not unsat for z3 ({r.stdout.strip()})")
        if problems:
            failures += 1
            print(f"FAIL seed {seed + k}: " + "; ".join(problems))
            if keep:
                os.makedirs(keep, exist_ok=True)
                with open(os.path.join(keep, f"diff-{seed + k}.smt2"), "w") as f:
                    f.write(script)
    print(f"{count} scripts, {counts['sat']} sat answers with models checked, {counts['unsat']} unsat answers, "
          f"{counts['cores']} cores checked by z3, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
