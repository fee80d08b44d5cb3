#!/usr/bin/env bash
# Cross-compiles the Windows build into build-windows/ (the programs land in
# build-windows/bin as .exe files) with mingw-w64, after installing what that
# needs; with --test, runs its tests under Wine, in a Wine prefix of its own
# (build-windows/wine) whose one wineserver serves the whole run.
#   tools/build-windows.sh          build
#   tools/build-windows.sh --test   build, then run the tests
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh windows
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCK_BUILD_TESTS=ON >/dev/null
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
# Test discovery runs each test program under Wine while building: one
# server, kept until the end, spares each program Wine's start.
wineserver -p >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
cmake --build build-windows -j "$(nproc)"
[ "${1:-}" = "--test" ] || exit 0
(cd build-windows && ctest --output-on-failure -j "$(nproc)" --timeout 300)
