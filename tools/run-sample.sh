#!/usr/bin/env bash
# Set-up, build, and the main job on a sample database:
#   tools/run-sample.sh            the inventory listing (quendix), by type
#   tools/run-sample.sh physical   the physical inventory report
# The sample (300 items) is generated into build/sample/db; the printed
# output goes to a file in build/sample, previewed there as a PDF, and its
# first lines are shown as text.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-quendix}"
case "$program" in
  quendix) keys='T' ;;         # index choice: by type
  physical) keys=$'\n' ;;      # page length: keep the 100 offered
  *) echo "usage: $0 [quendix|physical]" >&2; exit 2 ;;
esac

# Only what the sample runs is built (the tests take minutes more).
echo "run-sample: installing what the build needs (apt-get), then building quendix, physical, stockdb,"
echo "run-sample: stockgen and lptview into build/bin: about a minute on 2 cores once the packages are"
echo "run-sample: there; seconds after the first time."
tools/setup.sh build
# The tests' packages may be missing here: a first configure leaves them out;
# an earlier build keeps whatever its cache says.
tests=()
[ -f build/CMakeCache.txt ] || tests=(-DSTOCK_BUILD_TESTS=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tests[@]}" >/dev/null
# stockdb and lptview too: the README's next steps use them.
cmake --build build -j "$(nproc)" --target quendix physical stockdb stockgen lptview >/dev/null
sample="$PWD/build/sample"
mkdir -p "$sample/db"
build/bin/stockgen --force -n 300 "$sample/db" 2>/dev/null

printed="$sample/$program.prn"
printf '%s' "$keys" | STOCK_DRIVE_C="$sample/db" STOCK_SPEAKER=off STOCK_LPT1="$printed" \
  STOCK_SCREEN_DUMP="$sample/$program.screen.txt" "build/bin/$program" C

echo "The screen at the end ($sample/$program.screen.txt):"
sed -e '/^$/d' "$sample/$program.screen.txt"
echo
build/bin/lptview --pdf "$sample/$program.pdf" "$printed" 2>/dev/null
echo "Printed $(wc -c <"$printed") bytes to $printed"
echo "(as a printer would print it: $sample/$program.pdf); the first lines as plain text:"
echo
{ build/bin/lptview --text "$printed" || true; } | head -n 30
