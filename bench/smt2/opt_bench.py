#!/usr/bin/env python3
"""hylra-smt2's optimisation side by side with z3's optimiser, in processor
seconds, one process at a time.

Generated families (each file a pure function of family and index, in SMT-LIB
2 with minimize or maximize, check-sat and get-objectives):

  sched   job-shop scheduling: jobs visit machines in a random order, each
          machine runs one operation at a time (a disjunction per pair);
          minimise the makespan
  lp      LP-like: many rows of sparse inequalities over boxed variables,
          maximise a positive combination; every other file has a few strict
          rows, so that the supremum may be out of reach
  costs   Boolean structure with costs: facility location, a facility costs
          its opening price when open and carries flow only then; minimise
          the opening prices plus the transport costs
  derived satisfiable QF_LRA files of the SMT-LIB 2 collection with one
          check-sat, each given (minimize v) for its first Real constant
          (--collection DIR)

For each file both programs run under the same processor-time limit. The
optima are compared: equal, z3's wrong where ours has an infinitesimal and
z3 prints a plain number (z3 4.8.12 ignores strict bounds in optima), or
different (to be looked at). The table gives per family the files, how many
each solved, and for the files both solved the total processor seconds and
their ratio (hylra-smt2 over z3, below 1 is faster).

  opt_bench.py --smt2 HYLRA_SMT2 [--families sched,lp,costs] [--count N]
               [--cpu S] [--collection DIR] [--dir DIR] [--csv FILE]
"""
import argparse
import collections
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fuzz"))
from hylratest.run import run  # noqa: E402
from optdiff import objectives_of  # noqa: E402

FAMILIES = ["sched", "lp", "costs"]


def neg(n):
    return "(- %d)" % -n if n < 0 else str(n)


def sched(index):
    rng = random.Random(1000 + index)
    jobs, machines = 3 + index, 3 + index % 3
    out = ["(set-logic QF_LRA)", "(declare-const makespan Real)"]
    ops = {}  # machine -> [(name, duration)]
    for j in range(jobs):
        order = list(range(machines))
        rng.shuffle(order)
        prev = None
        for k, m in enumerate(order):
            name, d = "s_%d_%d" % (j, k), rng.randint(1, 9)
            out.append("(declare-const %s Real)" % name)
            out.append("(assert (>= %s 0))" % name)
            if prev:
                out.append("(assert (>= (- %s %s) %d))" % (name, prev[0], prev[1]))
            ops.setdefault(m, []).append((name, d))
            prev = (name, d)
        out.append("(assert (>= (- makespan %s) %d))" % prev)
    for m, lst in ops.items():
        for a in range(len(lst)):
            for b in range(a + 1, len(lst)):
                (x, dx), (y, dy) = lst[a], lst[b]
                out.append("(assert (or (>= (- %s %s) %d) (>= (- %s %s) %d)))" % (y, x, dx, x, y, dy))
    out.append("(minimize makespan)")
    return out


def lp(index):
    rng = random.Random(2000 + index)
    n = 30 + 30 * index
    m = 2 * n
    strict = index % 2 == 1
    xs = ["x%d" % i for i in range(n)]
    out = ["(set-logic QF_LRA)"]
    for x in xs:
        out.append("(declare-const %s Real)" % x)
        out.append("(assert (and (>= %s 0) (<= %s %d)))" % (x, x, rng.randint(5, 30)))
    for r in range(m):
        terms = []
        for x in rng.sample(xs, rng.randint(3, 6)):
            terms.append("(* %s %s)" % (neg(rng.choice([-3, -2, -1, 1, 2, 3, 4, 5, 7, 9])), x))
        op = "<" if strict and r % 10 == 0 else "<="
        out.append("(assert (%s (+ %s) %d))" % (op, " ".join(terms), rng.randint(10, 60)))
    out.append("(maximize (+ %s))" % " ".join("(* %d %s)" % (rng.randint(1, 9), x) for x in xs))
    return out


def costs(index):
    rng = random.Random(3000 + index)
    facilities, customers = 4 + index, 6 + 3 * index
    out = ["(set-logic QF_LRA)"]
    cap = {}
    for i in range(facilities):
        out.append("(declare-const open%d Bool)" % i)
        cap[i] = rng.randint(10, 40)
    for i in range(facilities):
        for j in range(customers):
            f = "f_%d_%d" % (i, j)
            out.append("(declare-const %s Real)" % f)
            out.append("(assert (>= %s 0))" % f)
            out.append("(assert (<= %s (ite open%d %d 0)))" % (f, i, cap[i]))
        out.append("(assert (<= (+ %s) %d))" % (" ".join("f_%d_%d" % (i, j) for j in range(customers)), cap[i]))
    total_demand = 0
    for j in range(customers):
        d = rng.randint(2, 8)
        total_demand += d
        out.append("(assert (>= (+ %s) %d))" % (" ".join("f_%d_%d" % (i, j) for i in range(facilities)), d))
    price = " ".join("(ite open%d %d 0)" % (i, rng.randint(20, 80)) for i in range(facilities))
    transport = " ".join("(* %d f_%d_%d)" % (rng.randint(1, 9), i, j) for i in range(facilities)
                         for j in range(customers))
    out.append("(minimize (+ %s %s))" % (price, transport))
    return out


