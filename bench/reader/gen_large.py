#!/usr/bin/env python3
"""Writes a large QF_LRA benchmark in SMT-LIB 1.x to standard output, for
measuring parse speed: a conjunction of clauses over linear comparisons with
small coefficients, some 40-digit rational constants, and let/flet bindings.

Usage: gen_large.py MEGABYTES [SEED]
"""
import random
import sys

target = int(float(sys.argv[1]) * 1e6)
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
nvars, nprops = 2000, 300
out = sys.stdout
write = out.write

write("(benchmark generated\n  :source { generated for parse-speed measurement }\n"
      "  :status unknown\n  :logic QF_LRA\n")
for i in range(nvars):
    write(f"  :extrafuns ((x{i} Real))\n")
for i in range(nprops):
    write(f"  :extrapreds ((p{i}))\n")
write("  :formula\n  (and\n")


def var():
    return f"x{rng.randrange(nvars)}"


def constant():
    r = rng.random()
    if r < 0.05:
        return f"(/ {rng.randrange(10**39, 10**40)} {rng.randrange(10**39, 10**40)})"
    if r < 0.3:
        return f"(/ {rng.randrange(-999, 1000)} {rng.randrange(1, 100)})"
    return str(rng.randrange(-1000, 1000))


def linear():
    terms = []
    for _ in range(rng.randrange(1, 5)):
        c = rng.randrange(-9, 10) or 1
        terms.append(var() if c == 1 else f"(* {c} {var()})")
    if len(terms) == 1:
        return terms[0]
    return "(+ " + " ".join(terms) + ")" if rng.random() < 0.8 else "(- " + " ".join(terms) + ")"


def atom():
    r = rng.random()
    if r < 0.15:
        return f"p{rng.randrange(nprops)}" if rng.random() < 0.5 else f"(not p{rng.randrange(nprops)})"
    op = rng.choice(["<", "<=", ">", ">=", "="])
    return f"({op} {linear()} {constant()})"


written = 0
while written < target:
    r = rng.random()
    if r < 0.1:
        clause = f"(let (?t {linear()}) (or (< ?t {constant()}) {atom()}))"
    elif r < 0.15:
        clause = f"(flet ($f {atom()}) (if_then_else $f {atom()} (not $f)))"
    else:
        clause = "(or " + " ".join(atom() for _ in range(rng.randrange(1, 5))) + ")"
    line = "    " + clause + "\n"
    write(line)
    written += len(line)
write("  ))\n")
