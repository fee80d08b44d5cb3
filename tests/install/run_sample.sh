#!/usr/bin/env bash
# The sample through installed programs: every program tells the project's
# version and man finds its page; stockgen writes a 300-item database,
# quendix lists it by type, physical prints its report, lptview previews
# both as text, and stockdb finds the database clean and exports it.
#   run_sample.sh BIN_DIR MAN_DIR WORK_DIR VERSION
set -euo pipefail
bin="$1" man="$2" work="$3" version="$4"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"

for program in quendix physical lptview stockdb stockgen; do
  [ -x "$bin/$program" ] || fail "$bin/$program is missing or not executable"
  said="$("$bin/$program" --version)" || fail "$program --version exits non-zero"
  [ "$said" = "$program $version" ] || fail "$program --version says '$said', not '$program $version'"
  found="$(MANPATH="$man" man -w "$program" 2>&1)" || fail "man -w $program: $found"
  [ "$found" = "$man/man1/$program.1.gz" ] || fail "man -w $program finds '$found'"
  shown="$(MANWIDTH=80 MANPATH="$man" man "$program" 2>&1)" || fail "man $program: $shown"
  grep -q "^NAME" <<<"$shown" || fail "man $program shows no page: $shown"
done

"$bin/stockgen" -n 300 db 2>stockgen.err || fail "stockgen: $(cat stockgen.err)"
grep -q '^stockgen: 300 items in db' stockgen.err || fail "stockgen said: $(cat stockgen.err)"

export STOCK_DRIVE_C="$work/db" STOCK_SPEAKER=off
unset STOCK_DRIVE_A STOCK_DRIVE_B STOCK_COUNTERS STOCK_SCREEN_DUMP
printf T | STOCK_LPT1=listing.prn "$bin/quendix" C >quendix.out 2>quendix.err ||
  fail "quendix exits $?: $(cat quendix.err)"
printf '\n' | STOCK_LPT1=report.prn "$bin/physical" C >physical.out 2>physical.err ||
  fail "physical exits $?: $(cat physical.err)"
[ ! -e db/RECSTOR.ERR ] || fail "a store failure: $(cat db/RECSTOR.ERR)"

"$bin/lptview" --text listing.prn >listing.txt 2>lptview.err || fail "lptview: $(cat lptview.err)"
"$bin/lptview" --text report.prn >report.txt 2>>lptview.err || fail "lptview: $(cat lptview.err)"
grep -q 'Inventory Stock Code Report' listing.txt || fail "the listing has no title"
grep -q 'Physical Inventory Report' report.txt || fail "the report has no title"

# The listing holds every item once, in the order of the type index.
"$bin/stockdb" export db --order type >by-type.csv 2>export.err || fail "stockdb export: $(cat export.err)"
tail -n +2 by-type.csv | cut -d, -f2 >expected-codes
[ "$(wc -l <expected-codes)" -eq 300 ] || fail "stockdb export wrote $(wc -l <expected-codes) items, not 300"
awk '{ print $1 }' listing.txt | grep -x -F -f expected-codes >listed-codes || true
cmp -s expected-codes listed-codes || fail "the listing's codes are not the 300 items in type order"
printed="$({ grep -o -w -F -f expected-codes report.txt || true; } | sort -u | wc -l)"
[ "$printed" -eq 300 ] || fail "the report names $printed of the 300 items"

"$bin/stockdb" check db 2>check.err || fail "stockdb check exits $?: $(cat check.err)"
[ "$(cat check.err)" = "stockdb check: stockdat.dta 0 errors, 0 warnings; codex.idx 0 errors, 0 warnings; descx.idx 0 errors, 0 warnings; typex.idx 0 errors, 0 warnings" ] ||
  fail "stockdb check said: $(cat check.err)"
echo "sample: 300 items listed, reported, previewed and checked with the programs in $bin"
