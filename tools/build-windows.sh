#!/usr/bin/env bash
# Cross-compiles the Windows build into build-windows/ (the programs land in
# build-windows/bin as .exe files) with mingw-w64, after installing what that
# needs; with --test, runs its tests under Wine, in a Wine prefix of its own
# (build-windows/wine), packages the build and installs and removes the
# installer there, and compares what the Windows programs write with what
# the Linux build's write (where build/ has them).
#   tools/build-windows.sh          build
#   tools/build-windows.sh --test   build, then run the tests
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh windows
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCK_BUILD_TESTS=ON >/dev/null
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
# Test discovery runs each test program under Wine while building. Wine's
# server stays a few seconds after its last program, so programs run one
# after another share it; at the end it is stopped with the services it
# started, which would otherwise hold the caller's output open. (A server
# started beforehand with -p made the first program hang.)
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
cmake --build build-windows -j "$(nproc)"
[ "${1:-}" = "--test" ] || exit 0
(cd build-windows && ctest --output-on-failure -j "$(nproc)" --timeout 300)
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"

# The package (tools/package-windows.sh): what the zip holds, and the
# installer installed, used and removed again in the test prefix.
tests/install/windows_package_test.sh "$PWD" "$PWD/build-windows" "$wine"

# End to end, against the Linux build where there is one (tools/build.sh):
# the same database, byte for byte, from the Windows stockgen under Wine.
[ -x build/bin/stockgen ] || exit 0
linux="$PWD/build/bin/stockgen"
windows="$PWD/build-windows/bin/stockgen.exe"
compare="$(mktemp -d)"
trap 'rm -rf "$compare"; wineserver -k >/dev/null 2>&1 || true' EXIT
for options in "-n 300 --seed 7" "--full -n 2000 --seed 3"; do
  # Relative names: a Windows program takes /tmp/... for a path on its
  # current drive.
  (cd "$compare" && rm -rf linux windows &&
    "$linux" $options linux >/dev/null 2>&1 &&
    "$wine" "$windows" $options windows >/dev/null 2>&1 &&
    diff -r linux windows >/dev/null) || {
    echo "build-windows: stockgen $options: the Windows database differs from the Linux one" >&2
    exit 1
  }
  echo "build-windows: stockgen $options: the same database as on Linux"
done

# The report programs, run after run against the Linux build's.
tests/windows/end_to_end.sh build/bin build-windows/bin

# stockdb, command by command against the Linux build's.
tests/windows/stockdb_end_to_end.sh build/bin build-windows/bin
