#!/usr/bin/env bash
# Fuzzes with libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer):
#   tools/fuzz.sh [TARGET] [SECONDS] [JOBS]      default stock, 600 seconds, 2 jobs
# The targets:
#   stock    the store and the stock file set (tests/fuzz/stock_image.h)
#   lptview  a printer stream through lptview's interpreter and renderers
#   import   stockdb import's readers: CSV, JSON Lines, SQLite
#   journal  a put-in-place journal, turned back in memory
#   writers  import, rebuild and copy over a file system in memory that fails
# (each input's format is at the top of its file in tests/fuzz). Seeds are
# small: sample databases from stockgen and what stockdb makes of them, the
# golden printouts, journals as stockdb writes them (small inputs keep the
# fuzzer fast; the logic does not need many records to be reached). The
# corpus grows across runs in build-fuzz/corpus (the stock target's) or
# build-fuzz/TARGET/corpus, findings land beside it in findings/. At the end
# it prints executions, coverage and findings. A finding, once fixed, belongs
# in tests/fuzz/regressions (regressions/TARGET for all but stock).
set -euo pipefail
cd "$(dirname "$0")/.."
target=stock
case "${1:-}" in
  stock | lptview | import | journal | writers) target=$1; shift ;;
  "" | [0-9]*) ;;
  *) echo "fuzz.sh: no target $1: stock, lptview, import, journal or writers" >&2; exit 2 ;;
esac
seconds="${1:-600}"
jobs="${2:-2}"

packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
out=build-fuzz
program="${target}_fuzz"
mkdir -p "$out"
# Several targets may be started at once: one builds, and makes its seeds,
# at a time.
exec 9>"$out/build.lock"
flock 9
tools/build.sh >/dev/null  # stockgen and stockdb for the seeds
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSTOCK_FUZZ=ON -DSTOCK_SANITIZE=ON >/dev/null
cmake --build "$out" --target "$program" >/dev/null

if [ "$target" = stock ]; then
  work=$out
else
  work=$out/$target
fi
seeds="$work/seeds"
rm -rf "$seeds" "$out/seed-db"
mkdir -p "$seeds" "$work/corpus" "$work/findings"

# A database is its four files, each behind its 3-byte length.
length() {
  local size=$1
  printf "\\$(printf %o $((size & 255)))\\$(printf %o $(((size >> 8) & 255)))\\$(printf %o $(((size >> 16) & 255)))"
}
pack() {
  local dir=$1 name
  for name in stockdat.dta codex.idx descx.idx typex.idx; do
    length "$(stat -c %s "$dir/$name")"
    cat "$dir/$name"
  done
}
# The sample databases: items and seed. Each is made once a run.
samples=("0 1" "1 2" "2 7" "3 3" "5 8" "12 4")
database() {
  local db="$out/seed-db/$1-$2"
  if [ ! -d "$db" ]; then
    mkdir -p "$out/seed-db"
    build/bin/stockgen -n "$1" --seed "$2" "$db" 2>/dev/null
  fi
  echo "$db"
}
# What stockdb export writes of a database, as import reads it.
exported() {
  local db=$1 format=$2 file=$3
  rm -f "$file"
  build/bin/stockdb export "$db" --format "$format" --raw --output "$file" >/dev/null 2>&1 ||
    build/bin/stockdb export "$db" --format "$format" --output "$file" >/dev/null 2>&1 || true
}
byte() { printf "\\$(printf %o "$1")"; }

