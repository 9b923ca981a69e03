#!/usr/bin/env python3
"""Runs hylra-smt2 and the peer solvers (Yices 2, z3, cvc5) on the growth
families of gen_growth.py, size after size, and prints per family a table:
the size, each solver's processor seconds (user plus system of the solver
process), our time over Yices's, and a last line with each solver's growth
exponent log(t_big / t_small) / log(big / small) between the family's first
size and 30,000 (or its largest size, if smaller, or the largest size run,
with --max-size): 1 is linear growth, 2 quadratic.

Runs are one at a time, each under a processor-time limit (setrlimit, with a
wall-clock limit of three times it); a solver that reaches the limit at one
size is not run at the larger sizes of that family (shown as "-"), and its
exponent is then a lower bound computed with the limit ("> e").  An answer
that contradicts the generator's (or, for the push/pop rounds, the answer
every peer that answered gave) is shown as WRONG.

usage: growth.py [--hylra-smt2 PATH] [--yices PATH] [--solvers hylra-smt2,yices,z3,cvc5]
                 [--families diff-sat,...] [--max-size N] [--timeout S]
                 [--dir DIR] [--tsv OUT] [--markdown]
       growth.py --report OUT [--markdown]        (the tables of an earlier --tsv)
"""
import argparse
import math
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "bench", "driver"))
import compare_peers as cp  # noqa: E402
import gen_growth  # noqa: E402

DEFAULT_SOLVERS = "hylra-smt2,yices,z3,cvc5"
SKIPPED = "skipped"  # not run: the limit was reached at a smaller size


def measure(args, solvers, folder, tsv):
    """Runs every family and size; returns {family: [(size, expected, got)]}."""
    results = {}
    for family in [f for f in args.families.split(",") if f]:
        if family not in gen_growth.FAMILIES:
            sys.exit("unknown growth family: " + family)
        stopped = set()  # solvers that reached the limit in this family
        results[family] = []
        for size in gen_growth.SIZES[family]:
            if args.max_size and size > args.max_size:
                continue
            path = os.path.join(folder, gen_growth.file_name(family, size))
            with open(path, "w") as fh:
                fh.write(gen_growth.generate(family, size))
            expected = gen_growth.expected(family, size)
            incremental = family.startswith("pushpop")
            got = {}
            for s in solvers:
                if s in stopped:
                    got[s] = (SKIPPED, 0.0)
                    continue
                got[s] = cp.run(cp.solver_command(s, args, path, path, incremental), args.timeout, cp.parse_answers)
                if got[s][0] == "timeout":
                    stopped.add(s)
            results[family].append((size, expected, got))
            print("%-12s %7d  %s" % (family, size, "  ".join("%s=%s/%.2fs" % (s, short(a), t)
                                                               for s, (a, t) in got.items())),
                  file=sys.stderr, flush=True)
            if tsv:
                tsv.write("%s\t%d\t%s\t%s\n" % (family, size, expected,
                                                "\t".join("%s\t%.3f" % got[s] for s in solvers)))
                tsv.flush()
            if not args.dir:
                os.remove(path)
    return results


def short(answer):
    """An answer list shortened for the progress lines: 'sat' or '12 sat, 9 unsat'."""
    parts = answer.split(",")
    if len(parts) == 1:
        return answer
    return ", ".join("%d %s" % (parts.count(a), a) for a in sorted(set(parts)))


def cell(got, s, expected, peers, limit):
    """What a table shows for solver s on one file, and its seconds or None."""
    answer, seconds = got[s]
    if answer == SKIPPED:
        return "-", None
    if answer == "timeout":
        return "> %g" % limit, None
    if cp.is_wrong(answer, cp.expected_answers(expected, got, peers)):
        return "WRONG", None
    if not cp.is_solved(answer, expected):
        return answer if "," not in answer else "no answer", None
    return ("%.3f" if seconds < 1 else "%.2f") % seconds, seconds


def exponent_sizes(rows, family):
    """The two sizes the exponent is taken between: the family's first size
    and 30,000 or its largest, or the largest run if the run stopped short."""
    small, big = gen_growth.EXPONENT_SIZES[family]
    run = [size for size, _, _ in rows if size <= big]
    return small, max(run) if run else big


def exponent(rows, s, family, peers, limit):
    """The growth exponent of solver s between the two sizes, or a lower
    bound when it reached the limit at the larger one."""
    small, big = exponent_sizes(rows, family)
    if big <= small:
        return "?"
    by_size = {size: (expected, got) for size, expected, got in rows}
    if small not in by_size or big not in by_size:
        return "?"
    _, t0 = cell(by_size[small][1], s, by_size[small][0], peers, limit)
    if t0 is None:
        return "?"
    t0 = max(t0, 0.005)  # below the clock's grain, the exponent says nothing
    text, t1 = cell(by_size[big][1], s, by_size[big][0], peers, limit)
    answer = by_size[big][1][s][0]
    if t1 is not None:
        return "%.2f" % (math.log(max(t1, 0.005) / t0) / math.log(big / small))
    if answer in ("timeout", SKIPPED):
        return "> %.2f" % (math.log(limit / t0) / math.log(big / small))
    return "?"


