#!/usr/bin/env python3
"""Generated families of hard QF_LRA benchmarks for measuring the engines.

Each family stresses one part of an arithmetic engine that works inside the
SAT search:

  bounds    many bounds on few linear forms: a handful of rows over a few
            variables, each with dozens of bound atoms, in random 3-clauses
            (unate propagation between the bounds of one row pays here)
  cnf       Boolean structure: random 3-CNF over general linear atoms (two to
            four variables each) and propositional variables
  ite       term-level if-then-else over linear conditions, summed and bounded
  jobshop   difference logic: job-shop scheduling with machine disjunctions
            (x - y >= d or y - x >= e) under a makespan bound near the optimum
  eqs       equalities: chains of equalities, and a graph of variables where
            each edge says x = y + c for one of two offsets c; the cycles must
            add up, with bounds and distinct pairs on top

Every file is a pure function of (family, index): the same command writes the
same bytes.  Sizes and the tightness parameter grow and alternate with the
index, so a family holds a mix of satisfiable and unsatisfiable files that z3
decides in roughly 0.1 to 5 seconds.  No :status is written (the generator
does not decide its benchmarks); the benchmark driver takes the answer the
peers agree on.

Usage:
    gen_families.py --dir DIR [--families bounds,cnf,...] [--count N] [--first I]
    gen_families.py --family F --index I [-o FILE]

Only the Python 3 standard library is used.
"""

import argparse
import math
import os
import random
import sys

FAMILIES = ["bounds", "cnf", "ite", "jobshop", "eqs"]
DEFAULT_COUNT = 12
TIGHT = None  # tuning: overrides the tightness of every family


def lin(coefs):
    """A linear form, for coefs a list of (coefficient, name)."""
    parts = []
    for c, v in coefs:
        if c == 1:
            parts.append(v)
        elif c == -1:
            parts.append("(~ %s)" % v)
        else:
            parts.append("(* %d %s)" % (c, v))
    if len(parts) == 1:
        return parts[0]
    return "(+ %s)" % " ".join(parts)


def num(c):
    """A rational constant as a term (numerals may carry a sign)."""
    if isinstance(c, tuple):
        p, q = c
        return "(/ %d %d)" % (p, q) if q != 1 else str(p)
    return str(c)


def neg(f):
    return "(not %s)" % f


class Bench:
    def __init__(self, name, logic="QF_LRA"):
        self.name = name
        self.logic = logic
        self.reals = []
        self.preds = []
        self.conj = []

    def text(self, source):
        out = ["(benchmark %s" % self.name,
               ":source { %s }" % source,
               ":logic %s" % self.logic]
        out += [":extrafuns ((%s Real))" % v for v in self.reals]
        out += [":extrapreds ((%s))" % p for p in self.preds]
        out.append(":formula")
        out.append("(and")
        out += ["  " + c for c in self.conj]
        out.append("))")
        return "\n".join(out) + "\n"


def clause(lits):
    return lits[0] if len(lits) == 1 else "(or %s)" % " ".join(lits)


# ---------------------------------------------------------------------------
# Families.  Each takes (rng, index) and returns a Bench.

def fam_bounds(r, i):
    nrows = 12 + i % 4
    nv = nrows + 1
    per_row = 30 + i
    xs = ["x%d" % k for k in range(nv)]
    b = Bench("bounds_%d" % i)
    b.reals = xs
    for v in xs:
        b.conj.append("(<= %s 50)" % v)
        b.conj.append("(>= %s (~ 50))" % v)
    rows = []
    for _ in range(nrows):
        vs = r.sample(xs, r.randint(2, min(4, nv)))
        coefs = [(r.choice([-3, -2, -1, 1, 2, 3]), v) for v in vs]
        rows.append(lin(coefs))
    atoms = []
    for row in rows:
        consts = sorted(r.sample(range(-60, 61), per_row))
        for c in consts:
            atoms.append("(%s %s %s)" % (r.choice(["<=", "<", ">=", ">"]), row, num(c)))
    # The rows' values split space into at most per_row ** nrows cells, and a
    # random 3-clause keeps 7/8 of them: the number of clauses is set around
    # where the expected number of surviving cells reaches one, alternately
    # below and above it.
    cells = nrows * math.log(per_row)
    tight = TIGHT or [0.32, 0.48, 0.38, 0.55][i % 4]
    m = int(tight * cells / math.log(8 / 7))
    for _ in range(m):
        lits = [a if r.random() < 0.5 else neg(a) for a in r.sample(atoms, 3)]
        b.conj.append(clause(lits))
    return b


