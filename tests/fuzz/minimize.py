#!/usr/bin/env python3
"""Shrink a benchmark on which hylra disagrees with the oracles.

Delta debugging over the syntax: the benchmark is read into a tree of tokens
(the same lexical rules as hylra), and the minimiser repeatedly tries smaller
variants -- attributes dropped, a formula replaced by true, false or one of its
sub-formulas, a term replaced by 0, 1 or one of its sub-terms, chunks of an
operand list removed, numerals shortened -- and keeps a variant whenever the
failure persists.  It stops at a fixpoint: no single such step keeps it.

What "the failure persists" means follows the original outcome (the classes of
difftest.py):
  wrong       the oracles agree on a verdict and hylra prints the other one
  crash       hylra ends with the same exit status or signal
  timeout     hylra still does not answer within the time limit
  no-verdict  hylra exits 0 without a verdict line
  bad-answer  hylra's verdict matches :status but it prints "BAD ANSWER"
or, with --cmd, a command of your own: "CMD FILE" exits 0 when FILE is
interesting (run, like every program here, under --timeout processor seconds).  With --smt2 PATH instead of --hylra, hylra-smt2 with the engine
of --engine is the program (its outcomes as difftest.py classifies them);
--engine both keeps the two engines giving different answers, without
asking an oracle.

Usage:
    minimize.py IN.smt -o OUT.smt --hylra PATH [--timeout S] [--cvc5] [--cmd CMD]
    minimize.py IN.smt -o OUT.smt --smt2 PATH [--engine online|offline|both]
"""

import argparse
import os
import shlex
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import answers, manifest  # noqa: E402
from hylratest.oracles import Oracles  # noqa: E402
from hylratest.run import run  # noqa: E402
from hylratest.smt1tree import (FORMULA_LISTS, TERM_LISTS, get, positions, read, replaced,  # noqa: E402
                                show, show_benchmark, size)