case "$target" in
  stock)
    for pair in "${samples[@]}"; do
      set -- $pair
      pack "$(database "$1" "$2")" >"$seeds/db-$1-$2"
    done
    max_len=40000
    ;;
  lptview)
    # The golden printouts as the printer bytes they show: "<ESC>" and
    # "<x08>" for the bytes, "<<" for "<", a line end for LF; each behind a
    # settings byte, cut to a few pages.
    settings=0
    for golden in tests/listing/golden/*.txt tests/physical/golden/*.txt; do
      name=$(basename "$(dirname "$(dirname "$golden")")")-$(basename "$golden" .txt)
      settings=$(((settings + 37) & 255))
      {
        byte "$settings"
        perl -0777 -pe 'my %c = (NUL => 0, SO => 14, SI => 15, ESC => 27, CR => 13, FF => 12, LF => 10, HT => 9,
                                 BS => 8, VT => 11, DC2 => 18, DC4 => 20, BEL => 7, DEL => 127);
                        s/<<|<x([0-9A-Fa-f]{2})>|<([A-Z0-9]+)>/$& eq "<<" ? "<" : defined $1 ? chr(hex $1) :
                          exists $c{$2} ? chr($c{$2}) : $&/ge' "$golden" | head -c 6000
      } >"$seeds/$name"
    done
    # Every command the interpreter acts on, and a program's header.
    printf '\000\033@\033E bold \033F\033-\001under\033-\000\033G\033H\033M\033P\033g\033W\001wide\033W\000\r\n' >"$seeds/commands"
    printf '\004\0330\0331\0332\0333\030\033A\014\033J\040\033D\010\020\000\tA\tB\033!\070x\033+\030\013\016so\024\022\017si\b_\f' >"$seeds/steps"
    printf '\001\033*\000\004\000\377\377\377\377\033x\001\033q\001\033z\007\033' >"$seeds/skipped"
    { byte 0; printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000PE\000\000'; } >"$seeds/program"
    max_len=8192
    ;;
  import)
    for pair in "1 2" "3 3" "5 8"; do
      set -- $pair
      db=$(database "$1" "$2")
      for format in csv:0 json:1 sqlite:2; do
        exported "$db" "${format%:*}" "$out/seed-export"
        [ -s "$out/seed-export" ] || continue
        # export writes pages of 64 KiB; pages of 512 bytes make a seed
        # the fuzzer can take whole.
        if [ "${format%:*}" = sqlite ]; then sqlite3 "$out/seed-export" 'PRAGMA page_size = 512; VACUUM;'; fi
        { byte "${format#*:}"; cat "$out/seed-export"; } >"$seeds/$1-$2.${format%:*}"
      done
    done
    printf '\000code,description,on_hand,on_hand_1,on_hand_2\r\n"A1","say ""hi""",3,1,2\r\n,\r\n' >"$seeds/hand.csv"
    printf '\001{"code":"A1","on_hand_parts":[1,2],"movement_codes":["x"],"record":2}\n{"raw":null}\n[1]\n' >"$seeds/hand.json"
    max_len=20000
    ;;
  journal)
    # Journals as a put in place writes them, each behind its three bytes:
    # the names there, the failing call, how it fails.
    entry() { printf 'replace\t.%s.new-aB3dE9\t%s\t%s.bak\t%s\n' "$1" "$1" "$1" "$2"; }
    whole() {
      printf 'stockdb put-in-place journal 1\n'
      entry STOCKDAT.DTA old; entry CODEX.IDX old; entry DESCX.IDX none; entry TYPEX.IDX old
      printf 'end\n'
    }
    for head in '\000\000\000' '\377\000\000' '\125\000\000' '\252\003\001' '\017\007\002' '\360\002\004' '\377\011\015'; do
      printf "$head" >"$seeds/j-$(printf "$head" | od -An -tx1 | tr -d ' ')"
      whole >>"$seeds/j-$(printf "$head" | od -An -tx1 | tr -d ' ')"
    done
    { printf '\377\000\000'; whole | head -c 90; } >"$seeds/torn"
    { printf '\377\000\000stockdb put-in-place journal 1\nreplace\ta\tb\tc\tmaybe\nend\n'; } >"$seeds/not-ours"
    max_len=4096
    ;;
  writers)
    # Each command over a small database, nothing failing and a call
    # failing; import reads another database's export.
    other=$(database 2 7)
    exported "$other" csv "$out/seed-export.csv"
    exported "$other" json "$out/seed-export.json"
    for pair in "0 1" "1 2" "3 3"; do
      set -- $pair
      db=$(database "$1" "$2")
      for command in 0 1 2 3 4 5 6 7 10 18 42; do
        for fail in '\000\000\000' '\005\000\000' '\030\000\001' '\100\000\002'; do
          file="$seeds/c$command-$1-$2-$(printf "$fail" | od -An -tx1 | tr -d ' ')"
          {
            byte "$command"; printf "$fail"
            pack "$db"
            case $((command & 3)) in
              0) cat "$out/seed-export.csv" ;;
              1) cat "$out/seed-export.json" ;;
              3) pack "$other" ;;
            esac
          } >"$file"
        done
      done
    done
    max_len=40000
    ;;
esac

flock -u 9

log="$work/fuzz.log"
# In its own folder: the workers write their logs (fuzz-N.log) into the
# working directory, and two targets may run at once.
work=$(cd "$work" && pwd)
bin=$(cd "$out/bin" && pwd)
(cd "$work" && ASAN_OPTIONS=detect_leaks=0 "$bin/$program" corpus seeds \
  -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix=findings/ -print_final_stats=1 >fuzz.log 2>&1) || true
# The workers' own logs are repeated in the main one.
rm -f "$work"/fuzz-*.log

runs=$(grep -hoE '^stat::number_of_executed_units: *[0-9]+' "$log" | awk '{s += $2} END {print s + 0}' || true)
cov=$(grep -hoE 'cov: [0-9]+' "$log" | awk '{print $2}' | sort -n | tail -1 || true)
findings=$(find "$work/findings" -type f | wc -l)
echo "fuzz $target: ${seconds} s x ${jobs} jobs, ${runs} executions, coverage ${cov:-0} edges, corpus $(ls "$work/corpus" | wc -l) inputs, findings ${findings}"
if ((findings)); then find "$work/findings" -type f; exit 1; fi