def fam_cnf(r, i):
    nv = 7 + i // 4
    npreds = 4 + i // 3
    natoms = 36 + 3 * i
    xs = ["x%d" % k for k in range(nv)]
    ps = ["p%d" % k for k in range(npreds)]
    b = Bench("cnf_%d" % i)
    b.reals = xs
    b.preds = ps
    for v in xs:
        b.conj.append("(<= %s 20)" % v)
        b.conj.append("(>= %s (~ 20))" % v)
    atoms = []
    for _ in range(natoms):
        vs = r.sample(xs, r.randint(2, 4))
        coefs = [(r.choice([-4, -3, -2, -1, 1, 2, 3, 4]), v) for v in vs]
        op = r.choice(["<=", "<", ">=", ">", "<="])
        atoms.append("(%s %s %d)" % (op, lin(coefs), r.randint(-12, 12)))
    lits_pool = atoms + ps
    ratio = TIGHT or [6.0, 7.0, 6.5, 7.5][i % 4]
    m = int(ratio * len(lits_pool) / 3)
    for _ in range(m):
        lits = [a if r.random() < 0.5 else neg(a) for a in r.sample(lits_pool, 3)]
        b.conj.append(clause(lits))
    return b


def fam_ite(r, i):
    nv = 6 + i // 3
    nterms = 34 + i
    xs = ["x%d" % k for k in range(nv)]
    b = Bench("ite_%d" % i)
    b.reals = xs
    # a hidden integer point: the sums are centred on their values there
    model = {v: r.randint(-8, 8) for v in xs}
    for v in xs:
        b.conj.append("(<= %s 10)" % v)
        b.conj.append("(>= %s (~ 10))" % v)

    def cond():
        vs = r.sample(xs, 2)
        coefs = [(r.choice([-2, -1, 1, 2]), v) for v in vs]
        op = r.choice(["<=", "<", ">"])
        c = r.randint(-4, 4)
        lhs = sum(k * model[v] for k, v in coefs)
        holds = {"<=": lhs <= c, "<": lhs < c, ">": lhs > c}[op]
        return "(%s %s %d)" % (op, lin(coefs), c), holds

    def small():
        v = r.choice(xs)
        c = r.randint(-5, 5)
        if r.random() < 0.5:
            return "(+ %s %d)" % (v, c), model[v] + c
        return str(c), c

    terms = []
    for _ in range(nterms):
        (c, holds), (a, va), (e, ve) = cond(), small(), small()
        t, val = "(ite %s %s %s)" % (c, a, e), (va if holds else ve)
        if r.random() < 0.3:
            (c, holds), (e, ve) = cond(), small()
            t, val = "(ite %s %s %s)" % (c, t, e), (val if holds else ve)
        terms.append((t, val))
    # sums of groups of ite terms, each in a narrow band around its value at
    # the hidden point; in every other file some bands are moved off it
    k = 4
    ngroups = 3 * nterms // k
    shift = TIGHT if TIGHT is not None else [0, 2, 0, 1][i % 4]
    for g in range(ngroups):
        grp = r.sample(terms, k)
        mid = sum(val for _, val in grp)
        if shift and g % 3 == 0:
            mid += r.choice([-shift, shift])
        s = "(+ %s)" % " ".join(t for t, _ in grp)
        b.conj.append("(<= %s %d)" % (s, mid + 1))
        b.conj.append("(>= %s %d)" % (s, mid - 1))
    return b


def fam_jobshop(r, i):
    jobs = 9 + i // 4
    machines = 6 + (i % 3)
    b = Bench("jobshop_%d" % i, "QF_RDL")
    dur = {}
    order = {}
    for j in range(jobs):
        order[j] = r.sample(range(machines), machines)
        for m in range(machines):
            dur[j, m] = r.randint(5, 99)
    s = {(j, m): "s_%d_%d" % (j, m) for j in range(jobs) for m in range(machines)}
    b.reals = [s[k] for k in sorted(s)]
    # lower bound on the makespan: the longest job or the busiest machine
    lb = max(max(sum(dur[j, m] for m in range(machines)) for j in range(jobs)),
             max(sum(dur[j, m] for j in range(jobs)) for m in range(machines)))
    # alternately just below and somewhat above what a good schedule needs
    factor = TIGHT or [1.08, 1.15, 1.11, 1.2][i % 4]
    horizon = int(lb * factor)
    for j in range(jobs):
        seq = order[j]
        b.conj.append("(>= %s 0)" % s[j, seq[0]])
        for a, c in zip(seq, seq[1:]):
            b.conj.append("(>= (- %s %s) %d)" % (s[j, c], s[j, a], dur[j, a]))
        last = seq[-1]
        b.conj.append("(<= %s %d)" % (s[j, last], horizon - dur[j, last]))
    for m in range(machines):
        for j in range(jobs):
            for k in range(j + 1, jobs):
                b.conj.append("(or (>= (- %s %s) %d) (>= (- %s %s) %d))" % (
                    s[k, m], s[j, m], dur[j, m], s[j, m], s[k, m], dur[k, m]))
    return b


