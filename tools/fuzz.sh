#!/usr/bin/env bash
# Fuzzes the store and the stock file set with libFuzzer (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer):
#   tools/fuzz.sh [SECONDS] [JOBS]      default 600 seconds, 2 jobs
# Seeds are small sample databases from stockgen (small inputs keep the
# fuzzer fast; the store's logic does not need many records to be reached); the corpus grows in
# build-fuzz/corpus across runs; findings land in build-fuzz/findings. At the
# end it prints executions, coverage and findings. A finding, once fixed,
# belongs in tests/fuzz/regressions.
set -euo pipefail
cd "$(dirname "$0")/.."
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
tools/build.sh >/dev/null  # stockgen for the seeds

out=build-fuzz
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSTOCK_FUZZ=ON -DSTOCK_SANITIZE=ON >/dev/null
cmake --build "$out" --target stock_fuzz >/dev/null

# A seed is the four files of a database, each behind its 3-byte length.
pack() {
  local dir=$1 name size
  for name in stockdat.dta codex.idx descx.idx typex.idx; do
    size=$(stat -c %s "$dir/$name")
    printf "\\$(printf %o $((size & 255)))\\$(printf %o $(((size >> 8) & 255)))\\$(printf %o $(((size >> 16) & 255)))"
    cat "$dir/$name"
  done
}
seeds="$out/seeds"
mkdir -p "$seeds" "$out/corpus" "$out/findings"
for pair in "0 1" "1 2" "2 7" "3 3" "5 8" "12 4"; do
  set -- $pair
  db="$out/seed-db"
  rm -rf "$db"
  build/bin/stockgen -n "$1" --seed "$2" "$db" 2>/dev/null
  pack "$db" >"$seeds/db-$1-$2"
done

log="$out/fuzz.log"
ASAN_OPTIONS=detect_leaks=0 "$out/bin/stock_fuzz" "$out/corpus" "$seeds" \
  -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=40000 -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$out/findings/" -print_final_stats=1 >"$log" 2>&1 || true
# The workers' own logs (in the working directory) are repeated in the main one.
rm -f fuzz-*.log

runs=$(grep -hoE '^stat::number_of_executed_units: *[0-9]+' "$log" | awk '{s += $2} END {print s + 0}' || true)
cov=$(grep -hoE 'cov: [0-9]+' "$log" | awk '{print $2}' | sort -n | tail -1 || true)
findings=$(find "$out/findings" -type f | wc -l)
echo "fuzz: ${seconds} s x ${jobs} jobs, ${runs} executions, coverage ${cov:-0} edges, corpus $(ls "$out/corpus" | wc -l) inputs, findings ${findings}"
if ((findings)); then find "$out/findings" -type f; exit 1; fi
