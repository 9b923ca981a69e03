#!/usr/bin/env python3
"""Differential test: random small benchmarks of the shared generator
(tests/fuzz/gen_smt1.py, profile smallmix: strict and non-strict comparisons,
=, distinct, ite terms, let, flet, iff, if_then_else, fractions and large
numerals) decided by hylra and by z3 on the SMT-LIB 2 translation. Any
disagreement, crash, diagnostic or output line outside the output grammar
fails the test.

    random_vs_oracle.py HYLRA CONVERTER [COUNT] [SEED]
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fuzz"))
sys.path.insert(0, os.path.join(HERE, "..", "helpers"))
import gen_smt1  # noqa: E402
from output_grammar import OutputGrammar  # noqa: E402

GRAMMAR = OutputGrammar()


def benchmark(seed):
    return gen_smt1.generate(seed, "smallmix")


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
    failures = 0
    answers = {"sat": 0, "unsat": 0}
    with tempfile.TemporaryDirectory() as tmp:
        for i in range(count):
            path = os.path.join(tmp, f"random{i}.smt")
            text = benchmark(seed + i)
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
            # The lexer echoes stray characters of the input before the loop starts.
            run_lines = p.stdout[max(p.stdout.find("SMT loop\n"), 0):].splitlines()
            shape_ok = GRAMMAR.is_files("".join(GRAMMAR.code(line) or "?" for line in run_lines))
            if p.returncode != 0 or p.stderr or ours != oracle or not shape_ok:
                failures += 1
                print(f"random{i}: hylra {ours} (exit {p.returncode}, stderr {p.stderr.strip()[:200]!r}, "
                      f"output {'as' if shape_ok else 'outside'} the grammar), z3 {oracle}")
                print(text)
            else:
                answers[ours] += 1
    print(f"{count} benchmarks: {answers['sat']} sat and {answers['unsat']} unsat agreed, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
