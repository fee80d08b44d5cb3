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
compare="$(mktemp -d)"
trap 'rm -rf "$compare"; wineserver -k >/dev/null 2>&1 || true' EXIT
# The prefix made, and Wine kept up, before the tests start two programs
# at a time.
. tests/windows/wine.sh
start_wine "$compare"
(cd build-windows && ctest --output-on-failure -j "$(nproc)" --timeout 300)

# The package (tools/package-windows.sh): what the zip holds, and the
# installer installed, used and removed again in the test prefix.
tests/install/windows_package_test.sh "$PWD" "$PWD/build-windows" "$wine"

# End to end, against the Linux build where there is one (tools/build.sh):
# the same database, byte for byte, from the Windows stockgen under Wine.
[ -x build/bin/stockgen ] || exit 0
linux="$PWD/build/bin/stockgen"
windows="$PWD/build-windows/bin/stockgen.exe"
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

# The data file cut short under the reports' mappings mid-report, as a
# share's server would cut it: code 100, never an exception.
tests/windows/mapped_reads.sh build/bin build-windows/bin build-windows/tests/cut_after.exe

# The report programs in Wine's console windows on a virtual display, read
# back cell by cell; pictures of the windows in build-windows/shots.
tests/windows/console_test.sh build-windows/bin build-windows/tests/console_probe.exe build/bin/stockgen \
  build-windows/shots

# stockdb, command by command against the Linux build's.
tests/windows/stockdb_end_to_end.sh build/bin build-windows/bin

# The Windows lptview under Wine on what the Linux programs print from the
# last of those databases: the text form byte for byte as the Linux
# lptview's, from a file and from standard input; and its own PDF, where
# poppler's tools are installed, a page per sheet holding the same words.
[ -x build/bin/quendix ] && [ -x build/bin/physical ] && [ -x build/bin/lptview ] || exit 0
bin="$PWD/build/bin"
lptview="$PWD/build-windows/bin/lptview.exe"
(cd "$compare" &&
  printf T | STOCK_DRIVE_C="$compare/linux" STOCK_SPEAKER=off STOCK_LPT1="$compare/listing.prn" \
    "$bin/quendix" C >/dev/null 2>&1 &&
  printf '\n' | STOCK_DRIVE_C="$compare/linux" STOCK_SPEAKER=off STOCK_LPT1="$compare/physical.prn" \
    "$bin/physical" C >/dev/null 2>&1) || {
  echo "build-windows: the Linux quendix or physical could not print the database" >&2
  exit 1
}
# The stream on standard input, then lptview's arguments after --text.
same_text() {
  local stream=$1
  shift
  (cd "$compare" &&
    "$bin/lptview" --text "$@" <"$stream" >linux.txt 2>/dev/null &&
    "$wine" "$lptview" --text "$@" <"$stream" >windows.txt 2>/dev/null &&
    cmp -s linux.txt windows.txt) || {
    echo "build-windows: lptview --text $*: the Windows text differs from the Linux one" >&2
    exit 1
  }
  echo "build-windows: lptview --text $*: the same text as on Linux"
}
same_text listing.prn listing.prn
same_text physical.prn --pins 24 physical.prn
same_text physical.prn -
# A PDF that cannot be written (its directory does not exist): the same
# exit status and the same words on both sides (the Windows line ending in
# CR LF, as the console's lines do).
(cd "$compare" &&
  { "$bin/lptview" --pdf missing/physical.pdf physical.prn 2>linux.err; echo "$?" >>linux.err; } &&
  { "$wine" "$lptview" --pdf missing/physical.pdf physical.prn 2>&1 >/dev/null | tr -d '\r' >windows.err
    echo "${PIPESTATUS[0]}" >>windows.err; } &&
  grep -q "^lptview: cannot write missing/physical.pdf: No such file or directory; " linux.err &&
  cmp -s linux.err windows.err) || {
  echo "build-windows: lptview --pdf into a missing directory: the Windows failure differs from the Linux one" >&2
  exit 1
}
echo "build-windows: lptview --pdf into a missing directory: the same failure as on Linux"
command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null || exit 0
(cd "$compare" &&
  "$wine" "$lptview" --pdf physical.pdf physical.prn >/dev/null 2>&1 &&
  "$bin/lptview" --text physical.prn >linux.txt 2>/dev/null &&
  sheets=$(($(grep -c $'^\f$' linux.txt) + 1)) &&
  [ "$(pdfinfo physical.pdf 2>/dev/null | sed -n 's/^Pages: *//p')" = "$sheets" ] &&
  pdftotext -layout physical.pdf - | tr -s ' \f\n' '\n\n\n' | grep . >pdf.words &&
  tr -s ' \f\n' '\n\n\n' <linux.txt | grep . >text.words &&
  cmp -s pdf.words text.words) || {
  echo "build-windows: lptview --pdf: the Windows PDF does not hold the sheets and words of the text form" >&2
  exit 1
}
echo "build-windows: lptview --pdf: a page per sheet, with the words of the text form"
