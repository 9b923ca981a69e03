"""Differential run of the Python door against z3's Python API: random
formulas (linear atoms over a few Real constants with Bool constants, and/or/
not/ite/implies/distinct on top) are built through both APIs, asserted in
push/pop scopes and checked with and without assumptions; the answers must
agree, and every hylra model must satisfy every assertion both by hylra's own
evaluation and when z3 substitutes its values into the z3 formulas."""
import random
import resource
from fractions import Fraction

import pytest

import hylra

z3 = pytest.importorskip("z3")

resource.setrlimit(resource.RLIMIT_CPU, (600, 600))


class Pair:
    """A formula built twice: h in hylra, z in z3."""

    def __init__(self, h, z):
        self.h, self.z = h, z


def random_formula(rng, reals, bools, depth):
    if depth == 0 or rng.random() < 0.3:
        if bools and rng.random() < 0.25:
            return rng.choice(bools)
        return random_atom(rng, reals)
    kind = rng.choice(["and", "or", "not", "ite", "implies", "eq"])
    sub = [random_formula(rng, reals, bools, depth - 1) for _ in range(3)]
    if kind == "and":
        return Pair(hylra.And(sub[0].h, sub[1].h), z3.And(sub[0].z, sub[1].z))
    if kind == "or":
        return Pair(hylra.Or(sub[0].h, sub[1].h, sub[2].h), z3.Or(sub[0].z, sub[1].z, sub[2].z))
    if kind == "not":
        return Pair(hylra.Not(sub[0].h), z3.Not(sub[0].z))
    if kind == "ite":
        return Pair(hylra.If(sub[0].h, sub[1].h, sub[2].h), z3.If(sub[0].z, sub[1].z, sub[2].z))
    if kind == "implies":
        return Pair(hylra.Implies(sub[0].h, sub[1].h), z3.Implies(sub[0].z, sub[1].z))
    return Pair(sub[0].h == sub[1].h, sub[0].z == sub[1].z)


def random_term(rng, reals):
    h, z = 0, 0
    for v in rng.sample(reals, rng.randint(1, min(3, len(reals)))):
        c = Fraction(rng.randint(-5, 5), rng.choice([1, 1, 2, 3]))
        h, z = h + c * v.h, z + z3.RealVal(str(c)) * v.z
    k = Fraction(rng.randint(-10, 10), rng.choice([1, 2]))
    if rng.random() < 0.2:
        d = rng.choice([2, 3, -4])
        return Pair((h + k) / d, (z + z3.RealVal(str(k))) / d)
    return Pair(h + k, z + z3.RealVal(str(k)))


def random_atom(rng, reals):
    a, b = random_term(rng, reals), random_term(rng, reals)
    op = rng.choice(["<=", "<", ">=", ">", "==", "!="])
    ops = {"<=": lambda p, q: p <= q, "<": lambda p, q: p < q, ">=": lambda p, q: p >= q,
           ">": lambda p, q: p > q, "==": lambda p, q: p == q, "!=": lambda p, q: p != q}
    if rng.random() < 0.1:
        c = random_term(rng, reals)
        return Pair(hylra.Distinct(a.h, b.h, c.h), z3.Distinct(a.z, b.z, c.z))
    return Pair(ops[op](a.h, b.h), ops[op](a.z, b.z))


def check_model(hs, zs, asserted, reals, bools, assumptions):
    m = hs.model()
    substitution = [(v.z, z3.RealVal(str(m[v.h]))) for v in reals] + [(b.z, z3.BoolVal(m[b.h])) for b in bools]
    for f in asserted + assumptions:
        assert m.eval(f.h) is True, f.h
        assert z3.is_true(z3.simplify(z3.substitute(f.z, *substitution))), f.z


@pytest.mark.parametrize("engine", ["online", "offline"])
@pytest.mark.parametrize("chunk", range(4))
def test_answers_and_models_agree_with_z3(engine, chunk):
    rng = random.Random(1000 * chunk + (engine == "offline"))
    for case in range(40):
        ctx = hylra.Context()
        reals = [Pair(hylra.Real(f"x{i}", ctx), z3.Real(f"x{i}")) for i in range(rng.randint(1, 4))]
        bools = [Pair(hylra.Bool(f"b{i}", ctx), z3.Bool(f"b{i}")) for i in range(rng.randint(0, 2))]
        hs, zs = hylra.Solver(ctx, engine=engine), z3.Solver()
        scopes = [[]]
        for step in range(rng.randint(1, 6)):
            action = rng.random()
            if action < 0.15:
                hs.push(), zs.push()
                scopes.append([])
            elif action < 0.25 and len(scopes) > 1:
                hs.pop(), zs.pop()
                scopes.pop()
            else:
                f = random_formula(rng, reals, bools, rng.randint(0, 3))
                hs.add(f.h), zs.add(f.z)
                scopes[-1].append(f)
            assumptions = [random_atom(rng, reals) for _ in range(rng.randint(0, 2))]
            h = hs.check(*[a.h for a in assumptions])
            z = zs.check(*[a.z for a in assumptions])
            where = f"chunk {chunk} case {case} step {step}:\n{hs.to_smt2()}"
            assert str(h) == str(z), where
            asserted = [f for scope in scopes for f in scope]
            if h == hylra.sat:
                check_model(hs, zs, asserted, reals, bools, assumptions)
            else:
                failed = hs.unsat_core()
                # The failed assumptions are unsat with the assertions, by z3 too.
                zs.push()
                for a in assumptions:
                    if any(a.h.eq(t) for t in failed if isinstance(t, hylra.Term)):
                        zs.add(a.z)
                assert zs.check() == z3.unsat, where
                zs.pop()
