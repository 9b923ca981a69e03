#!/usr/bin/env python3
"""Runs hylra's two programs and peer solvers (Yices 2, z3, cvc5, cvc4) side
by side on the accepted benchmarks of the SMT-LIB 1 collection, on the
SMT-LIB 2 collection and on generated hard families
(bench/theory/gen_families.py), and prints one table per set: for each family
the files, then per solver the files solved, wrong answers, total and median
processor time, and for each of our programs the ratio of its time to the
best peer's on the files both solved and, when Yices runs, to Yices's on the
files both solved; an ALL line closes each set, and a last line covers
everything.

Our programs:
  hylra-smt2   the online engine (hylra-smt2 FILE)
  offline      hylra-smt2 --engine=offline FILE (the offline loop, silently)
  hylra        the SMT-LIB 1 program with its round lines

Peers:
  yices        Yices 2 (yices-smt2 FILE, with --incremental when the script
               has push/pop or several check-sat, which it refuses otherwise);
               ../shared/peers/yices-smt2 from the repository root, or --yices
  z3, cvc5, cvc4  the Debian packages (cvc5 and cvc4 get --incremental where
               Yices does)

Sets (--sets): "collection" is ../shared/benchmarks (SMT-LIB 1; the peers
and hylra-smt2 read each file's SMT-LIB 2 conversion made with the
collection's converter, so that every solver reads the same file; hylra
reads the SMT-LIB 1 file, and so does hylra-smt2 with --native),
"smt2" is ../shared/benchmarks-smt2 (every solver but hylra reads the file
itself; a file with several check-sat is solved when every check-sat got sat
or unsat), "families" the generated families. A wrong answer is one that
contradicts the expected answer: the declared status on the SMT-LIB 1
collection; on the SMT-LIB 2 collection the answer z3 and cvc5 gave in its
manifest (the declared status where neither answered); elsewhere, and where
those give none, the answer of every peer that answered. Times are processor seconds of the solver process (user
plus system), so a busy machine changes them less than wall-clock time; the
time limit is on processor time too (with a wall-clock limit of three times
it). A run without an answer counts as unsolved.

usage: compare_peers.py [--solvers hylra-smt2,hylra,yices,z3,cvc5] [--timeout S] [--family-timeout S]
                        [--sets collection,smt2,families] [--families bounds,cnf,...|none] [--count N]
                        [--no-collection] [--match REGEX] [--tsv OUT] [--markdown]
                        [--yices PATH] [--native]
       compare_peers.py --report OUT [OUT...]       (the tables of earlier runs)
       compare_peers.py [--hylra PATH] [--peers z3,cvc5,cvc4] ...   (as before:
                        hylra and the given peers on the collection)
"""
import argparse
import math
import os
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests"))  # the hylratest package
from hylratest import manifest  # noqa: E402
SHARED = os.path.abspath(os.path.join(ROOT, "..", "shared"))
BENCH = os.path.join(SHARED, "benchmarks")
BENCH_SMT2 = os.path.join(SHARED, "benchmarks-smt2")
YICES = os.path.join(SHARED, "peers", "yices-smt2")
CONVERT = os.path.join(SHARED, "tools", "smt1_to_smt2.py")
sys.path.insert(0, os.path.join(ROOT, "bench", "theory"))
import gen_families  # noqa: E402

PEER_COMMANDS = {
    "yices": [YICES],  # the path is replaced by --yices
    "z3": ["z3", "-smt2"],
    "cvc5": ["cvc5", "--lang", "smt2"],
    "cvc4": ["cvc4", "--lang", "smt2"],
}
OURS = ["hylra-smt2", "offline", "hylra"]
ECHOED = ",#!%&^|[]`\\@';\r\t "
DEFAULT_SOLVERS = "hylra-smt2,hylra,yices,z3,cvc5"
SETS = ["collection", "smt2", "families"]
# peers that refuse push/pop or a second check-sat without this flag
INCREMENTAL_FLAG = {"yices": "--incremental", "cvc5": "--incremental", "cvc4": "--incremental"}
SKIPPED = "n/a"  # the answer of a solver that cannot read the set's language


