#!/usr/bin/env bash
# Set-up, build, and the main job on a sample database:
#   tools/run-sample.sh            the inventory listing (quendix), by type
#   tools/run-sample.sh physical   the physical inventory report
# The sample (300 items) is generated into build/sample/db; the printed
# output goes to a file in build/sample, whose first lines are shown as text.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-quendix}"
case "$program" in
  quendix) keys='T' ;;         # index choice: by type
  physical) keys=$'\n' ;;      # page length: keep the 100 offered
  *) echo "usage: $0 [quendix|physical]" >&2; exit 2 ;;
esac

tools/build.sh >/dev/null
sample="$PWD/build/sample"
mkdir -p "$sample/db"
build/bin/stockgen -n 300 "$sample/db" 2>/dev/null

printed="$sample/$program.prn"
printf '%s' "$keys" | STOCK_DRIVE_C="$sample/db" STOCK_SPEAKER=off STOCK_LPT1="$printed" \
  STOCK_SCREEN_DUMP="$sample/$program.screen.txt" "build/bin/$program" C

echo "The screen at the end ($sample/$program.screen.txt):"
sed -e '/^$/d' "$sample/$program.screen.txt"
echo
echo "Printed $(wc -c <"$printed") bytes to $printed; the first lines as plain text:"
echo
# Printer control codes dropped: ESC W n, ESC SI, ESC A n, SI, DC2, CR; a form feed shows as a line.
LC_ALL=C sed -e 's/\x1bW.//g; s/\x1b\x0f//g; s/\x1bA.//g; s/\x0f//g; s/\x12//g; s/\r//g; s/\x0c/\n---- page break ----\n/g' \
  "$printed" | iconv -f CP437 -t UTF-8 | head -n 30
