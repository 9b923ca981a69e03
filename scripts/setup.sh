#!/usr/bin/env bash
# Installs everything needed to build and test hylra on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y g++ cmake make libgmp-dev libglpk-dev libboost-dev flex libgtest-dev googletest python3