def read_manifest():
    rows = []
    with open(os.path.join(BENCH, "MANIFEST.tsv")) as fh:
        header = fh.readline().rstrip("\n").split("\t")
        for line in fh:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            if row.get("accepted") == "yes":
                rows.append(row)
    return rows


def read_smt2_manifest():
    with open(os.path.join(BENCH_SMT2, "MANIFEST.tsv")) as fh:
        header = fh.readline().rstrip("\n").split("\t")
        return [dict(zip(header, line.rstrip("\n").split("\t"))) for line in fh]


def smt2_expected(row):
    """The expected answers of an SMT-LIB 2 collection file, comma-separated,
    one per check-sat: the answer z3 and cvc5 agree on in the manifest (three
    declared statuses are wrong), the declared status where neither answered,
    else none."""
    return ",".join(a or "none" for a in manifest.expected_answers(row))


def run(cmd, timeout, parse):
    """Returns (answer, processor seconds); answer is what parse makes of the
    standard output (sat, unsat, unknown, error, or such answers
    comma-separated, one per check-sat), or timeout. Runs are one at a time,
    so the processor time of the reaped children since the call began is
    this run's."""
    cpu_limit = max(1, int(math.ceil(timeout)))

    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (cpu_limit, cpu_limit + 1))

    before = children_cpu()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=limit)
    try:
        out, _ = proc.communicate(timeout=3 * timeout + 5)
        killed = False
    except subprocess.TimeoutExpired:
        proc.kill()
        out, _ = proc.communicate()
        killed = True
    cpu = children_cpu() - before
    if killed or cpu >= timeout or proc.returncode in (-signal.SIGXCPU, -signal.SIGKILL):
        return "timeout", float(timeout)
    answer = parse(out.decode(errors="replace"))
    if answer == "error" and cpu >= 0.75 * cpu_limit:
        # cvc5 catches SIGXCPU and exits by itself, without an answer; the
        # processor time the kernel reports for it can fall short of the limit
        # that raised the signal by a few scheduler ticks, more on a busy machine
        return "timeout", float(timeout)
    return answer, cpu


def children_cpu():
    u = resource.getrusage(resource.RUSAGE_CHILDREN)
    return u.ru_utime + u.ru_stime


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


def parse_answers(out):
    """The answers of an SMT-LIB 2 script: its output lines that are exactly
    sat, unsat or unknown, in order (models and values are never such a
    line)."""
    got = [line.strip() for line in out.splitlines() if line.strip() in ("sat", "unsat", "unknown")]
    return ",".join(got) if got else "error"


def has_push_pop(path):
    with open(path, errors="replace") as fh:
        text = fh.read()
    return re.search(r"\((push|pop)[\s)]", text) is not None or len(re.findall(r"\(check-sat[\s)-]", text)) > 1


def solver_command(name, args, native, smt2, incremental=False):
    """The command line of solver name on a benchmark: native is the file in
    its own language (SMT-LIB 1 or 2), smt2 the SMT-LIB 2 file the peers read."""
    if name == "hylra":
        return [args.hylra, native]
    ours = native if getattr(args, "native", False) else smt2
    if name == "hylra-smt2":
        return [args.hylra_smt2, ours]
    if name == "offline":
        return [args.hylra_smt2, "--engine=offline", ours]
    cmd = ([args.yices] if name == "yices" else list(PEER_COMMANDS[name]))
    if incremental and name in INCREMENTAL_FLAG:
        cmd.append(INCREMENTAL_FLAG[name])
    return cmd + [smt2]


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
        if s == "yices":
            exe = args.yices
        elif s in PEER_COMMANDS:
            exe = shutil.which(PEER_COMMANDS[s][0]) or ""
        else:
            exe = args.hylra if s == "hylra" else args.hylra_smt2
        if os.path.isfile(exe) and os.access(exe, os.X_OK):
            keep.append(s)
        else:
            print("not available, left out: " + s, file=sys.stderr)
    return keep


