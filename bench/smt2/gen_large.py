#!/usr/bin/env python3
"""Writes a large QF_LRA script for reader measurements: declarations, then
assertions of random linear constraints, Boolean combinations, decimals and
let-bound subterms, and no check-sat (so that a solver only reads and
asserts).

  gen_large.py MEGABYTES OUT [SEED]
"""
import random
import sys


def main():
    megabytes, out = float(sys.argv[1]), sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    n = 2000
    target = int(megabytes * 1024 * 1024)
    with open(out, "w") as f:
        f.write("(set-logic QF_LRA)\n")
        for i in range(n):
            f.write(f"(declare-fun x{i} () Real)\n")
        for i in range(50):
            f.write(f"(declare-fun p{i} () Bool)\n")
        size = f.tell()
        while size < target:
            atoms = []
            for _ in range(rng.randint(1, 4)):
                vs = rng.sample(range(n), rng.randint(2, 6))
                terms = " ".join(f"(* {rng.randint(1, 99)}.{rng.randint(0, 99)} x{v})" for v in vs)
                atoms.append(f"({rng.choice(['<=', '<', '>=', '>'])} (+ {terms}) {rng.randint(0, 10 ** 6)})")
            body = atoms[0] if len(atoms) == 1 else f"(or {' '.join(atoms)})"
            if rng.random() < 0.3:
                body = f"(let ((e (- x{rng.randrange(n)} x{rng.randrange(n)}))) (and (<= e 5) {body}))"
            if rng.random() < 0.2:
                body = f"(=> p{rng.randrange(50)} {body})"
            line = f"(assert {body})\n"
            f.write(line)
            size += len(line)


if __name__ == "__main__":
    main()