def fam_eqs(r, i):
    nv = 150 + 25 * i
    width = 6
    xs = ["x%d" % k for k in range(nv)]
    b = Bench("eqs_%d" % i)
    b.reals = xs + ["y%d" % k for k in range(6)]
    # a hidden integer point; every constraint holds there, except on the
    # edges that are moved off it in every other file
    model = [r.randint(-width, width) for _ in range(nv)]
    model[0] = abs(model[0])
    # a chain of equalities y0 = y1 = ... = x0 + 1
    chain = ["y%d" % k for k in range(6)]
    b.conj.append("(= %s (+ x0 1))" % " ".join(chain))
    # a random graph; on each edge x = y + c holds for one of two offsets
    edges = set()
    nedges = int(nv * 1.4)
    while len(edges) < nedges:
        a, c = r.sample(range(nv), 2)
        edges.add((min(a, c), max(a, c)))
    moved = TIGHT if TIGHT is not None else [0, 1, 0, 2][i % 4]
    off = set(r.sample(sorted(edges), int(moved)))
    for a, c in sorted(edges):
        d = model[a] - model[c]
        other = d + r.choice([-3, -2, -1, 1, 2, 3])
        if (a, c) in off:
            d = other + r.choice([-1, 1])
        d1, d2 = (d, other) if r.random() < 0.5 else (other, d)
        b.conj.append("(or (= x%d (+ x%d %d)) (= x%d (+ x%d %d)))" % (a, c, d1, a, c, d2))
    # general equalities with a choice, and distinct pairs
    for _ in range(nv // 4):
        a, c, d = r.sample(range(nv), 3)
        k = model[a] - model[c] if r.random() < 0.5 else r.randint(-4, 4)
        b.conj.append("(or (= (+ x%d x%d) (* 2 x%d)) (= (- x%d x%d) %d))" % (a, c, d, a, c, k))
        if model[a] + model[c] != 2 * model[d] and model[a] - model[c] != k:
            b.conj[-1] = "(or %s (= x%d x%d))" % (b.conj[-1], a, a)
    distinct = 0
    while distinct < nv // 2:
        a, c = r.sample(range(nv), 2)
        if model[a] != model[c]:
            b.conj.append("(distinct x%d x%d)" % (a, c))
            distinct += 1
    b.conj.append("(>= x0 0)")
    for v in xs:
        b.conj.append("(<= %s %d)" % (v, width))
        b.conj.append("(>= %s (~ %d))" % (v, width))
    return b


GENERATORS = {"bounds": fam_bounds, "cnf": fam_cnf, "ite": fam_ite,
              "jobshop": fam_jobshop, "eqs": fam_eqs}


def generate(family, index):
    r = random.Random("hylra-family-%s-%d" % (family, index))
    b = GENERATORS[family](r, index)
    return b.text("generated by gen_families.py, family %s, index %d" % (family, index))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--dir", help="write DIR/FAMILY/FAMILY-NN.smt for every family and index")
    ap.add_argument("--families", default=",".join(FAMILIES))
    ap.add_argument("--count", type=int, default=DEFAULT_COUNT, help="files per family")
    ap.add_argument("--first", type=int, default=0, help="first index")
    ap.add_argument("--family", choices=FAMILIES)
    ap.add_argument("--index", type=int)
    ap.add_argument("-o", "--output")
    a = ap.parse_args(argv)
    if a.family is not None:
        if a.index is None:
            ap.error("--family needs --index")
        text = generate(a.family, a.index)
        if a.output:
            with open(a.output, "w") as fh:
                fh.write(text)
        else:
            sys.stdout.write(text)
        return 0
    if not a.dir:
        ap.error("--dir or --family is needed")
    fams = [f for f in a.families.split(",") if f]
    bad = [f for f in fams if f not in GENERATORS]
    if bad:
        ap.error("unknown families: " + ", ".join(bad))
    for f in fams:
        os.makedirs(os.path.join(a.dir, f), exist_ok=True)
        for i in range(a.first, a.first + a.count):
            with open(os.path.join(a.dir, f, "%s-%02d.smt" % (f, i)), "w") as fh:
                fh.write(generate(f, i))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
