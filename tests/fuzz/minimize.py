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
interesting.  With --smt2 PATH instead of --hylra, hylra-smt2 with the engine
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
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import difftest  # noqa: E402

ID_START = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_$?")
ID_CHARS = ID_START | set("0123456789.")
DIGITS = set("0123456789")

FORMULA_LISTS = {"and", "or", "iff"}
TERM_LISTS = {"+", "-", "*"}
CMP = {"<", "<=", ">", ">="}


# ---------------------------------------------------------------------------
# Reading and printing.  Leaves are strings: identifiers, numerals, operator
# symbols, ":word" attribute names, and strings kept with their delimiters.
# Characters that hylra ignores (it echoes them) are dropped.

def read(text):
    i, n = 0, len(text)
    stack = [[]]
    while i < n:
        c = text[i]
        if c in " \t\r\n":
            i += 1
        elif c == "(":
            stack.append([])
            i += 1
        elif c == ")":
            if len(stack) == 1:
                raise ValueError("unbalanced ')'")
            top = stack.pop()
            stack[-1].append(top)
            i += 1
        elif c in "{\"":
            j = text.find("}" if c == "{" else '"', i + 1)
            if j < 0:
                i += 1
                continue
            stack[-1].append(text[i:j + 1])
            i = j + 1
        elif c in DIGITS or (c in "+-" and i + 1 < n and text[i + 1] in DIGITS):
            j = i + 1
            while j < n and text[j] in DIGITS:
                j += 1
            stack[-1].append(text[i:j])
            i = j
        elif c in "<>":
            if text.startswith("=", i + 1):
                stack[-1].append(c + "=")
                i += 2
            else:
                stack[-1].append(c)
                i += 1
        elif c in "=+-*/~":
            stack[-1].append(c)
            i += 1
        elif c == ":":
            j = i + 1
            while j < n and text[j] in " \t\r\n":
                j += 1
            k = j
            while k < n and text[k] in ID_CHARS:
                k += 1
            stack[-1].append(":" + text[j:k])
            i = k
        elif c in ID_START:
            j = i + 1
            while j < n and text[j] in ID_CHARS:
                j += 1
            stack[-1].append(text[i:j])
            i = j
        else:
            i += 1
    if len(stack) != 1:
        raise ValueError("unclosed '('")
    return stack[0]


def show(e):
    if isinstance(e, str):
        return e
    return "(" + " ".join(show(x) for x in e) + ")"


def show_benchmark(top):
    """The benchmark with one attribute per line."""
    out = []
    for b in top:
        if isinstance(b, list) and len(b) >= 2 and b[0] == "benchmark":
            parts = ["(benchmark " + show(b[1])]
            items = b[2:]
            k = 0
            while k < len(items):
                if isinstance(items[k], str) and items[k].startswith(":") and k + 1 < len(items):
                    parts.append(items[k] + " " + show(items[k + 1]))
                    k += 2
                else:
                    parts.append(show(items[k]))
                    k += 1
            out.append("\n".join(parts) + "\n)")
        else:
            out.append(show(b))
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------
# Positions: every node of the formulas with its role (formula or term).

def walk_formula(e, path, acc):
    acc.append((path, "F"))
    if not isinstance(e, list) or not e or not isinstance(e[0], str):
        return
    op = e[0]
    if op in CMP or op in ("=", "distinct"):
        for i in range(1, len(e)):
            walk_term(e[i], path + (i,), acc)
    elif op in FORMULA_LISTS or op in ("not", "implies", "if_then_else"):
        for i in range(1, len(e)):
            walk_formula(e[i], path + (i,), acc)
    elif op in ("flet", "let") and len(e) == 3 and isinstance(e[1], list) and len(e[1]) == 2:
        if op == "flet":
            walk_formula(e[1][1], path + (1, 1), acc)
        else:
            walk_term(e[1][1], path + (1, 1), acc)
        walk_formula(e[2], path + (2,), acc)


def walk_term(e, path, acc):
    acc.append((path, "T"))
    if not isinstance(e, list) or not e or not isinstance(e[0], str):
        return
    op = e[0]
    if op in TERM_LISTS or op in ("/", "~"):
        for i in range(1, len(e)):
            walk_term(e[i], path + (i,), acc)
    elif op == "ite":
        if len(e) > 1:
            walk_formula(e[1], path + (1,), acc)
        for i in range(2, len(e)):
            walk_term(e[i], path + (i,), acc)


