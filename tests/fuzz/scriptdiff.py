#!/usr/bin/env python3
"""Differential testing of hylra-smt2 on generated incremental SMT-LIB 2
scripts: push/pop (with counts), check-sat-assuming, named assertions,
get-model, get-unsat-core and get-unsat-assumptions.

For each seed a script is generated (profile `random`: Boolean structure
over small linear atoms; the stress profiles of gen_smt1.py -- backjump,
fewforms, equalities, difference, bigcoeff, degenerate -- as clauses asserted
and assumed step by step; `mix`: one of these drawn from the seed).  z3 and
cvc5 (`cvc5 --incremental`) answer every check-sat of the plain script;
hylra-smt2 runs it once per engine of --engines (online, offline) with the
core, the failed assumptions and the model asked for after every check-sat.
Then, per engine and check-sat:
  - the answer must equal the oracles' (where the oracles agree; where they
    give none, the two engines must at least agree with each other);
  - a sat answer's model must satisfy every assertion in force and every
    assumption: by smt2check's exact evaluator, and by z3 (the
    assertions and assumptions asserted with the model's values as
    equalities must be sat);
  - an unsat answer's core (named assertions) with the failed assumptions
    must be unsat for z3.
Outcomes per script: ok, or ENGINE-wrong, ENGINE-crash (a signal, a non-zero
exit status or an error line), ENGINE-no-verdict (an answer missing or
unknown), ENGINE-model (a model rejected), ENGINE-core (a core that is not
unsat), ENGINE-timeout, engines-differ, oracle-disagree, oracle-error,
undecided.  Problem scripts are kept in the results folder (the script, the
outputs) with summary.tsv; slow runs (over --slow-factor times the fastest
oracle's CPU time and over --slow-min seconds) go to slow.tsv and are listed
at the end.  --record FILE appends one line to a campaign record in the
format of campaign.tsv (programs `smt2-scripts:ENGINES`, profile
`scripts-PROFILE`, one instance per script; the expected column counts
check-sat commands).

Usage:
  scriptdiff.py --smt2 PATH [--start N] [--count K] [--profile P] [--jobs J]
                [--timeout S] [--results DIR] [--record FILE] [--skip-missing]
Exit status: 0 when everything agreed, 1 when something did not, 77 with
--skip-missing when z3 or hylra-smt2 is missing.
"""
import argparse
import collections
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import gen_smt1

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # the hylratest package
from hylratest import records, smt2check  # noqa: E402
from hylratest.answers import answer_lines as answers  # noqa: E402
from hylratest.run import describe, run  # noqa: E402

PROFILES = ["random"] + gen_smt1.STRESS_PROFILES + ["mix"]
# Profiles that mix does not draw from (so that a mix seed stays the script
# it was): divzero is random with terms that divide by zero.
EXTRA_PROFILES = ["divzero"]
ENGINES = ("online", "offline")
FAILURES = ("wrong", "crash", "no-verdict", "model", "core")


# ---------------------------------------------------------------------------
# Generation

def num(n):
    """A numeral term; negative ones as (- n)."""
    return str(n) if n >= 0 else f"(- {-n})"


def division_by_zero(rng, reals):
    """(/ t 0) for a small linear t, or one of its spellings; few distinct t,
    so that arguments meet."""
    v = rng.choice(reals[:2])
    t = rng.choice([v, f"(+ {v} 1)", f"(- {v} {rng.choice(reals[:2])})", "1", f"(* 2 {v})"])
    # A divisor that only folds to 0, as (- x x), is refused by z3.
    return f"(/ {t} {rng.choice(['0', '0.0'])})"


