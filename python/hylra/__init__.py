"""hylra: a decision procedure for quantifier-free linear real arithmetic.

The conventions are those of z3's Python API::

    from hylra import Reals, Solver, sat
    x, y = Reals("x y")
    s = Solver()
    s.add(x + 2*y <= 3, x > 0)
    if s.check() == sat:
        m = s.model()
        print(m[x], m.eval(x + y))   # exact fractions.Fraction values

Numerals may be Python ints, fractions.Fraction, decimal.Decimal or floats
(a float is read by its shortest decimal text: 0.1 is 1/10). Every error of
the solver (a non-linear term, a division by zero, a term of the wrong sort)
raises HylraError. help(hylra.Solver), help(hylra.Term), help(hylra.Model)
describe the rest.
"""

from ._hylra import (  # noqa: F401
    And,
    Bool,
    BoolVal,
    Bools,
    CheckSatResult,
    Context,
    Distinct,
    HylraError,
    If,
    Implies,
    Model,
    Not,
    Or,
    Real,
    RealVal,
    Reals,
    Solver,
    Sum,
    Term,
    Xor,
    __version__,
    main_ctx,
    sat,
    unknown,
    unsat,
)

__all__ = [
    "And", "Bool", "BoolVal", "Bools", "CheckSatResult", "Context", "Distinct", "HylraError", "If", "Implies",
    "Model", "Not", "Or", "Real", "RealVal", "Reals", "Solver", "Sum", "Term", "Xor", "main_ctx", "sat",
    "unknown", "unsat",
]
