#!/usr/bin/env python3
"""Random benchmark generator for hylra's SMT-LIB 1.x language (QF_LRA).

Every benchmark is a pure function of (seed, profile): the same pair always
gives the same bytes.  A benchmark draws a random subset of the language's
features (connectives, let/flet with shadowing, term ite, distinct, equality
chains, strict and non-strict comparisons, products and quotients by
constants, fractions, numerals around the machine-word limits and far beyond
64 bits, difference-logic and general rows), so that a run over many seeds
covers the combinations without every file being a soup of everything.

About half of the benchmarks are "planted": a hidden rational model is drawn
first, atoms are placed exactly on or next to their boundary under that model
(which is where strict bounds and the infinitesimal matter), and each top-level
formula is negated when the model falsifies it, so the benchmark is
satisfiable.  The others are random conjunctions over few variables, which are
often unsatisfiable.  The generator never decides a benchmark itself: the
differential runner asks the oracle solvers.

Usage:
    gen_smt1.py --seed N [--profile P] [--status sat|unsat|unknown] [-o FILE]
    gen_smt1.py --seed N --count K --dir DIR [--profile P]

Profiles: tiny, small, medium, large (about 1-6, 5-40, 40-120, 120-400 atoms),
mixed (the default: a size class drawn from the seed) and smallmix (tiny or
small, drawn from the seed).

Stress profiles (small conjunctions of clauses, about half planted):
backjump (a random 3-CNF guarding a cycle of difference atoms, so theory
conflicts come late and the search backjumps far), fewforms (many atoms with
different constants on 2-4 linear forms), equalities (equalities with
offsets, equality chains, distinct), difference (x - y <= c and bounds),
bigcoeff (coefficients and constants of 20-40 digits, also as fractions),
degenerate (near-parallel rows with coefficients like 1000001/1000000 and
constants that differ in the last places), diamonds (a chain of guarded
two-way choices closed into a cycle: theory conflicts only after a decision
at every diamond, long explanations, deep backjumps), wordedge
(coefficients and constants at the limits of 32- and 64-bit words, dense
rows: pivoting leaves the machine words midway), stressmix (one of these,
drawn from the seed).

Only the Python 3 standard library is used.
"""

import argparse
import os
import random
import sys
from fractions import Fraction

PROFILES = {
    "tiny": (1, 6),
    "small": (5, 40),
    "medium": (40, 120),
    "large": (120, 400),
}

# Numerals at and around the limits of 32- and 64-bit words, and far beyond:
# they drive the exact arithmetic from its word path into the GMP path.
EDGE_NUMERALS = [
    2**31 - 1, 2**31, 2**31 + 1, 2**32 - 1, 2**32, 2**32 + 1,
    2**62, 2**63 - 1, 2**63, 2**63 + 1, 2**64 - 1, 2**64, 2**64 + 1,
    3**41, 10**20, 10**25 + 7, 2**100 + 3, 7**60,
]

# Numeric variable names: ordinary ones, and spellings the lexer allows but
# that stress the name handling (dots, $, ?, leading underscore, names of
# formula constants, which are plain numeric names in term position).
NUM_NAMES = ["x", "y", "z", "u", "v", "w", "a1", "b_2", "c.3", "X", "Yy", "_t",
             "t$", "s?q", "x_1.2", "n0", "m", "k", "AND", "Or"]
ODD_NUM_NAMES = ["true", "false", "?k", "$n"]
PROP_NAMES = ["p", "q", "r", "s", "P1", "b_0", "flag", "go.on"]
LET_NAMES = ["?t", "?u", "?v", "?w"]
FLET_NAMES = ["$f", "$g", "$h", "$e"]

# Rule-9 characters: echoed and ignored by the lexer.  ';' is left out (the
# converter treats it as a comment), so are '"' and '{' (they open strings).
JUNK_CHARS = ",#!%&^|[]`\\@'"

PROFILE_CHOICES = ["mixed", "smallmix"] + list(PROFILES)

CMP_OPS = ["<", "<=", ">", ">="]

FEATURES = ["connectives", "iff", "ite_formula", "flet", "let", "ite_term",
            "distinct", "eq", "strict", "product", "quotient", "fraction",
            "bignum", "edgenum", "dl", "general", "props", "assumptions",
            "shadow", "unary_minus", "empty_ops", "zero_coef", "odd_names",
            "junk", "crlf", "multi_formula", "plus_sign", "deep"]


class Ctx:
    """Names in scope: term names and formula names bound by let/flet,
    with their values under the planted model (None when not planted)."""

    def __init__(self, tenv=None, fenv=None):
        self.tenv = tenv or {}
        self.fenv = fenv or {}

    def with_term(self, name, value):
        t = dict(self.tenv)
        t[name] = value
        return Ctx(t, self.fenv)

    def with_formula(self, name, value):
        f = dict(self.fenv)
        f[name] = value
        return Ctx(self.tenv, f)


# ---------------------------------------------------------------------------
# Evaluation, with the reading of the language that hylra has:
# (- a) is a, (~ a) is -a, n-ary iff and = hold when all operands are equal,
# (distinct) and (distinct a) hold, an empty sum is 0 and an empty product 1.

def eval_term(t, model, ctx):
    k = t[0]
    if k == "num":
        return Fraction(t[1])
    if k == "var":
        name = t[1]
        if name in ctx.tenv:
            return ctx.tenv[name]
        return model["num"][name]
    if k == "add":
        return sum((eval_term(a, model, ctx) for a in t[1]), Fraction(0))
    if k == "sub":
        vals = [eval_term(a, model, ctx) for a in t[1]]
        return vals[0] - sum(vals[1:], Fraction(0))
    if k == "neg":
        return -eval_term(t[1], model, ctx)
    if k == "mul":
        v = Fraction(1)
        for a in t[1]:
            v *= eval_term(a, model, ctx)
        return v
    if k == "div":
        return eval_term(t[1], model, ctx) / eval_term(t[2], model, ctx)
    if k == "ite":
        if eval_formula(t[1], model, ctx):
            return eval_term(t[2], model, ctx)
        return eval_term(t[3], model, ctx)
    raise ValueError(k)


