#!/usr/bin/env python3
"""Robustness on bad input: hylra on mutated benchmarks.

For each seed a generated benchmark is damaged in one way, and hylra must
handle the result like a careful program: no signal, no sanitizer report, no
hang, a diagnostic on standard error whenever the exit status is non-zero, a
verdict line whenever it is zero.  Mutations:

  truncate       the file cut at a random byte
  drop-token     one token removed
  dup-token      one token repeated
  bytes          random bytes inserted (NUL, control characters, bytes 128-255)
  zero-divisor   the divisor of a quotient replaced by a term equal to 0
  nonlinear      a term replaced by a product of two variables

The last two stay syntactically valid but leave the linear fragment (or
divide by zero).  Such a term is only reported when it is compiled: one that
constant folding skips (an operand after `false` in an `and`, the only term
of an `=`, an earlier :formula that a later one replaces) is legitimately
never looked at, so a verdict is accepted for these kinds too; the counts
show how often each kind was refused (exit 1) and accepted (exit 0).

Usage: badinput.py --hylra PATH [--start S] [--count N] [--results DIR] [--timeout SECONDS]
"""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile

import gen_smt1

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import smt1tree  # noqa: E402
from hylratest.answers import VERDICT_RE  # noqa: E402
from hylratest.run import run  # noqa: E402

MUTATIONS = ["truncate", "drop-token", "dup-token", "bytes", "zero-divisor", "nonlinear"]
TOKEN_RE = re.compile(r"\(|\)|[^\s()]+")


def nodes_with(top, pred):
    """Paths of the formula nodes and terms for which pred(node, role) holds,
    in the formulas that count: the assumptions and the last :formula (an
    earlier :formula is replaced by the later one and never compiled)."""
    dead = set()
    for bi, b in enumerate(top):
        if isinstance(b, list) and b and b[0] == "benchmark":
            ks = [k for k in range(2, len(b) - 1) if b[k] == ":formula"]
            dead.update((bi, k + 1) for k in ks[:-1])
    return [p for p, role in smt1tree.positions(top)
            if p[:2] not in dead and pred(smt1tree.get(top, p), role)]


def mutate(text, kind, rng):
    """The damaged text, or None when the benchmark offers no place for kind."""
    data = text.encode("latin-1")
    if kind == "truncate":
        return data[:rng.randrange(len(data))]
    if kind in ("drop-token", "dup-token"):
        toks = list(TOKEN_RE.finditer(text))
        m = rng.choice(toks)
        if kind == "drop-token":
            return (text[:m.start()] + text[m.end():]).encode("latin-1")
        return (text[:m.end()] + " " + m.group() + text[m.end():]).encode("latin-1")
    if kind == "bytes":
        pos = rng.randrange(len(data) + 1)
        junk = bytes(rng.choice([0, 1, 7, 13, 27, 127, 128, 200, 255, rng.randrange(256)])
                     for _ in range(rng.randint(1, 4)))
        return data[:pos] + junk + data[pos:]
    top = smt1tree.read(text)
    if kind == "zero-divisor":
        paths = nodes_with(top, lambda e, r: r == "T" and isinstance(e, list) and e and e[0] == "/"
                           and len(e) == 3)
        if not paths:
            return None
        p = rng.choice(paths)
        node = smt1tree.get(top, p)
        zero = rng.choice(["0", "-0", ["-", "1", "1"], ["*", "0", "7"], ["/", "0", "3"]])
        top = smt1tree.replaced(top, p, [node[0], node[1], zero])
    else:
        paths = nodes_with(top, lambda e, r: r == "T")
        names = [e for p in paths for e in [smt1tree.get(top, p)]
                 if isinstance(e, str) and re.match(r"[A-Za-z_$?]", e)]
        if not paths or not names:
            return None
        p = rng.choice(paths)
        a, b = rng.choice(names), rng.choice(names)
        top = smt1tree.replaced(top, p, rng.choice([["*", a, b], ["/", "1", a], ["*", ["+", a, "1"], b]]))
    return smt1tree.show_benchmark(top).encode("latin-1")


def judge(kind, r):
    """None when hylra behaved (r: its run), else the name of the fault."""
    rc, out, err = r.status, r.stdout, r.stderr
    if r.stopped:
        return "timeout"
    if "ERROR: AddressSanitizer" in err or "runtime error:" in err:
        return "sanitizer"
    if "ERROR: LeakSanitizer" in err:
        return "leak"  # memory lost before the exit, e.g. on a syntax error
    if rc < 0:
        return "signal"
    if rc != 0 and not err.strip():
        return "silent-failure"
    if rc == 0 and not VERDICT_RE.search(out):
        return "no-verdict"
    return None


def main(argv):
    ap = argparse.ArgumentParser(description="hylra on damaged benchmarks")
    ap.add_argument("--hylra", required=True)
    ap.add_argument("--start", type=int, default=1)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--timeout", type=float, default=20.0, help="CPU seconds per run")
    ap.add_argument("--results", default="/tmp/diff-results/bad-input")
    ap.add_argument("--skip-missing", action="store_true",
                    help="exit 77 (skipped) when the hylra executable is missing")
    a = ap.parse_args(argv)
    if not (os.path.isfile(a.hylra) and os.access(a.hylra, os.X_OK)):
        print("badinput: skipped: hylra executable %s is not built" % a.hylra, flush=True)
        return 77 if a.skip_missing else 2
    sys.setrecursionlimit(50000)
    os.makedirs(a.results, exist_ok=True)
    work = tempfile.mkdtemp(prefix="hylra-bad-")
    counts = {}
    faults = 0
    try:
        for seed in range(a.start, a.start + a.count):
            rng = random.Random("bad-%d" % seed)
            kind = rng.choice(MUTATIONS)
            data = mutate(gen_smt1.generate(seed, rng.choice(["tiny", "small"])), kind, rng)
            if data is None:
                counts["no-place"] = counts.get("no-place", 0) + 1
                continue
            path = os.path.join(work, "bad.smt")
            with open(path, "wb") as fh:
                fh.write(data)
            r = run([a.hylra, path], a.timeout)
            rc, out, err = (None if r.stopped else r.status), r.stdout, r.stderr
            fault = judge(kind, r)
            key = "%s:%s" % (kind, fault or ("exit %s" % rc))
            counts[key] = counts.get(key, 0) + 1
            if fault:
                faults += 1
                base = os.path.join(a.results, "%s-%s-seed%d" % (fault, kind, seed))
                shutil.copyfile(path, base + ".smt")
                with open(base + ".log", "w") as fh:
                    fh.write("exit %s\n--- stdout\n%s\n--- stderr\n%s\n" % (rc, out[-5000:], err[-5000:]))
                print("FAULT %s\t%s\tseed %d\texit %s\t%s\t%s.smt" % (
                    fault, kind, seed, rc, err.strip().split("\n")[0][:100] if err.strip() else "-", base),
                    flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for k in sorted(counts):
        print("%-40s %d" % (k, counts[k]))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
