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
the solver (a non-linear term, a division by a non-constant, a term of the wrong sort)
raises HylraError. help(hylra.Solver), help(hylra.Term), help(hylra.Model)
describe the rest.

Optimize finds exact optima of linear objectives::

    from hylra import Optimize
    o = Optimize()
    o.add(x + 2*y <= 3, y >= 0)
    h = o.maximize(x)
    o.check()                         # sat
    h.value()                         # Fraction(3, 1)

An optimum no model attains is an OptimumValue: oo, -oo, or a number with an
infinitesimal (x < 3 gives 3 - epsilon).
"""

import math
from decimal import Decimal
from fractions import Fraction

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
    Optimize,
    OptimizeObjective,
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
    "Model", "Not", "OptimumValue", "Optimize", "OptimizeObjective", "Or", "Real", "RealVal", "Reals", "Solver", "Sum", "Term", "Xor", "main_ctx", "oo", "sat",
    "unknown", "unsat",
]


class OptimumValue:
    """An optimum that is no number: oo or -oo (an unbounded objective), or
    value - epsilon (value + epsilon), the supremum (infimum) of an objective
    that strict bounds keep out of reach: every model stays below (above) it,
    and comes as close as any number short of it.

    Optima compare with each other and with numbers in that order:
    3 - epsilon < 3 < 3 + epsilon, and -oo < every number < oo. Fields:
    infinity (1, -1, or 0 for a finite value), value (a Fraction) and
    epsilon (-1, 1, or 0 for an attained value).
    """

    __slots__ = ("value", "epsilon", "infinity")

    def __init__(self, value=0, epsilon=0, infinity=0):
        if infinity not in (-1, 0, 1) or epsilon not in (-1, 0, 1):
            raise ValueError("infinity and epsilon are -1, 0 or 1")
        self.infinity = infinity
        self.value = Fraction(0) if infinity else _exact(value)
        self.epsilon = 0 if infinity else epsilon

    def _key(self):
        return (self.infinity, self.value, self.epsilon)

    def is_infinite(self):
        return self.infinity != 0

    def __eq__(self, other):
        key = _key_of(other)
        return NotImplemented if key is None else self._key() == key

    def __ne__(self, other):
        key = _key_of(other)
        return NotImplemented if key is None else self._key() != key

    def __lt__(self, other):
        key = _key_of(other)
        return NotImplemented if key is None else self._key() < key

    def __le__(self, other):
        key = _key_of(other)
        return NotImplemented if key is None else self._key() <= key

    def __gt__(self, other):
        key = _key_of(other)
        return NotImplemented if key is None else self._key() > key

    def __ge__(self, other):
        key = _key_of(other)
        return NotImplemented if key is None else self._key() >= key

    def __hash__(self):
        # Equal to a number (or to a float infinity), it hashes like it.
        if self.infinity:
            return hash(self.infinity * math.inf)
        return hash(self.value) if self.epsilon == 0 else hash(self._key())

    def __neg__(self):
        return OptimumValue(-self.value, -self.epsilon, -self.infinity)

    def __str__(self):
        if self.infinity:
            return "oo" if self.infinity > 0 else "-oo"
        if self.epsilon == 0:
            return str(self.value)
        return "%s %s epsilon" % (self.value, "-" if self.epsilon < 0 else "+")

    __repr__ = __str__


def _exact(number):
    if isinstance(number, float):
        return Fraction(repr(number))
    return Fraction(number)


def _key_of(other):
    if isinstance(other, OptimumValue):
        return other._key()
    if isinstance(other, float) and not math.isfinite(other):
        return None if math.isnan(other) else (1 if other > 0 else -1, Fraction(0), 0)
    if isinstance(other, (int, Fraction, Decimal)) and not isinstance(other, bool) or isinstance(other, float):
        if isinstance(other, Decimal) and not other.is_finite():
            return None
        return (0, _exact(other), 0)
    return None


oo = OptimumValue(infinity=1)
