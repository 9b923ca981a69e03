#!/usr/bin/env python3
"""Differential run of hylra-smt2's optimisation (minimize, maximize,
get-objectives) on generated problems, against an oracle written from the
definition of an optimum, with z3 deciding satisfiability only:

  attained optimum v:       objective = v is sat, strictly better is unsat;
  supremum v - epsilon:     objective >= v is unsat, objective > v - 1/10^6 is
  (infimum v + epsilon)     sat (the value is approached, never reached);
  unbounded:                objective beyond 10^6 (in the improving direction)
                            is sat;
  unsat:                    the assertions are unsat.

The model hylra-smt2 prints with the optima must satisfy the assertions (z3
confirms it, the model's values asserted) and agree with the optimum: equal to
an attained one, strictly short of one that is not attained. Lexicographic
problems check each objective with the attained optima before it kept (an
unbounded or unattained one keeps nothing); box problems check each objective
on its own.

z3's own optimiser (get-objectives) runs on the same problem, and every
disagreement with it is classified: "z3 misses a strict bound" (our optimum
has an epsilon, z3 prints a plain number), "z3 lexicographic after an
unattained optimum" (z3 prints an interval or another value for an objective
after an unbounded or unattained one, where we keep nothing), "z3 refuted"
(z3's value fails the oracle: something is better, or the value is not
reachable), "z3 gave no optimum" (unknown, an error or a time-out), and
"unexplained" (both pass the oracle but differ: should not happen). A failure
of hylra-smt2 against the oracle fails the run; disagreements with z3 only
count.

  optdiff.py --smt2 HYLRA_SMT2 [--start N] [--count N] [--cpu S] [--z3-opt-cpu S]
             [--skip-missing] [--keep DIR] [--verbose]

Exit status 0 when every problem passed, 1 otherwise, 77 (with
--skip-missing) when hylra-smt2 or z3 is missing. Ends with the line
'N passed, N failed'.
"""
import argparse
import collections
import os
import random
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from hylratest import oracles  # noqa: E402
from hylratest.run import describe, run  # noqa: E402
from hylratest.smt2check import Sym, parse  # noqa: E402

FAR = Fraction(10 ** 6)
NEAR = Fraction(1, 10 ** 6)
VERBOSE = False
Z3_OPT_CPU = 3  # z3's optimiser loops on a few problems; it gets this many processor seconds


def num(q):
    """A rational as an SMT-LIB 2 term."""
    q = Fraction(q)
    a = "(/ %d %d)" % (abs(q.numerator), q.denominator) if q.denominator != 1 else str(abs(q.numerator))
    return "(- %s)" % a if q < 0 else a


def linear(rng, names, coefficients=(-3, -2, -1, 1, 2, 3), at_most=3):
    """A random linear term over a few of the names."""
    chosen = rng.sample(names, rng.randint(1, min(at_most, len(names))))
    parts = []
    for n in chosen:
        c = rng.choice(coefficients)
        parts.append(n if c == 1 else "(* %s %s)" % (num(c), n))
    return parts[0] if len(parts) == 1 else "(+ %s)" % " ".join(parts)


def atom(rng, names):
    op = rng.choice(["<=", "<", ">=", ">", "<=", ">=", "="])
    return "(%s %s %s)" % (op, linear(rng, names), num(Fraction(rng.randint(-12, 12), rng.choice([1, 1, 2, 3]))))


