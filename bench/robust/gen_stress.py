#!/usr/bin/env python3
"""Resource benchmarks for hylra: very deep nesting, very big files, many atoms.

Usage: gen_stress.py KIND OUT.smt [--n N] [--mb MB] [--seed S]

Kinds (all satisfiable by construction, declared :status sat):
  deep-not   N nested `not` around one atom (N even, so the atom holds)
  deep-and   N nested binary `and`, each adding one bound on x
  deep-let   N nested `let`, each binding a term over the previous name
  atoms      a conjunction of N/3 disjunctions of three difference atoms over
             about sqrt(N) variables, each disjunction true under a hidden model
  atoms-conj a plain conjunction of N difference atoms with slack over about
             sqrt(N) variables (scale without search)
  big        a conjunction of general rows (8 terms, 64-bit-sized coefficients)
             filling about MB megabytes, all true under a hidden model
  big-decoy  a first :formula of about MB megabytes, then a small last :formula
             (only the last one counts: reading cost without solving cost)
  big-string a :notes string of about MB megabytes, then a small formula

Files are written in a streaming way; nothing is held in memory at once.
"""

import argparse
import random
import sys


def header(out, name, nvars, prefix="x"):
    out.write("(benchmark %s\n:source { resource benchmark, gen_stress.py }\n:status sat\n:logic QF_LRA\n" % name)
    for i in range(nvars):
        out.write(":extrafuns ((%s%d Real))\n" % (prefix, i))


def deep_not(out, n):
    n += n % 2
    header(out, "deep_not", 1)
    out.write(":formula\n")
    out.write("(not " * n)
    out.write("(>= x0 0)")
    out.write(")" * n)
    out.write("\n)\n")


def deep_and(out, n):
    header(out, "deep_and", 1)
    out.write(":formula\n")
    for i in range(n - 1):
        out.write("(and (>= x0 %d) " % (i % 1000))
    out.write("(>= x0 0)")
    out.write(")" * (n - 1))
    out.write("\n)\n")


def deep_let(out, n):
    header(out, "deep_let", 1)
    out.write(":formula\n(let (?v0 x0)\n")
    for i in range(1, n):
        out.write("(let (?v%d (+ ?v%d 1))\n" % (i, i - 1))
    out.write("(>= ?v%d x0)" % (n - 1))
    out.write(")" * n)
    out.write("\n)\n")


def atoms(out, n, rng):
    nv = max(2, int(n ** 0.5))
    model = [rng.randint(-1000, 1000) for _ in range(nv)]
    header(out, "atoms_%d" % n, nv)
    out.write(":formula\n(and\n")
    for _ in range(n // 3):
        out.write("(or")
        good = rng.randrange(3)
        for k in range(3):
            i, j = rng.sample(range(nv), 2)
            d = model[i] - model[j]
            # x_i - x_j <= c: true under the model for the chosen disjunct
            c = d + rng.randint(0, 5) if k == good else d + rng.randint(-20, 20)
            op = "<=" if rng.random() < 0.5 else "<"
            if op == "<" and k == good:
                c += 1
            out.write(" (%s (- x%d x%d) %d)" % (op, i, j, c))
        out.write(")\n")
    out.write(")\n)\n")


def atoms_conj(out, n, rng):
    nv = max(2, int(n ** 0.5))
    model = [rng.randint(-1000, 1000) for _ in range(nv)]
    header(out, "atoms_conj_%d" % n, nv)
    out.write(":formula\n(and\n")
    for _ in range(n):
        i, j = rng.sample(range(nv), 2)
        out.write("(<= (- x%d x%d) %d)\n" % (i, j, model[i] - model[j] + rng.randint(0, 50)))
    out.write(")\n)\n")


def general_rows(out, nbytes, rng, nv=1000):
    """General rows true under a hidden integer model, about nbytes of text."""
    model = [rng.randint(-100, 100) for _ in range(nv)]
    written = 0
    while written < nbytes:
        idx = rng.sample(range(nv), 8)
        coefs = [rng.randint(-(2**40), 2**40) for _ in idx]
        val = sum(c * model[i] for c, i in zip(coefs, idx))
        line = "(<= (+ %s) %d)\n" % (" ".join("(* %d x%d)" % (c, i) for c, i in zip(coefs, idx)),
                                     val + rng.randint(0, 10**6))
        out.write(line)
        written += len(line)


def big(out, mb, rng):
    header(out, "big", 1000)
    out.write(":formula\n(and\n")
    general_rows(out, mb * 1000000, rng)
    out.write(")\n)\n")


def big_decoy(out, mb, rng):
    header(out, "big_decoy", 1000)
    out.write(":formula\n(and\n")
    general_rows(out, mb * 1000000, rng)
    out.write(")\n:formula (and (>= x0 0) (< x1 (+ x0 1)))\n)\n")


def big_string(out, mb):
    header(out, "big_string", 2)
    out.write(":notes {")
    chunk = ("a long note " * 80 + "\n")
    for _ in range(mb * 1000000 // len(chunk)):
        out.write(chunk)
    out.write("}\n:formula (and (>= x0 0) (< x1 (+ x0 1)))\n)\n")


def main(argv):
    ap = argparse.ArgumentParser(description="resource benchmarks for hylra")
    ap.add_argument("kind", choices=["deep-not", "deep-and", "deep-let", "atoms", "atoms-conj", "big", "big-decoy",
                                     "big-string"])
    ap.add_argument("output")
    ap.add_argument("--n", type=int, default=100000, help="nesting depth or atom count")
    ap.add_argument("--mb", type=int, default=100, help="size of the big kinds in megabytes")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args(argv)
    rng = random.Random(a.seed)
    with open(a.output, "w") as out:
        if a.kind == "deep-not":
            deep_not(out, a.n)
        elif a.kind == "deep-and":
            deep_and(out, a.n)
        elif a.kind == "deep-let":
            deep_let(out, a.n)
        elif a.kind == "atoms":
            atoms(out, a.n, rng)
        elif a.kind == "atoms-conj":
            atoms_conj(out, a.n, rng)
        elif a.kind == "big":
            big(out, a.mb, rng)
        elif a.kind == "big-decoy":
            big_decoy(out, a.mb, rng)
        else:
            big_string(out, a.mb)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