def report(results, solvers, limit, markdown):
    peers = [s for s in solvers if s in cp.PEER_COMMANDS]
    ours = [s for s in solvers if s in cp.OURS]
    against = [(s, "yices") for s in ours if "yices" in solvers]
    for family, rows in results.items():
        small, big = exponent_sizes(rows, family)
        print()
        print("%s %s (processor seconds, limit %g s)" % ("###" if markdown else "==", family, limit))
        heads = ["size"] + solvers + ["%s/%s" % pair for pair in against]
        lines = []
        for size, expected, got in rows:
            cells = [cell(got, s, expected, peers, limit) for s in solvers]
            line = ["{:,}".format(size)] + [c[0] for c in cells]
            for s, p in against:
                a, b = cells[solvers.index(s)][1], cells[solvers.index(p)][1]
                line.append("%.2f" % (a / b) if a is not None and b else "-")
            lines.append(line)
        lines.append(["exponent %s-%s" % (kilo(small), kilo(big))] +
                     [exponent(rows, s, family, peers, limit) for s in solvers] + [""] * len(against))
        if markdown:
            print()
            print("| " + " | ".join(heads) + " |")
            print("|---|" + "---:|" * (len(heads) - 1))
            for line in lines:
                print("| " + " | ".join(line) + " |")
        else:
            width = max(len(h) for h in heads[1:] + [x for line in lines for x in line[1:]]) + 2
            print("%-20s" % heads[0] + "".join("%*s" % (width, h) for h in heads[1:]))
            for line in lines:
                print("%-20s" % line[0] + "".join("%*s" % (width, x) for x in line[1:]))


def kilo(n):
    return "%dk" % (n // 1000) if n % 1000 == 0 else str(n)


def read_tsv(path):
    results = {}
    with open(path) as fh:
        header = fh.readline().rstrip("\n").split("\t")
        solvers = [h[:-len("_answer")] for h in header[3::2]]
        limit = float(header[0].split("=")[1]) if "=" in header[0] else 0.0
        for line in fh:
            f = line.rstrip("\n").split("\t")
            got = {s: (f[3 + 2 * k], float(f[4 + 2 * k])) for k, s in enumerate(solvers)}
            results.setdefault(f[0], []).append((int(f[1]), f[2], got))
    return results, solvers, limit


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--hylra-smt2", default=os.path.join(ROOT, "build", "hylra-smt2"))
    ap.add_argument("--yices", default=cp.YICES, help="yices-smt2 (default: %(default)s)")
    ap.add_argument("--solvers", default=DEFAULT_SOLVERS,
                    help="comma-separated, from hylra-smt2, offline, yices, z3, cvc5, cvc4 (default %(default)s)")
    ap.add_argument("--families", default=",".join(gen_growth.FAMILIES))
    ap.add_argument("--max-size", type=int, help="leave out the larger sizes")
    ap.add_argument("--timeout", type=float, default=30.0, help="processor seconds per run (default %(default)s)")
    ap.add_argument("--dir", help="keep the generated scripts here (default: a temporary folder)")
    ap.add_argument("--tsv", help="also write every run to this file")
    ap.add_argument("--markdown", action="store_true", help="print the tables in Markdown")
    ap.add_argument("--report", metavar="TSV", help="only print the tables of an earlier run's --tsv file")
    args = ap.parse_args()
    if args.report:
        results, solvers, limit = read_tsv(args.report)
        report(results, solvers, limit, args.markdown)
        return
    args.hylra = os.path.join(os.path.dirname(os.path.abspath(args.hylra_smt2)), "hylra")
    if "hylra" in args.solvers.split(","):
        sys.exit("hylra reads SMT-LIB 1 only; the growth families are SMT-LIB 2 scripts")
    solvers = cp.choose_solvers(args)
    tsv = open(args.tsv, "w") if args.tsv else None
    if tsv:
        tsv.write("family;limit=%g\tsize\texpected\t" % args.timeout +
                  "\t".join("%s_answer\t%s_seconds" % (s, s) for s in solvers) + "\n")
    if args.dir:
        os.makedirs(args.dir, exist_ok=True)
        results = measure(args, solvers, args.dir, tsv)
    else:
        with tempfile.TemporaryDirectory() as tmp:
            results = measure(args, solvers, tmp, tsv)
    if tsv:
        tsv.close()
    report(results, solvers, args.timeout, args.markdown)


if __name__ == "__main__":
    main()