def derived(collection):
    """(name, text) of the collection's satisfiable QF_LRA files with one
    check-sat and a Real constant, each given (minimize v) for the first."""
    manifest = os.path.join(collection, "MANIFEST.tsv")
    files = []
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) > 8 and cols[6] == "QF_LRA" and cols[7] == "sat":
                files.append(cols[0])
    for rel in sorted(files):
        path = os.path.join(collection, rel)
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except OSError:
            continue
        if text.count("(check-sat)") != 1 or "check-sat-assuming" in text or "(push" in text:
            continue
        var = None
        for line in text.splitlines():
            s = line.strip()
            if s.startswith("(declare-fun ") and s.endswith("() Real)"):
                var = s.split()[1]
                break
            if s.startswith("(declare-const ") and s.endswith(" Real)"):
                var = s.split()[1]
                break
        if not var:
            continue
        text = text.replace("(check-sat)", "(minimize %s)\n(check-sat)\n(get-objectives)" % var, 1)
        text = text.replace("(exit)", "")
        yield rel.replace("/", "_"), text


def solve(cmd, path, cpu):
    r = run(cmd + [path], cpu)
    first = r.stdout.split("\n", 1)[0].strip()
    solved = not r.stopped and r.status == 0 and first in ("sat", "unsat")
    return solved, r.cpu, first, objectives_of(r.stdout) if solved else None


def compare(ours, theirs):
    if ours == theirs:
        return "equal"
    if ours and theirs and len(ours) == len(theirs):
        if all(o == t or (o[0] == "finite" and o[2] != 0 and t[0] == "finite" and t[2] == 0)
               for o, t in zip(ours, theirs)):
            return "z3 ignores a strict bound"
    return "different"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--smt2", required=True)
    ap.add_argument("--families", default=",".join(FAMILIES))
    ap.add_argument("--count", type=int, default=10)
    ap.add_argument("--cpu", type=float, default=60)
    ap.add_argument("--collection", help="the SMT-LIB 2 collection, for the derived family")
    ap.add_argument("--dir", default="opt-bench-files")
    ap.add_argument("--csv", help="one line per file and program")
    args = ap.parse_args()
    args.smt2 = os.path.abspath(args.smt2)
    os.makedirs(args.dir, exist_ok=True)
    work = []
    for fam in args.families.split(","):
        gen = {"sched": sched, "lp": lp, "costs": costs}[fam]
        for i in range(args.count):
            path = os.path.join(args.dir, "%s-%02d.smt2" % (fam, i))
            with open(path, "w") as f:
                f.write("\n".join(gen(i) + ["(check-sat)", "(get-objectives)"]) + "\n")
            work.append((fam, path))
    if args.collection:
        for name, text in derived(args.collection):
            path = os.path.join(args.dir, "derived-" + name)
            with open(path, "w") as f:
                f.write(text)
            work.append(("derived", path))
    stats = collections.OrderedDict()
    csv = open(args.csv, "w") if args.csv else None
    for fam, path in work:
        s = stats.setdefault(fam, collections.Counter())
        ours = solve([args.smt2], path, args.cpu)
        theirs = solve(["z3"], path, args.cpu)
        s["files"] += 1
        s["ours"] += ours[0]
        s["z3"] += theirs[0]
        verdict = ""
        if ours[0] and theirs[0]:
            s["both"] += 1
            s["ours_cpu"] += ours[1]
            s["z3_cpu"] += theirs[1]
            if ours[2] != theirs[2]:
                verdict = "answers differ: %s %s" % (ours[2], theirs[2])
            else:
                verdict = compare(ours[3], theirs[3])
            s[verdict] += 1
        if csv:
            csv.write("%s\t%s\t%d\t%.3f\t%d\t%.3f\t%s\t%s\t%s\n" % (fam, os.path.basename(path), ours[0], ours[1],
                                                                  theirs[0], theirs[1], verdict, ours[3], theirs[3]))
            csv.flush()
        print("%-40s hylra-smt2 %s %.2fs  z3 %s %.2fs  %s" % (
            os.path.basename(path), ours[2] if ours[0] else "-", ours[1], theirs[2] if theirs[0] else "-",
            theirs[1], verdict), flush=True)
    print()
    print("| family | files | hylra-smt2 solved | z3 solved | both | hylra-smt2 s | z3 s | ratio | optima equal "
          "| z3 ignores a strict bound | different |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    total = collections.Counter()
    for fam, s in list(stats.items()) + [("all", None)]:
        if s is None:
            s = total
        else:
            total.update(s)
        ratio = s["ours_cpu"] / s["z3_cpu"] if s["z3_cpu"] else float("nan")
        print("| %s | %d | %d | %d | %d | %.2f | %.2f | %.2f | %d | %d | %d |" % (
            fam, s["files"], s["ours"], s["z3"], s["both"], s["ours_cpu"], s["z3_cpu"], ratio, s["equal"],
            s["z3 ignores a strict bound"], s["different"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
