#!/usr/bin/env bash
# Runs hylra on the resource benchmarks of gen_stress.py and prints, per case,
# the exit status, the verdict, CPU seconds (user + system), wall-clock time
# and peak memory (from /usr/bin/time -v).  The time limit is on CPU time
# (ulimit -t), so that a loaded machine does not change the outcome.
# Benchmarks are generated once into WORKDIR (outside the repository; default
# /tmp/hylra-stress) and reused.
#
# usage: run_stress.sh HYLRA [WORKDIR] [CASE...]
#   cases: deep-not deep-and deep-let atoms atoms-conj big big-decoy big-string (default: all)
# usage: run_stress.sh --smt2 HYLRA_SMT2 [WORKDIR] [CASE...]
#   SMT-LIB 2 scripts (gen_stress.py --smt2), run by hylra-smt2 and by z3 on the
#   same file; cases: deep-not deep-and deep-let deep-plus deep-ite asserts big
#   push-pop (STRESS_ROUNDS rounds, default 10000) big-read (about STRESS_MB
#   megabytes of assertions and no check-sat, from bench/smt2/gen_large.py);
#   default: all
# environment: STRESS_TIMEOUT CPU seconds per run (default 600), STRESS_N depth or
#   atom count (default 100000), STRESS_MB size of the big files (default 100),
#   STRESS_Z3=1 to run z3 on the SMT-LIB 2 conversion too (where it converts).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
smt2=0
if [ "${1:-}" = --smt2 ]; then smt2=1; shift; fi
hylra="${1:?usage: run_stress.sh [--smt2] PROGRAM [WORKDIR] [CASE...]}"
work="${2:-/tmp/hylra-stress}"
shift 2 2>/dev/null || shift $#
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  if [ $smt2 = 1 ]; then
    cases=(deep-not deep-and deep-let deep-plus deep-ite asserts big big-read push-pop)
  else
    cases=(deep-not deep-and deep-let atoms atoms-conj big big-decoy big-string)
  fi
fi
timeout_s="${STRESS_TIMEOUT:-600}"
n="${STRESS_N:-100000}"
mb="${STRESS_MB:-100}"
rounds="${STRESS_ROUNDS:-10000}"
converter="${HYLRA_SMT1_TO_SMT2:-$here/../../../shared/tools/smt1_to_smt2.py}"
if [ ! -x /usr/bin/time ]; then
  echo "run_stress: /usr/bin/time is missing (install the Debian package 'time')" >&2
  exit 2
fi
mkdir -p "$work"

measure() {  # measure CASE PROGRAM CMD... -> one table row
  local name="$1" program="$2"; shift 2
  local log="$work/$program:$name.time" out="$work/$program:$name.out" err="$work/$program:$name.err"
  /usr/bin/time -v -o "$log" bash -c 'ulimit -S -t "$0"; exec "$@"' "$timeout_s" "$@" >"$out" 2>"$err"
  local rc=$?
  local verdict
  # One answer as it is; several (push-pop rounds) counted, e.g. 5000sat+5000unsat.
  verdict=$(grep -a -o -E 'VERDICT: (sat|unsat)|^(sat|unsat|unknown|timeout)$' "$out" | sed 's/VERDICT: //' |
    sort | uniq -c | awk '{ t = t (t ? "+" : "") ($1 > 1 ? $1 : "") $2 } END { print t }')
  grep -q -E 'Command terminated by signal (24|9)' "$log" && verdict="cpu-limit(${timeout_s}s)"
  local wall rss user sys
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
  user=$(sed -n 's/.*User time (seconds): //p' "$log")
  sys=$(sed -n 's/.*System time (seconds): //p' "$log")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  local diag
  diag=$(grep -a -v '^$' "$err" | head -1 | cut -c1-60)
  printf '%-12s %-10s %10s %5s %-18s %8s %10s %8s  %s\n' "$name" "$program" "$size" "$rc" "${verdict:--}" \
    "$(awk "BEGIN{printf \"%.2f\", ${user:-0} + ${sys:-0}}")" "$wall" "$(( ${rss:-0} / 1024 ))" "$diag"
}

printf '%-12s %-10s %10s %5s %-18s %8s %10s %8s  %s\n' case program bytes exit answer cpu_s wall peak_MB stderr
if [ $smt2 = 1 ]; then
  for c in "${cases[@]}"; do
    f="$work/$c.smt2"
    if [ ! -s "$f" ]; then
      case "$c" in
        big-read) python3 "$here/../smt2/gen_large.py" "$mb" "$f" ;;
        push-pop) python3 "$here/gen_stress.py" --smt2 "$c" "$f" --n "$rounds" ;;
        *) python3 "$here/gen_stress.py" --smt2 "$c" "$f" --n "$n" --mb "$mb" ;;
      esac || { echo "generation of $c failed" >&2; rm -f "$f"; continue; }
    fi
    size=$(stat -c %s "$f")
    measure "$c" hylra-smt2 "$hylra" "$f"
    command -v z3 >/dev/null && measure "$c" z3 z3 -smt2 "$f"
  done
  exit 0
fi
for c in "${cases[@]}"; do
  f="$work/$c.smt"
  if [ ! -s "$f" ]; then
    python3 "$here/gen_stress.py" "$c" "$f" --n "$n" --mb "$mb" || { echo "generation of $c failed" >&2; continue; }
  fi
  size=$(stat -c %s "$f")
  measure "$c" hylra "$hylra" "$f"
  if [ "${STRESS_Z3:-0}" = 1 ] && command -v z3 >/dev/null; then
    if [ ! -s "$f.smt2" ]; then
      timeout "$timeout_s" python3 "$converter" -q --no-status "$f" "$f.smt2" 2>/dev/null || rm -f "$f.smt2"
    fi
    [ -s "$f.smt2" ] && measure "$c" z3 z3 -smt2 "$f.smt2"
  fi
done
