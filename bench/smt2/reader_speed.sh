#!/usr/bin/env bash
# Reader throughput of hylra-smt2 next to z3 and cvc5, on the same files: a
# generated large script (gen_large.py, declarations and assertions, no
# check-sat) and the largest files of the SMT-LIB 2 collection with their
# check-sat commands removed.
#
# usage: bench/smt2/reader_speed.sh [BUILD_DIR] [MEGABYTES]
# Figures: MB/s = file size / CPU seconds (user+system) of the whole process,
# best of 3 runs. hylra-smt2 is measured twice: its reader alone
# (smt2_parse_only: scanner and S-expressions) and the whole program (reading,
# checking and compiling every assertion into the engine). z3 reads and
# asserts (it has no parse-only mode); cvc5 runs with --parse-only.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
megabytes="${2:-20}"
collection="${HYLRA_BENCHMARKS_SMT2:-$root/../shared/benchmarks-smt2}"
parse="$build/bench/smt2reader/smt2_parse_only"
solver="$build/hylra-smt2"
[ -x "$parse" ] && [ -x "$solver" ] || { echo "build the targets smt2_parse_only and hylra-smt2 first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/smt2/gen_large.py" "$megabytes" "$work/large.smt2"
# The collection's largest files, without check-sat, get-model and the like.
ls -S $(find "$collection" -name '*.smt2') | head -5 | while read -r f; do
  grep -v -E '^\((check-sat|get-|exit)' "$f" | sed -E 's/\((check-sat|check-sat-assuming)[^)]*\)+//g' > "$work/$(basename "$f")"
done

measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys
best = None
for _ in range(3):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if done.returncode != 0:
        print("failed"); sys.exit(0)
    best = cpu if best is None else min(best, cpu)
print("%.3f" % best)
PY
}

printf "%-52s %8s %14s %14s %14s %14s\n" file MB "hylra-reader" "hylra-smt2" "z3" "cvc5-parse"
for f in "$work"/*.smt2; do
  mb=$(python3 -c "import os,sys; print('%.2f' % (os.path.getsize(sys.argv[1]) / 1e6))" "$f")
  row="$(basename "$f")"
  cols=()
  for cmd in "$parse $f" "$solver $f" "z3 $f" "cvc5 --parse-only --lang smt2 $f"; do
    tool=${cmd%% *}
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "$tool" ]; then cols+=("missing"); continue; fi
    t=$(measure $cmd)
    if [ "$t" = failed ]; then cols+=("failed"); continue; fi
    cols+=("$(python3 -c "import sys; t=float(sys.argv[2]); print('%.1f MB/s' % (float(sys.argv[1]) / t) if t > 0 else 'inf')" "$mb" "$t")")
  done
  printf "%-52s %8s %14s %14s %14s %14s\n" "$row" "$mb" "${cols[@]}"
done
