#!/usr/bin/env bash
# Builds the libFuzzer target over the SMT-LIB 2 reader alone (fuzz_smt2reader)
# with clang, in a build of the reader layer only (no solver is configured,
# let alone linked), the code instrumented for coverage and checked by ASan and
# UBSan; makes a seed corpus (the conformance cases and the small files of the
# SMT-LIB 2 collection) and, with a time, runs the fuzzer.
#
# usage: build_fuzzer.sh [SECONDS [JOBS]]
#   BUILD   build folder (default: <repo>/build-smt2reader-fuzz)
#   HYLRA_BENCHMARKS_SMT2   collection (default: <repo>/../shared/benchmarks-smt2)
# Crashes are written to $BUILD/fuzz-smt2reader-artifacts/. Inputs are capped
# at 64 KiB.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD:-$root/build-smt2reader-fuzz}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
benchmarks="${HYLRA_BENCHMARKS_SMT2:-$root/../shared/benchmarks-smt2}"
seconds="${1:-0}"
jobs="${2:-1}"

command -v clang++ >/dev/null || { echo "build_fuzzer: clang++ is not installed" >&2; exit 2; }
cmake -S "$root" -B "$build" -DHYLRA_ONLY=smt2reader -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  >/dev/null
cmake --build "$build" -j2 --target fuzz_smt2reader

corpus="$build/fuzz-smt2reader-corpus"
if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  find "$root/tests/regress/smt2" "$benchmarks" -name '*.smt2' -size -64k -exec cp -t "$corpus" {} + 2>/dev/null || true
fi
echo "fuzz_smt2reader: $build/tests/smt2reader/fuzz_smt2reader, corpus $corpus ($(ls "$corpus" | wc -l) files)"

if [ "$seconds" -gt 0 ]; then
  mkdir -p "$build/fuzz-smt2reader-artifacts"
  cd "$build"
  "$build/tests/smt2reader/fuzz_smt2reader" -max_len=65536 -close_fd_mask=3 -timeout=30 -fork="$jobs" \
    -rss_limit_mb=2048 -max_total_time="$seconds" -artifact_prefix="$build/fuzz-smt2reader-artifacts/" "$corpus"
fi
