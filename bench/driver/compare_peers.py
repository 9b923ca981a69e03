#!/usr/bin/env python3
"""Runs hylra and peer solvers (z3, cvc5, cvc4) side by side on the accepted
benchmarks of the collection and prints one table per family: files, solved
by each solver, wrong answers, total and median time, and hylra's time ratio
to the best peer on the files both solved.

The peers read SMT-LIB 2, so each benchmark is converted first with the
collection's converter. A wrong answer is one that contradicts the declared
status, or, for a file of unknown status, the answer of every peer that
answered.

usage: compare_peers.py [--hylra PATH] [--timeout S] [--peers z3,cvc5,cvc4]
                        [--match REGEX] [--tsv OUT]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
SHARED = os.path.abspath(os.path.join(ROOT, "..", "shared"))
BENCH = os.path.join(SHARED, "benchmarks")
CONVERT = os.path.join(SHARED, "tools", "smt1_to_smt2.py")

PEER_COMMANDS = {
    "z3": ["z3", "-smt2"],
    "cvc5": ["cvc5", "--lang", "smt2"],
    "cvc4": ["cvc4", "--lang", "smt2"],
}


def read_manifest():
    rows = []
    with open(os.path.join(BENCH, "MANIFEST.tsv")) as fh:
        header = fh.readline().rstrip("\n").split("\t")
        for line in fh:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            if row.get("accepted") == "yes":
                rows.append(row)
    return rows


def run(cmd, timeout):
    """Returns (answer, seconds); answer is sat, unsat, timeout or error."""
    start = time.monotonic()
    try:
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, text=True, errors="replace")
    except subprocess.TimeoutExpired:
        return "timeout", timeout
    elapsed = time.monotonic() - start
    return parse_answer(proc.stdout, proc.returncode), elapsed


def parse_answer(out, rc):
    m = re.search(r"^VERDICT: (sat|unsat)$", out, re.M)
    if m:
        return m.group(1) if rc == 0 else "error"
    for line in out.splitlines():
        line = line.strip()
        if line in ("sat", "unsat"):
            return line
        if line:
            break
    return "error"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--hylra", default=os.path.join(ROOT, "build", "hylra"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--peers", default="z3,cvc5,cvc4")
    ap.add_argument("--match", default="", help="only paths matching this regular expression")
    ap.add_argument("--tsv", help="also write every run to this file")
    args = ap.parse_args()

    peers = [p for p in args.peers.split(",") if p]
    missing = [p for p in peers if shutil.which(PEER_COMMANDS[p][0]) is None]
    if missing:
        print("not installed, left out: " + ", ".join(missing), file=sys.stderr)
        peers = [p for p in peers if p not in missing]
    solvers = ["hylra"] + peers
    rows = [r for r in read_manifest() if re.search(args.match, r["path"])]

    results = []  # (family, path, expected, {solver: (answer, seconds)})
    with tempfile.TemporaryDirectory() as tmp:
        for n, row in enumerate(rows, 1):
            path = os.path.join(BENCH, row["path"])
            smt2 = os.path.join(tmp, "b%d.smt2" % n)
            subprocess.run([sys.executable, CONVERT, "-q", "--no-status", path, smt2], check=True)
            got = {"hylra": run([args.hylra, path], args.timeout)}
            for p in peers:
                got[p] = run(PEER_COMMANDS[p] + [smt2], args.timeout)
            family = row["kind"] + "/" + row["family"]
            results.append((family, row["path"], row["declared_status"], got))
            print("%-70s %-7s %s" % (row["path"], row["declared_status"],
                  "  ".join("%s=%s/%.2fs" % (s, a, t) for s, (a, t) in got.items())),
                  file=sys.stderr, flush=True)

    if args.tsv:
        with open(args.tsv, "w") as fh:
            fh.write("path\tdeclared\t" + "\t".join("%s_answer\t%s_seconds" % (s, s) for s in solvers) + "\n")
            for fam, path, exp, got in results:
                fh.write("%s\t%s\t%s\n" % (path, exp, "\t".join("%s\t%.3f" % got[s] for s in solvers)))

    def expected_answer(exp, got):
        if exp in ("sat", "unsat"):
            return exp
        answers = {got[p][0] for p in peers if got[p][0] in ("sat", "unsat")}
        return answers.pop() if len(answers) == 1 else None

    families = sorted({r[0] for r in results}) + ["ALL"]
    head = "%-34s %5s" % ("family", "files")
    for s in solvers:
        head += " | %-6s %6s %4s %9s %8s" % (s, "solved", "wrong", "total_s", "median_s")
    head += " | ratio_to_best_peer"
    print(head)
    print("-" * len(head))
    for fam in families:
        sel = [r for r in results if fam == "ALL" or r[0] == fam]
        line = "%-34s %5d" % (fam, len(sel))
        for s in solvers:
            solved = [r for r in sel if r[3][s][0] in ("sat", "unsat")]
            wrong = [r for r in solved if expected_answer(r[2], r[3]) not in (None, r[3][s][0])]
            times = [r[3][s][1] for r in solved]
            line += " | %-6s %6d %4d %9.2f %8.3f" % ("", len(solved), len(wrong), sum(times),
                                                    statistics.median(times) if times else 0.0)
        # hylra against the fastest peer on each file that both solved
        ours = best = 0.0
        for r in sel:
            if r[3]["hylra"][0] not in ("sat", "unsat"):
                continue
            peer_times = [r[3][p][1] for p in peers if r[3][p][0] in ("sat", "unsat")]
            if peer_times:
                ours += r[3]["hylra"][1]
                best += min(peer_times)
        line += " | %s" % ("%.2f" % (ours / best) if best > 0 else "-")
        print(line)


if __name__ == "__main__":
    main()
