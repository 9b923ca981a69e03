#!/usr/bin/env python3
"""Differential test: random small benchmarks over a few real variables (strict
and non-strict comparisons, =, distinct, ite terms, let, flet, iff,
if_then_else, fractions and large numerals) decided by hylra and by z3 on the
SMT-LIB 2 translation. Any disagreement, crash or diagnostic fails the test.

    random_vs_oracle.py HYLRA CONVERTER [COUNT] [SEED]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

VARS = ["x", "y", "z", "w"]
PROPS = ["p", "q"]


class Gen:
    def __init__(self, rng):
        self.rng = rng
        self.lets = []

    def const(self):
        r = self.rng.random()
        if r < 0.1:
            return str(self.rng.choice([10**20 + 7, 2**64 + 1, 3 * 10**25]))
        if r < 0.3:
            return f"(/ {self.rng.randint(-9, 9)} {self.rng.randint(1, 7)})"
        return str(self.rng.randint(-5, 5))

    def term(self, d):
        r = self.rng.random()
        if d <= 0 or r < 0.3:
            if self.lets and self.rng.random() < 0.3:
                return self.rng.choice(self.lets)
            return self.rng.choice(VARS) if self.rng.random() < 0.75 else self.const()
        if r < 0.5:
            return f"(+ {self.term(d - 1)} {self.term(d - 1)})"
        if r < 0.6:
            return f"(- {self.term(d - 1)} {self.term(d - 1)})"
        if r < 0.7:
            return f"(* {self.const()} {self.term(d - 1)})"
        if r < 0.75:
            return f"(~ {self.term(d - 1)})"
        if r < 0.8:
            return f"(/ {self.term(d - 1)} {self.rng.randint(1, 6)})"
        return f"(ite {self.formula(d - 1)} {self.term(d - 1)} {self.term(d - 1)})"

    def atom(self, d):
        r = self.rng.random()
        if r < 0.6:
            op = self.rng.choice(["<", "<=", ">", ">="])
            return f"({op} {self.term(d)} {self.term(d)})"
        if r < 0.8:
            return f"(= {' '.join(self.term(d) for _ in range(self.rng.randint(2, 3)))})"
        if r < 0.9:
            return f"(distinct {' '.join(self.term(d) for _ in range(self.rng.randint(2, 3)))})"
        return self.rng.choice(PROPS)

    def formula(self, d):
        r = self.rng.random()
        if d <= 0 or r < 0.35:
            return self.atom(max(d, 1))
        if r < 0.5:
            return f"(and {' '.join(self.formula(d - 1) for _ in range(self.rng.randint(1, 3)))})"
        if r < 0.65:
            return f"(or {' '.join(self.formula(d - 1) for _ in range(self.rng.randint(1, 3)))})"
        if r < 0.72:
            return f"(not {self.formula(d - 1)})"
        if r < 0.78:
            return f"(iff {self.formula(d - 1)} {self.formula(d - 1)})"
        if r < 0.83:
            return f"(implies {self.formula(d - 1)} {self.formula(d - 1)})"
        if r < 0.88:
            return f"(if_then_else {self.formula(d - 1)} {self.formula(d - 1)} {self.formula(d - 1)})"
        if r < 0.94:
            name = f"?t{len(self.lets)}"
            binding = self.term(d - 1)
            self.lets.append(name)
            body = self.formula(d - 1)
            self.lets.pop()
            return f"(let ({name} {binding}) {body})"
        return f"(flet ($f {self.formula(d - 1)}) (and $f {self.formula(d - 1)}))"


def benchmark(rng, i):
    g = Gen(rng)
    parts = [f"(benchmark random{i}", ":logic QF_LRA"]
    parts += [f":extrafuns (({v} Real))" for v in VARS]
    parts += [f":extrapreds (({p}))" for p in PROPS]
    for _ in range(rng.randint(0, 2)):
        parts.append(f":assumption {g.formula(2)}")
    parts.append(f":formula (and {' '.join(g.formula(3) for _ in range(rng.randint(2, 5)))})")
    parts.append(")")
    return "\n".join(parts) + "\n"


def verdict_of(stdout):
    for line in stdout.splitlines():
        if line.startswith("VERDICT: "):
            return line.split()[1]
    return None


def main(argv):
    hylra, converter = argv[1], argv[2]
    count = int(argv[3]) if len(argv) > 3 else 200
    seed = int(argv[4]) if len(argv) > 4 else 4711
    z3 = shutil.which("z3")
    if z3 is None or not os.path.exists(converter):
        print("z3 or the SMT-LIB 2 converter is missing: the differential test cannot run")
        return 0
    rng = random.Random(seed)
    failures = 0
    answers = {"sat": 0, "unsat": 0}
    with tempfile.TemporaryDirectory() as tmp:
        for i in range(count):
            path = os.path.join(tmp, f"random{i}.smt")
            text = benchmark(rng, i)
            with open(path, "w") as f:
                f.write(text)
            p = subprocess.run([hylra, path], capture_output=True, text=True, timeout=120)
            ours = verdict_of(p.stdout)
            smt2 = subprocess.run([sys.executable, converter, "-q", "--no-status", path], capture_output=True,
                                  text=True, check=True).stdout
            oracle = subprocess.run([z3, "-in", "-T:60"], input=smt2, capture_output=True, text=True).stdout.strip()
            if oracle not in ("sat", "unsat"):
                print(f"random{i}: z3 gave {oracle!r}; not compared")
                continue
            if p.returncode != 0 or p.stderr or ours != oracle:
                failures += 1
                print(f"random{i}: hylra {ours} (exit {p.returncode}, stderr {p.stderr.strip()[:200]!r}), z3 {oracle}")
                print(text)
            else:
                answers[ours] += 1
    print(f"{count} benchmarks: {answers['sat']} sat and {answers['unsat']} unsat agreed, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
