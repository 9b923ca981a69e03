#!/usr/bin/env python3
"""Runs hylra's two programs and peer solvers (z3, cvc5, cvc4) side by side
on the accepted benchmarks of the collection and on generated hard families
(bench/theory/gen_families.py), and prints one table per set: for each family
the files, then per solver the files solved, wrong answers, total and median
processor time, and for each of our programs the ratio of its time to the
best peer's on the files both solved; an ALL line closes each set, and a
last line covers everything.

Our programs:
  hylra-smt2   the online engine (hylra-smt2 FILE)
  offline      hylra-smt2 --engine=offline FILE (the offline loop, silently)
  hylra        the SMT-LIB 1 program with its round lines

The peers read SMT-LIB 2, so each benchmark is converted first with the
collection's converter. A wrong answer is one that contradicts the declared
status, or, for a file without one (every generated file), the answer of every
peer that answered. Times are processor seconds of the solver process (user
plus system), so a busy machine changes them less than wall-clock time; the
time limit is on processor time too (with a wall-clock limit of three times
it). A run without an answer counts as unsolved.

usage: compare_peers.py [--solvers hylra-smt2,hylra,z3,cvc5] [--timeout S] [--family-timeout S]
                        [--families bounds,cnf,...|none] [--count N]
                        [--no-collection] [--match REGEX] [--tsv OUT]
       compare_peers.py --report OUT [OUT...]       (the tables of earlier runs)
       compare_peers.py [--hylra PATH] [--peers z3,cvc5,cvc4] ...   (as before:
                        hylra and the given peers on the collection)
"""
import argparse
import importlib.util
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))  # the hylratest package
from hylratest import manifest  # noqa: E402
from hylratest.answers import ECHOED  # noqa: E402
from hylratest.run import run as run_program  # noqa: E402

BENCH = manifest.BENCHMARKS
CONVERT = manifest.CONVERTER
# The generator of the hard families, beside this folder.
_spec = importlib.util.spec_from_file_location("gen_families", os.path.join(HERE, "..", "theory", "gen_families.py"))
gen_families = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(gen_families)

PEER_COMMANDS = {
    "z3": ["z3", "-smt2"],
    "cvc5": ["cvc5", "--lang", "smt2"],
    "cvc4": ["cvc4", "--lang", "smt2"],
}
OURS = ["hylra-smt2", "offline", "hylra"]
DEFAULT_SOLVERS = "hylra-smt2,hylra,z3,cvc5"


def run(cmd, timeout):
    """Returns (answer, processor seconds); answer is sat, unsat, unknown,
    timeout or error. The limit is on processor time (with a wall-clock
    backstop of three times it)."""
    r = run_program(cmd, timeout, wall=3 * timeout + 5)
    if r.stopped or r.cpu >= timeout:
        return "timeout", float(timeout)
    return parse_answer(r.stdout), r.cpu


def parse_answer(out):
    m = re.findall(r"^VERDICT: (sat|unsat)$", out, re.M)
    if m:
        return m[-1]
    for line in out.splitlines():
        # reading an SMT-LIB 1 file echoes the characters it ignores
        line = line.strip(ECHOED)
        if line in ("sat", "unsat", "unknown"):
            return line
        if line:
            break
    return "error"


def solver_command(name, args, smt1, smt2):
    if name == "hylra":
        return [args.hylra, smt1]
    if name == "hylra-smt2":
        return [args.hylra_smt2, smt1]
    if name == "offline":
        return [args.hylra_smt2, "--engine=offline", smt1]
    return PEER_COMMANDS[name] + [smt2]


def choose_solvers(args):
    if args.solvers:
        names = [s for s in args.solvers.split(",") if s]
    elif args.peers is not None:
        # the earlier command line: hylra and the listed peers
        names = ["hylra"] + [p for p in args.peers.split(",") if p]
    else:
        names = DEFAULT_SOLVERS.split(",")
    unknown = [s for s in names if s not in OURS and s not in PEER_COMMANDS]
    if unknown:
        sys.exit("unknown solvers: " + ", ".join(unknown))
    keep = []
    for s in names:
        if s in PEER_COMMANDS:
            ok = shutil.which(PEER_COMMANDS[s][0]) is not None
        else:
            exe = args.hylra if s == "hylra" else args.hylra_smt2
            ok = os.path.isfile(exe) and os.access(exe, os.X_OK)
        if ok:
            keep.append(s)
        else:
            print("not available, left out: " + s, file=sys.stderr)
    return keep


