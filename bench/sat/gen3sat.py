#!/usr/bin/env python3
"""Writes uniform random 3-SAT instances in DIMACS form.

usage: gen3sat.py OUTDIR [COUNT] [VARIABLES] [RATIO] [SEED]

Each clause has three distinct variables with random signs. The same
arguments always give the same files (Python's Mersenne Twister, seeded).
"""
import os
import random
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip())
    outdir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    nvars = int(sys.argv[3]) if len(sys.argv) > 3 else 250
    ratio = float(sys.argv[4]) if len(sys.argv) > 4 else 4.26
    seed = int(sys.argv[5]) if len(sys.argv) > 5 else 20261214
    nclauses = int(round(nvars * ratio))
    rng = random.Random(seed)
    os.makedirs(outdir, exist_ok=True)
    for k in range(count):
        lines = ["c uniform random 3-SAT, seed %d, instance %d" % (seed, k),
                 "p cnf %d %d" % (nvars, nclauses)]
        for _ in range(nclauses):
            vs = rng.sample(range(1, nvars + 1), 3)
            lits = [v if rng.random() < 0.5 else -v for v in vs]
            lines.append("%d %d %d 0" % tuple(lits))
        with open(os.path.join(outdir, "r3sat-%03d.cnf" % k), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