# An item is (set, family, name, path, expected, incremental): expected is
# the declared status, or the expected answers comma-separated (one per
# check-sat), "unknown"/"none" where there is none.
def collection_items(args):
    items = []
    for row in read_manifest():
        if re.search(args.match, row["path"]):
            items.append(("collection", row["kind"] + "/" + row["family"], row["path"],
                          os.path.join(BENCH, row["path"]), row["declared_status"], False))
    return items


def smt2_items(args):
    items = []
    for row in read_smt2_manifest():
        if re.search(args.match, row["path"]):
            path = os.path.join(BENCH_SMT2, row["path"])
            items.append(("smt2", row["family"], row["path"], path, smt2_expected(row), has_push_pop(path)))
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
            items.append(("families", f, name, path, "unknown", False))
    return items


def expected_answers(declared, got, peers):
    """Per check-sat: the expected answer, or None. The declared (or
    manifest) answer where there is one, else the answer every peer that
    answered that check-sat gave, if they agree."""
    result = []
    for i, d in enumerate(declared.split(",")):
        if d in ("sat", "unsat"):
            result.append(d)
            continue
        answers = set()
        for p in peers:
            parts = got[p][0].split(",")
            if i < len(parts) and parts[i] in ("sat", "unsat"):
                answers.add(parts[i])
        result.append(answers.pop() if len(answers) == 1 else None)
    return result


def is_wrong(answer, expected):
    return any(e is not None and a in ("sat", "unsat") and a != e for a, e in zip(answer.split(","), expected))


def is_solved(answer, declared):
    parts = answer.split(",")
    return len(parts) == len(declared.split(",")) and all(a in ("sat", "unsat") for a in parts)


def solved_right(r, s, peers):
    """Whether solver s answered every check-sat of result r, none wrongly."""
    answer = r[3][s][0]
    return is_solved(answer, r[2]) and not is_wrong(answer, expected_answers(r[2], r[3], peers))


def print_table(title, results, solvers, peers, ours, markdown=False, only_all=False):
    """results: list of (family, path, expected, {solver: (answer, seconds)});
    one line per family and an ALL line, or the ALL line only."""
    # a solver that cannot read this set's language has no column
    solvers = [s for s in solvers if any(r[3][s][0] != SKIPPED for r in results)]
    ours = [s for s in ours if s in solvers]
    peers = [s for s in peers if s in solvers]
    families = [] if only_all else sorted({r[0] for r in results}, key=str.lower)
    print()
    print("%s %s (processor seconds)" % ("###" if markdown else "==", title))
    against = ratio_columns(ours, peers)
    if markdown:
        print()
        print("| family | files | " + " | ".join("%s solved / s" % s for s in solvers) + " | " +
              " | ".join("%s/%s" % (s, p) for s, p in against) + " |")
        print("|---|---:|" + "---:|" * (len(solvers) + len(against)))
    else:
        head = "%-36s %5s" % ("family", "files")
        for s in solvers:
            head += " | %-10s %6s %5s %9s %8s" % (s, "solved", "wrong", "total_s", "median_s")
        for s, p in against:
            head += " | %-27s" % ("%s/%s (n: ours/theirs)" % (s, p))
        print(head)
        print("-" * len(head))
    for fam in families + ["ALL"]:
        print_line(fam, [r for r in results if fam == "ALL" or r[0] == fam], solvers, peers, ours, markdown)


def ratio_columns(ours, peers):
    """(ours, against) pairs: each of our programs against Yices, if it ran,
    and against the best peer."""
    cols = []
    for s in ours:
        if "yices" in peers:
            cols.append((s, "yices"))
        cols.append((s, "best"))
    return cols