def random_term(rng, reals, bools, depth=0, divisions=False):
    """A random Bool term over the declared constants; with divisions, some
    of its linear terms divide by zero."""
    r = rng.random()
    if depth > 2 or r < 0.45:
        if bools and rng.random() < 0.25:
            return rng.choice(bools)
        vs = rng.sample(reals, min(len(reals), rng.randint(1, 3)))
        if divisions and rng.random() < 0.5:
            vs[0] = division_by_zero(rng, reals)
        parts = [f"(* {num(rng.randint(-4, 4))} {v})" for v in vs]
        lhs = parts[0] if len(parts) == 1 else f"(+ {' '.join(parts)})"
        op = rng.choice(["<=", "<", ">=", ">", "="])
        c = rng.randint(-6, 6)
        if rng.random() < 0.3:
            c = f"(/ {rng.randint(1, 9)} {rng.randint(1, 4)})"
        elif c < 0:
            c = f"(- {-c})"
        return f"({op} {lhs} {c})"
    if r < 0.6:
        return f"(not {random_term(rng, reals, bools, depth + 1, divisions)})"
    if r < 0.75:
        return f"(or {random_term(rng, reals, bools, depth + 1, divisions)} {random_term(rng, reals, bools, depth + 1, divisions)})"
    if r < 0.85:
        return f"(and {random_term(rng, reals, bools, depth + 1, divisions)} {random_term(rng, reals, bools, depth + 1, divisions)})"
    if r < 0.92:
        return f"(=> {random_term(rng, reals, bools, depth + 1, divisions)} {random_term(rng, reals, bools, depth + 1, divisions)})"
    v = rng.choice(reals)
    return (f"(= {v} (ite {random_term(rng, reals, bools, depth + 1, divisions)} {num(rng.randint(-3, 3))} "
            f"(- {rng.choice(reals)} 1)))")


def smt2_of(smt1_formula):
    """An SMT-LIB 1 formula of gen_smt1's stress profiles in SMT-LIB 2: only
    the unary minus is spelt differently there."""
    return smt1_formula.replace("(~ ", "(- ")


def generate(seed, profile="random"):
    """The script for (seed, profile), without the queries."""
    rng = random.Random("hylra-script-%s-%d" % (profile, seed))
    if profile == "mix":
        profile = rng.choice(PROFILES[:-1])
    if profile in ("random", "divzero"):
        divisions = profile == "divzero"
        reals = [f"x{i}" for i in range(rng.randint(2, 5))]
        bools = [f"p{i}" for i in range(rng.randint(0, 3))]
        pieces = lambda: random_term(rng, reals, bools, divisions=divisions)  # noqa: E731
        assumable = lambda: random_term(rng, reals, [], divisions=divisions)  # noqa: E731
        steps = rng.randint(5, 25)
        logic = "QF_LRA"
    else:
        g = gen_smt1.StressGenerator(seed, profile)
        clauses = [smt2_of(c) for c in getattr(g, g.profile)()]
        reals, bools = g.vars, g.props
        rng.shuffle(clauses)
        pool = list(clauses)
        pieces = lambda: pool.pop() if pool else rng.choice(clauses)  # noqa: E731
        assumable = lambda: rng.choice(clauses)  # noqa: E731
        steps = len(clauses) + rng.randint(5, 15)
        logic = "QF_LRA"
    lines = ["(set-option :produce-models true)", "(set-option :produce-unsat-cores true)",
             "(set-option :produce-unsat-assumptions true)", f"(set-logic {logic})"]
    lines += [f"(declare-fun {v} () Real)" for v in reals]
    lines += [f"(declare-const {p} Bool)" for p in bools]
    depth, named = 0, 0
    for _ in range(steps):
        r = rng.random()
        if r < 0.5:
            named += 1
            lines.append(f"(assert (! {pieces()} :named a{named}))")
        elif r < 0.62:
            n = rng.choice([1, 1, 1, 2])
            lines.append(f"(push {n})")
            depth += n
        elif r < 0.7 and depth > 0:
            n = rng.randint(1, depth)
            lines.append(f"(pop {n})")
            depth -= n
        elif r < 0.85:
            lines.append("(check-sat)")
        else:
            assumed = []
            for _ in range(rng.randint(1, 3)):
                if bools and rng.random() < 0.5:
                    p = rng.choice(bools)
                    assumed.append(p if rng.random() < 0.5 else f"(not {p})")
                else:
                    assumed.append(assumable())
            lines.append(f"(check-sat-assuming ({' '.join(assumed)}))")
    lines.append("(check-sat)")
    return "\n".join(lines) + "\n"


