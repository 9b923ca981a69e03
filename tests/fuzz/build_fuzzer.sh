#!/usr/bin/env bash
# Builds the libFuzzer target over the reader (fuzz_reader) with clang, the
# whole code instrumented for coverage and checked by ASan and UBSan, makes a
# seed corpus (regression cases, the benchmark collection, generated
# benchmarks) and, with a time, runs the fuzzer.  The same build also makes
# an instrumented hylra ($BUILD/hylra), good for difftest.py and badinput.py.
#
# usage: build_fuzzer.sh [SECONDS [JOBS]]
#   BUILD   build folder (default: <repo>/build-robust-fuzz)
#   HYLRA_BENCHMARKS   benchmark collection (default: <repo>/../shared/benchmarks)
# Crashes are written to $BUILD/fuzz-artifacts/.  Inputs are capped at 8 KiB,
# which also bounds the nesting depth.  Leak detection is off: the reader ends
# the process on a syntax error, so what it has built by then is never freed
# by design (the fuzzer intercepts that exit).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD:-$root/build-robust-fuzz}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac  # the run changes folder
benchmarks="${HYLRA_BENCHMARKS:-$root/../shared/benchmarks}"
seconds="${1:-0}"
jobs="${2:-1}"

command -v clang++ >/dev/null || { echo "build_fuzzer: clang++ is not installed" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DHYLRA_ONLY="numbers;sat;syntax;reader;linear;simplex;compiler;driver;fuzz" >/dev/null
cmake --build "$build" -j2 --target fuzz_reader hylra

corpus="$build/fuzz-corpus"
if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  find "$root/tests/regress" "$benchmarks/real" "$benchmarks/normalized" "$benchmarks/translated" \
       "$benchmarks/real-unsupported" -name '*.smt' -size -8k -exec cp -t "$corpus" {} + 2>/dev/null || true
  for s in $(seq 1 60); do
    python3 "$here/gen_smt1.py" --seed "$s" --profile tiny -o "$corpus/gen-$s.smt"
  done
fi
echo "fuzz_reader: $build/tests/fuzz/fuzz_reader, corpus $corpus ($(ls "$corpus" | wc -l) files)"

if [ "$seconds" -gt 0 ]; then
  mkdir -p "$build/fuzz-artifacts"
  cd "$build"
  # Fork mode: what the reader leaves behind on intercepted exits grows the
  # memory of a long-running process, so worker processes are restarted when
  # they reach the RSS limit instead of reporting it as a finding.
  ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" "$build/tests/fuzz/fuzz_reader" -max_len=8192 -close_fd_mask=3 -detect_leaks=0 \
    -fork="$jobs" -ignore_ooms=1 -rss_limit_mb=1024 -max_total_time="$seconds" \
    -artifact_prefix="$build/fuzz-artifacts/" "$corpus"
fi
