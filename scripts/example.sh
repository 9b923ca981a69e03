#!/usr/bin/env bash
# Sets up the build dependencies, builds hylra and runs it on the example benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target hylra
./build/hylra examples/example.smt
