"""The Python package hylra as a program uses it: numerals of every Python
kind, the operators, every Solver and Optimize call, models checked against
the assertions, cores, optima, errors as HylraError. Runs on the package of the build
(PYTHONPATH=<build>/python) or an installed one."""
import re
import resource
from decimal import Decimal
from fractions import Fraction

import pytest

import hylra
from hylra import (And, Bool, Bools, BoolVal, Context, Distinct, HylraError, If, Implies, Not, Optimize, OptimumValue,
                   Or, Real, Reals, RealVal, Solver, Sum, Xor, oo, sat, unknown, unsat)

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
    (lambda x, p: Bool("x"), "symbol x is already declared"),
    (lambda x, p: Real("or"), "cannot declare the predefined symbol or"),
])
def test_ill_formed_terms_raise(make, message):
    x, p = Real("x"), Bool("p")
    with pytest.raises(HylraError, match=re.escape(message)):
        make(x, p)


@pytest.mark.parametrize("engine", ["online", "offline"])
def test_division_by_zero_is_one_unspecified_function(ctx, engine):
    x, y = Reals("x y", ctx)
    s = Solver(ctx, engine=engine)
    s.add(x / 0 == 1, y / (x - x) == 2)
    assert s.check() == sat
    assert s.model().eval(x / 0) == 1 and s.model().eval(y / 0 / 4) == Fraction(1, 2)
    s.push()
    s.add(x == y)
    assert s.check() == unsat
    s.pop()
    s.add(x - y == 3, (y + 3) / 0 == 5)
    assert s.check() == unsat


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


def add_pigeonhole(s, holes, ctx=None, prefix="p"):
    """holes + 1 pigeons in `holes` holes, one pigeon a hole: unsat, and
    hard for resolution."""
    pigeons = [[Bool(f"{prefix}{i}_{h}", ctx) for h in range(holes)] for i in range(holes + 1)]
    for row in pigeons:
        s.add(Or(row))
    for h in range(holes):
        for i in range(holes + 1):
            for j in range(i + 1, holes + 1):
                s.add(Or(Not(pigeons[i][h]), Not(pigeons[j][h])))


def test_timeout_and_reason_unknown(ctx):
    s = Solver(ctx)
    add_pigeonhole(s, 10, ctx)
    s.set(timeout=1)
    assert s.check() == unknown
    assert s.reason_unknown() == "timeout"
    with pytest.raises(HylraError):
        s.set(seed=1)


