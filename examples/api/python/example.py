"""A small program on hylra's Python package: a feasible system, its exact
model, then an infeasible extension and its unsat core."""
from fractions import Fraction

from hylra import HylraError, Reals, Solver, sat

x, y = Reals("x y")
s = Solver()
s.assert_and_track(x + 2 * y <= 3, "budget")
s.assert_and_track(x > Fraction(1, 3), "xmin")
assert s.check() == sat
m = s.model()
print("sat x =", m[x], "y =", m[y], "x + y =", m.eval(x + y))
s.assert_and_track(y >= 2, "ymin")
print(s.check(), "core:", " ".join(sorted(s.unsat_core())))
try:
    s.add(x * y >= 1)
except HylraError as e:
    print("refused:", e)
