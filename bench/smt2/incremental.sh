#!/usr/bin/env bash
# Incremental use: a script with ROUNDS rounds of push / assert / check-sat /
# pop on top of a base problem of BASE assertions, run by hylra-smt2, z3 and
# cvc5 (--incremental). Printed: total seconds, and the seconds of the same
# script with 1 round, so that the cost per round shows; were every check-sat
# a rebuild from scratch, a round would cost about the whole one-round run.
#
# usage: bench/smt2/incremental.sh [BUILD_DIR] [ROUNDS] [BASE]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-1000}"
base="${3:-2000}"
solver="$build/hylra-smt2"
[ -x "$solver" ] || { echo "build hylra-smt2 first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

generate() {  # rounds out
  python3 - "$1" "$base" > "$2" <<'PY'
import random, sys
rounds, base = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(7)
def num(k):
    return str(k) if k >= 0 else f"(- {-k})"
n = 60
print("(set-logic QF_LRA)")
for i in range(n):
    print(f"(declare-fun x{i} () Real)")
for i in range(n):
    print(f"(assert (and (>= x{i} (- 1000)) (<= x{i} 1000)))")
for _ in range(base):
    a, b, c = rng.sample(range(n), 3)
    print(f"(assert (or (<= (+ x{a} (* 2 x{b})) {num(rng.randint(-50, 200))}) (>= (- x{c} x{a}) {num(rng.randint(-200, 50))})))")
for r in range(rounds):
    a, b = rng.sample(range(n), 2)
    print("(push 1)")
    print(f"(assert (>= (+ x{a} x{b}) {num(rng.randint(-100, 100))}))")
    print(f"(assert (<= (- x{a} x{b}) {num(rng.randint(-100, 100))}))")
    print("(check-sat)")
    print("(pop 1)")
PY
}
generate "$rounds" "$work/many.smt2"
generate 1 "$work/one.smt2"

run() {  # label command...
  local label=$1; shift
  if ! command -v "$1" >/dev/null 2>&1 && [ ! -x "$1" ]; then printf "%-12s missing\n" "$label"; return; fi
  python3 - "$label" "$work" "$@" <<'PY'
import subprocess, sys, time
label, work, cmd = sys.argv[1], sys.argv[2], sys.argv[3:]
times, answers = {}, {}
for name in ("one", "many"):
    start = time.time()
    r = subprocess.run(cmd + [f"{work}/{name}.smt2"], capture_output=True, text=True)
    times[name] = time.time() - start
    answers[name] = r.stdout.split().count("sat"), r.stdout.split().count("unsat")
rounds = max(1, sum(answers["many"]))
per = (times["many"] - times["one"]) / max(1, rounds - 1)
print(f"{label:12s} 1 round: {times['one']:7.3f} s   {rounds} rounds: {times['many']:7.3f} s   "
      f"per extra round: {per * 1000:7.2f} ms   (sat {answers['many'][0]}, unsat {answers['many'][1]})")
PY
}
echo "base problem: $base clauses over 60 variables; $rounds rounds"
run hylra-smt2 "$solver"
run z3 z3
run cvc5 cvc5 --incremental --lang smt2
