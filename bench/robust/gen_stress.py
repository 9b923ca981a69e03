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

With --smt2 the same kinds of stress are written as SMT-LIB 2 scripts for
hylra-smt2 (and z3), all satisfiable but for the push-pop rounds:
  deep-not, deep-and, deep-let   as above
  deep-plus  N nested binary `+` (a sum of N ones and x0) in one atom
  deep-ite   N nested term `ite`, each testing a bound on x0
  asserts    N assertions of one difference atom each, then check-sat
  big        general rows as assertions filling about MB megabytes, check-sat
  push-pop   N rounds of push / assert / check-sat / pop over a small base
             problem; a round is unsat when its assertion contradicts the base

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


def smt1_number(k):
    return "%d" % k


def smt2_number(k):
    return "%d" % k if k >= 0 else "(- %d)" % -k


def difference_atoms(out, n, nv, rng, number=smt1_number, wrap="%s"):
    """n atoms x_i - x_j <= c with slack, all true under a hidden model, which
    is returned."""
    model = [rng.randint(-1000, 1000) for _ in range(nv)]
    for _ in range(n):
        i, j = rng.sample(range(nv), 2)
        out.write(wrap % ("(<= (- x%d x%d) %s)" % (i, j, number(model[i] - model[j] + rng.randint(0, 50)))) + "\n")
    return model


def atoms_conj(out, n, rng):
    nv = max(2, int(n ** 0.5))
    header(out, "atoms_conj_%d" % n, nv)
    out.write(":formula\n(and\n")
    difference_atoms(out, n, nv, rng)
    out.write(")\n)\n")


def general_rows(out, nbytes, rng, nv=1000, number=smt1_number, wrap="%s"):
    """General rows true under a hidden integer model, about nbytes of text;
    `number` writes a numeral, `wrap` each row."""
    model = [rng.randint(-100, 100) for _ in range(nv)]
    written = 0
    while written < nbytes:
        idx = rng.sample(range(nv), 8)
        coefs = [rng.randint(-(2**40), 2**40) for _ in idx]
        val = sum(c * model[i] for c, i in zip(coefs, idx))
        row = "(<= (+ %s) %s)" % (" ".join("(* %s x%d)" % (number(c), i) for c, i in zip(coefs, idx)),
                                  number(val + rng.randint(0, 10**6)))
        line = wrap % row + "\n"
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


def smt2_header(out, nvars):
    out.write("(set-logic QF_LRA)\n(set-info :source |resource benchmark, gen_stress.py --smt2|)\n")
    for i in range(nvars):
        out.write("(declare-fun x%d () Real)\n" % i)


def smt2_script(out, kind, n, mb, rng):
    """The SMT-LIB 2 variant of `kind`."""
    if kind == "deep-not":
        n += n % 2
        smt2_header(out, 1)
        out.write("(assert " + "(not " * n + "(>= x0 0)" + ")" * n + ")\n")
    elif kind == "deep-and":
        smt2_header(out, 1)
        out.write("(assert ")
        for i in range(n - 1):
            out.write("(and (>= x0 %d) " % (i % 1000))
        out.write("(>= x0 0)" + ")" * (n - 1) + ")\n")
    elif kind == "deep-let":
        smt2_header(out, 1)
        out.write("(assert (let ((v0 x0))\n")
        for i in range(1, n):
            out.write("(let ((v%d (+ v%d 1)))\n" % (i, i - 1))
        out.write("(>= v%d x0)" % (n - 1) + ")" * n + ")\n")
    elif kind == "deep-plus":
        smt2_header(out, 1)
        out.write("(assert (>= " + "(+ 1 " * n + "x0" + ")" * n + " x0))\n")
    elif kind == "deep-ite":
        smt2_header(out, 1)
        out.write("(assert (>= ")
        for i in range(n):
            out.write("(ite (>= x0 %d) %d " % (i % 1000, i % 7))
        out.write("0" + ")" * n + " 0))\n")
    elif kind == "asserts":
        nv = max(2, int(n ** 0.5))
        smt2_header(out, nv)
        difference_atoms(out, n, nv, rng, smt2_number, "(assert %s)")
    elif kind == "big":
        smt2_header(out, 1000)
        general_rows(out, mb * 1000000, rng, number=smt2_number, wrap="(assert %s)")
    elif kind == "push-pop":
        nv = 30
        smt2_header(out, nv)
        for i in range(nv):
            out.write("(assert (and (>= x%d (- 1000)) (<= x%d 1000)))\n" % (i, i))
        model = difference_atoms(out, 200, nv, rng, smt2_number, "(assert %s)")
        for r in range(n):
            i, j = rng.sample(range(nv), 2)
            # Every other round asks for more than the bounds allow; the
            # others hold under the hidden model.
            bound = 2001 + r % 50 if r % 2 else model[i] - model[j] - rng.randint(0, 50)
            out.write("(push 1)\n(assert (>= (- x%d x%d) %s))\n(check-sat)\n(pop 1)\n" % (i, j, smt2_number(bound)))
        return
    else:
        raise ValueError("no SMT-LIB 2 variant of " + kind)
    out.write("(check-sat)\n(exit)\n")


SMT2_KINDS = ["deep-not", "deep-and", "deep-let", "deep-plus", "deep-ite", "asserts", "big", "push-pop"]


def main(argv):
    ap = argparse.ArgumentParser(description="resource benchmarks for hylra")
    ap.add_argument("kind", choices=["deep-not", "deep-and", "deep-let", "atoms", "atoms-conj", "big", "big-decoy",
                                     "big-string", "deep-plus", "deep-ite", "asserts", "push-pop"])
    ap.add_argument("--smt2", action="store_true", help="write an SMT-LIB 2 script (kinds: %s)" % " ".join(SMT2_KINDS))
    ap.add_argument("output")
    ap.add_argument("--n", type=int, default=100000, help="nesting depth or atom count")
    ap.add_argument("--mb", type=int, default=100, help="size of the big kinds in megabytes")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args(argv)
    rng = random.Random(a.seed)
    smt1_kinds = ["deep-not", "deep-and", "deep-let", "atoms", "atoms-conj", "big", "big-decoy", "big-string"]
    if a.kind not in (SMT2_KINDS if a.smt2 else smt1_kinds):
        ap.error("no %s variant of %s" % ("SMT-LIB 2" if a.smt2 else "SMT-LIB 1", a.kind))
    with open(a.output, "w") as out:
        if a.smt2:
            smt2_script(out, a.kind, a.n, a.mb, rng)
        elif a.kind == "deep-not":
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
