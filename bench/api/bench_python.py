#!/usr/bin/env python3
"""One door of the benchmark in this process: replays a problem file
(problems.py) through hylra's Python package or z3's Python API, building
every term and reading every model, and prints the processor seconds of the
replay (the file is read before the clock starts).

    bench_python.py hylra|z3 PROBLEM.txt"""
import sys
import time

import problems


def replay_hylra(commands):
    import hylra
    xs, s, answers = [], hylra.Solver(), []
    for c in commands:
        if c[0] == "v":
            xs = hylra.Reals(" ".join(f"x{i}" for i in range(c[1])))
        elif c[0] == "a":
            atoms = []
            for terms, op, rhs in c[1]:
                lhs = hylra.Sum([k * xs[i] for i, k in terms])
                atoms.append(lhs <= rhs if op == "<=" else lhs >= rhs if op == ">=" else lhs < rhs if op == "<" else lhs > rhs)
            s.add(atoms[0] if len(atoms) == 1 else hylra.Or(atoms))
        elif c[0] == "p":
            s.push()
        elif c[0] == "q":
            s.pop()
        else:
            r = s.check()
            answers.append(str(r))
            if r == hylra.sat:
                m = s.model()
                for x in xs:
                    m[x]
    return answers


def replay_z3(commands):
    import z3
    xs, s, answers = [], z3.Solver(), []
    for c in commands:
        if c[0] == "v":
            xs = z3.Reals(" ".join(f"x{i}" for i in range(c[1])))
        elif c[0] == "a":
            atoms = []
            for terms, op, rhs in c[1]:
                lhs = z3.Sum([k * xs[i] for i, k in terms])
                r = z3.RealVal(f"{rhs.numerator}/{rhs.denominator}")
                atoms.append(lhs <= r if op == "<=" else lhs >= r if op == ">=" else lhs < r if op == "<" else lhs > r)
            s.add(atoms[0] if len(atoms) == 1 else z3.Or(atoms))
        elif c[0] == "p":
            s.push()
        elif c[0] == "q":
            s.pop()
        else:
            r = s.check()
            answers.append(str(r))
            if r == z3.sat:
                m = s.model()
                for x in xs:
                    m.eval(x, model_completion=True).as_fraction()
    return answers


def main():
    door, path = sys.argv[1], sys.argv[2]
    commands = problems.read(path)
    replay = replay_hylra if door == "hylra" else replay_z3
    start = time.process_time()
    answers = replay(commands)
    seconds = time.process_time() - start
    print(f"{seconds:.3f} {answers.count('sat')} {answers.count('unsat')} {answers.count('unknown')}")


if __name__ == "__main__":
    main()