def smaller_numerals(s):
    """Numerals of smaller magnitude (or shorter spelling) than s."""
    try:
        v = int(s)
    except ValueError:
        return []
    half = -(abs(v) // 2) if v < 0 else v // 2
    tenth = -(abs(v) // 10) if v < 0 else v // 10
    out = []
    for w in (0, 1, -1, tenth, half, abs(v)):
        t = str(w)
        if (abs(w) < abs(v) or (abs(w) == abs(v) and len(t) < len(s))) and t not in out:
            out.append(t)
    return out


def candidates(e, role):
    """Smaller replacements for node e in the given role, biggest cuts first."""
    out = []
    if role == "F":
        for c in ("true", "false"):
            if e != c:
                out.append(c)
        if isinstance(e, list) and e and isinstance(e[0], str):
            op = e[0]
            if op in FORMULA_LISTS or op in ("not", "implies", "if_then_else"):
                out.extend(e[1:])
            elif op in ("flet", "let") and len(e) == 3:
                out.append(e[2])
                if op == "flet" and isinstance(e[1], list) and len(e[1]) == 2:
                    out.append(e[1][1])
            if op in FORMULA_LISTS or op in ("=", "distinct"):
                out.extend(chunk_removals(e))
            if op == "implies" and len(e) == 3:
                out.append(["or", ["not", e[1]], e[2]])
    else:
        if isinstance(e, str):
            out.extend(smaller_numerals(e))
            if e not in ("0", "1") and not e.lstrip("+-").isdigit():
                out.extend(["0", "1"])
        else:
            out.extend(["0", "1"])
            if e and isinstance(e[0], str):
                op = e[0]
                if op in TERM_LISTS or op in ("/", "~"):
                    out.extend(e[1:])
                elif op == "ite":
                    out.extend(e[2:])
                if op in TERM_LISTS:
                    out.extend(chunk_removals(e))
    res = []
    for c in out:
        if size(c) < size(e) or (size(c) == size(e) and len(show(c)) < len(show(e))):
            res.append(c)
    return res


def chunk_removals(e):
    """e (an operator with its operand list) with chunks of operands removed:
    halves first, then quarters, down to single operands."""
    args = e[1:]
    n = len(args)
    out = []
    k = n // 2
    while k >= 1:
        for start in range(0, n, k):
            rest = args[:start] + args[start + k:]
            out.append([e[0]] + rest)
        k //= 2
    return out


def attribute_removals(top):
    """Copies of top with one attribute (name and value) removed."""
    out = []
    for bi, b in enumerate(top):
        if not (isinstance(b, list) and len(b) >= 2 and b[0] == "benchmark"):
            continue
        k = 2
        while k < len(b) - 1:
            if isinstance(b[k], str) and b[k].startswith(":"):
                nb = b[:k] + b[k + 2:]
                out.append(replaced(top, (bi,), nb))
                k += 2
            else:
                k += 1
    return out


# ---------------------------------------------------------------------------
# The interestingness test

class Judge:
    def __init__(self, args):
        self.a = args
        self.oracles = Oracles(args.timeout, args.cvc5)
        self.work = tempfile.mkdtemp(prefix="hylra-min-")
        self.cache = {}
        self.tests = 0
        self.target = None

    def engine_command(self, engine):
        return [self.a.smt2] if engine == "online" else [self.a.smt2, "--engine=%s" % engine]

    def describe_engines(self, path):
        """The two engines' answers when they differ (both sat or unsat)."""
        said = []
        for engine in ("online", "offline"):
            r = run(self.engine_command(engine) + [path], self.a.timeout)
            said.append(answers.plain_answer(r.stdout) if not r.stopped and r.status >= 0 else None)
        if said[0] in ("sat", "unsat") and said[1] in ("sat", "unsat") and said[0] != said[1]:
            return "engines-differ", tuple(said)
        return "same", None

    def describe(self, text):
        """(outcome, detail) for a benchmark text, as difftest classifies it."""
        path = os.path.join(self.work, "cand.smt")
        with open(path, "w", newline="") as fh:
            fh.write(text)
        if self.a.smt2 and self.a.engine == "both":
            return self.describe_engines(path)
        if self.a.smt2:
            r = run(self.engine_command(self.a.engine) + [path], self.a.timeout)
            outcome, verdict = answers.classify_smt2(r, None)
            # a non-zero exit with an answer may only report a contradicted
            # :status: the oracles decide whether the answer is wrong
            status_report = outcome == "crash" and r.status > 0 and verdict is not None
            if outcome != "ok" and not status_report:
                return outcome, (r.status if outcome == "crash" else None)
        else:
            r = run([self.a.hylra, path], self.a.timeout)
            if r.stopped:
                return "timeout", None
            verdict = answers.last_verdict(r.stdout)
            if r.status != 0:
                return "crash", r.status
            if verdict is None:
                return "no-verdict", None
        smt2 = os.path.join(self.work, "cand.smt2")
        converted = run([sys.executable, self.a.converter, "--no-status", "-q", path, smt2], 60)
        if converted.status != 0:
            return "convert-error", None
        ans = {k: v[0] for k, v in self.oracles.ask(smt2).items()}
        decided = {v for v in ans.values() if v in ("sat", "unsat")}
        if any(v == "error" for v in ans.values()) or len(decided) != 1:
            return "undecided", None
        expected = decided.pop()
        if verdict != expected:
            return "wrong", (expected, verdict)
        if "BAD ANSWER" in r.stderr:
            return "bad-answer", None
        return "ok", None

    def interesting(self, text):
        if text in self.cache:
            return self.cache[text]
        self.tests += 1
        if self.a.cmd:
            path = os.path.join(self.work, "cand.smt")
            with open(path, "w", newline="") as fh:
                fh.write(text)
            r = run(shlex.split(self.a.cmd) + [path], self.a.timeout)
            ok = not r.stopped and r.status == 0
        else:
            ok = self.describe(text) == self.target
        self.cache[text] = ok
        return ok


def minimise(top, judge, log, save=lambda tree: None):
    """Greedy reduction to a fixpoint; returns the smallest interesting tree.
    save is called with every improvement, so a stopped run keeps its best."""
    changed = True
    while changed:
        changed = False
        for cand in attribute_removals(top):
            if judge.interesting(show_benchmark(cand)):
                top = cand
                changed = True
                save(top)
                log("dropped an attribute: %d nodes" % size(top))
                break
        if changed:
            continue
        # formulas and terms, outermost first; restart after every success
        progress = True
        while progress:
            progress = False
            for path, role in positions(top):
                node = get(top, path)
                for c in candidates(node, role):
                    cand = replaced(top, path, c)
                    if judge.interesting(show_benchmark(cand)):
                        top = cand
                        progress = changed = True
                        save(top)
                        log("reduced to %d nodes (%d tests)" % (size(top), judge.tests))
                        break
                if progress:
                    break
    return top


def main(argv):
    ap = argparse.ArgumentParser(description="shrink a benchmark while hylra's failure persists")
    ap.add_argument("input")
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--hylra", help="hylra executable")
    ap.add_argument("--smt2", help="hylra-smt2 executable (instead of hylra)")
    ap.add_argument("--engine", default="online", choices=["online", "offline", "both"],
                    help="hylra-smt2's engine; both: keep the engines' answers different")
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--cvc5", action="store_true", help="ask cvc5 as well as z3 on every step")
    ap.add_argument("--converter", default=manifest.CONVERTER)
    ap.add_argument("--cmd", help="own test: CMD FILE exits 0 when FILE is interesting")
    ap.add_argument("-q", "--quiet", action="store_true")
    a = ap.parse_args(argv)
    if not a.cmd and not a.hylra and not a.smt2:
        ap.error("--hylra, --smt2 or --cmd is needed")
    sys.setrecursionlimit(50000)
    log = (lambda m: None) if a.quiet else (lambda m: print("minimize: " + m, file=sys.stderr, flush=True))
    with open(a.input, encoding="latin-1", newline="") as fh:
        text = fh.read()
    top = read(text)
    judge = Judge(a)
    if not a.cmd:
        judge.target = judge.describe(text)
        log("original outcome: %s %s" % judge.target)
        if judge.target[0] in ("ok", "same", "undecided", "convert-error"):
            print("minimize: nothing to minimise: outcome %s" % judge.target[0], file=sys.stderr)
            return 1
    start = show_benchmark(top)
    if not judge.interesting(start):
        print("minimize: the failure is gone once the file is re-printed; keeping it unchanged",
              file=sys.stderr)
        with open(a.output, "w", newline="") as fh:
            fh.write(text)
        return 1
    before = size(top)

    def save(tree):
        with open(a.output + ".tmp", "w", newline="") as fh:
            fh.write(show_benchmark(tree))
        os.replace(a.output + ".tmp", a.output)

    save(top)
    top = minimise(top, judge, log, save)
    save(top)
    log("done: %d -> %d nodes, %d tests, written to %s" % (before, size(top), judge.tests, a.output))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
