#!/usr/bin/env bash
# Configures and builds into build/ (the programs land in build/bin), the
# tests included, after installing what the build and the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCK_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$(nproc)"
