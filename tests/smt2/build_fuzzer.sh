#!/usr/bin/env bash
# Builds the libFuzzer target over the SMT-LIB 2 reader and interpreter
# (fuzz_smt2) with clang, the whole code instrumented for coverage and checked
# by ASan and UBSan, makes a seed corpus (the conformance cases and the small
# files of the SMT-LIB 2 collection) and, with a time, runs the fuzzer.
#
# usage: build_fuzzer.sh [SECONDS [JOBS]]
#   BUILD   build folder (default: <repo>/build-smt2-fuzz)
#   HYLRA_BENCHMARKS_SMT2   collection (default: <repo>/../shared/benchmarks-smt2)
# Crashes are written to $BUILD/fuzz-smt2-artifacts/. Inputs are capped at 8 KiB.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD:-$root/build-smt2-fuzz}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
benchmarks="${HYLRA_BENCHMARKS_SMT2:-$root/../shared/benchmarks-smt2}"
seconds="${1:-0}"
jobs="${2:-1}"

command -v clang++ >/dev/null || { echo "build_fuzzer: clang++ is not installed" >&2; exit 2; }
# -UHYLRA_ONLY: the build folder may be shared with the reader fuzzer, which
# restricts the subsystems; this target needs them all.
cmake -S "$root" -B "$build" -UHYLRA_ONLY -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  >/dev/null
cmake --build "$build" -j2 --target fuzz_smt2

corpus="$build/fuzz-smt2-corpus"
if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  find "$root/tests/regress/smt2" "$benchmarks" -name '*.smt2' -size -8k -exec cp -t "$corpus" {} + 2>/dev/null || true
fi
echo "fuzz_smt2: $build/tests/smt2/fuzz_smt2, corpus $corpus ($(ls "$corpus" | wc -l) files)"

if [ "$seconds" -gt 0 ]; then
  mkdir -p "$build/fuzz-smt2-artifacts"
  cd "$build"
  "$build/tests/smt2/fuzz_smt2" -max_len=8192 -close_fd_mask=3 -timeout=30 -fork="$jobs" -rss_limit_mb=2048 \
    -max_total_time="$seconds" -artifact_prefix="$build/fuzz-smt2-artifacts/" "$corpus"
fi
