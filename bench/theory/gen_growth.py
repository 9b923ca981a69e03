#!/usr/bin/env python3
"""Growth families: SMT-LIB 2 scripts of one shape at growing sizes, for
measuring how a solver's time grows with the size of the problem.

  diff-sat, diff-unsat   SIZE difference assertions (<= (- x_i x_j) c) over
                         SIZE/10 variables (at least 300), c chosen so that a
                         hidden integer point satisfies them; the unsat
                         variant closes a cycle of 30 of them whose constants
                         add up to -1 (a negative cycle, found only through
                         the whole cycle)
  rows-sat, rows-unsat   SIZE rows (<= (+ (* a x) (* b y) (* c z)) d) over
                         SIZE variables with bounds [-100, 100] on every
                         variable, d chosen so that a hidden point satisfies
                         the row with a little slack; the unsat variant
                         replaces 30 of them by a ring y_1 < y_2 < ... < y_1
                         whose rows each also carry a bounded variable, so
                         that the contradiction needs all 30 rows and bounds
  ite-sat, ite-unsat     a chain of SIZE term if-then-else steps
                         x_{k+1} = (ite (< x_k c_k) (+ x_k 1) (- x_k 2)), c_k
                         integers, from x_0 in [s, s + 1/2]: every start takes
                         the same branches, so bounds alone decide each
                         condition; x_SIZE ends in [e, e + 1/2], and the last
                         assertion asks x_SIZE >= e + 1/4 (sat) or > e + 1/2
                         (unsat).  Sizes from 100: at 1,000 the engines
                         that search over the conditions need minutes
  pushpop                SIZE rounds of push / three assertions / check-sat /
                         pop over one base problem of BASE disjunctions of two
                         rows over 60 bounded variables; about half the rounds
                         are unsatisfiable
  pushpop-repeat         SIZE rounds of push / three atoms / check-sat / pop
                         over 10 bounded variables, the atoms drawn from a few
                         hundred, so that later rounds meet atoms of earlier
                         ones again (as a program checking many small
                         variations of one problem does)

Every script is a pure function of (family, size): the seed is fixed, so the
same command writes the same bytes.  Each satisfiable or unsatisfiable
script carries :status; a pushpop script has one answer per round and none
declared.

Usage:
    gen_growth.py --family diff-sat --size 10000 [-o FILE]
    gen_growth.py --dir DIR [--families diff-sat,ite,...]   (every size)

Only the Python 3 standard library is used.
"""

import argparse
import os
import random
import sys

SIZES = {
    "diff-sat": [1000, 3000, 10000, 30000, 100000],
    "diff-unsat": [1000, 3000, 10000, 30000, 100000],
    "rows-sat": [1000, 3000, 10000, 30000],
    "rows-unsat": [1000, 3000, 10000, 30000],
    "ite-sat": [100, 300, 1000, 3000],
    "ite-unsat": [100, 300, 1000, 3000],
    "pushpop": [300, 1000, 3000],
    "pushpop-repeat": [1000, 3000, 10000, 30000],
}
FAMILIES = list(SIZES)
# the sizes between which the growth exponent is taken, per family
EXPONENT_SIZES = {f: (SIZES[f][0], 30000 if 30000 in SIZES[f] else SIZES[f][-1]) for f in FAMILIES}
BASE = 100  # the base problem of pushpop: disjunctions over 60 variables
CYCLE = 30  # length of the contradiction the unsat variants hide


def num(k):
    """An integer or a fraction p/q as an SMT-LIB 2 term."""
    if isinstance(k, tuple):
        p, q = k
        return "(/ %s %d)" % (num(p), q)
    return str(k) if k >= 0 else "(- %d)" % -k


def header(out, status, note):
    out.append("(set-info :source |%s|)" % note)
    out.append("(set-logic QF_LRA)")
    if status:
        out.append("(set-info :status %s)" % status)


def declare(out, names):
    out.extend("(declare-fun %s () Real)" % v for v in names)