def test_checks_and_terms_on_other_threads():
    """A check reads its context's terms while it runs: one on the main
    context keeps the other threads out, so that a thread building terms
    there cannot move them under it; solvers of contexts of their own run
    side by side. Every answer and model stays right."""
    import threading

    answers = {}

    def build_on_main():
        xs = [Real(f"t{i}") for i in range(200)]
        s = Solver()
        for i in range(1, 200):
            s.add(xs[i] >= xs[i - 1] + Fraction(1, i))
        answers["main terms"] = s.check()
        answers["main model"] = check_model(s)[xs[-1]] - check_model(s)[xs[0]] >= 1

    def own(k):
        c = Context()
        s = Solver(c)
        add_pigeonhole(s, 6, c, "q")
        answers[f"own {k}"] = s.check()

    s = Solver()
    add_pigeonhole(s, 7, prefix="q7_")
    threads = [threading.Thread(target=build_on_main)] + [threading.Thread(target=own, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    main_answer = s.check()
    for t in threads:
        t.join()
    assert main_answer == unsat
    assert answers == {"main terms": sat, "main model": True, "own 0": unsat, "own 1": unsat}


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


def test_eval_completes_unseen_constants_only_when_asked(ctx):
    x, z = Real("x", ctx), Real("z", ctx)
    p, q = Bool("p", ctx), Bool("q", ctx)
    s = Solver(ctx)
    s.add(x == 3, p)
    assert s.check() == sat
    m = s.model()
    # z and q are constants the solver never saw: m[...] reads 0 and False.
    assert (m[z], m[q]) == (0, False)
    for term, value, refused in [(z + x + 1, Fraction(4), "z"), (Or(q, Not(p)), False, "q"),
                                 (If(q, z, x) * 2, Fraction(6), "q"), (z + 1 > x - 3, True, "z")]:
        for method in (m.eval, m.evaluate):
            assert method(term, model_completion=True) == value, term
            assert type(method(term, model_completion=True)) is type(value)
            with pytest.raises(HylraError, match=f"unknown constant {refused}"):
                method(term)
    assert m.eval(x * 2, model_completion=True) == 6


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


def module_parameters(function):
    """The parameters of a compiled function, after self, from the signature
    pybind11 writes first in its docstring: (name, has a default)."""
    text = function.__doc__.split("\n")[0]
    inner = text[text.index("(") + 1:text.rindex(")")]
    parts, depth, start = [], 0, 0
    for i, c in enumerate(inner + ","):
        depth += c in "[(" and 1 or c in "])" and -1 or 0
        if c == "," and depth == 0:
            parts.append(inner[start:i].strip())
            start = i + 1
    result = [(re.split("[:=]", p)[0].strip(), "=" in p) for p in parts if p]
    return [r for r in result if r[0] != "self"]


def stub_parameters(definition):
    """(name, positional only, has a default) of a stub's def, after self; and
    whether it takes *args or **kwargs."""
    a = definition.args
    positional = [(x.arg, True) for x in a.posonlyargs] + [(x.arg, False) for x in a.args]
    defaults = [False] * (len(positional) - len(a.defaults)) + [True] * len(a.defaults)
    result = [(n, only, d) for (n, only), d in zip(positional, defaults) if n != "self"]
    return result, bool(a.vararg or a.kwarg or a.kwonlyargs)


def test_type_stubs_match_the_module():
    # The stubs and the py.typed marker are installed with the package; the
    # stub names every public name of the module and each parameter as the
    # module calls it (argN, a parameter without a name, positional only).
    import ast
    import inspect
    import os
    from hylra import _hylra
    folder = os.path.dirname(hylra.__file__)
    assert os.path.isfile(os.path.join(folder, "py.typed"))
    with open(os.path.join(folder, "_hylra.pyi")) as f:
        stub = ast.parse(f.read())

    def definitions(body):
        found = {}
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                found.setdefault(node.name, []).append(node)
            elif isinstance(node, ast.AnnAssign):
                found.setdefault(node.target.id, []).append(node)
        return found

    def check(function, defs, where):
        stubbed = [stub_parameters(d) for d in defs]
        wanted = module_parameters(function)
        if any(name.startswith("*") for name, _ in wanted):
            assert any(varying for _, varying in stubbed), where
            return
        params, _ = stubbed[0]
        assert len(params) == len(wanted), (where, params, wanted)
        for (name, default), (stub_name, only, stub_default) in zip(wanted, params):
            assert default == stub_default, (where, name)
            if re.fullmatch(r"arg\d+", name):
                assert only, (where, stub_name, "positional only")
            else:
                assert (stub_name, only) == (name, False), where

    top = definitions(stub.body)
    public = {n for n in dir(_hylra) if not n.startswith("_")} | {"__version__"}
    assert public == {n for n in top if not n.startswith("_") or n == "__version__"}
    for name in sorted(public):
        value = getattr(_hylra, name)
        if inspect.isclass(value):
            members = definitions(top[name][0].body)
            methods = {n for n, v in vars(value).items() if not n.startswith("_") and callable(v)}
            assert methods == {n for n in members if not n.startswith("_")}, name
            for member, defs in members.items():
                assert hasattr(value, member), (name, member)
                if member in methods or member in ("__init__", "__getitem__"):
                    check(getattr(value, member), defs, f"{name}.{member}")
        elif callable(value) and not isinstance(value, type(_hylra.sat)):
            check(value, top[name], name)


# Optimisation: every optimum is checked on the model, which satisfies the
# assertions and attains the optimum, or stays strictly short of one out of
# reach.
def check_optimum(o, term, value, maximize):
    m = o.model()
    for a in o.assertions():
        assert m.eval(a) is True, a
    got = m.eval(term)
    if isinstance(value, Fraction):
        assert got == value
    elif not value.is_infinite():
        assert (got < value.value) if maximize else (got > value.value)
    return m


def _cases():
    x, y = Reals("x y")
    p = Bool("p")
    return [
        ([x + 2 * y <= 3, y >= Fraction(1, 3)], x, True, Fraction(7, 3)),
        ([x + y >= 1, x - y <= 0.5, y <= 5], x + 3 * y, False, Fraction(3, 2)),
        ([x >= 0], x, True, oo),
        ([x <= y, y <= 4], x - y, False, -oo),
        ([x < 3, x > -1], 2 * x + 1, True, OptimumValue(7, -1)),
        ([x > Fraction(-2, 5)], x, False, OptimumValue(Fraction(-2, 5), 1)),
        ([Or(And(x > 5, x < 7), x <= 3)], x, True, OptimumValue(7, -1)),
        ([Implies(p, x <= 10), Implies(Not(p), x <= 4), p == (y > 0), y <= -1], x, True, Fraction(4)),
    ]


@pytest.mark.parametrize("case", range(len(_cases())))
def test_optimize_one_objective(case):
    assertions, term, maximize, expected = _cases()[case]
    o = Optimize()
    o.add(assertions)
    h = o.maximize(term) if maximize else o.minimize(term)
    assert o.check() == sat
    value = h.value()
    assert value == expected and type(value) is type(expected)
    assert h.lower() == value and h.upper() == value and o.upper(h) == value
    check_optimum(o, term, value, maximize)


def test_optimum_values_print_and_order():
    assert [str(v) for v in (oo, -oo, OptimumValue(7, -1), OptimumValue(Fraction(-1, 2), 1))] == \
        ["oo", "-oo", "7 - epsilon", "-1/2 + epsilon"]
    ordered = [-oo, -10**30, OptimumValue(3, -1), 3, OptimumValue(3, 1), Fraction(7, 2), oo]
    assert sorted(reversed(ordered)) == ordered
    assert OptimumValue(3, -1) < 3 < OptimumValue(3, 1) and 2.5 < OptimumValue(3, -1)
    assert OptimumValue(3) == 3 and OptimumValue(3, -1) != 3 and oo == float("inf") and -oo < Decimal("-1E+100")
    assert hash(OptimumValue(3)) == hash(3) and hash(-oo) == hash(float("-inf"))


@pytest.mark.parametrize("priority, expected_y", [("lex", 4), ("box", 8)])
def test_optimize_priorities(ctx, priority, expected_y):
    x, y = Reals("x y", ctx)
    o = Optimize(ctx)
    o.set(priority=priority)
    o.add(x + y <= 10, x <= 6, y <= 8)
    hx, hy = o.maximize(x), o.maximize(y)
    assert o.check() == sat
    assert (hx.value(), hy.value()) == (6, expected_y)
    m = check_optimum(o, y, hy.value(), True)
    assert m[x] + m[y] <= 10
    if priority == "lex":
        assert m[x] == 6


def test_optimize_push_pop_and_assumptions(ctx):
    x, y = Reals("x y", ctx)
    o = Optimize(ctx)
    o.add(x <= 10, y <= 3)
    hx = o.maximize(x)
    o.push()
    o.add(x <= y)
    hy = o.minimize(y - x)
    assert [str(t) for t in o.objectives()] == ["x", "(- y x)"]
    assert o.check() == sat and hx.value() == 3 and hy.value() == 0
    o.pop()
    assert [str(t) for t in o.objectives()] == ["x"] and o.num_scopes() == 0
    assert o.check() == sat and hx.value() == 10 and o.model()[x] == 10
    with pytest.raises(HylraError, match="not declared at the last check"):
        hy.value()
    assert o.check(x <= 2) == sat and hx.value() == 2
    assert o.check(x >= 11) == unsat and [str(t) for t in o.unsat_core()] == ["(>= x 11)"]
    with pytest.raises(HylraError, match="did not answer sat"):
        hx.value()
    o.reset()
    assert o.objectives() == [] and o.check() == sat


@pytest.mark.parametrize("make, message", [
    (lambda x, y, p: p, "must be a Real term, not Bool"),
    (lambda x, y, p: x <= y, "must be a Real term, not Bool"),
    (lambda x, y, p: x * y, "non-linear term"),
    (lambda x, y, p: Real("x"), "another context"),
])
def test_optimize_refuses_bad_objectives(ctx, make, message):
    x, y = Reals("x y", ctx)
    p = Bool("p", ctx)
    o = Optimize(ctx)
    o.add(x <= 1)
    with pytest.raises(HylraError, match=message):
        o.maximize(make(x, y, p))
    assert o.objectives() == []


def test_optimize_options(ctx):
    o = Optimize(ctx)
    with pytest.raises(HylraError, match="'lex' or 'box'"):
        o.set(priority="pareto")
    with pytest.raises(HylraError, match="unknown option"):
        o.set(seed=3)
    o.set("opt.priority", "box", timeout=60000)
    x = Real("x", ctx)
    h = o.minimize(2 * x)
    o.add(x >= 0.25)
    assert o.check() == sat and h.value() == Fraction(1, 2)
    assert "priority" in Optimize.__doc__ and "Fraction" in hylra.OptimizeObjective.__doc__
