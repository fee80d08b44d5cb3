#!/usr/bin/env bash
# Every program has a manual page that mandoc finds nothing wrong with (style
# included), that man renders without a warning, whose NAME line makes a
# whatis entry, and that carries the project's version.
#   manual_pages_test.sh MAN_SOURCE_DIR VERSION PROGRAM...
set -uo pipefail
dir="$1" version="$2"
shift 2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for program in "$@"; do
  page="$dir/$program.1"
  if [ ! -f "$page" ]; then
    fail "$program has no manual page $page"
    continue
  fi
  lint="$(mandoc -T lint -W style "$page" 2>&1)" || fail "mandoc -T lint exits non-zero on $page"
  [ -z "$lint" ] || fail "mandoc -T lint on $page:"$'\n'"$lint"

  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)" ||
    fail "man -l exits non-zero on $page"
  [ -z "$warnings" ] || fail "man --warnings on $page:"$'\n'"$warnings"

  upper="$(tr '[:lower:]' '[:upper:]' <<<"$program")"
  grep -q "^\.TH $upper 1 [0-9-]* \"stock-reports $version\" " "$page" ||
    fail "$page: its .TH line does not name stock-reports $version"
  # lexgrog reads the NAME section as whatis and apropos will.
  whatis="$(lexgrog "$page" 2>/dev/null)"
  grep -q ": \"$program - .\+\"$" <<<"$whatis" || fail "$page: no whatis entry for $program: $whatis"

  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\?$section\"\?$" "$page" || fail "$page has no $section section"
  done
done

# The report programs' pages tell what a store code means and what to do.
for program in quendix physical; do
  page="$dir/$program.1"
  [ -f "$page" ] || continue
  for section in KEYS ENVIRONMENT FILES DIAGNOSTICS; do
    grep -q "^\.SH $section$" "$page" || fail "$page has no $section section"
  done
  for code in 100 101 1003 1004 1005 1006 1007 1008 1009 1010; do
    grep -q "^\.B $code$" "$page" || fail "$page does not explain store code $code"
  done
  for variable in STOCK_LPT1 STOCK_DRIVE_C STOCK_SPEAKER STOCK_SCREEN_DUMP STOCK_COUNTERS; do
    grep -q "$variable" "$page" || fail "$page does not mention $variable"
  done
  grep -q 'stockdb rebuild' "$page" || fail "$page does not name stockdb rebuild"
done

((failures == 0)) || exit 1
echo "manual pages: $# checked"
