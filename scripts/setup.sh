#!/usr/bin/env bash
# Installs everything needed to build and test hylra on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y g++ cmake make libgmp-dev libglpk-dev libboost-dev flex libgtest-dev googletest python3
# The archive of GLPK's libltdl, so that the programs can be linked wholly statically.
apt-get install -y libltdl-dev
# The Python package (pybind11, pip install without network), its tests (pytest, z3's Python API as the
# differential oracle) and the install test's pkg-config.
apt-get install -y python3-dev pybind11-dev python3-pybind11 python3-setuptools python3-pip python3-pytest \
  python3-z3 pkg-config
