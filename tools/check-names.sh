#!/usr/bin/env bash
# Checks every source file against the naming rule of doc/style.md
# (clang-tidy's identifier-naming check, configured in .clang-tidy).
#   tools/check-names.sh          list the names that break the rule; exit 1 if any
#   tools/check-names.sh --fix    rename them in place (then build and test)
# Needs build/compile_commands.json (tools/build.sh writes it) and clang-tidy
# (tools/setup.sh installs it). Exit 2 when it cannot check: a check that
# did not run must not pass.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=()
[ "${1:-}" = "--fix" ] && fix=(-fix)
if ! command -v run-clang-tidy >/dev/null; then
  echo "check-names: run-clang-tidy is missing; tools/setup.sh installs clang-tidy" >&2
  exit 2
fi
if [ ! -f build/compile_commands.json ]; then
  echo "check-names: build/compile_commands.json is missing; tools/build.sh writes it" >&2
  exit 2
fi
# The Windows files compile only in the Windows build, whose compile database
# clang cannot take; they are left out here.
mapfile -t files < <(git ls-files '*.cc' | grep -E '^(base|text|fat|platform|dos|images|format|store|stock|listing|physical|tools|tests|bench)/' |
  grep -v '^platform/windows_')
log=$(mktemp)
db=$(mktemp -d)
trap 'rm -rf "$log" "$db"' EXIT
# The test programs' precompiled header is GCC's; clang would try to read it
# and fail, and it declares nothing of ours.
sed -e 's| -Winvalid-pch||g' -e 's| -include [^ "]*cmake_pch\.hxx||g' \
  build/compile_commands.json >"$db/compile_commands.json"
status=0
run-clang-tidy -quiet -p "$db" "${fix[@]}" "${files[@]}" >"$log" 2>&1 || status=$?
# A file clang could not compile was not checked.
if grep -q "Error while processing" "$log"; then
  grep -B5 "Error while processing" "$log" | grep -E "error:|Error while" >&2
  echo "check-names: some files could not be checked" >&2
  exit 2
fi
if [ "$status" -ne 0 ]; then
  tail -20 "$log" >&2
  echo "check-names: run-clang-tidy failed (exit $status)" >&2
  exit 2
fi
out=$(grep 'readability-identifier-naming' "$log" | sort -u || true)
if [ -n "$out" ]; then
  echo "$out"
  [ ${#fix[@]} -gt 0 ] || exit 1
fi
echo "check-names: ${#files[@]} files, every name as doc/style.md says"