def generate(seed):
    """(declarations and assertions as text, objectives [(term, maximize)],
    priority) of problem `seed`: a few reals, mostly boxed in (strictly or
    not), linear constraints, Boolean structure (disjunctions, implications
    from Boolean choices, ite costs)."""
    rng = random.Random(seed)
    nreal = rng.randint(1, 4)
    reals = ["x%d" % i for i in range(nreal)]
    bools = ["b%d" % i for i in range(rng.randint(0, 3))]
    lines = ["(set-logic QF_LRA)"]
    lines += ["(declare-const %s Real)" % x for x in reals]
    lines += ["(declare-const %s Bool)" % b for b in bools]
    for x in reals:
        for op in ("<=", ">="):
            if rng.random() < 0.75:
                bound = rng.randint(1, 10) * (1 if op == "<=" else -1)
                strict = op[0] if rng.random() < 0.4 else op
                lines.append("(assert (%s %s %d))" % (strict, x, bound) if bound >= 0 else
                             "(assert (%s %s (- %d)))" % (strict, x, -bound))
    for _ in range(rng.randint(0, 4)):
        lines.append("(assert %s)" % atom(rng, reals))
    for _ in range(rng.randint(0, 3)):
        k = rng.randint(2, 3)
        lines.append("(assert (or %s))" % " ".join(atom(rng, reals) for _ in range(k)))
    for b in bools:
        lines.append("(assert (=> %s %s))" % (b, atom(rng, reals)))
        if rng.random() < 0.5:
            lines.append("(assert (or %s %s))" % (b, atom(rng, reals)))
    objectives = []
    for _ in range(1 if rng.random() < 0.6 else 2):
        term = linear(rng, reals, at_most=4)
        if bools and rng.random() < 0.5:
            b = rng.choice(bools)
            term = "(+ %s (ite %s %s 0))" % (term, b, num(rng.randint(-5, 5)))
        objectives.append((term, rng.random() < 0.5))
    priority = "box" if len(objectives) > 1 and rng.random() < 0.5 else "lex"
    return "\n".join(lines) + "\n", objectives, priority


def value_of(e):
    """An optimum as written in get-objectives: (kind, value, epsilon) with
    kind "finite", "oo", "-oo" or "other" (an interval, something else)."""
    if isinstance(e, Sym) or isinstance(e, str):
        s = str(e)
        if s == "oo":
            return ("oo", None, 0)
        if s == "epsilon":
            return ("finite", Fraction(0), 1)
        try:
            return ("finite", Fraction(s), 0)
        except ValueError:
            return ("other", None, 0)
    if isinstance(e, (int, float, Fraction)):
        return ("finite", Fraction(e), 0)
    if isinstance(e, list) and e:
        head = str(e[0])
        if head == "-" and len(e) == 2:
            k, v, eps = value_of(e[1])
            return ("finite", -v, -eps) if k == "finite" else ("other", None, 0)
        if head == "/" and len(e) == 3:
            a, b = value_of(e[1]), value_of(e[2])
            if a[0] == b[0] == "finite" and b[1] != 0:
                return ("finite", a[1] / b[1], 0)
        if head == "*" and len(e) == 3 and str(e[2]) in ("oo", "epsilon"):
            k, c, _ = value_of(e[1])
            if k == "finite" and str(e[2]) == "oo":
                return ("oo" if c > 0 else "-oo", None, 0)
            if k == "finite":
                return ("finite", Fraction(0), 1 if c > 0 else -1)
        if head == "+" and len(e) == 3:
            a, b = value_of(e[1]), value_of(e[2])
            if a[0] == b[0] == "finite":
                return ("finite", a[1] + b[1], a[2] + b[2])
    return ("other", None, 0)


def objectives_of(text):
    """The values of the first (objectives ...) response in text, in order,
    or None."""
    start = text.find("(objectives")
    if start < 0:
        return None
    depth, end = 0, start
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                end = i + 1
                break
    try:
        e = parse(text[start:end])[0]
    except (ValueError, IndexError):
        return None
    return [value_of(pair[-1]) for pair in e[1:]]


def answer_of(text):
    first = text.split("\n", 1)[0].strip()
    return first if first in ("sat", "unsat", "unknown") else None


class Oracle:
    """Builds one z3 script of satisfiability queries (each in its own push)
    and reads the answers back in order."""

    def __init__(self, base):
        self.base = base
        self.queries = []  # (what, expected answer, assertions)

    def add(self, what, expected, *assertions):
        self.queries.append((what, expected, assertions))

    def run(self, cpu):
        parts = [self.base]
        for _, _, assertions in self.queries:
            parts.append("(push 1)\n" + "".join("(assert %s)\n" % a for a in assertions) + "(check-sat)\n(pop 1)\n")
        r = oracles.z3_script("".join(parts), cpu)
        answers = [line.strip() for line in r.stdout.split("\n") if line.strip() in ("sat", "unsat", "unknown")]
        problems = []
        if len(answers) != len(self.queries):
            return ["z3 gave %d answers for %d queries (%s): %s" % (len(answers), len(self.queries), describe(r),
                                                                  (r.stdout + r.stderr)[:300])]
        for (what, expected, _), got in zip(self.queries, answers):
            if got != expected:
                problems.append("%s: z3 says %s" % (what, got))
        return problems


