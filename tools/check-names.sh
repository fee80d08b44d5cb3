#!/usr/bin/env bash
# Checks every source file against the naming rule of doc/style.md
# (clang-tidy's identifier-naming check, configured in .clang-tidy).
#   tools/check-names.sh          list the names that break the rule
#   tools/check-names.sh --fix    rename them in place (then build and test)
# Needs build/compile_commands.json (tools/build.sh writes it).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=()
[ "${1:-}" = "--fix" ] && fix=(-fix)
files=$(git ls-files '*.cc' | grep -E '^(platform|format|store|stock|listing|physical|tools|tests|bench)/')
out=$(run-clang-tidy -quiet -p build "${fix[@]}" $files 2>/dev/null | grep 'readability-identifier-naming' | sort -u || true)
if [ -n "$out" ]; then
  echo "$out"
  [ ${#fix[@]} -gt 0 ] || exit 1
fi
exit 0