def eval_formula(f, model, ctx):
    k = f[0]
    if k == "true":
        return True
    if k == "false":
        return False
    if k == "pvar":
        name = f[1]
        if name in ctx.fenv:
            return ctx.fenv[name]
        return model["prop"][name]
    if k == "cmp":
        a = eval_term(f[2], model, ctx)
        b = eval_term(f[3], model, ctx)
        return {"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b}[f[1]]
    if k == "eq":
        vals = [eval_term(a, model, ctx) for a in f[1]]
        return all(vals[i] == vals[i + 1] for i in range(len(vals) - 1))
    if k == "distinct":
        vals = [eval_term(a, model, ctx) for a in f[1]]
        return len(set(vals)) == len(vals)
    if k == "and":
        return all(eval_formula(a, model, ctx) for a in f[1])
    if k == "or":
        return any(eval_formula(a, model, ctx) for a in f[1])
    if k == "iff":
        vals = [eval_formula(a, model, ctx) for a in f[1]]
        return all(v == vals[0] for v in vals)
    if k == "not":
        return not eval_formula(f[1], model, ctx)
    if k == "implies":
        return (not eval_formula(f[1], model, ctx)) or eval_formula(f[2], model, ctx)
    if k == "if":
        if eval_formula(f[1], model, ctx):
            return eval_formula(f[2], model, ctx)
        return eval_formula(f[3], model, ctx)
    if k == "flet":
        v = eval_formula(f[2], model, ctx)
        return eval_formula(f[3], model, ctx.with_formula(f[1], v))
    if k == "let":
        v = eval_term(f[2], model, ctx)
        return eval_formula(f[3], model, ctx.with_term(f[1], v))
    raise ValueError(k)


def has_vars(t):
    """True when a term mentions a variable or an ite (not a constant)."""
    k = t[0]
    if k == "num":
        return False
    if k in ("var", "ite"):
        return True
    if k in ("add", "sub", "mul"):
        return any(has_vars(a) for a in t[1])
    if k == "neg":
        return has_vars(t[1])
    if k == "div":
        return has_vars(t[1]) or has_vars(t[2])
    raise ValueError(k)


# ---------------------------------------------------------------------------
# Printing

class Printer:
    def __init__(self, rng, junk, crlf):
        self.rng = rng
        self.junk = junk
        self.crlf = crlf

    def sep(self, depth):
        r = self.rng.random()
        if r < 0.08:
            s = "\n" + " " * min(depth, 40)
        elif r < 0.11:
            s = "\t"
        elif r < 0.13:
            s = "  "
        else:
            s = " "
        if self.junk and self.rng.random() < 0.03:
            s += self.rng.choice(JUNK_CHARS) + " "
        return s

    def term(self, t, out, depth=0):
        k = t[0]
        if k == "num":
            out.append(t[2])
        elif k == "var":
            out.append(t[1])
        elif k == "ite":
            out.append("(ite ")
            self.formula(t[1], out, depth + 1)
            out.append(self.sep(depth))
            self.term(t[2], out, depth + 1)
            out.append(self.sep(depth))
            self.term(t[3], out, depth + 1)
            out.append(")")
        else:
            op = {"add": "+", "sub": "-", "neg": "~", "mul": "*", "div": "/"}[k]
            args = t[1] if k in ("add", "sub", "mul") else t[1:]
            out.append("(" + op)
            for a in args:
                out.append(self.sep(depth))
                self.term(a, out, depth + 1)
            out.append(")")

    def formula(self, f, out, depth=0):
        k = f[0]
        if k in ("true", "false"):
            out.append(k)
        elif k == "pvar":
            out.append(f[1])
        elif k == "cmp":
            out.append("(" + f[1])
            for a in f[2:]:
                out.append(self.sep(depth))
                self.term(a, out, depth + 1)
            out.append(")")
        elif k in ("eq", "distinct"):
            out.append("(=" if k == "eq" else "(distinct")
            for a in f[1]:
                out.append(self.sep(depth))
                self.term(a, out, depth + 1)
            out.append(")")
        elif k in ("and", "or", "iff"):
            out.append("(" + k)
            for a in f[1]:
                out.append(self.sep(depth))
                self.formula(a, out, depth + 1)
            out.append(")")
        elif k in ("not", "implies", "if"):
            out.append("(" + {"not": "not", "implies": "implies", "if": "if_then_else"}[k])
            for a in f[1:]:
                out.append(self.sep(depth))
                self.formula(a, out, depth + 1)
            out.append(")")
        elif k in ("flet", "let"):
            out.append("(%s (%s " % (k, f[1]))
            if k == "flet":
                self.formula(f[2], out, depth + 1)
            else:
                self.term(f[2], out, depth + 1)
            out.append(")" + self.sep(depth))
            self.formula(f[3], out, depth + 1)
            out.append(")")
        else:
            raise ValueError(k)

    def nl(self):
        return "\r\n" if self.crlf else "\n"


# ---------------------------------------------------------------------------
# Generation

class Generator:
    def __init__(self, seed, profile="mixed"):
        self.seed = seed
        self.rng = r = random.Random("hylra-gen-%d" % seed)
        if profile == "mixed":
            profile = r.choices(["tiny", "small", "medium", "large"], [3, 5, 2, 1])[0]
        elif profile == "smallmix":
            profile = r.choices(["tiny", "small"], [1, 2])[0]
        self.profile = profile
        lo, hi = PROFILES[profile]
        self.atom_budget = r.randint(lo, hi)
        # Each benchmark enables a random subset of the features.
        self.feat = {name: r.random() < 0.5 for name in FEATURES}
        for rare in ("junk", "crlf", "multi_formula", "plus_sign", "odd_names", "empty_ops", "deep"):
            self.feat[rare] = r.random() < 0.12
        # planted: satisfiable by construction; perturbed: planted plus a few
        # pieces the model may falsify (close to the sat/unsat boundary);
        # random: conjunctions of random pieces.
        self.mode = r.choices(["planted", "perturbed", "random"], [3, 4, 3])[0]
        self.planted = self.mode != "random"
        # Few variables make conflicts likely; more make them rarer.
        nv = max(1, min(len(NUM_NAMES), int(r.triangular(1, 3 + self.atom_budget ** 0.5, 3))))
        if self.mode == "random":
            nv = max(nv, min(len(NUM_NAMES), self.atom_budget // r.randint(2, 6)))
        if nv == 1 and r.random() < 0.85:
            nv = 2
        names = list(NUM_NAMES)
        r.shuffle(names)
        self.num_vars = names[:nv]
        if self.feat["odd_names"]:
            self.num_vars.append(r.choice(ODD_NUM_NAMES))
        np_ = r.randint(1, 4) if self.feat["props"] else 0
        pnames = list(PROP_NAMES)
        r.shuffle(pnames)
        self.prop_vars = pnames[:np_]
        self.model = {"num": {}, "prop": {}}
        for v in self.num_vars:
            self.model["num"][v] = self.model_value()
        for p in self.prop_vars:
            self.model["prop"][p] = r.random() < 0.5
        self.max_depth = 14 if self.feat["deep"] else 6

    # -- numbers

    def model_value(self):
        r = self.rng
        x = r.random()
        if x < 0.5:
            return Fraction(r.randint(-6, 6))
        if x < 0.8:
            return Fraction(r.randint(-20, 20), r.randint(1, 6))
        if x < 0.9 and self.feat["bignum"]:
            return Fraction(r.choice(EDGE_NUMERALS) * r.choice([1, -1]), r.randint(1, 3))
        return Fraction(r.randint(-1000, 1000), r.choice([1, 7, 100, 1024]))

    def small_int(self):
        r = self.rng
        x = r.random()
        if x < 0.6:
            return r.randint(-5, 5)
        if x < 0.8:
            return r.randint(-100, 100)
        if self.feat["edgenum"] and x < 0.9:
            return r.choice(EDGE_NUMERALS) * r.choice([1, -1])
        if self.feat["bignum"]:
            return r.randint(-(10**30), 10**30)
        return r.randint(-1000, 1000)

    def numeral(self, n):
        """A numeral term for the integer n, in one of its spellings."""
        r = self.rng
        if n < 0:
            if r.random() < 0.3:
                return ("neg", self.numeral(-n))
            return ("num", n, str(n))
        s = str(n)
        x = r.random()
        if self.feat["plus_sign"] and x < 0.3:
            s = "+" + s
        elif x < 0.03:
            s = "0" + s
        elif n == 0 and x < 0.06:
            s = "-0"
        return ("num", n, s)

    def const_term(self, value, depth=0):
        """A variable-free term whose value is the given rational."""
        r = self.rng
        value = Fraction(value)
        if value.denominator != 1:
            if self.rng.random() < 0.8 or depth > 2:
                return ("div", self.numeral(value.numerator), self.numeral(value.denominator))
            k = Fraction(r.randint(1, 4))
            return ("mul", [self.const_term(k, depth + 1), self.const_term(value / k, depth + 1)])
        n = int(value)
        x = r.random()
        if depth > 2 or x < 0.7:
            return self.numeral(n)
        if x < 0.8:
            d = r.randint(-5, 5)
            return ("add", [self.numeral(n - d), self.numeral(d)])
        if x < 0.87:
            d = r.randint(-5, 5)
            return ("sub", [self.numeral(n + d), self.numeral(d)])
        if x < 0.94:
            return ("neg", self.const_term(-value, depth + 1))
        m = r.randint(1, 4)
        return ("div", self.numeral(n * m), self.numeral(m))

    def coefficient(self):
        """A constant factor: mostly small, sometimes a fraction or a big numeral."""
        r = self.rng
        if self.feat["fraction"] and r.random() < 0.25:
            num = self.small_int() or 1
            den = r.choice([2, 3, 7, 10, 1024]) if r.random() < 0.8 else r.choice(EDGE_NUMERALS)
            return Fraction(num, den)
        c = self.small_int()
        if c == 0 and r.random() < 0.7:
            c = r.choice([1, -1, 2, -3])
        return Fraction(c)

    def divisor(self):
        r = self.rng
        while True:
            d = self.coefficient()
            if d != 0:
                break
        t = self.const_term(d)
        if self.feat["zero_coef"] and r.random() < 0.15:
            v = self.rng.choice(self.num_vars)
            t = ("add", [t, ("sub", [("var", v), ("var", v)])])
        return t, d

    # -- terms

    def var_term(self, ctx):
        r = self.rng
        bound = list(ctx.tenv)
        if bound and r.random() < 0.35:
            return ("var", r.choice(bound))
        return ("var", r.choice(self.num_vars))

    def scaled(self, t):
        """t times a constant, in one of the product or quotient shapes."""
        r = self.rng
        x = r.random()
        if self.feat["quotient"] and x < 0.25:
            d, _ = self.divisor()
            return ("div", t, d)
        if not self.feat["product"]:
            c = self.small_int()
            return ("mul", [self.numeral(c), t]) if c not in (0, 1) else t
        c = self.coefficient()
        ct = self.const_term(c)
        if x < 0.55:
            return ("mul", [ct, t])
        if x < 0.8:
            return ("mul", [t, ct])
        # three factors, the variable one in the middle
        c2 = self.coefficient()
        return ("mul", [ct, t, self.const_term(c2)])

    def term(self, ctx, depth):
        """A random linear term."""
        r = self.rng
        if depth >= self.max_depth or r.random() < 0.35:
            if r.random() < 0.8:
                return self.var_term(ctx)
            return self.const_term(self.coefficient())
        x = r.random()
        if x < 0.3:
            n = r.randint(2, 4)
            return ("add", [self.term(ctx, depth + 1) for _ in range(n)])
        if x < 0.45:
            n = r.randint(2, 3)
            return ("sub", [self.term(ctx, depth + 1) for _ in range(n)])
        if x < 0.65:
            return self.scaled(self.term(ctx, depth + 1))
        if x < 0.72:
            return ("neg", self.term(ctx, depth + 1))
        if x < 0.8 and self.feat["ite_term"]:
            return ("ite", self.formula(ctx, depth + 1, 1), self.term(ctx, depth + 1),
                    self.term(ctx, depth + 1))
        if x < 0.85 and self.feat["unary_minus"]:
            return ("sub", [self.term(ctx, depth + 1)])
        if x < 0.88 and self.feat["empty_ops"]:
            return r.choice([("add", []), ("mul", []), ("add", [self.term(ctx, depth + 1)]),
                             ("mul", [self.term(ctx, depth + 1)])])
        if x < 0.92 and self.feat["zero_coef"]:
            v = self.var_term(ctx)
            zero = r.choice([("sub", [v, v]), ("add", [v, ("neg", v)])])
            return ("mul", [zero, self.var_term(ctx)])
        return self.var_term(ctx)

    def row(self, ctx, depth):
        """The left side of an atom: a difference, a bound or a general row."""
        r = self.rng
        dl = self.feat["dl"]
        general = self.feat["general"]
        x = r.random()
        if dl and (x < 0.5 or not general):
            a, b = r.sample(self.num_vars, 2) if len(self.num_vars) > 1 else (self.num_vars[0],) * 2
            shape = r.random()
            if shape < 0.6:
                return ("sub", [("var", a), ("var", b)])
            if shape < 0.8:
                return ("add", [("var", a), ("neg", ("var", b))])
            return ("var", a)
        if general and x < 0.9:
            n = r.randint(1, min(5, len(self.num_vars)))
            vs = r.sample(self.num_vars, n)
            parts = []
            for v in vs:
                vt = self.var_term(ctx) if r.random() < 0.2 else ("var", v)
                parts.append(self.scaled(vt) if r.random() < 0.8 else vt)
            return ("add", parts) if len(parts) > 1 or r.random() < 0.5 else parts[0]
        return self.term(ctx, depth + 1)

    def value(self, t, ctx):
        return eval_term(t, self.model, ctx) if self.planted else None

    def atom(self, ctx, depth):
        r = self.rng
        kinds = ["cmp"] * 6
        if self.feat["eq"]:
            kinds += ["eq"] * 2
        if self.feat["distinct"]:
            kinds += ["distinct"]
        kind = r.choice(kinds)
        if kind == "cmp":
            lhs = self.row(ctx, depth)
            ops = CMP_OPS if self.feat["strict"] else ["<=", ">="]
            op = r.choice(ops)
            if self.planted:
                # put the bound on, just inside or just outside the boundary
                v = eval_term(lhs, self.model, ctx)
                delta = r.choice([Fraction(0)] * 3 + [Fraction(1), Fraction(-1), Fraction(1, 3),
                                                      Fraction(-1, 1000)])
                rhs = self.const_term(v + delta)
            elif r.random() < 0.7:
                rhs = self.const_term(Fraction(r.randint(-10, 10)))
            else:
                rhs = self.term(ctx, depth + 1)
            if r.random() < 0.2:
                lhs, rhs = rhs, lhs
                op = {"<": ">", ">": "<", "<=": ">=", ">=": "<="}[op]
            return ("cmp", op, lhs, rhs)
        lo = 0 if self.feat["empty_ops"] else 2
        n = r.randint(lo, 4)
        terms = [self.row(ctx, depth) if r.random() < 0.5 else self.term(ctx, depth + 1)
                 for _ in range(n)]
        if self.planted and kind == "eq" and terms and r.random() < 0.6:
            # shift the terms so that all have the first one's value
            target = eval_term(terms[0], self.model, ctx)
            for i in range(1, len(terms)):
                d = target - eval_term(terms[i], self.model, ctx)
                if d != 0:
                    terms[i] = ("add", [terms[i], self.const_term(d)])
        return (kind, terms)

    def formula(self, ctx, depth, budget):
        """A random formula with about `budget` atoms."""
        r = self.rng
        if budget <= 1 or depth >= self.max_depth:
            x = r.random()
            if x < 0.15:
                if self.prop_vars:
                    return ("pvar", r.choice(self.prop_vars))
            elif x < 0.3:
                if ctx.fenv:
                    return ("pvar", r.choice(list(ctx.fenv)))
            elif x < 0.33:
                return (r.choice(["true", "false"]),)
            return self.atom(ctx, depth)
        conn = ["and", "or", "or", "not"]
        if self.feat["connectives"]:
            conn += ["implies", "and", "or"]
        if self.feat["iff"]:
            conn += ["iff"]
        if self.feat["ite_formula"]:
            conn += ["if"]
        if self.feat["flet"]:
            conn += ["flet"]
        if self.feat["let"]:
            conn += ["let"]
        c = r.choice(conn)
        if c in ("and", "or", "iff"):
            n = min(budget, r.randint(2, 5))
            if self.feat["empty_ops"] and r.random() < 0.1:
                n = r.randint(0, 1)
            parts = split(r, budget, max(n, 1))[:n]
            return (c, [self.formula(ctx, depth + 1, b) for b in parts])
        if c == "not":
            return ("not", self.formula(ctx, depth + 1, budget))
        if c == "implies":
            b1, b2 = split(r, budget, 2)
            return ("implies", self.formula(ctx, depth + 1, b1), self.formula(ctx, depth + 1, b2))
        if c == "if":
            b = split(r, budget, 3)
            return ("if", self.formula(ctx, depth + 1, b[0]), self.formula(ctx, depth + 1, b[1]),
                    self.formula(ctx, depth + 1, b[2]))
        if c == "flet":
            b1, b2 = split(r, budget, 2)
            name = self.bound_name(FLET_NAMES, ctx.fenv, self.prop_vars)
            binding = self.formula(ctx, depth + 1, b1)
            val = eval_formula(binding, self.model, ctx) if self.planted else None
            return ("flet", name, binding, self.formula(ctx.with_formula(name, val), depth + 1, b2))
        # let
        name = self.bound_name(LET_NAMES, ctx.tenv, self.num_vars)
        binding = self.term(ctx, depth + 1)
        val = self.value(binding, ctx)
        return ("let", name, binding, self.formula(ctx.with_term(name, val), depth + 1, budget))

    def bound_name(self, pool, env, globals_):
        """A fresh name, or (with the shadow feature) one already in scope or a global's."""
        r = self.rng
        if self.feat["shadow"] and r.random() < 0.4:
            cands = list(env) + list(globals_)
            if cands:
                return r.choice(cands)
        free = [n for n in pool if n not in env]
        if free:
            return r.choice(free)
        return r.choice(pool) + str(len(env))

    def top_formulas(self):
        """The formula and assumptions, each true under the model when planted."""
        r = self.rng
        nparts = 1
        if self.feat["assumptions"]:
            nparts = r.randint(2, 4)
        if not self.planted:
            # a conjunction of small random pieces: often unsat over few variables
            width = max(1, min(self.atom_budget, r.randint(1, 4)))
            pieces = [self.formula(Ctx(), 1, b) for b in split(r, self.atom_budget, max(1, self.atom_budget // width))]
            tops = [("and", pieces)]
        else:
            tops = [self.formula(Ctx(), 0, b) for b in split(r, self.atom_budget, nparts)]
            nparts = 1
            fixed = []
            for f in tops:
                if not eval_formula(f, self.model, Ctx()):
                    f = ("not", f)
                fixed.append(f)
            tops = fixed
            if self.mode == "perturbed":
                # pieces that the planted model falsifies: sat only through another model
                extra = []
                for _ in range(r.randint(1, 2)):
                    f = self.formula(Ctx(), 1, r.randint(1, 3))
                    extra.append(("not", f) if eval_formula(f, self.model, Ctx()) else f)
                if r.random() < 0.5:
                    tops += extra
                else:
                    tops[0] = ("and", [tops[0]] + extra)
        if nparts > 1 and tops[0][0] == "and" and len(tops[0][1]) >= nparts:
            items = tops[0][1]
            chunks = split_list(r, items, nparts)
            tops = [("and", c) if len(c) != 1 else c[0] for c in chunks]
        return tops

    def generate(self, status=None):
        r = self.rng
        tops = self.top_formulas()
        pr = Printer(r, self.feat["junk"], self.feat["crlf"])
        nl = pr.nl()
        attrs = []
        attrs.append(":source { generated by gen_smt1.py, seed %d, profile %s, %s }" % (
            self.seed, self.profile, self.mode))
        if r.random() < 0.8:
            attrs.append(":logic %s" % r.choice(["QF_LRA", "QF_LRA", "QF_RDL"]))
        if r.random() < 0.3:
            attrs.append(':notes "features: %s"' % " ".join(k for k, v in sorted(self.feat.items()) if v))
        if r.random() < 0.2:
            attrs.append(":category { random }")
        if r.random() < 0.1:
            attrs.append(":difficulty { 0 }")
        decl = list(self.num_vars)
        if r.random() < 0.2 and decl:
            decl = decl[:-1]  # declarations only add names: an undeclared one is fine
        for v in decl:
            attrs.append(":extrafuns ((%s Real))" % v)
        for p in self.prop_vars:
            attrs.append(":extrapreds ((%s))" % p)
        body = []
        for f in tops[1:]:
            out = []
            pr.formula(f, out)
            body.append(":assumption" + nl + "".join(out))
        out = []
        pr.formula(tops[0], out)
        formula_attr = ":formula" + nl + "".join(out)
        if self.feat["multi_formula"]:
            # only the last :formula counts; the first one is a decoy
            decoy = []
            pr.formula(self.formula(Ctx(), 0, 2), decoy)
            body.insert(0, ":formula " + "".join(decoy))
        body.append(formula_attr)
        attrs.extend(body)
        if status is not None:
            pos = r.randint(0, len(attrs))
            attrs.insert(pos, ":status %s" % status)
        else:
            r.random()  # keep the random stream the same with and without a status
        text = "(benchmark gen_%d%s%s%s)%s" % (self.seed, nl, nl.join(attrs), nl, nl)
        return text


# ---------------------------------------------------------------------------
# Stress profiles: small benchmarks shaped for the online engine's weak spots.
# Each is a conjunction of clauses over atoms `row op constant`; about half
# are planted (a hidden model satisfies every clause, so the benchmark is sat),
# the others are drawn freely and are often unsat.  They have a random stream
# of their own, so the profiles above keep their output.

STRESS_PROFILES = ["backjump", "fewforms", "equalities", "difference", "bigcoeff", "degenerate", "diamonds",
                   "wordedge"]
PROFILE_CHOICES += STRESS_PROFILES + ["stressmix"]


def smt1_const(q):
    """A variable-free SMT-LIB 1 term for the rational q."""
    q = Fraction(q)
    if q.denominator == 1:
        return str(q.numerator) if q >= 0 else "(~ %d)" % -q.numerator
    s = "(/ %d %d)" % (abs(q.numerator), q.denominator)
    return s if q >= 0 else "(~ %s)" % s


def smt1_row(row):
    """row: list of (coefficient, variable) -> an SMT-LIB 1 sum."""
    parts = []
    for c, v in row:
        parts.append(v if c == 1 else "(* %s %s)" % (smt1_const(c), v))
    return parts[0] if len(parts) == 1 else "(+ %s)" % " ".join(parts)


def row_value(row, model):
    return sum((c * model[v] for c, v in row), Fraction(0))


class StressGenerator:
    def __init__(self, seed, profile):
        self.seed = seed
        self.rng = r = random.Random("hylra-stress-%s-%d" % (profile, seed))
        if profile == "stressmix":
            profile = r.choice(STRESS_PROFILES)
        self.profile = profile
        self.planted = r.random() < 0.5
        self.props = []
        self.model = {}

    def value(self, scale=6):
        r = self.rng
        if r.random() < 0.6:
            return Fraction(r.randint(-scale, scale))
        return Fraction(r.randint(-4 * scale, 4 * scale), r.randint(1, 7))

    def declare(self, n, prefix="x"):
        self.vars = ["%s%d" % (prefix, i) for i in range(n)]
        for v in self.vars:
            self.model[v] = self.value()

    def bound_atom(self, row, ops=("<=", "<", ">=", ">", "=")):
        """An atom on `row` whose constant sits on, just inside or just outside
        the row's value under the model (or anywhere when not planted)."""
        r = self.rng
        op = r.choice(ops)
        v = row_value(row, self.model)
        k = v + r.choice([Fraction(0)] * 3 + [Fraction(1), Fraction(-1), Fraction(1, 2), Fraction(-1, 1000)])
        if not self.planted and r.random() < 0.5:
            k = Fraction(r.randint(-10, 10))
        return "(%s %s %s)" % (op, smt1_row(row), smt1_const(k)), holds(op, v, k)

    def clauses(self, atoms, nclauses, width=(1, 3)):
        """Clauses over (text, truth under model) literals; planted: each
        clause gets a literal true under the model."""
        r = self.rng
        out = []
        for _ in range(nclauses):
            w = r.randint(*width)
            lits = []
            for _ in range(w):
                text, val = r.choice(atoms)
                if r.random() < 0.5:
                    text, val = "(not %s)" % text, not val
                lits.append((text, val))
            if self.planted and not any(v for _, v in lits):
                i = r.randrange(len(lits))
                t, v = lits[i]
                lits[i] = (t[5:-1], True) if t.startswith("(not ") else ("(not %s)" % t, True)
            out.append(lits[0][0] if len(lits) == 1 else "(or %s)" % " ".join(t for t, _ in lits))
        return out

    # -- the profiles

    def backjump(self):
        """Propositional structure (a random 3-CNF over many letters) guarding
        a chain of difference atoms: the chain closes into a cycle that is
        infeasible only when many guarded atoms are true at once, so the
        theory conflict comes deep in the search and the solver backjumps
        over long stretches of Boolean decisions."""
        r = self.rng
        n = r.randint(4, 9)
        self.declare(n)
        np_ = r.randint(8, 20)
        self.props = ["p%d" % i for i in range(np_)]
        pm = {p: r.random() < 0.5 for p in self.props}
        atoms = []
        for i in range(n):
            a, b = self.vars[i], self.vars[(i + 1) % n]
            atoms.append(self.bound_atom([(1, a), (-1, b)], ("<=", "<", ">=")))
        for _ in range(r.randint(2, 8)):
            a, b = r.sample(self.vars, 2)
            atoms.append(self.bound_atom([(1, a), (-1, b)]))
        for _ in range(r.randint(0, 4)):
            vs = r.sample(self.vars, min(3, n))
            atoms.append(self.bound_atom([(r.choice([1, 2, -1, 3]), v) for v in vs]))
        letters = [(p, pm[p]) for p in self.props]
        out = []
        # each guard p -> atom (or a second guard), so the atoms become true only
        # after many propositional decisions
        for t, val in atoms:
            p = r.choice(self.props)
            lit_p = ("(not %s)" % p, not pm[p])
            out += self.fix([lit_p, (t, val)])
        out += self.clauses(letters, int(np_ * r.uniform(2.5, 4.3)), (3, 3))
        # the guards must be mostly on: clauses of positive letters
        out += self.clauses(letters + atoms, r.randint(n, 3 * n), (2, 4))
        return out

    def diamonds(self):
        """A chain of diamonds: n steps x(i+1) - x(i) >= a(i) or >= b(i), each
        choice guarded by a letter of a random 3-CNF, and a closing bound
        x(n) - x(0) <= S.  The cycle is infeasible for every choice whose
        bounds add up to more than S, so the search meets theory conflicts
        only after a decision at every diamond, explains each with a long
        cycle and backjumps over many levels; S is the cheapest choice's sum
        (sat, one way out) or one less (unsat, 2^n ways in).  The planted
        flag does not apply: the closing bound decides."""
        r = self.rng
        n = r.randint(5, 14)
        self.vars = ["x%d" % i for i in range(n + 1)]
        self.props = ["p%d" % i for i in range(n)] + ["q%d" % i for i in range(r.randint(0, 12))]
        out = []
        cheapest = 0
        # the letters' values in the cheapest choice; the 3-CNF admits it
        pm = {p: r.random() < 0.5 for p in self.props}
        for i in range(n):
            a, b = r.randint(1, 5), r.randint(1, 5)
            cheapest += min(a, b)
            pm["p%d" % i] = a <= b
            d = "(+ x%d (* (~ 1) x%d))" % (i + 1, i)
            out.append("(or (not p%d) (>= %s %d))" % (i, d, a))
            out.append("(or p%d (>= %s %d))" % (i, d, b))
        letters = self.props
        for _ in range(int(len(letters) * r.uniform(1.5, 3.5))):
            lits = [(r.choice(letters), r.random() < 0.5) for _ in range(3)]
            if not any(pm[l] == pos for l, pos in lits):
                lits[0] = (lits[0][0], not lits[0][1])
            out.append("(or %s)" % " ".join(l if pos else "(not %s)" % l for l, pos in lits))
        slack = r.choice([0, 0, 1, -1, Fraction(-1, 2)])
        out.append("(<= (+ x%d (* (~ 1) x0)) %s)" % (n, smt1_const(cheapest + slack)))
        r.shuffle(out)
        self.planted = slack >= 0
        return out

    def wordedge(self):
        """Coefficients and constants at the limits of 32- and 64-bit words
        (2^31, 2^32, 2^62, 2^63, 2^64, give or take a little), dense rows
        over few variables: the products and sums of pivoting leave the
        machine words midway, where the exact arithmetic changes paths."""
        r = self.rng

        def edge():
            x = r.choice([2 ** 31, 2 ** 32, 2 ** 62, 2 ** 63, 2 ** 64, 3 ** 39, 10 ** 18]) + r.randint(-3, 3)
            x *= r.choice([1, -1])
            if r.random() < 0.25:
                return Fraction(x, r.choice([2 ** 31 - 1, 2 ** 32 + 1, 3, 2 ** 63 - 25]))
            return Fraction(x)

        self.declare(r.randint(2, 4))
        for v in self.vars:
            if r.random() < 0.3:
                self.model[v] = edge() / r.choice([1, 7, 2 ** 31 + 11])
        atoms = []
        for _ in range(r.randint(6, 24)):
            vs = r.sample(self.vars, r.randint(min(2, len(self.vars)), len(self.vars)))
            row = [(edge() if r.random() < 0.6 else Fraction(r.choice([1, -1, 2, 3])), v) for v in vs]
            atoms.append(self.bound_atom(row))
        return self.clauses(atoms, r.randint(5, 25), (1, 3))

    def fix(self, lits):
        """One clause from literals, made true under the model when planted."""
        if self.planted and not any(v for _, v in lits):
            t, _ = lits[-1]
            lits[-1] = (t[5:-1], True) if t.startswith("(not ") else ("(not %s)" % t, True)
        return [lits[0][0] if len(lits) == 1 else "(or %s)" % " ".join(t for t, _ in lits)]

    def fewforms(self):
        """Many atoms with different constants on the same two to four linear
        forms: bounds that imply each other and a theory with many atoms on
        one row."""
        r = self.rng
        self.declare(r.randint(2, 5))
        forms = []
        for _ in range(r.randint(2, 4)):
            vs = r.sample(self.vars, r.randint(1, min(3, len(self.vars))))
            forms.append([(Fraction(r.choice([1, -1, 2, -3, 5])), v) for v in vs])
        atoms = []
        for _ in range(r.randint(15, 50)):
            f = r.choice(forms)
            v = row_value(f, self.model)
            op = r.choice(["<=", "<", ">=", ">", "="] if r.random() < 0.9 else ["="])
            k = v + Fraction(r.randint(-8, 8), r.choice([1, 1, 2, 3]))
            atoms.append(("(%s %s %s)" % (op, smt1_row(f), smt1_const(k)), holds(op, v, k)))
        return self.clauses(atoms, r.randint(8, 40), (1, 3))

    def equalities(self):
        """Equalities: between variables, with offsets, equality chains of
        three to five terms, and their negations (disequalities)."""
        r = self.rng
        self.declare(r.randint(3, 8))
        if r.random() < 0.5:  # many equal values make equalities true under the model
            for v in self.vars:
                self.model[v] = Fraction(r.randint(-2, 2))
        atoms = []
        for _ in range(r.randint(10, 35)):
            x = r.random()
            if x < 0.4:
                a, b = r.sample(self.vars, 2)
                d = self.model[a] - self.model[b] if r.random() < 0.6 else Fraction(r.randint(-2, 2))
                t = "(= %s (+ %s %s))" % (a, b, smt1_const(d)) if d else "(= %s %s)" % (a, b)
                atoms.append((t, self.model[a] == self.model[b] + d))
            elif x < 0.6:
                vs = r.sample(self.vars, r.randint(3, min(5, len(self.vars))))
                atoms.append(("(= %s)" % " ".join(vs), len({self.model[v] for v in vs}) == 1))
            elif x < 0.7:
                vs = r.sample(self.vars, r.randint(2, min(4, len(self.vars))))
                atoms.append(("(distinct %s)" % " ".join(vs), len({self.model[v] for v in vs}) == len(vs)))
            else:
                vs = r.sample(self.vars, r.randint(2, min(3, len(self.vars))))
                atoms.append(self.bound_atom([(Fraction(r.choice([1, -1, 2])), v) for v in vs],
                                             ("=", "=", "<=", ">=")))
        return self.clauses(atoms, r.randint(6, 30), (1, 3))

    def difference(self):
        """Difference logic: x - y <= c (and <, >=, bounds on single
        variables), with cycles whose total weight decides sat or unsat."""
        r = self.rng
        self.declare(r.randint(3, 10))
        for v in self.vars:
            self.model[v] = Fraction(r.randint(-10, 10))
        atoms = []
        for _ in range(r.randint(10, 45)):
            if r.random() < 0.85:
                a, b = r.sample(self.vars, 2)
                row = [(1, a), (-1, b)]
            else:
                row = [(1, r.choice(self.vars))]
            atoms.append(self.bound_atom(row, ("<=", "<=", "<", ">=", ">")))
        # a cycle through all variables with a small slack
        cyc = list(self.vars)
        r.shuffle(cyc)
        for i in range(len(cyc)):
            a, b = cyc[i], cyc[(i + 1) % len(cyc)]
            atoms.append(self.bound_atom([(1, a), (-1, b)], ("<=", "<")))
        return self.clauses(atoms, r.randint(8, 40), (1, 2)) + self.clauses(atoms[-len(cyc):], len(cyc), (1, 1))

    def bigcoeff(self):
        """Coefficients and constants of 20 to 40 digits, and rational ones
        with such numerators and denominators."""
        r = self.rng

        def big():
            x = Fraction(r.randint(10 ** 19, 10 ** 40)) * r.choice([1, -1])
            if r.random() < 0.35:
                x /= r.randint(2, 10 ** r.randint(1, 30))
            return x

        self.declare(r.randint(2, 5))
        for v in self.vars:
            if r.random() < 0.4:
                self.model[v] = big()
        atoms = []
        for _ in range(r.randint(6, 25)):
            vs = r.sample(self.vars, r.randint(1, min(4, len(self.vars))))
            row = [(big() if r.random() < 0.7 else Fraction(r.randint(-5, 5) or 1), v) for v in vs]
            atoms.append(self.bound_atom(row))
        return self.clauses(atoms, r.randint(5, 25), (1, 3))

    def degenerate(self):
        """Near-parallel rows: the same form with coefficients scaled by
        1 + 1/10^k, constants that differ in the last places, tiny and huge
        magnitudes side by side -- rows where a floating-point simplex
        misjudges feasibility or the pivot."""
        r = self.rng
        self.declare(r.randint(2, 5))
        base = []
        for _ in range(r.randint(1, 3)):
            vs = r.sample(self.vars, r.randint(2, min(3, len(self.vars))))
            base.append([(Fraction(r.choice([1, -1, 3, 7])), v) for v in vs])
        atoms = []
        for _ in range(r.randint(6, 24)):
            b = r.choice(base)
            k = r.randint(4, 12)
            eps = Fraction(r.choice([1, -1]), 10 ** k)
            row = [(c * (1 + eps) if r.random() < 0.6 else c, v) for c, v in b]
            if r.random() < 0.2:
                row.append((Fraction(1, 10 ** r.randint(6, 15)), r.choice(self.vars)))
            v = row_value(row, self.model)
            op = r.choice(["<=", "<", ">=", ">", "="])
            k2 = v + r.choice([Fraction(0), Fraction(1, 10 ** r.randint(5, 14)), -Fraction(1, 10 ** r.randint(5, 14))])
            if not self.planted and r.random() < 0.4:
                k2 = Fraction(r.randint(-3, 3)) + Fraction(r.randint(-9, 9), 10 ** r.randint(6, 12))
            atoms.append(("(%s %s %s)" % (op, smt1_row(row), smt1_const(k2)), holds(op, v, k2)))
        return self.clauses(atoms, r.randint(5, 25), (1, 2))

    def generate(self, status=None):
        body = getattr(self, self.profile)()
        attrs = [":source { generated by gen_smt1.py, seed %d, profile %s, %s }" % (
            self.seed, self.profile, "planted" if self.planted else "random"),
                 ":logic %s" % ("QF_RDL" if self.profile == "difference" else "QF_LRA")]
        if status is not None:
            attrs.append(":status %s" % status)
        attrs += [":extrafuns ((%s Real))" % v for v in self.vars]
        attrs += [":extrapreds ((%s))" % p for p in self.props]
        attrs.append(":formula\n(and\n %s)" % "\n ".join(body))
        return "(benchmark stress_%d\n%s\n)\n" % (self.seed, "\n".join(attrs))


def holds(op, a, b):
    return {"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b, "=": a == b}[op]


def split(r, total, n):
    """Split `total` into n positive parts (total >= n assumed where possible)."""
    n = max(1, n)
    if total <= n:
        return [1] * n
    cuts = sorted(r.sample(range(1, total), n - 1))
    parts = []
    prev = 0
    for c in cuts + [total]:
        parts.append(c - prev)
        prev = c
    return parts


def split_list(r, items, n):
    cuts = sorted(r.sample(range(1, len(items)), n - 1))
    out = []
    prev = 0
    for c in cuts + [len(items)]:
        out.append(items[prev:c])
        prev = c
    return out


def generate(seed, profile="mixed", status=None):
    """The benchmark text for (seed, profile), with an optional :status."""
    if profile in STRESS_PROFILES or profile == "stressmix":
        return StressGenerator(seed, profile).generate(status)
    return Generator(seed, profile).generate(status)


def main(argv):
    ap = argparse.ArgumentParser(description="random SMT-LIB 1.x QF_LRA benchmarks")
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--profile", default="mixed", choices=PROFILE_CHOICES)
    ap.add_argument("--status", choices=["sat", "unsat", "unknown"])
    ap.add_argument("-o", "--output", help="output file (default: standard output)")
    ap.add_argument("--count", type=int, help="write COUNT benchmarks, seeds SEED.., into --dir")
    ap.add_argument("--dir", help="output folder for --count")
    a = ap.parse_args(argv)
    sys.setrecursionlimit(10000)
    if a.count is not None:
        if not a.dir:
            ap.error("--count needs --dir")
        os.makedirs(a.dir, exist_ok=True)
        for s in range(a.seed, a.seed + a.count):
            with open(os.path.join(a.dir, "gen-%d.smt" % s), "w", newline="") as fh:
                fh.write(generate(s, a.profile, a.status))
        return 0
    text = generate(a.seed, a.profile, a.status)
    if a.output:
        with open(a.output, "w", newline="") as fh:
            fh.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