def oracle_checks(oracle, term, maximize, optimum, keep):
    """Adds the queries that confirm `optimum` of `term` under the assertions
    `keep` (earlier optima kept)."""
    kind, v, eps = optimum
    better, beyond = (">", ">=") if maximize else ("<", "<=")
    if kind == "finite" and eps == 0:
        oracle.add("%s = %s reachable" % (term, num(v)), "sat", *(keep + ["(= %s %s)" % (term, num(v))]))
        oracle.add("nothing better than %s" % num(v), "unsat", *(keep + ["(%s %s %s)" % (better, term, num(v))]))
    elif kind == "finite":
        near = v - NEAR if maximize else v + NEAR
        oracle.add("%s out of reach" % num(v), "unsat", *(keep + ["(%s %s %s)" % (beyond, term, num(v))]))
        oracle.add("%s approached" % num(v), "sat", *(keep + ["(%s %s %s)" % (better, term, num(near))]))
    else:
        far = FAR if maximize else -FAR
        oracle.add("unbounded past %s" % num(far), "sat", *(keep + ["(%s %s %s)" % (beyond, term, num(far))]))


def agrees(model_value, optimum, maximize):
    kind, v, eps = optimum
    if kind != "finite":
        return True
    if eps == 0:
        return model_value == v
    return model_value < v if maximize else model_value > v


def classify(ours, theirs, index, earlier_unattained, z3_answer):
    """The class of a disagreement on objective `index` (None: they agree)."""
    if z3_answer != "sat" or theirs is None or index >= len(theirs):
        return "z3 gave no optimum"
    t = theirs[index]
    o = ours[index]
    if (o[0], o[1], o[2]) == (t[0], t[1], t[2]):
        return None
    if earlier_unattained:
        return "z3 lexicographic after an unattained optimum"
    if o[0] == "finite" and o[2] != 0 and t[0] == "finite" and t[2] == 0:
        return "z3 misses a strict bound"
    return "z3 refuted?"


def check_problem(seed, exe, cpu, keep_dir):
    """(problems of hylra-smt2, classes of disagreements with z3)."""
    base, objectives, priority = generate(seed)
    header = base + ("(set-option :opt.priority box)\n" if priority == "box" else "")
    body = "".join("(%s %s)\n" % ("maximize" if mx else "minimize", t) for t, mx in objectives)
    script = header + body + "(check-sat)\n(get-objectives)\n"
    terms = " ".join(t for t, _ in objectives)
    ours_run = run([exe, "--engine=online"], cpu, input=script + "(get-value (%s))\n(get-model)\n" % terms)
    problems, classes = [], []
    if ours_run.stopped or ours_run.status != 0 or ours_run.stderr:
        return ["hylra-smt2: %s %s" % (describe(ours_run), ours_run.stderr[:300])], classes
    answer = answer_of(ours_run.stdout)
    oracle = Oracle(base)
    if answer == "unsat":
        oracle.add("the assertions are unsat", "unsat")
        problems += oracle.run(cpu)
        z3_run = oracles.z3_script(script, Z3_OPT_CPU)
        if answer_of(z3_run.stdout) != "unsat":
            classes.append("z3 gave no optimum")
        return problems, classes
    if answer != "sat":
        return ["hylra-smt2 answered %r" % ours_run.stdout[:200]], classes
    # The optima, the values of the objectives and the model.
    rest = ours_run.stdout.split("\n", 1)[1]
    try:
        exprs = parse(rest)
        ours = [value_of(pair[-1]) for pair in exprs[0][1:]]
        values = [value_of(pair[1]) for pair in exprs[1]]
        model = exprs[2]
    except (ValueError, IndexError, TypeError):
        return ["unreadable output: %r" % rest[:400]], classes
    if len(ours) != len(objectives) or any(o[0] == "other" for o in ours):
        return ["unreadable objectives: %r" % rest[:400]], classes
    equalities = []
    for d in model:
        name, sort, val = str(d[1]), str(d[3]), d[4]
        if sort == "Bool":
            equalities.append(name if str(val) == "true" else "(not %s)" % name)
        else:
            equalities.append("(= %s %s)" % (name, num(value_of(val)[1])))
    oracle.add("the model satisfies the assertions", "sat", *equalities)
    keep = []
    unattained_before = []
    for i, ((term, maximize), optimum) in enumerate(zip(objectives, ours)):
        oracle_checks(oracle, term, maximize, optimum, keep if priority == "lex" else [])
        # The model is the last objective's in box mode; in lexicographic mode
        # it agrees with every optimum.
        if (priority == "lex" or i == len(objectives) - 1) and not agrees(values[i][1], optimum, maximize):
            problems.append("the model's value %s of %s does not agree with the optimum %s" % (
                values[i][1], term, optimum))
        unattained_before.append(optimum[0] != "finite" or optimum[2] != 0)
        if priority == "lex" and optimum[0] == "finite" and optimum[2] == 0:
            keep = keep + ["(= %s %s)" % (term, num(optimum[1]))]
    problems += oracle.run(cpu)

    z3_run = oracles.z3_script(script, Z3_OPT_CPU)
    theirs = objectives_of(z3_run.stdout)
    z3_answer = answer_of(z3_run.stdout)
    for i in range(len(objectives)):
        c = classify(ours, theirs, i, priority == "lex" and any(unattained_before[:i]), z3_answer)
        if c == "z3 refuted?":
            c = "z3 refuted" if refutes(base, objectives, priority, ours, theirs, i, cpu) else "unexplained"
        if c:
            classes.append(c)
            if VERBOSE:
                print("problem %d, objective %d: %s: ours %s, z3 %s" % (
                    seed, i, c, ours[i], theirs[i] if theirs and i < len(theirs) else z3_run.stdout[:200]))
    if keep_dir and (problems or "unexplained" in classes):
        os.makedirs(keep_dir, exist_ok=True)
        with open(os.path.join(keep_dir, "opt-%d.smt2" % seed), "w") as f:
            f.write(script)
    return problems, classes


