#!/usr/bin/env bash
# The benchmark: quendix by T, C and D and physical at 100 lines per page on
# the largest database the format allows (185,192 items, every index page
# full, three levels) and on a small one (1,000 items), each timed as a whole
# process against the floor (bench/floor: the same records read in the same
# order, the same number of printed bytes, nothing else; and bench/floor_mapped,
# the same with the data file mapped instead of one pread per record). Headless, speaker
# off, printer to a file; physical also under a terminal (script).
#   bench/run.sh [RUNS]     default 5 runs after one warm-up
# The databases are generated once into build/bench-data and kept.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

tools/build.sh >/dev/null
# hyperfine times the runs; the sqlite3 shell is the peer the import and
# the SQLite export are held against.
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v sqlite3 >/dev/null || missing+=(sqlite3)
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

data="$PWD/build/bench-data"
work="$data/work"
mkdir -p "$work"
make_db() {  # name, stockgen options
  local dir="$data/$1"; shift
  [ -f "$dir/.done" ] && return
  rm -rf "$dir"
  build/bin/stockgen "$@" "$dir" 2>/dev/null
  touch "$dir/.done"
}
make_db largest --full -n 185192
make_db small -n 1000

# Every file's pages put into the page cache the same way, by a read: a
# file just written (by stockgen, by mcopy) is cached in smaller pieces
# than one read back, and its mapping then takes several times the page
# faults (3,700 against 450 for the directory's files, measured), which
# would compare how the files were made rather than how they are read.
# Only these files' pages are dropped, and only when written back.
recache() {
  for f in "$@"; do
    sync "$f"
    dd if="$f" iflag=nocache count=0 status=none
    cat "$f" >/dev/null
  done
}
recache "$data"/largest/*.dta "$data"/largest/*.idx "$data"/small/*.dta "$data"/small/*.idx

bin="$PWD/build/bin"
printf 'T' >"$work/key-T"; printf 'C' >"$work/key-C"; printf 'D' >"$work/key-D"; printf '\n' >"$work/key-100"

# name | program | keys | index walked | key length
cases=(
  "quendix T|quendix|key-T|typex.idx|8"
  "quendix C|quendix|key-C|codex.idx|9"
  "quendix D|quendix|key-D|descx.idx|30"
  "physical 100|physical|key-100|typex.idx|8"
)

median() {  # the median of hyperfine's CSV export, in seconds
  awk -F, 'NR == 1 {for (i = 1; i <= NF; i++) if ($i == "median") m = i} NR == 2 {printf "%.3f", $m}' "$1"
}

printf '%s cores; %s runs each, median seconds\n\n' "$(nproc)" "$runs"
printf '%-9s %-13s %8s %8s %6s %8s %6s  %s\n' database program time floor ratio mapped ratio counters
for db in largest small; do
  dir="$data/$db"
  for c in "${cases[@]}"; do
    IFS='|' read -r name program keys index keylen <<<"$c"
    env_run="STOCK_DRIVE_C=$dir STOCK_SPEAKER=off STOCK_LPT1=$work/out.prn"
    counters=$(env $env_run STOCK_COUNTERS=1 "$bin/$program" C <"$work/$keys" 2>&1 >/dev/null | sed 's/^counters: //')
    printed=$(stat -c %s "$work/out.prn")
    hyperfine --runs "$runs" --warmup 1 --export-csv "$work/p.csv" \
      "env $env_run $bin/$program C < $work/$keys" >/dev/null 2>&1
    hyperfine --runs "$runs" --warmup 1 --export-csv "$work/f.csv" \
      "$bin/floor $dir $index $keylen $printed $work/floor.prn" >/dev/null 2>&1
    hyperfine --runs "$runs" --warmup 1 --export-csv "$work/m.csv" \
      "$bin/floor_mapped $dir $index $keylen $printed $work/floor.prn" >/dev/null 2>&1
    p=$(median "$work/p.csv"); f=$(median "$work/f.csv"); m=$(median "$work/m.csv")
    printf '%-9s %-13s %8s %8s %6.2f %8s %6.2f  %s\n' "$db" "$name" "$p" "$f" \
      "$(awk -v a="$p" -v b="$f" 'BEGIN {print a / b}')" "$m" "$(awk -v a="$p" -v b="$m" 'BEGIN {print a / b}')" "$counters"
  done
done

# physical and quendix with a terminal attached (script), the screen drawn
# as they print, against the same runs headless. script's own start and
# pty, timed around a program that does nothing, are taken off: a user at
# a terminal does not pay for them.
dir="$data/largest"
env_run="STOCK_DRIVE_C=$dir STOCK_SPEAKER=off STOCK_LPT1=$work/out.prn"
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/s.csv" "script -qec true /dev/null" >/dev/null 2>&1
s=$(median "$work/s.csv")
printf '\nwith a terminal, largest database, median seconds (script alone: %s s, taken off)\n\n' "$s"
printf '%-13s %9s %9s %6s\n' program headless terminal ratio
for c in "physical 100|physical|key-100" "quendix T|quendix|key-T"; do
  IFS='|' read -r name program keys <<<"$c"
  hyperfine --runs "$runs" --warmup 1 --export-csv "$work/h.csv" \
    "env $env_run $bin/$program C < $work/$keys" >/dev/null 2>&1
  hyperfine --runs "$runs" --warmup 1 --export-csv "$work/t.csv" \
    "script -qec 'env $env_run $bin/$program C < $work/$keys' /dev/null" >/dev/null 2>&1
  h=$(median "$work/h.csv"); t=$(median "$work/t.csv")
  printf '%-13s %9s %9s %6.2f\n' "$name" "$h" "$t" "$(awk -v a="$t" -v b="$h" -v s="$s" 'BEGIN {print (a - s) / b}')"
done

# stockdb on the same two databases: check, and export as CSV and as SQLite,
# each against quendix by code in the same run (it reads every page of one
# index and every record once, as check does for three indexes).
printf '\nstockdb, median seconds; ratio to quendix C on the same database\n\n'
printf '%-9s %-22s %8s %6s  %s\n' database command time ratio counters
for db in largest small; do
  dir="$data/$db"
  env_run="STOCK_DRIVE_C=$dir STOCK_SPEAKER=off STOCK_LPT1=$work/out.prn"
  hyperfine --runs "$runs" --warmup 1 --export-csv "$work/q.csv" \
    "env $env_run $bin/quendix C < $work/key-C" >/dev/null 2>&1
  q=$(median "$work/q.csv")
  for c in "check|check $dir" \
           "export --format csv|export $dir --format csv --output $work/out.csv" \
           "export --format sqlite|export $dir --format sqlite --output $work/out.db"; do
    IFS='|' read -r name command <<<"$c"
    rm -f "$work/out.csv" "$work/out.db"
    counters=$(STOCK_COUNTERS=1 $bin/stockdb $command 2>&1 >/dev/null | grep '^counters:' | sed 's/^counters: //')
    hyperfine --runs "$runs" --warmup 1 --export-csv "$work/s.csv" \
      --prepare "rm -f $work/out.csv $work/out.db" "$bin/stockdb $command" >/dev/null 2>&1
    s=$(median "$work/s.csv")
    printf '%-9s %-22s %8s %6.2f  %s\n' "$db" "$name" "$s" "$(awk -v a="$s" -v b="$q" 'BEGIN {print a / b}')" "$counters"
  done
  printf '%-9s %-22s %8s\n' "$db" "(quendix C)" "$q"
done

# The largest database in FAT disk images, read straight from the image (no
# copy), against the same database in its directory, in the same run: FAT32
# with the 4 KiB clusters mkfs.fat chooses for 300 MiB, FAT32 with 512-byte
# clusters (a chain of 450,000 clusters for the data file alone) and FAT16
# (8 KiB clusters). Each image is made once, the files copied in right after
# it is formatted, so each file lies in one piece, as on a disk just copied.
# mkfs.fat lives in /usr/sbin, which a user's PATH may leave out.
if [ -x /usr/sbin/mkfs.fat ] && command -v mcopy >/dev/null; then
  make_image() {  # name, mkfs.fat options
    local image="$data/largest-$1.img"; shift
    [ -f "$image.done" ] && return
    rm -f "$image"
    /usr/sbin/mkfs.fat -C "$@" "$image" 307200 >/dev/null
    for f in stockdat.dta codex.idx descx.idx typex.idx; do
      MTOOLS_SKIP_CHECK=1 mcopy -i "$image" "$data/largest/$f" "::$(echo "$f" | tr a-z A-Z)"
    done
    touch "$image.done"
  }
  make_image fat32 -F 32
  make_image fat32-512 -F 32 -s 1 -S 512
  make_image fat16 -F 16
  places=(
    "directory|$data/largest"
    "FAT32, 4 KiB clusters|$data/largest-fat32.img"
    "FAT32, 512 B clusters|$data/largest-fat32-512.img"
    "FAT16, 8 KiB clusters|$data/largest-fat16.img"
  )
  # The images' pages cached as the directory's are (recache, above), and
  # the directory's again after everything run since.
  recache "$data"/largest/*.dta "$data"/largest/*.idx "$data"/largest-*.img
  # The places take turns, a run of each per round after one round of
  # warm-up, so that the machine's load falls on all of them alike.
  for i in "${!places[@]}"; do : >"$work/place-$i.times"; done
  for ((round = 0; round <= runs; round++)); do
    for i in "${!places[@]}"; do
      IFS='|' read -r name drive <<<"${places[$i]}"
      hyperfine --runs 1 --export-csv "$work/i.csv" \
        "env STOCK_DRIVE_C=$drive STOCK_SPEAKER=off STOCK_LPT1=$work/out.prn $bin/quendix C < $work/key-C" >/dev/null 2>&1
      # wall, and processor (user + system): on a machine others use too,
      # the processor time is the steadier of the two.
      [ "$round" -eq 0 ] || awk -F, 'NR == 1 {for (i = 1; i <= NF; i++) c[$i] = i}
        NR == 2 {print $c["median"], $c["user"] + $c["system"]}' "$work/i.csv" >>"$work/place-$i.times"
    done
  done
  middle() {  # the median of column $1 of file $2
    sort -n -k"$1" "$2" | awk -v k="$1" '{v[NR] = $k} END {printf "%.3f", v[int((NR + 1) / 2)]}'
  }
  printf '\nquendix C on the largest database, the places taking turns, median seconds; load average %s\n\n' \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-22s %8s %6s %8s %6s  %s\n' place wall ratio cpu ratio counters
  for i in "${!places[@]}"; do
    IFS='|' read -r name drive <<<"${places[$i]}"
    env_run="STOCK_DRIVE_C=$drive STOCK_SPEAKER=off STOCK_LPT1=$work/out.prn"
    counters=$(env $env_run STOCK_COUNTERS=1 "$bin/quendix" C <"$work/key-C" 2>&1 >/dev/null | sed 's/^counters: //')
    w=$(middle 1 "$work/place-$i.times"); c=$(middle 2 "$work/place-$i.times")
    [ "$i" -eq 0 ] && { dw="$w"; dc="$c"; }
    printf '%-22s %8s %6.2f %8s %6.2f  %s\n' "$name" "$w" "$(awk -v a="$w" -v b="$dw" 'BEGIN {print a / b}')" \
      "$c" "$(awk -v a="$c" -v b="$dc" 'BEGIN {print a / b}')" "$counters"
  done
fi

# stockdb import of the largest database from its CSV export, and its export
# as SQLite, against the export that wrote the CSV and against the sqlite3
# shell's .import of the same CSV into an empty table without indexes, all
# in one hyperfine run.
dir="$data/largest"
printf '\nstockdb import from CSV and export as SQLite, median seconds; ratios to the export that wrote\n'
printf 'the CSV and to sqlite3 .import of the same CSV in the same run (load average before: %s)\n\n' \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
# Once in the open, so that a failure says why: hyperfine's runs are silent.
"$bin/stockdb" export "$dir" --output "$work/import.csv" --force
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/im.csv" \
  --prepare "rm -rf $work/imported $work/out.db $work/peer.db" \
  "$bin/stockdb export $dir --output $work/import.csv --force" \
  "$bin/stockdb import $work/imported --from $work/import.csv" \
  "$bin/stockdb export $dir --format sqlite --output $work/out.db" \
  "sqlite3 $work/peer.db -cmd '.mode csv' '.import $work/import.csv items'" >/dev/null 2>&1
nth_median() {  # the median of the Nth command of hyperfine's CSV export
  awk -F, -v n="$2" 'NR == 1 {for (i = 1; i <= NF; i++) if ($i == "median") m = i} NR == n + 1 {printf "%.3f", $m}' "$1"
}
e=$(nth_median "$work/im.csv" 1); im=$(nth_median "$work/im.csv" 2)
sq=$(nth_median "$work/im.csv" 3); peer=$(nth_median "$work/im.csv" 4)
counters=$(rm -rf "$work/imported"; STOCK_COUNTERS=1 "$bin/stockdb" import "$work/imported" --from "$work/import.csv" 2>&1 >/dev/null | grep '^counters:' | sed 's/^counters: //')
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
printf '%-24s %8s %10s %10s  %s\n' command time "to export" "to .import" counters
printf '%-24s %8s %10s %10s\n' "export --format csv" "$e" 1.00 "$(ratio "$e" "$peer")"
printf '%-24s %8s %10s %10s  %s\n' "import --from CSV" "$im" "$(ratio "$im" "$e")" "$(ratio "$im" "$peer")" "$counters"
printf '%-24s %8s %10s %10s\n' "export --format sqlite" "$sq" "$(ratio "$sq" "$e")" "$(ratio "$sq" "$peer")"
printf '%-24s %8s %10s %10s\n' "(sqlite3 .import)" "$peer" "$(ratio "$peer" "$e")" 1.00

# The largest physical report drawn as a rendered printer job draws it
# (bench/render_printout: the stream fed in the printer device's 64 KiB
# pieces, each sheet drawn into cairo's PDF as it is ejected, the PDF into
# a sink that keeps nothing), against lptview --pdf of the same printout
# into a file; the peak memory of each from /usr/bin/time.
dir="$data/largest"
env STOCK_DRIVE_C="$dir" STOCK_SPEAKER=off STOCK_LPT1="$work/physical.prn" "$bin/physical" C <"$work/key-100" >/dev/null
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/r.csv" \
  "$bin/render_printout $work/physical.prn" \
  "$bin/lptview --pdf $work/physical.pdf $work/physical.prn" >/dev/null 2>&1
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
r=$(nth_median "$work/r.csv" 1); l=$(nth_median "$work/r.csv" 2)
printf '\nthe largest physical report (%s bytes) drawn as a PDF, median seconds\n\n' "$(stat -c %s "$work/physical.prn")"
printf '%-34s %8s %6s %12s\n' path time ratio "peak memory"
printf '%-34s %8s %6s %9s KiB\n' "rendered job (render_printout)" "$r" "$(ratio "$r" "$l")" \
  "$(peak "$bin/render_printout" "$work/physical.prn")"
printf '%-34s %8s %6s %9s KiB\n' "lptview --pdf" "$l" 1.00 \
  "$(peak "$bin/lptview" --pdf "$work/physical.pdf" "$work/physical.prn")"