def with_queries(script):
    """The script with the core, assumptions and model asked for after each check-sat."""
    out = []
    for line in script.splitlines():
        out.append(line)
        if line.startswith("(check-sat"):
            out += ['(echo "@@core")', "(get-unsat-core)", '(echo "@@assumptions")', "(get-unsat-assumptions)",
                    '(echo "@@model")', "(get-model)", '(echo "@@end")']
    return "\n".join(out) + "\n"


def section(block, marker, end):
    return block.split(f'"{marker}"\n', 1)[1].split(f'"{end}"\n', 1)[0].strip()


# ---------------------------------------------------------------------------
# Checking

def plain(e):
    """The term without its :named annotation."""
    return e[1] if isinstance(e, list) and e and e[0] == "!" else e


class Runner:
    def __init__(self, a):
        self.a = a
        self.z3 = shutil.which("z3")
        self.cvc5 = None if a.no_cvc5 else shutil.which("cvc5")
        self.engines = a.engines.split(",")
        self.counts = collections.Counter()
        self.by_engine = {e: collections.Counter() for e in self.engines}
        self.checks = collections.Counter()
        self.times = collections.defaultdict(float)
        self.slow = []
        self.problems = []
        self.done = 0
        self.stopped = False
        os.makedirs(a.results, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix="hylra-scripts-")
        self.commit = records.current_commit()

    def run_on(self, cmd, text, name, stdin=False):
        """cmd on `text`, as a file named on the command line or (stdin) on
        standard input, where an error does not end the run."""
        path = os.path.join(self.work, name)
        with open(path, "w") as fh:
            fh.write(text)
        try:
            if stdin:
                return run(cmd, self.a.timeout, stdin=path)
            return run(cmd + [path], self.a.timeout)
        finally:
            os.remove(path)

    def oracle(self, name, script, seed):
        cmd = [self.z3, "-smt2"] if name == "z3" else [self.cvc5, "--incremental", "--lang", "smt2"]
        r = self.run_on(cmd, script, "o%s-%d.smt2" % (name, seed))
        if r.stopped:
            return None, r.cpu, r.stdout + r.stderr
        if "(error" in r.stdout or r.status != 0:
            return "error", r.cpu, r.stdout + r.stderr
        return answers(r.stdout), r.cpu, r.stdout + r.stderr

    def z3_checks(self, queries, seed, tag):
        """z3's answers to a list of scripts run one after the other (push/pop
        around each), one z3 process."""
        if not queries:
            return []
        text = "".join("(push 1)\n%s(pop 1)\n" % q for q in queries)
        got = answers(self.run_on([self.z3, "-smt2"], text, "c%s-%d.smt2" % (tag, seed)).stdout)
        return got + ["none"] * (len(queries) - len(got))

    def check_engine(self, engine, script, steps_info, oracle_answers, seed, log, times):
        """(outcome, answers) for one engine on the script; its CPU time goes into times."""
        cmd = [self.a.smt2] + ([] if engine == "online" else ["--engine=%s" % engine])
        r = self.run_on(cmd, with_queries(script), "e%s-%d.smt2" % (engine, seed), stdin=True)
        out = r.stdout
        times[engine] = r.cpu
        log.append("== %s (%.3fs CPU) %s\n--- stdout\n%s\n--- stderr\n%s\n" % (
            engine, r.cpu, describe(r), out[-20000:], r.stderr[-5000:]))
        if r.stopped:
            return "timeout", None
        ours = answers(out)
        # errors other than the expected refusals of core / model after the wrong answer
        errors = [l for l in out.splitlines() if l.startswith("(error")
                  and not re.search(r"no (unsat core|unsat assumptions|model): the last check-sat", l)]
        if r.status != 0 or errors or r.stderr.strip():
            return "crash", ours
        declarations, checks = steps_info
        if len(ours) != len(checks) or "unknown" in ours:
            return "no-verdict", ours
        for i, (want, got) in enumerate(zip(oracle_answers, ours)):
            if want in ("sat", "unsat") and got != want:
                log.append("check-sat %d: %s answers %s, oracles %s\n" % (i + 1, engine, got, want))
                return "wrong", ours
        blocks = out.split('"@@end"\n')
        queries, what = [], []
        for i, got in enumerate(ours):
            in_force, assumptions, named, steps = checks[i]
            block = blocks[i] + '"@@end"\n'
            if got == "sat":
                try:
                    model = smt2check.parse_model(section(block, "@@model", "@@end"))
                except (ValueError, IndexError) as e:
                    log.append("check-sat %d: unreadable model: %s\n" % (i + 1, e))
                    return "model", ours
                why = steps.check_model_at(i, model)
                # A division by zero is left to z3's check of the model below.
                if why and not why.startswith(smt2check.DIVISION_BY_ZERO):
                    log.append("check-sat %d: smt2check: %s\n" % (i + 1, why))
                    return "model", ours
                q = declarations + ["(assert %s)" % smt2check.emit(plain(a)) for a in in_force]
                q += ["(assert %s)" % smt2check.emit(a) for a in assumptions]
                q += ["(assert (= %s %s))" % (smt2check.emit(smt2check.Sym(n)), value_text(v))
                      for n, v in sorted(model.items())]
                queries.append("\n".join(q) + "\n(check-sat)\n")
                what.append((i, "model", "sat"))
                self.checks["models"] += 1
            else:
                try:
                    core = smt2check.parse(section(block, "@@core", "@@assumptions"))[0]
                    failed = smt2check.parse(section(block, "@@assumptions", "@@model"))[0]
                except (ValueError, IndexError) as e:
                    log.append("check-sat %d: unreadable core or assumptions: %s\n" % (i + 1, e))
                    return "core", ours
                if any(str(n) not in named for n in core) or any(
                        canon(f) not in [canon(a) for a in assumptions] for f in failed):
                    log.append("check-sat %d: core %s / assumptions %s name something not in force\n" % (
                        i + 1, smt2check.show(core), smt2check.show(failed)))
                    return "core", ours
                q = declarations + ["(assert %s)" % smt2check.emit(named[str(n)]) for n in core]
                q += ["(assert %s)" % smt2check.emit(f) for f in failed]
                queries.append("\n".join(q) + "\n(check-sat)\n")
                what.append((i, "core", "unsat"))
                self.checks["cores"] += 1
        got = self.z3_checks(queries, seed, engine)
        for (i, kind, want), z in zip(what, got):
            if z != want:
                log.append("check-sat %d: the %s is %s for z3, must be %s\n--- query\n%s\n" % (
                    i + 1, kind, z, want, queries[what.index((i, kind, want))]))
                return kind, ours
        return "ok", ours

    def one(self, seed):
        a = self.a
        script = generate(seed, a.profile)
        times = {}
        log = []
        steps = StepRecorder(script)
        checks = steps.checks
        info = (steps.declarations, checks)
        results = {}
        oracles = {}
        for name in ("z3", "cvc5"):
            if getattr(self, name):
                ans, dt, text = self.oracle(name, script, seed)
                oracles[name] = ans
                times[name] = dt
                log.append("== %s (%.3fs): %s\n" % (name, dt, text[-3000:]))
        expected = []
        outcome = None
        if any(v == "error" for v in oracles.values()):
            outcome = "oracle-error"
        for i in range(len(checks)):
            said = {v[i] for v in oracles.values() if isinstance(v, list) and i < len(v)} & {"sat", "unsat"}
            if len(said) > 1 and outcome is None:
                outcome = "oracle-disagree"
            expected.append(said.pop() if len(said) == 1 else None)
        if outcome is None:
            for e in self.engines:
                results[e] = self.check_engine(e, script, info, expected, seed, log, times)
            outcome = "ok"
            for e in self.engines:
                if results[e][0] != "ok":
                    outcome = "%s-%s" % (e, results[e][0])
                    break
            if outcome == "ok" and None in expected:
                outcome = "undecided"
                if len(self.engines) == 2 and results[self.engines[0]][1] != results[self.engines[1]][1]:
                    outcome = "engines-differ"
        peer_ok = {k: isinstance(v, list) for k, v in oracles.items()}
        slow = records.slow_runs(times, peer_ok, a.slow_factor, a.slow_min)
        return {"seed": seed, "script": script, "outcome": outcome, "results": results, "log": "".join(log),
                "expected": expected, "times": times, "slow": slow}

    def finish(self, c):
        a = self.a
        seed, outcome = c["seed"], c["outcome"]
        self.counts[outcome] += 1
        for e, (o, _) in c["results"].items():
            self.by_engine[e][o] += 1
        for x in c["expected"]:
            self.checks[x or "undecided"] += 1
        for k, v in c["times"].items():
            self.times[k] += v
        for name, t, best in c["slow"]:
            self.slow.append((seed, name, t, best))
            records.keep_slow(a.results, seed, "scripts-" + a.profile, name, t, best, c["script"], ".smt2")
        if outcome != "ok":
            base = os.path.join(a.results, "%s-seed%d" % (outcome, seed))
            with open(base + ".smt2", "w") as fh:
                fh.write(c["script"])
            with open(base + ".log", "w") as fh:
                fh.write(c["log"])
            line = "%s\tseed %d\t%s" % (outcome, seed, base + ".smt2")
            self.problems.append(line)
            with open(os.path.join(a.results, "summary.tsv"), "a") as fh:
                fh.write(line + "\n")
            print(("DISAGREEMENT " if is_failure(outcome) else "PROBLEM ") + line, flush=True)

    def main(self):
        a = self.a
        seeds = range(a.start, a.start + a.count)
        t0 = time.monotonic()
        signal.signal(signal.SIGTERM, stop_run)
        try:
            if a.jobs > 1:
                ex = ThreadPoolExecutor(a.jobs)
                try:
                    for c in ex.map(self.one, seeds):
                        self.finish(c)
                        self.done += 1
                        self.progress(t0)
                finally:
                    ex.shutdown(wait=False, cancel_futures=True)
            else:
                for s in seeds:
                    self.finish(self.one(s))
                    self.done += 1
                    self.progress(t0)
        except KeyboardInterrupt:
            self.stopped = True
            print("stopped after %d scripts" % self.done, flush=True)
        shutil.rmtree(self.work, ignore_errors=True)
        secs = time.monotonic() - t0
        self.summary(secs)
        if a.record:
            self.record(secs)
        bad = sum(v for k, v in self.counts.items() if is_failure(k))
        return 1 if bad else 0

    def progress(self, t0):
        if self.a.progress and self.done % self.a.progress == 0:
            print("progress: %d scripts, %.0fs, %s" % (self.done, time.monotonic() - t0, dict(self.counts)),
                  flush=True)

    def summary(self, secs):
        a = self.a
        print("seeds %d..%d (%d scripts, profile %s) in %.1fs" % (
            a.start, a.start + max(self.done, 1) - 1, self.done, a.profile, secs))
        print("check-sat commands: sat %d, unsat %d, undecided %d; models checked %d, cores checked %d" % (
            self.checks["sat"], self.checks["unsat"], self.checks["undecided"], self.checks["models"],
            self.checks["cores"]))
        print("outcomes: " + ", ".join("%s %d" % kv for kv in sorted(self.counts.items())))
        for e, counts in self.by_engine.items():
            print("%s: %s" % (e, ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
        print("total CPU seconds: " + ", ".join("%s %.2f" % kv for kv in sorted(self.times.items())))
        records.print_slow(a, self.slow, self.problems or self.slow)

    def record(self, secs):
        a = self.a
        oracles = "+".join(k for k in ("z3", "cvc5") if getattr(self, k))
        records.append_record(a.record, [
            self.commit, "smt2-scripts:" + ",".join(self.engines), oracles, "scripts-" + a.profile,
            "%d..%d%s" % (a.start, a.start + self.done - 1, " (stopped)" if self.stopped else ""),
            str(self.done),
            "sat %d unsat %d (check-sats)" % (self.checks["sat"], self.checks["unsat"]),
            ", ".join("%s %d" % kv for kv in sorted(self.counts.items()))
            + "; slow %d; models %d cores %d checked by z3" % (
                len(self.slow), self.checks["models"], self.checks["cores"]),
            ", ".join("%s %.1f" % kv for kv in sorted(self.times.items())), "%.0f" % secs])


class StepRecorder:
    """The script's check-sat commands, each with the assertions in force,
    the assumptions, the named terms and an exact model check at that point."""

    def __init__(self, script):
        commands = smt2check.parse(script)
        self.declarations = [smt2check.emit(c) for c in commands if c[0] in ("declare-fun", "declare-const")]
        walker = smt2check.Script(commands)
        self.checks = []
        for assumptions in walker.steps():
            frames = [list(level) for level in walker.frames]
            defs = walker.all_defs()
            in_force = [a for level in frames for a in level]
            named = {}
            for a in in_force:
                if isinstance(a, list) and a and a[0] == "!":
                    named[str(a[-1])] = a[1]
            self.checks.append((in_force, list(assumptions), named, Snapshot(frames, defs, list(assumptions))))


class Snapshot:
    """The assertion stack at one check-sat, for smt2check's evaluator."""

    def __init__(self, frames, defs, assumptions):
        self.frames, self.defs, self.assumptions = frames, defs, assumptions

    def check_model_at(self, _i, model):
        s = smt2check.Script([])
        s.frames, s.defs = self.frames, [self.defs]
        return s.check_model(self.assumptions, model)


def canon(e):
    """e with every numeral as a plain fraction (3 and 3.0 alike)."""
    if isinstance(e, list):
        return [canon(x) for x in e]
    if isinstance(e, smt2check.Fraction):
        return ("num", smt2check.Fraction(e))
    return e


def value_text(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    return smt2check.emit(smt2check.Fraction(v)) if not isinstance(v, smt2check.Numeral) else str(v)


def is_failure(outcome):
    return outcome == "engines-differ" or outcome.split("-", 1)[-1] in FAILURES


def stop_run(signum, frame):
    raise KeyboardInterrupt


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--smt2", required=True, help="hylra-smt2 executable")
    ap.add_argument("--engines", default="online,offline")
    ap.add_argument("--start", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--profile", default="random", choices=PROFILES + EXTRA_PROFILES)
    ap.add_argument("--timeout", type=float, default=20.0, help="CPU seconds per program run")
    ap.add_argument("--results", default="/tmp/script-diff-results")
    ap.add_argument("--no-cvc5", action="store_true")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--progress", type=int, default=0)
    ap.add_argument("--fresh", action="store_true", help="empty the results folder first")
    ap.add_argument("--record", help="append a line with this run's counts to this campaign record")
    ap.add_argument("--slow-factor", type=float, default=100.0)
    ap.add_argument("--slow-min", type=float, default=0.5)
    ap.add_argument("--skip-missing", action="store_true")
    a = ap.parse_args(argv)
    bad = [e for e in a.engines.split(",") if e not in ENGINES]
    if bad:
        ap.error("unknown engines: " + ", ".join(bad))
    missing = []
    if not shutil.which("z3"):
        missing.append("z3 is not installed")
    if not (os.path.isfile(a.smt2) and os.access(a.smt2, os.X_OK)):
        missing.append("hylra-smt2 executable %s is not built" % a.smt2)
    if missing:
        print("scriptdiff: skipped: " + "; ".join(missing), flush=True)
        return 77 if a.skip_missing else 2
    if a.fresh and os.path.isdir(a.results):
        shutil.rmtree(a.results)
    a.smt2 = os.path.abspath(a.smt2)
    return Runner(a).main()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
