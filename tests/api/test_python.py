"""The Python package hylra as a program uses it: numerals of every Python
kind, the operators, every Solver call, models checked against the
assertions, cores, errors as HylraError. Runs on the package of the build
(PYTHONPATH=<build>/python) or an installed one."""
import re
import resource
from decimal import Decimal
from fractions import Fraction

import pytest

import hylra
from hylra import (And, Bool, Bools, BoolVal, Context, Distinct, HylraError, If, Implies, Not, Or, Real, Reals,
                   RealVal, Solver, Sum, Xor, sat, unknown, unsat)

# The solver runs in this process: bound its processor time.
resource.setrlimit(resource.RLIMIT_CPU, (300, 300))


@pytest.fixture
def ctx():
    return Context()


def check_model(s):
    m = s.model()
    for a in s.assertions():
        assert m.eval(a) is True, a
    return m


@pytest.mark.parametrize("value, expected", [
    (3, Fraction(3)),
    (-2**80, Fraction(-2**80)),
    (Fraction(-6, 8), Fraction(-3, 4)),
    (Decimal("0.125"), Fraction(1, 8)),
    (Decimal("-1E+3"), Fraction(-1000)),
    (0.1, Fraction(1, 10)),
    (2.5e-3, Fraction(1, 400)),
    ("7/3", Fraction(7, 3)),
    ("-0.5", Fraction(-1, 2)),
])
def test_numerals_are_exact(ctx, value, expected):
    x = Real("x", ctx)
    s = Solver(ctx)
    s.add(x == RealVal(value, ctx))
    assert s.check() == sat
    assert s.model()[x] == expected
    assert isinstance(s.model()[x], Fraction)
    if not isinstance(value, str):
        s.reset()
        s.add(x == value + 0 * x)  # as an operand of a term
        assert s.check() == sat and s.model()[x] == expected


@pytest.mark.parametrize("bad", [float("nan"), float("inf"), Decimal("NaN"), "x", [1], None])
def test_non_numbers_are_refused(ctx, bad):
    x = Real("x", ctx)
    with pytest.raises((HylraError, TypeError)):
        x + bad


def test_operators_build_the_terms_z3_users_write(ctx):
    x, y = Reals("x y", ctx)
    p, q = Bools("p q", ctx)
    assert str(x + 2 * y <= 3) == "(<= (+ x (* 2 y)) 3)"
    assert str(1 - x / 4 > -y) == "(> (- 1 (/ x 4)) (- y))"
    assert str(And(p, Or(q, Not(p)), Implies(p, q), Xor(p, q))) == "(and p (or q (not p)) (=> p q) (xor p q))"
    assert str(If(p, x, 0) != Sum(x, y, 1)) == "(distinct (ite p x 0) (+ x y 1))"
    assert str(Distinct(x, y, 3)) == "(distinct x y 3)"
    assert str(And([p, q])) == "(and p q)"
    assert x.sort() == "Real" and p.sort() == "Bool" and x.name() == "x"
    assert (x == y).children()[1].eq(y)
    assert x in [y, x] and x not in [y] and x in [None, "x", x] and (x == None) is False  # noqa: E711
    assert {x: 1}[Real("x", ctx)] == 1
    with pytest.raises(HylraError, match="no truth value"):
        bool(x < y)
    assert bool(BoolVal(True, ctx)) and not bool(BoolVal(False, ctx))


@pytest.mark.parametrize("make, message", [
    (lambda x, p: x + p, "+ expects Real arguments, found p"),
    (lambda x, p: Not(x), "not expects Bool arguments, found x"),
    (lambda x, p: If(p, x, p), "the branches of ite have different sorts: (ite p x p)"),
    (lambda x, p: x / 0, "division by zero in (/ x 0)"),
    (lambda x, p: Bool("x"), "symbol x is already declared"),
    (lambda x, p: Real("or"), "cannot declare the predefined symbol or"),
])
def test_ill_formed_terms_raise(make, message):
    x, p = Real("x"), Bool("p")
    with pytest.raises(HylraError, match=re.escape(message)):
        make(x, p)