def refutes(base, objectives, priority, ours, theirs, index, cpu):
    """Whether z3's optimum of objective `index` fails the oracle (with our
    optima of the objectives before it kept, as z3 keeps its own)."""
    keep = []
    if priority == "lex":
        for (term, _), o in zip(objectives[:index], theirs[:index]):
            if o[0] == "finite" and o[2] == 0:
                keep.append("(= %s %s)" % (term, num(o[1])))
    oracle = Oracle(base)
    term, maximize = objectives[index]
    if theirs[index][0] == "other":
        return True
    oracle_checks(oracle, term, maximize, theirs[index], keep)
    return bool(oracle.run(cpu))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--smt2", required=True, help="the hylra-smt2 program")
    ap.add_argument("--start", type=int, default=1)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--cpu", type=float, default=20, help="processor seconds for each run")
    ap.add_argument("--skip-missing", action="store_true")
    ap.add_argument("--keep", help="folder for the scripts of failing problems")
    ap.add_argument("--z3-opt-cpu", type=float, default=3, help="processor seconds for z3's optimiser")
    ap.add_argument("--verbose", action="store_true", help="print every disagreement with z3")
    args = ap.parse_args()
    global VERBOSE, Z3_OPT_CPU
    VERBOSE = args.verbose
    Z3_OPT_CPU = args.z3_opt_cpu
    args.smt2 = os.path.abspath(args.smt2)
    missing = [what for what, ok in (("hylra-smt2", os.path.exists(args.smt2)), ("z3", oracles.z3())) if not ok]
    if missing:
        print("missing: " + ", ".join(missing))
        return 77 if args.skip_missing else 1
    passed = failed = 0
    classes = collections.Counter()
    for seed in range(args.start, args.start + args.count):
        problems, found = check_problem(seed, args.smt2, args.cpu, args.keep)
        classes.update(found)
        if problems:
            failed += 1
            print("FAIL problem %d:" % seed)
            for p in problems:
                print("  " + p)
        else:
            passed += 1
    print("disagreements with z3's optimiser, by class:")
    for c, n in sorted(classes.items()):
        print("  %6d  %s" % (n, c))
    if classes["unexplained"]:
        print("unexplained disagreements count as failures")
    print("%d passed, %d failed" % (passed, failed + (1 if classes["unexplained"] and not failed else 0)))
    return 0 if failed == 0 and not classes["unexplained"] else 1


if __name__ == "__main__":
    sys.exit(main())