def positions(top):
    acc = []
    for bi, b in enumerate(top):
        if not (isinstance(b, list) and len(b) >= 2 and b[0] == "benchmark"):
            continue
        for k in range(2, len(b) - 1):
            if b[k] in (":formula", ":assumption"):
                walk_formula(b[k + 1], (bi, k + 1), acc)
    return acc


def get(top, path):
    e = top
    for i in path:
        e = e[i]
    return e


def replaced(top, path, new):
    """A copy of top with the node at path replaced (new None: removed)."""
    if not path:
        return new
    top = list(top)
    if len(path) == 1:
        if new is None:
            del top[path[0]]
        else:
            top[path[0]] = new
        return top
    top[path[0]] = replaced(top[path[0]], path[1:], new)
    return top


def size(e):
    return 1 if isinstance(e, str) else 1 + sum(size(x) for x in e)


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
        self.oracles = difftest.Oracles(args.timeout, args.cvc5)
        self.work = tempfile.mkdtemp(prefix="hylra-min-")
        self.cache = {}
        self.tests = 0
        self.target = None

    def run_hylra(self, path):
        rc, out, err, _ = difftest.run([self.a.hylra, path], self.a.timeout)
        return rc, out, err

    def engine_command(self, engine):
        return [self.a.smt2] if engine == "online" else [self.a.smt2, "--engine=%s" % engine]

    def describe_engines(self, path):
        """The two engines' answers when they differ (both sat or unsat)."""
        answers = []
        for engine in ("online", "offline"):
            rc, out, err, _ = difftest.run(self.engine_command(engine) + [path], self.a.timeout)
            answers.append(difftest.plain_answer(out) if rc is not None and rc >= 0 else None)
        if answers[0] in ("sat", "unsat") and answers[1] in ("sat", "unsat") and answers[0] != answers[1]:
            return "engines-differ", tuple(answers)
        return "same", None

    def describe(self, text):
        """(outcome, detail) for a benchmark text, as difftest classifies it."""
        path = os.path.join(self.work, "cand.smt")
        with open(path, "w", newline="") as fh:
            fh.write(text)
        if self.a.smt2 and self.a.engine == "both":
            return self.describe_engines(path)
        if self.a.smt2:
            rc, out, err, _ = difftest.run(self.engine_command(self.a.engine) + [path], self.a.timeout)
            outcome, verdict = difftest.classify_smt2(rc, out, err, None)
            # a non-zero exit with an answer may only report a contradicted
            # :status: the oracles decide whether the answer is wrong
            status_report = outcome == "crash" and rc > 0 and verdict is not None
            if outcome != "ok" and not status_report:
                return outcome, (rc if outcome == "crash" else None)
        else:
            rc, out, err = self.run_hylra(path)
            if rc is None:
                return "timeout", None
            verdict = difftest.VERDICT_RE.findall(out)
            verdict = verdict[-1] if verdict else None
            if rc != 0:
                return "crash", rc
            if verdict is None:
                return "no-verdict", None
        smt2 = os.path.join(self.work, "cand.smt2")
        crc, _, _, _ = difftest.run([sys.executable, self.a.converter, "--no-status", "-q", path, smt2], 60)
        if crc != 0:
            return "convert-error", None
        ans = {k: v[0] for k, v in self.oracles.ask(smt2).items()}
        decided = {v for v in ans.values() if v in ("sat", "unsat")}
        if any(v == "error" for v in ans.values()) or len(decided) != 1:
            return "undecided", None
        expected = decided.pop()
        if verdict != expected:
            return "wrong", (expected, verdict)
        if "BAD ANSWER" in err:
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
            try:
                p = subprocess.run(shlex.split(self.a.cmd) + [path], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, timeout=self.a.timeout * 4)
                ok = p.returncode == 0
            except subprocess.TimeoutExpired:
                ok = False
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
    ap.add_argument("--converter", default=os.environ.get("HYLRA_SMT1_TO_SMT2", difftest.DEFAULT_CONVERTER))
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