def ratio(sel, s, against, peers):
    """Our processor time and the other's, summed over the files both solved
    rightly, and their number; against is a peer or "best" (the fastest peer
    on each file)."""
    mine = theirs = 0.0
    both = 0
    for r in sel:
        if not solved_right(r, s, peers):
            continue
        others = peers if against == "best" else [against]
        times = [r[3][p][1] for p in others if solved_right(r, p, peers)]
        if times:
            mine += r[3][s][1]
            theirs += min(times)
            both += 1
    return mine, theirs, both


def print_line(label, sel, solvers, peers, ours, markdown=False):
    cells = []
    for s in solvers:
        solved = [r for r in sel if is_solved(r[3][s][0], r[2])]
        wrong = [r for r in sel if is_wrong(r[3][s][0], expected_answers(r[2], r[3], peers))]
        times = [r[3][s][1] for r in solved]
        if markdown:
            cells.append("%d%s / %.2f" % (len(solved), " (%d wrong)" % len(wrong) if wrong else "", sum(times)))
        else:
            cells.append("%-10s %6d %5d %9.2f %8.3f" % ("", len(solved), len(wrong), sum(times),
                                                       statistics.median(times) if times else 0.0))
    for s, against in ratio_columns(ours, peers):
        mine, theirs, both = ratio(sel, s, against, peers)
        if theirs <= 0:
            cells.append("-" if markdown else "%-27s" % "-")
        elif markdown:
            cells.append("%.2f (%.2f / %.2f, %d)" % (mine / theirs, mine, theirs, both))
        else:
            cells.append("%-27s" % ("%.2f (%d: %.2f/%.2f)" % (mine / theirs, both, mine, theirs)))
    if markdown:
        print("| %s | %d | %s |" % (label, len(sel), " | ".join(cells)))
    else:
        print("%-36s %5d | %s" % (label, len(sel), " | ".join(cells)))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--hylra", default=os.path.join(ROOT, "build", "hylra"))
    ap.add_argument("--hylra-smt2", help="default: hylra-smt2 next to --hylra")
    ap.add_argument("--yices", default=YICES, help="yices-smt2 (default: %(default)s)")
    ap.add_argument("--native", action="store_true",
                    help="hylra-smt2 reads the SMT-LIB 1 files of the collection instead of their conversion")
    ap.add_argument("--solvers", help="comma-separated, from hylra-smt2, offline, hylra, yices, z3, cvc5, cvc4 "
                    "(default %s)" % DEFAULT_SOLVERS)
    ap.add_argument("--peers", help="the earlier form: hylra and these peers, on the collection only")
    ap.add_argument("--timeout", type=float, default=60.0, help="processor seconds per run")
    ap.add_argument("--family-timeout", type=float, help="processor seconds per run on the families "
                    "(default: --timeout)")
    ap.add_argument("--sets", help="comma-separated, from %s (default: collection,families)" % ",".join(SETS))
    ap.add_argument("--families", help="generated families, comma-separated, or none (default: all %s)"
                    % ",".join(gen_families.FAMILIES))
    ap.add_argument("--count", type=int, default=gen_families.DEFAULT_COUNT, help="files per family")
    ap.add_argument("--family-dir", help="write the generated files here (default: a temporary folder)")
    ap.add_argument("--no-collection", action="store_true", help="leave out the SMT-LIB 1 collection")
    ap.add_argument("--match", default="", help="only paths matching this regular expression")
    ap.add_argument("--tsv", help="also write every run to this file")
    ap.add_argument("--markdown", action="store_true", help="print the tables in Markdown")
    ap.add_argument("--report", nargs="+", metavar="TSV", help="only print the tables of earlier runs' --tsv files")
    args = ap.parse_args()
    if args.report:
        report_from_files(args.report, args.markdown)
        return
    if args.hylra_smt2 is None:
        args.hylra_smt2 = os.path.join(os.path.dirname(os.path.abspath(args.hylra)), "hylra-smt2")
    if args.families is None:
        args.families = "none" if (args.peers is not None and not args.solvers) else ",".join(gen_families.FAMILIES)
    sets = [x for x in (args.sets or "collection,families").split(",") if x]
    if any(x not in SETS for x in sets):
        sys.exit("unknown sets: " + ", ".join(x for x in sets if x not in SETS))
    if args.no_collection and "collection" in sets:
        sets.remove("collection")
    if args.families == "none" and "families" in sets:
        sets.remove("families")

    solvers = choose_solvers(args)

    results = {x: [] for x in SETS}
    tsv = open(args.tsv, "w") if args.tsv else None
    if tsv:
        tsv.write("set\tfamily\tpath\tdeclared\t" +
                  "\t".join("%s_answer\t%s_seconds" % (s, s) for s in solvers) + "\n")
    with tempfile.TemporaryDirectory() as tmp:
        items = ((collection_items(args) if "collection" in sets else []) +
                 (smt2_items(args) if "smt2" in sets else []) +
                 (family_items(args, args.family_dir or os.path.join(tmp, "families")) if "families" in sets else []))
        for n, (kind, family, name, path, declared, incremental) in enumerate(items, 1):
            if kind == "smt2":
                smt2, parse = path, parse_answers
            else:
                smt2, parse = os.path.join(tmp, "b%d.smt2" % n), parse_answer
                subprocess.run([sys.executable, CONVERT, "-q", "--no-status", path, smt2], check=True)
            limit = (args.family_timeout or args.timeout) if kind == "families" else args.timeout
            got = {}
            for s in solvers:
                if kind == "smt2" and s == "hylra":
                    got[s] = (SKIPPED, 0.0)  # it reads SMT-LIB 1 only
                else:
                    got[s] = run(solver_command(s, args, path, smt2, incremental), limit, parse)
            results[kind].append((family, name, declared, got))
            print("%-70s %-7s %s" % (name, declared,
                  "  ".join("%s=%s/%.2fs" % (s, a, t) for s, (a, t) in got.items())),
                  file=sys.stderr, flush=True)
            if tsv:
                # written as the run goes, so a stopped run keeps what it measured
                tsv.write("%s\t%s\t%s\t%s\t%s\n" % (kind, family, name, declared,
                          "\t".join("%s\t%.3f" % got[s] for s in solvers)))
                tsv.flush()
            if smt2 != path:
                os.remove(smt2)
    if tsv:
        tsv.close()
    print("solvers: %s; time limit %.0f processor seconds (families: %.0f)" % (
        ", ".join(solvers), args.timeout, args.family_timeout or args.timeout))
    report(results, solvers, args.markdown)


TITLES = {"collection": "collection (../shared/benchmarks)",
          "smt2": "SMT-LIB 2 collection (../shared/benchmarks-smt2)",
          "families": "generated families (bench/theory/gen_families.py)"}


def report(results, solvers, markdown=False):
    peers = [s for s in solvers if s in PEER_COMMANDS]
    ours = [s for s in solvers if s in OURS]
    for kind in SETS:
        if results.get(kind):
            print_table(TITLES[kind], results[kind], solvers, peers, ours, markdown)
    every = [r for kind in SETS for r in results.get(kind, [])]
    if sum(1 for kind in SETS if results.get(kind)) > 1:
        print_table("all sets together", every, solvers, peers, ours, markdown, only_all=True)
    print("\nratio: our processor time over the peer's (yices) or the fastest peer's (best), summed over the files "
          "both solved rightly (their number, our seconds, theirs); below 1 is faster")


def report_from_files(paths, markdown=False):
    """The tables again, from files written with --tsv (several runs with
    the same solvers, e.g. the collection and the families run apart)."""
    results = {x: [] for x in SETS}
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
    report(results, solvers, markdown)


if __name__ == "__main__":
    main()