def diff(size, unsat):
    r = random.Random("hylra-growth-diff-%d" % size)
    n = max(300, size // 10)
    point = [r.randint(-1000, 1000) for _ in range(n)]
    rows = []
    for _ in range(size - (CYCLE if unsat else 0)):
        i, j = r.sample(range(n), 2)
        rows.append((i, j, point[i] - point[j] + r.randint(0, 20)))
    if unsat:
        ring = r.sample(range(n), CYCLE)
        for k in range(CYCLE):
            i, j = ring[k], ring[(k + 1) % CYCLE]
            # tight on the hidden point, and one step 1 too tight: the ring adds up to -1
            rows.insert(r.randint(0, len(rows)), (i, j, point[i] - point[j] - (1 if k == 0 else 0)))
    out = []
    header(out, "unsat" if unsat else "sat", "gen_growth.py diff-%s %d" % ("unsat" if unsat else "sat", size))
    declare(out, ["x%d" % i for i in range(n)])
    out.extend("(assert (<= (- x%d x%d) %s))" % (i, j, num(c)) for i, j, c in rows)
    out.append("(check-sat)")
    out.append("(exit)")
    return "\n".join(out) + "\n"


def term(coefs):
    return "(+ %s)" % " ".join("(* %s %s)" % (num(a), v) for a, v in coefs)


def rows(size, unsat):
    r = random.Random("hylra-growth-rows-%d" % size)
    n = size  # one row per variable: a third more would make it hard for every solver
    point = [r.randint(-50, 50) for _ in range(n)]

    def coef():
        return r.choice([-1, 1]) * r.randint(1, 20)

    body = []
    for _ in range(size - (CYCLE if unsat else 0)):
        vs = r.sample(range(n), 3)
        cs = [coef() for _ in vs]
        d = sum(c * point[v] for c, v in zip(cs, vs)) + r.randint(0, 10)
        body.append(term([(c, "x%d" % v) for c, v in zip(cs, vs)]) + " " + num(d))
    if unsat:
        # a (y_k - y_{k+1}) + b z_k <= -100|b| - 1 forces y_{k+1} > y_k since
        # |z_k| <= 100; around the ring that is y_1 < y_1
        ring = r.sample(range(n), 2 * CYCLE)
        ys, zs = ring[:CYCLE], ring[CYCLE:]
        for k in range(CYCLE):
            a, b = r.randint(1, 20), coef()
            t = term([(a, "x%d" % ys[k]), (-a, "x%d" % ys[(k + 1) % CYCLE]), (b, "x%d" % zs[k])])
            body.insert(r.randint(0, len(body)), t + " " + num(-100 * abs(b) - 1))
    out = []
    header(out, "unsat" if unsat else "sat", "gen_growth.py rows-%s %d" % ("unsat" if unsat else "sat", size))
    declare(out, ["x%d" % i for i in range(n)])
    out.extend("(assert (and (<= (- 100) x%d) (<= x%d 100)))" % (i, i) for i in range(n))
    out.extend("(assert (<= %s))" % b for b in body)
    out.append("(check-sat)")
    out.append("(exit)")
    return "\n".join(out) + "\n"


def ite(size, unsat):
    r = random.Random("hylra-growth-ite-%d" % size)
    cs = [r.randint(-5, 15) for _ in range(size)]
    x = start = r.randint(0, 10)
    for c in cs:
        x = x + 1 if x < c else x - 2
    out = []
    header(out, "unsat" if unsat else "sat", "gen_growth.py ite-%s %d" % ("unsat" if unsat else "sat", size))
    declare(out, ["x%d" % k for k in range(size + 1)])
    # every start in [s, s + 1/2] takes the same branches (the c_k are integers)
    out.append("(assert (and (<= %s x0) (<= x0 %s)))" % (num(start), num((2 * start + 1, 2))))
    for k, c in enumerate(cs):
        out.append("(assert (= x%d (ite (< x%d %s) (+ x%d 1) (- x%d 2))))" % (k + 1, k, num(c), k, k))
    # the chain ends in [x, x + 1/2]; the unsat variant asks for more
    if unsat:
        out.append("(assert (> x%d %s))" % (size, num((2 * x + 1, 2))))
    else:
        out.append("(assert (>= x%d %s))" % (size, num((4 * x + 1, 4))))
    out.append("(check-sat)")
    out.append("(exit)")
    return "\n".join(out) + "\n"


def pushpop(size):
    r = random.Random("hylra-growth-pushpop")  # the same base problem at every size
    n, base = 60, BASE
    out = []
    header(out, None, "gen_growth.py pushpop %d" % size)
    declare(out, ["x%d" % i for i in range(n)])
    out.extend("(assert (and (>= x%d (- 1000)) (<= x%d 1000)))" % (i, i) for i in range(n))
    for _ in range(base):
        a, b, c = r.sample(range(n), 3)
        out.append("(assert (or (<= (+ x%d (* 2 x%d)) %s) (>= (- x%d x%d) %s)))"
                   % (a, b, num(r.randint(-50, 200)), c, a, num(r.randint(-200, 50))))
    rr = random.Random("hylra-growth-pushpop-rounds")  # round k is the same at every size
    for _ in range(size):
        a, b = rr.sample(range(n), 2)
        k, k2 = rr.randint(-500, 500), rr.randint(-500, 500)
        out.append("(push 1)")
        # x_a - x_b >= k - k2 against <= d: unsatisfiable when d is below,
        # and the base problem may cut more
        out.append("(assert (>= x%d %s))" % (a, num(k)))
        out.append("(assert (<= x%d %s))" % (b, num(k2)))
        out.append("(assert (<= (- x%d x%d) %s))" % (a, b, num(k - k2 + rr.randint(-50, 50))))
        out.append("(check-sat)")
        out.append("(pop 1)")
    out.append("(exit)")
    return "\n".join(out) + "\n"


def pushpop_repeat(size):
    n = 10
    out = []
    header(out, None, "gen_growth.py pushpop-repeat %d" % size)
    declare(out, ["x%d" % i for i in range(n)])
    out.extend("(assert (and (>= x%d (- 100)) (<= x%d 100)))" % (i, i) for i in range(n))
    rr = random.Random("hylra-growth-pushpop-repeat")  # round k is the same at every size
    for _ in range(size):
        out.append("(push 1)")
        for _ in range(3):
            a = rr.randrange(n)
            b = (a + rr.randint(1, 2)) % n
            op = rr.choice(["<=", ">=", "<", ">"])
            out.append("(assert (%s (+ x%d (* %s x%d)) %s))" % (op, a, num(rr.choice([1, 2, -1])), b,
                                                               num(rr.randrange(-60, 61, 10))))
        out.append("(check-sat)")
        out.append("(pop 1)")
    out.append("(exit)")
    return "\n".join(out) + "\n"


def generate(family, size):
    if family in ("diff-sat", "diff-unsat"):
        return diff(size, family == "diff-unsat")
    if family in ("rows-sat", "rows-unsat"):
        return rows(size, family == "rows-unsat")
    if family in ("ite-sat", "ite-unsat"):
        return ite(size, family == "ite-unsat")
    if family == "pushpop":
        return pushpop(size)
    if family == "pushpop-repeat":
        return pushpop_repeat(size)
    raise ValueError("unknown growth family " + family)


def expected(family, size):
    """The expected answers, comma-separated (one per check-sat); none where
    the generator does not know."""
    if family.startswith("pushpop"):
        return ",".join(["none"] * size)
    return "unsat" if family.endswith("-unsat") else "sat"


def file_name(family, size):
    return "%s-%d.smt2" % (family, size)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--dir", help="write DIR/FAMILY-SIZE.smt2 for every family and size")
    ap.add_argument("--families", default=",".join(FAMILIES))
    ap.add_argument("--family", choices=FAMILIES)
    ap.add_argument("--size", type=int)
    ap.add_argument("-o", "--output")
    a = ap.parse_args(argv)
    if a.family is not None:
        if a.size is None:
            ap.error("--family needs --size")
        text = generate(a.family, a.size)
        if a.output:
            with open(a.output, "w") as fh:
                fh.write(text)
        else:
            sys.stdout.write(text)
        return 0
    if not a.dir:
        ap.error("--dir or --family is needed")
    fams = [f for f in a.families.split(",") if f]
    bad = [f for f in fams if f not in FAMILIES]
    if bad:
        ap.error("unknown families: " + ", ".join(bad))
    os.makedirs(a.dir, exist_ok=True)
    for f in fams:
        for size in SIZES[f]:
            with open(os.path.join(a.dir, file_name(f, size)), "w") as fh:
                fh.write(generate(f, size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
