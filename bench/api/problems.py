"""The problems of the door benchmark, written once and read by every door:
a plain text file for the API doors (bench_python.py, bench_cpp) and the same
commands as an SMT-LIB 2 script for hylra-smt2.

Text format, one command per line:
  v N            declare the Real constants x0 .. x(N-1)
  a CLAUSE       assert a disjunction of atoms, separated by |
  p / q          push / pop
  c              check; after sat read the value of every constant
An atom is  i:c,i:c,...;OP;RHS  (sum of c * x_i, OP one of <= >= < >, RHS p/q).
"""
import random
from fractions import Fraction


def atom_text(terms, op, rhs):
    return ",".join(f"{i}:{c}" for i, c in terms) + f";{op};{rhs.numerator}/{rhs.denominator}"


def atom_smt2(terms, op, rhs):
    parts = [f"(* {c} x{i})" if c >= 0 else f"(* (- {-c}) x{i})" for i, c in terms]
    r = f"(/ {abs(rhs.numerator)} {rhs.denominator})"
    if rhs < 0:
        r = f"(- {r})"
    return f"({op} (+ {' '.join(parts)}) {r})"


def random_atom(rng, n, planted, satisfied, near=None):
    """An atom over 2 or 3 constants (with `near`, neighbours of constant
    `near`); `satisfied`: true at the planted point."""
    if near is None:
        chosen = rng.sample(range(n), rng.choice([2, 2, 3]))
    else:
        chosen = sorted({near, min(n - 1, near + rng.randint(1, 3))})
    terms = [(i, rng.choice([-3, -2, -1, 1, 2, 3])) for i in chosen]
    value = sum(c * planted[i] for i, c in terms)
    op = rng.choice(["<=", ">=", "<", ">"])
    slack = Fraction(rng.randint(1, 20), rng.choice([1, 2, 4]))
    below = op in ("<=", "<")
    rhs = value + slack if below == satisfied else value - slack
    return terms, op, rhs


def incremental(rng, n=10, rounds=2000):
    """Many small checks: bounds at level 0, then per round a push, three
    random atoms, a check (and the values of all constants), a pop."""
    planted = [Fraction(rng.randint(-50, 50), rng.choice([1, 2, 3])) for _ in range(n)]
    commands = [("v", n)]
    for i in range(n):
        commands.append(("a", [([(i, 1)], ">=", Fraction(-100))]))
        commands.append(("a", [([(i, 1)], "<=", Fraction(100))]))
    for _ in range(rounds):
        commands.append(("p",))
        for _ in range(3):
            commands.append(("a", [random_atom(rng, n, planted, rng.random() < 0.6)]))
        commands.append(("c",))
        commands.append(("q",))
    return commands


def large(rng, n=20000, clauses=25000):
    """One large satisfiable formula: clauses of two atoms over neighbouring
    constants (a banded system), at least one atom true at a planted point
    (about 20 nodes per clause: 5*10^5 terms)."""
    planted = [Fraction(rng.randint(-1000, 1000), rng.choice([1, 2])) for _ in range(n)]
    commands = [("v", n)]
    for _ in range(clauses):
        first = rng.random() < 0.5
        i = rng.randrange(n)
        commands.append(("a", [random_atom(rng, n, planted, first, i), random_atom(rng, n, planted, not first, i)]))
    commands.append(("c",))
    return commands


def write(commands, text_path, smt2_path):
    with open(text_path, "w") as t, open(smt2_path, "w") as s:
        s.write("(set-logic QF_LRA)\n")
        n = 0
        for c in commands:
            if c[0] == "v":
                n = c[1]
                t.write(f"v {n}\n")
                for i in range(n):
                    s.write(f"(declare-const x{i} Real)\n")
            elif c[0] == "a":
                t.write("a " + "|".join(atom_text(*a) for a in c[1]) + "\n")
                atoms = [atom_smt2(*a) for a in c[1]]
                s.write(f"(assert {atoms[0] if len(atoms) == 1 else '(or ' + ' '.join(atoms) + ')'})\n")
            elif c[0] == "p":
                t.write("p\n")
                s.write("(push 1)\n")
            elif c[0] == "q":
                t.write("q\n")
                s.write("(pop 1)\n")
            else:
                t.write("c\n")
                # get-value after unsat is an error, printed and passed over: the
                # script reads the values after every check like the API doors.
                s.write("(check-sat)\n(get-value (" + " ".join(f"x{i}" for i in range(n)) + "))\n")


def read(path):
    """The commands of a text file, as the API doors replay them."""
    commands = []
    with open(path) as f:
        for line in f:
            kind = line[0]
            if kind == "v":
                commands.append(("v", int(line[2:])))
            elif kind == "a":
                clause = []
                for atom in line[2:].strip().split("|"):
                    terms, op, rhs = atom.split(";")
                    pairs = [(int(i), int(c)) for i, c in (t.split(":") for t in terms.split(","))]
                    clause.append((pairs, op, Fraction(rhs)))
                commands.append(("a", clause))
            else:
                commands.append((kind,))
    return commands


def generate(folder, seed=1):
    rng = random.Random(seed)
    paths = {}
    for name, commands in (("incremental", incremental(rng)), ("large", large(rng))):
        paths[name] = (f"{folder}/{name}.txt", f"{folder}/{name}.smt2")
        write(commands, *paths[name])
    return paths
