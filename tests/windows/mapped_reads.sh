#!/usr/bin/env bash
# The fault loop of mapped reads (tests/faults/mapped_reads_test.cc) under
# Wine: the Windows programs map the stock files, and the data file is cut
# short while a report reads it, by the printer command (cut_after.exe) once
# it has taken so many bytes. Windows refuses such a cut from this machine
# while the file is mapped; a share's server makes it all the same, as Wine's
# Unix side does here. The report must then end in the fatal report with
# code 100 on the data file and a record past the new end (or, when the cut
# came after its last read, normally), never by an exception.
#   tests/windows/mapped_reads.sh LINUX_BIN WINDOWS_BIN CUT_AFTER
# WINEPREFIX and WINEDEBUG as tools/build-windows.sh sets them.
set -euo pipefail
linux_bin="$(cd "$1" && pwd)"
windows_bin="$(cd "$2" && pwd)"
cut_after="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
. "$(dirname "$0")/wine.sh"
test_name="windows mapped reads"

enter_work
items=6000  # about 7 MB of records and 450 KB of listing
record=1246
"$linux_bin/stockgen" -n "$items" pristine >/dev/null 2>&1
start_wine "$work"
# Windows spells the helper's path with its drive.
helper="Z:${cut_after//\//\\}"

runs=0
reported=0
# The cut lands early, in the middle and late in the walk; the file is left
# with its header only, cut inside a record, or cut to half.
for program in quendix physical; do
  keys=C; [ "$program" = physical ] && keys=$'\n'
  for size in "$record" $((3 * record + 700)) $((items / 2 * record + 1)); do
    for before in 1 131072 393216; do
      case_name="$program, cut to $size bytes after $before printed"
      runs=$((runs + 1))
      rm -rf run && cp -r pristine run
      status=0
      (cd run && printf '%s' "$keys" | env STOCK_SPEAKER=off STOCK_DRIVE_C=. \
        "STOCK_LPT1=|$helper $before $size stockdat.dta" "$wine" "$windows_bin/$program.exe" C \
        >/dev/null 2>stderr) || status=$?
      [ "$status" -eq 0 ] && continue  # the cut came after the last read
      if [ "$status" -ne 1 ]; then
        fail "exit $status: $(head -c 300 run/stderr)"
        continue
      fi
      report="$(tr -d '\r' <run/RECSTOR.ERR 2>/dev/null || true)"
      code="$(sed -n 's/^Error \([0-9]*\): .*/\1/p' <<<"$report")"
      file="$(sed -n 's/^File: //p' <<<"$report")"
      at="$(sed -n 's/^Record: //p' <<<"$report")"
      # The record that could not be read reaches past the new end.
      if [ "$code" != 100 ] || [ "$file" != stockdat.dta ] || [ -z "$at" ] ||
        [ $(((at + 1) * record)) -le "$size" ]; then
        fail "not code 100 past the new end: ${report:-no RECSTOR.ERR}"
        continue
      fi
      reported=$((reported + 1))
    done
  done
done
# Most cuts come while the walk still has records past the new end to read:
# a run of normal ends would mean the cut never met a read.
if [ $((reported * 2)) -lt "$runs" ]; then
  echo "windows mapped reads: only $reported of $runs runs ended in the fatal report" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "windows mapped reads: $reported of $runs runs ended in the fatal report with code 100, none by an exception"
