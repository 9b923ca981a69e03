#!/usr/bin/env bash
# Parse speed of hylra's reader (the parse-only front end hylra_parse) next to
# the parsers of z3 (-in, reading asserts without check-sat) and cvc5
# (--parse-only) on the same content converted to SMT-LIB 2.
#
# Usage: bench/reader/parse_speed.sh [BUILD_DIR] [MEGABYTES]
#   BUILD_DIR  build directory holding bench/reader/hylra_parse (default: build)
#   MEGABYTES  size of the generated benchmark (default: 30)
# Inputs: the accepted benchmarks of the collection (MANIFEST.tsv) and one
# generated file. Each figure is the best wall-clock time of 3 runs of the
# whole process; MB/s is computed on the SMT-LIB 1 size of the content, so the
# tools are compared on the same work.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
megabytes="${2:-30}"
parse="$build/bench/reader/hylra_parse"
collection="${HYLRA_BENCHMARKS:-$root/../shared/benchmarks}"
convert="$collection/../tools/smt1_to_smt2.py"
[ -x "$parse" ] || { echo "missing $parse: build target hylra_parse first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Best of three wall-clock times of a command, in seconds.
best_time() {
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2> "$work/err" || { echo "failed: $* ($(head -c 300 "$work/err"))" >&2; echo nan; return; }
    end=$(date +%s.%N)
    best=$(python3 -c "import sys; t=$end-$start; b='$best'; print(t if not b or t < float(b) else b)")
  done
  echo "$best"
}

# --- inputs: the accepted benchmarks in both languages, and the generated file
mkdir -p "$work/smt1" "$work/smt2"
i=0
while IFS= read -r path; do
  i=$((i + 1))
  cp "$collection/$path" "$work/smt1/$i.smt"
  python3 "$convert" -q --no-status "$collection/$path" | grep -v '^(check-sat)' > "$work/smt2/$i.smt2"
done < <(awk -F'\t' 'NR > 1 && $7 == "yes" { print $1 }' "$collection/MANIFEST.tsv")

python3 "$root/bench/reader/gen_large.py" "$megabytes" > "$work/large.smt"
python3 "$convert" -q --no-status "$work/large.smt" | grep -v '^(check-sat)' > "$work/large.smt2"

mb() { python3 -c "import os,sys; print(sum(os.path.getsize(f) for f in sys.argv[1:]) / 1e6)" "$@"; }
rate() { python3 -c "t=float('$2'); print('%.1f' % ($1 / t) if t == t and t > 0 else 'n/a')"; }

# Peers read one file per process; the corpus is timed as one run per file.
each() { local tool=("$@"); for f in "$work"/smt2/*.smt2; do "${tool[@]}" "$f" || return 1; done; }
z3_in() { z3 -in < "$1"; }
cvc5_parse() { cvc5 --parse-only "$1"; }
hylra_each() { for f in "$work"/smt1/*.smt; do "$parse" "$f" || return 1; done; }

corpus_mb=$(mb "$work"/smt1/*.smt)
large_mb=$(mb "$work/large.smt")
printf "inputs: %d accepted benchmarks (%.2f MB), generated file (%.2f MB SMT-LIB 1, %.2f MB SMT-LIB 2)\n\n" \
  "$i" "$corpus_mb" "$large_mb" "$(mb "$work/large.smt2")"
printf "%-34s %12s %10s\n" "tool / input" "seconds" "MB/s"
row() { printf "%-34s %12.4f %10s\n" "$1" "$2" "$(rate "$3" "$2")"; }

t=$(best_time "$parse" "$work"/smt1/*.smt); row "hylra_parse corpus (one process)" "$t" "$corpus_mb"
t=$(best_time hylra_each); row "hylra_parse corpus (per file)" "$t" "$corpus_mb"
if command -v z3 > /dev/null; then t=$(best_time each z3_in); row "z3 -in corpus (per file)" "$t" "$corpus_mb"; fi
if command -v cvc5 > /dev/null; then t=$(best_time each cvc5_parse); row "cvc5 --parse-only corpus (per file)" "$t" "$corpus_mb"; fi
t=$(best_time "$parse" "$work/large.smt"); row "hylra_parse large" "$t" "$large_mb"
if command -v z3 > /dev/null; then t=$(best_time z3_in "$work/large.smt2"); row "z3 -in large" "$t" "$large_mb"; fi
if command -v cvc5 > /dev/null; then t=$(best_time cvc5_parse "$work/large.smt2"); row "cvc5 --parse-only large" "$t" "$large_mb"; fi
echo
echo "hylra_parse's own figure for the large file (parsing only, no start-up):"
"$parse" "$work/large.smt"