@pytest.mark.parametrize("engine", ["online", "offline"])
def test_solver_calls(ctx, engine):
    x, y = Reals("x y", ctx)
    p = Bool("p", ctx)
    s = Solver(ctx, engine=engine)
    s.add(x + 2 * y <= 3, x > 0)
    s.add(Implies(p, y >= Fraction(1, 3)))
    assert s.check() == sat
    m = check_model(s)
    assert m.eval(x + y) == m[x] + m[y]
    assert set(str(d) for d in m.decls()) == {"x", "y", "p"} and len(m) == 3
    assert s.check(p, x >= 3) == unsat
    assert {str(t) for t in s.unsat_core()} == {"p", "(>= x 3)"}
    s.push()
    s.assert_and_track(y >= 2, "ybig")
    assert s.num_scopes() == 1
    assert s.check() == unsat
    assert s.unsat_core() == ["ybig"]
    s.pop()
    assert s.check() == sat
    with pytest.raises(HylraError, match="non-linear term"):
        s.add(x * y >= 1)
    with pytest.raises(HylraError, match="cannot pop 1 levels, only 0 pushed"):
        s.pop()
    stats = s.statistics()
    assert stats["check-sat-commands"] >= 4 and isinstance(stats["check-time"], float)
    s.reset()
    assert s.assertions() == [] and s.check() == sat


def test_tracking_with_bool_constants_as_in_z3(ctx):
    x = Real("x", ctx)
    a, b, c = Bools("a b c", ctx)
    s = Solver(ctx)
    s.assert_and_track(x > 2, a)
    s.assert_and_track(x < 1, b)
    s.assert_and_track(x < 10, c)
    assert s.check() == unsat
    core = s.unsat_core()
    assert a in core and b in core and c not in core
    s.push()
    d = Bool("d", ctx)
    s.assert_and_track(x < -100, d)
    s.pop()
    assert s.check() == unsat and d not in s.unsat_core()
    s.reset()
    assert s.check() == sat


def test_timeout_and_reason_unknown(ctx):
    holes = 10
    s = Solver(ctx)
    pigeons = [[Bool(f"p{i}_{h}", ctx) for h in range(holes)] for i in range(holes + 1)]
    for row in pigeons:
        s.add(Or(row))
    for h in range(holes):
        for i in range(holes + 1):
            for j in range(i + 1, holes + 1):
                s.add(Or(Not(pigeons[i][h]), Not(pigeons[j][h])))
    s.set(timeout=1)
    assert s.check() == unknown
    assert s.reason_unknown() == "timeout"
    with pytest.raises(HylraError):
        s.set(seed=1)


def test_models_keep_constant_values_but_not_eval_after_changes(ctx):
    x = Real("x", ctx)
    s = Solver(ctx)
    s.add(x == Decimal("2.5"))
    assert s.check() == sat
    m = s.model()
    s.add(x >= 0)
    assert m[x] == Fraction(5, 2)
    with pytest.raises(HylraError, match="no model"):
        m.eval(x + 1)


def test_scripts_in_and_out(ctx):
    s = Solver(ctx)
    out = s.from_string("(declare-const a Real)\n(assert (> a 1))\n(check-sat)\n")
    assert out == "sat\n"
    a = Real("a", ctx)
    s.add(a < 2)
    assert s.check() == sat and 1 < s.model()[a] < 2
    with pytest.raises(HylraError, match="line 1 column 12: unknown constant b"):
        s.from_string("(assert (> b 1))")
    copy = Solver(Context())
    assert copy.from_string(s.to_smt2() + "(get-info :name)\n") == 'sat\n(:name "hylra-smt2")\n'


def test_shared_and_deep_terms(ctx):
    x, y = Reals("x y", ctx)
    t = x
    for _ in range(100):
        t = t + t
    deep = x
    for _ in range(50000):
        deep = deep + 1
    s = Solver(ctx)
    s.add(t == 1, deep <= y)
    assert s.check() == sat
    m = check_model(s)
    assert m[x] == Fraction(1, 2**100)
    assert m[y] >= Fraction(1, 2**100) + 50000


def test_help_is_useful():
    assert "s.check()" in hylra.Solver.__doc__
    assert "Fraction" in hylra.Model.__doc__
    assert "timeout" in hylra.Solver.set.__doc__
    assert hylra.__version__