def collection_items(args):
    if args.no_collection:
        return []
    items = []
    for row in manifest.rows(BENCH, accepted_only=True):
        if re.search(args.match, row["path"]):
            items.append(("collection", row["kind"] + "/" + row["family"], row["path"],
                          os.path.join(BENCH, row["path"]), row["declared_status"]))
    return items


def family_items(args, folder):
    if args.families == "none":
        return []
    fams = [f for f in args.families.split(",") if f]
    bad = [f for f in fams if f not in gen_families.FAMILIES]
    if bad:
        sys.exit("unknown families: " + ", ".join(bad))
    items = []
    for f in fams:
        os.makedirs(os.path.join(folder, f), exist_ok=True)
        for i in range(args.count):
            name = "%s/%s-%02d.smt" % (f, f, i)
            if not re.search(args.match, name):
                continue
            path = os.path.join(folder, name)
            with open(path, "w") as fh:
                fh.write(gen_families.generate(f, i))
            items.append(("families", f, name, path, "unknown"))
    return items


def expected_answer(declared, got, peers):
    if declared in ("sat", "unsat"):
        return declared
    answers = {got[p][0] for p in peers if got[p][0] in ("sat", "unsat")}
    return answers.pop() if len(answers) == 1 else None


def print_table(title, results, solvers, peers, ours):
    """results: list of (family, path, declared, {solver: (answer, seconds)})."""
    families = sorted({r[0] for r in results})
    print()
    print("== %s (processor seconds)" % title)
    head = "%-36s %5s" % ("family", "files")
    for s in solvers:
        head += " | %-10s %6s %5s %9s %8s" % (s, "solved", "wrong", "total_s", "median_s")
    for s in ours:
        head += " | %s/best" % s
    print(head)
    print("-" * len(head))
    for fam in families + ["ALL"]:
        print_line(fam, [r for r in results if fam == "ALL" or r[0] == fam], solvers, peers, ours)


