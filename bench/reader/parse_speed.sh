#!/usr/bin/env bash
# Parse speed of hylra's reader (the parse-only front end hylra_parse) next to
# the parsers of z3 (-in, reading asserts without check-sat) and cvc5
# (--parse-only) on the same content converted to SMT-LIB 2.
#
# Usage: bench/reader/parse_speed.sh [BUILD_DIR] [MEGABYTES]
#   BUILD_DIR  build directory holding tests/helpers/hylra_parse (default: build)
#   MEGABYTES  size of the generated benchmark (default: 30)
# Inputs: the accepted benchmarks of the collection (MANIFEST.tsv) and one
# generated file. Each figure is the best of 3 runs of the whole process
# (start-up included), as CPU seconds (user+system, what the tool costs) and
# wall-clock seconds; MB/s divides the SMT-LIB 1 size of the content by the
# CPU time, so all tools are measured on the same work.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
megabytes="${2:-30}"
parse="$build/tests/helpers/hylra_parse"
collection="${HYLRA_BENCHMARKS:-$root/../shared/benchmarks}"
convert="$collection/../tools/smt1_to_smt2.py"
[ -x "$parse" ] || { echo "missing $parse: build target hylra_parse first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs a shell command 3 times; prints "cpu wall" of the run with least CPU.
measure() {
  python3 - "$1" <<'PY'
import resource, subprocess, sys, time
best = None
for _ in range(3):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.time()
    done = subprocess.run(["bash", "-c", sys.argv[1]], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.time() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.stderr.write("failed: %s\n%s\n" % (sys.argv[1][:200], done.stderr[:300].decode(errors="replace")))
        print("nan nan")
        sys.exit(0)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if best is None or cpu < best[0]:
        best = (cpu, wall)
print("%.4f %.4f" % best)
PY
}

# --- inputs: the accepted benchmarks in both languages, and the generated file
mkdir -p "$work/smt1" "$work/smt2"
count=0
while IFS= read -r path; do
  count=$((count + 1))
  cp "$collection/$path" "$work/smt1/$count.smt"
  python3 "$convert" -q --no-status "$collection/$path" | grep -v '^(check-sat)' > "$work/smt2/$count.smt2"
done < <(awk -F'\t' 'NR > 1 && $7 == "yes" { print $1 }' "$collection/MANIFEST.tsv")
python3 "$root/bench/reader/gen_large.py" "$megabytes" > "$work/large.smt"
python3 "$convert" -q --no-status "$work/large.smt" | grep -v '^(check-sat)' > "$work/large.smt2"

size_mb() { python3 -c "import os,sys; print(sum(os.path.getsize(f) for f in sys.argv[1:]) / 1e6)" "$@"; }
corpus_mb=$(size_mb "$work"/smt1/*.smt)
large_mb=$(size_mb "$work/large.smt")
printf "inputs: %d accepted benchmarks (%.2f MB), generated file (%.2f MB SMT-LIB 1, %.2f MB SMT-LIB 2)\n\n" \
  "$count" "$corpus_mb" "$large_mb" "$(size_mb "$work/large.smt2")"
printf "%-36s %10s %10s %10s\n" "tool / input" "CPU s" "wall s" "MB/s"
row() {
  local name="$1" megabytes="$2" cpu wall
  read -r cpu wall < <(measure "$3")
  printf "%-36s %10s %10s %10s\n" "$name" "$cpu" "$wall" \
    "$(python3 -c "c=float('$cpu'); print('%.1f' % ($megabytes / c) if c == c and c > 0 else 'n/a')")"
}
per_file() { echo "for f in '$work'/smt2/*.smt2; do $1 || exit 1; done"; }

row "hylra_parse corpus (one process)" "$corpus_mb" "'$parse' '$work'/smt1/*.smt"
row "hylra_parse corpus (per file)" "$corpus_mb" "for f in '$work'/smt1/*.smt; do '$parse' \"\$f\" || exit 1; done"
command -v z3 > /dev/null && row "z3 -in corpus (per file)" "$corpus_mb" "$(per_file 'z3 -in < "$f"')"
command -v cvc5 > /dev/null && row "cvc5 --parse-only corpus (per file)" "$corpus_mb" "$(per_file 'cvc5 --parse-only "$f"')"
row "hylra_parse large" "$large_mb" "'$parse' '$work/large.smt'"
command -v z3 > /dev/null && row "z3 -in large" "$large_mb" "z3 -in < '$work/large.smt2'"
command -v cvc5 > /dev/null && row "cvc5 --parse-only large" "$large_mb" "cvc5 --parse-only '$work/large.smt2'"
echo
echo "hylra_parse's own figure for the large file (wall clock of parsing alone, no start-up or freeing):"
"$parse" "$work/large.smt"
