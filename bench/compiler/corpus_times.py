#!/usr/bin/env python3
"""Runs hylra over the accepted benchmarks with a declared sat or unsat status
and prints, per family, how many it answers within the processor-time limit,
whether every answer matches the declared status, and its processor time next
to cvc4's recorded time.

    corpus_times.py HYLRA [BENCHMARKS] [--limit SECONDS]
"""
import argparse
import collections
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))  # hylratest
from hylratest import manifest  # noqa: E402
from hylratest.answers import last_verdict  # noqa: E402
from hylratest.run import run as run_program  # noqa: E402


def run(hylra, path, limit):
    r = run_program([hylra, path], limit)
    return last_verdict(r.stdout), r.cpu, (None if r.stopped else r.status), r.stderr.strip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("hylra")
    ap.add_argument("benchmarks", nargs="?", default=manifest.BENCHMARKS)
    ap.add_argument("--limit", type=int, default=60, help="processor seconds per file")
    args = ap.parse_args()
    rows = [r for r in manifest.rows(args.benchmarks, accepted_only=True) if r["declared_status"] in ("sat", "unsat")]
    fam = collections.OrderedDict()
    wrong = []
    for r in rows:
        verdict, cpu, rc, err = run(args.hylra, os.path.join(args.benchmarks, r["path"]), args.limit)
        s = fam.setdefault(r["family"], {"files": 0, "solved": 0, "ours": 0.0, "cvc4": 0.0})
        s["files"] += 1
        if verdict is not None and rc == 0:
            s["solved"] += 1
            s["ours"] += cpu
            s["cvc4"] += float(r["cvc4_seconds"] or 0)
            if verdict != r["declared_status"]:
                wrong.append(r["path"])
    print(f"{'family':<22} {'files':>5} {'solved':>6} {'hylra s':>9} {'cvc4 s':>8}  (times over the solved files)")
    total = {"files": 0, "solved": 0, "ours": 0.0, "cvc4": 0.0}
    for name, s in fam.items():
        print(f"{name:<22} {s['files']:>5} {s['solved']:>6} {s['ours']:>9.2f} {s['cvc4']:>8.2f}")
        for k in total:
            total[k] += s[k]
    print(f"{'total':<22} {total['files']:>5} {total['solved']:>6} {total['ours']:>9.2f} {total['cvc4']:>8.2f}")
    print(f"wrong verdicts: {len(wrong)}" + "".join(f"\n  {w}" for w in wrong))


if __name__ == "__main__":
    main()