def print_line(label, sel, solvers, peers, ours):
    line = "%-36s %5d" % (label, len(sel))
    for s in solvers:
        solved = [r for r in sel if r[3][s][0] in ("sat", "unsat")]
        wrong = [r for r in solved if expected_answer(r[2], r[3], peers) not in (None, r[3][s][0])]
        times = [r[3][s][1] for r in solved]
        line += " | %-10s %6d %5d %9.2f %8.3f" % ("", len(solved), len(wrong), sum(times),
                                                 statistics.median(times) if times else 0.0)
    for s in ours:
        # against the fastest peer on each file that both solved (rightly)
        mine = best = 0.0
        both = 0
        for r in sel:
            exp = expected_answer(r[2], r[3], peers)
            if r[3][s][0] not in ("sat", "unsat") or exp not in (None, r[3][s][0]):
                continue
            peer_times = [r[3][p][1] for p in peers if r[3][p][0] in ("sat", "unsat")]
            if peer_times:
                mine += r[3][s][1]
                best += min(peer_times)
                both += 1
        width = len(s) + 5
        cell = "%.2f (%d)" % (mine / best, both) if best > 0 else "-"
        line += " | %*s" % (width, cell)
    print(line)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--hylra", default=os.path.join(manifest.ROOT, "build", "hylra"))
    ap.add_argument("--hylra-smt2", help="default: hylra-smt2 next to --hylra")
    ap.add_argument("--solvers", help="comma-separated, from hylra-smt2, offline, hylra, z3, cvc5, cvc4 "
                    "(default %s)" % DEFAULT_SOLVERS)
    ap.add_argument("--peers", help="the earlier form: hylra and these peers, on the collection only")
    ap.add_argument("--timeout", type=float, default=60.0, help="processor seconds per run")
    ap.add_argument("--family-timeout", type=float, help="processor seconds per run on the families "
                    "(default: --timeout)")
    ap.add_argument("--families", help="generated families, comma-separated, or none (default: all %s)"
                    % ",".join(gen_families.FAMILIES))
    ap.add_argument("--count", type=int, default=gen_families.DEFAULT_COUNT, help="files per family")
    ap.add_argument("--family-dir", help="write the generated files here (default: a temporary folder)")
    ap.add_argument("--no-collection", action="store_true", help="leave out the collection")
    ap.add_argument("--match", default="", help="only paths matching this regular expression")
    ap.add_argument("--tsv", help="also write every run to this file")
    ap.add_argument("--report", nargs="+", metavar="TSV", help="only print the tables of earlier runs' --tsv files")
    args = ap.parse_args()
    if args.report:
        report_from_files(args.report)
        return
    if args.hylra_smt2 is None:
        args.hylra_smt2 = os.path.join(os.path.dirname(os.path.abspath(args.hylra)), "hylra-smt2")
    if args.families is None:
        args.families = "none" if (args.peers is not None and not args.solvers) else ",".join(gen_families.FAMILIES)

    solvers = choose_solvers(args)

    results = {"collection": [], "families": []}
    tsv = open(args.tsv, "w") if args.tsv else None
    if tsv:
        tsv.write("set\tfamily\tpath\tdeclared\t" +
                  "\t".join("%s_answer\t%s_seconds" % (s, s) for s in solvers) + "\n")
    with tempfile.TemporaryDirectory() as tmp:
        items = collection_items(args) + family_items(args, args.family_dir or os.path.join(tmp, "families"))
        for n, (kind, family, name, path, declared) in enumerate(items, 1):
            smt2 = os.path.join(tmp, "b%d.smt2" % n)
            subprocess.run([sys.executable, CONVERT, "-q", "--no-status", path, smt2], check=True)
            limit = args.timeout if kind == "collection" else (args.family_timeout or args.timeout)
            got = {s: run(solver_command(s, args, path, smt2), limit) for s in solvers}
            results[kind].append((family, name, declared, got))
            print("%-70s %-7s %s" % (name, declared,
                  "  ".join("%s=%s/%.2fs" % (s, a, t) for s, (a, t) in got.items())),
                  file=sys.stderr, flush=True)
            if tsv:
                # written as the run goes, so a stopped run keeps what it measured
                tsv.write("%s\t%s\t%s\t%s\t%s\n" % (kind, family, name, declared,
                          "\t".join("%s\t%.3f" % got[s] for s in solvers)))
                tsv.flush()
            os.remove(smt2)
    if tsv:
        tsv.close()
    print("solvers: %s; time limit %.0f processor seconds (families: %.0f)" % (
        ", ".join(solvers), args.timeout, args.family_timeout or args.timeout))
    report(results, solvers)


def report(results, solvers):
    peers = [s for s in solvers if s in PEER_COMMANDS]
    ours = [s for s in solvers if s in OURS]
    for kind, title in (("collection", "collection (../shared/benchmarks)"),
                        ("families", "generated families (bench/theory/gen_families.py)")):
        if results[kind]:
            print_table(title, results[kind], solvers, peers, ours)
    if results["collection"] and results["families"]:
        print()
        print_line("OVERALL (collection and families)", results["collection"] + results["families"],
                   solvers, peers, ours)
    print("\nratio: our processor time over the fastest peer's, summed over the files both solved "
          "(their number in parentheses); below 1 is faster")


def report_from_files(paths):
    """The tables again, from files written with --tsv (several runs with
    the same solvers, e.g. the collection and the families run apart)."""
    results = {"collection": [], "families": []}
    solvers = None
    for path in paths:
        with open(path) as fh:
            header = fh.readline().rstrip("\n").split("\t")
            names = [h[:-len("_answer")] for h in header[4::2]]
            if solvers is not None and names != solvers:
                sys.exit("%s: other solvers than the first file" % path)
            solvers = names
            for line in fh:
                f = line.rstrip("\n").split("\t")
                got = {s: (f[4 + 2 * k], float(f[5 + 2 * k])) for k, s in enumerate(solvers)}
                results[f[0]].append((f[1], f[2], f[3], got))
    report(results, solvers)


if __name__ == "__main__":
    main()
