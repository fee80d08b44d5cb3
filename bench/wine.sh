#!/usr/bin/env bash
# The Windows programs under Wine against the Linux ones, on the largest
# database (the one bench/run.sh makes): quendix by T and physical at 100
# lines per page, headless, speaker off, printer to a file, each timed as a
# whole process with hyperfine. Every Windows process pays Wine's start,
# which a Windows user does not: `quendix.exe --version`, a program that does
# nothing but start, is timed in the same run and taken off. Each Windows run
# twice: its files mapped, as they are, and with STOCK_MAP_FILES=off, one
# ReadFile a record, as before they were mapped.
#   bench/wine.sh [RUNS]     default 5 runs after one warm-up
# Not part of the tests: it takes minutes, and its figures are the machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

tools/build.sh >/dev/null
tools/build-windows.sh >/dev/null
command -v hyperfine >/dev/null || {
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq && $sudo apt-get install -y -qq hyperfine >/dev/null
}

data="$PWD/build/bench-data"
work="$data/wine-work"
mkdir -p "$work"
dir="$data/largest"
if [ ! -f "$dir/.done" ]; then
  rm -rf "$dir"
  build/bin/stockgen --full -n 185192 "$dir" 2>/dev/null
  touch "$dir/.done"
fi
# Into the page cache by a read, as bench/run.sh does (see its recache).
for f in "$dir"/*.dta "$dir"/*.idx; do
  sync "$f"
  dd if="$f" iflag=nocache count=0 status=none
  cat "$f" >/dev/null
done

export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
# One program kept waiting meanwhile, so that every timed one joins a
# running server instead of starting it.
. tests/windows/wine.sh
trap 'stop_wine; wineserver -k >/dev/null 2>&1 || true' EXIT
start_wine "$work"

linux="$PWD/build/bin"
windows="$PWD/build-windows/bin"
printf 'T' >"$work/key-T"; printf '\n' >"$work/key-100"
settings="STOCK_DRIVE_C=$dir STOCK_SPEAKER=off STOCK_LPT1=$work/out.prn"

median() {  # the median of hyperfine's CSV export, in seconds
  awk -F, 'NR == 1 {for (i = 1; i <= NF; i++) if ($i == "median") m = i} NR == 2 {printf "%.3f", $m}' "$1"
}
timed() {  # command...: its median
  hyperfine --runs "$runs" --warmup 1 --export-csv "$work/t.csv" "$*" >/dev/null 2>&1
  median "$work/t.csv"
}

start=$(timed "$wine $windows/quendix.exe --version")
printf '%s cores; %s runs each, median seconds; Wine %s; Wine start (quendix.exe --version) %s s, taken off\n\n' \
  "$(nproc)" "$runs" "$("$wine" --version 2>/dev/null)" "$start"
printf '%-13s %8s %8s %8s %6s %10s %6s\n' program linux wine "- start" ratio "unmapped" ratio
for c in "quendix T|quendix|key-T" "physical 100|physical|key-100"; do
  IFS='|' read -r name program keys <<<"$c"
  l=$(timed "env $settings $linux/$program C < $work/$keys")
  w=$(timed "env $settings $wine $windows/$program.exe C < $work/$keys")
  u=$(timed "env $settings STOCK_MAP_FILES=off $wine $windows/$program.exe C < $work/$keys")
  printf '%-13s %8s %8s %8.3f %6.2f %10.3f %6.1f\n' "$name" "$l" "$w" \
    "$(awk -v a="$w" -v s="$start" 'BEGIN {print a - s}')" \
    "$(awk -v a="$w" -v s="$start" -v b="$l" 'BEGIN {print (a - s) / b}')" \
    "$(awk -v a="$u" -v s="$start" 'BEGIN {print a - s}')" \
    "$(awk -v a="$u" -v s="$start" -v b="$l" 'BEGIN {print (a - s) / b}')"
done
