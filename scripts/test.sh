#!/usr/bin/env bash
# Sets up the build dependencies, then builds and runs the whole test suite twice:
# an optimised build (unit tests, regression benchmarks, the real-benchmark corpus)
# and an AddressSanitizer+UndefinedBehaviorSanitizer build (everything but the corpus).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
apt-get install -y z3 cvc5 picosat valgrind || true   # optional oracles and memcheck; tests say when one is missing

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
(cd build && ctest -j2 --output-on-failure)
# The Python package installed by pip from the source tree, without network.
bash tests/api/pip_test.sh . /usr/bin/python3

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHYLRA_SANITIZE=ON
cmake --build build-asan -j2
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest -j2 --output-on-failure -LE corpus)

# One-minute runs of the reader fuzzer, of the SMT-LIB 2 reader's fuzzer (a build of the reader alone) and of
# the SMT-LIB 2 fuzzer (clang's libFuzzer, with ASan and UBSan); skipped with a message where clang cannot be
# installed.
apt-get install -y clang libclang-rt-14-dev || true
if command -v clang++ >/dev/null; then
  BUILD=build-fuzz bash tests/fuzz/build_fuzzer.sh 60
  BUILD=build-smt2reader-fuzz bash tests/smt2reader/build_fuzzer.sh 60
  BUILD=build-fuzz bash tests/smt2/build_fuzzer.sh 60
else
  echo "test.sh: clang++ is not available; reader fuzzing skipped"
fi
