#!/usr/bin/env bash
# Every `path/with/slash.ext` in backticks in the docs names a file or folder
# of the tree, and every relative Markdown link a file. Build products,
# installed paths and placeholders (VERSION, TARGET, A/B/C) are passed over.
#   tools/check-doc-paths.sh [ROOT]     ROOT: the checkout (default: this one)
set -uo pipefail
cd "${1:-$(cd "$(dirname "$0")/.." && pwd)}"
files=$(ls README.md doc/*.md doc/design/*.md bench/README.md 2>/dev/null; find packaging -iname 'README*')
generated='^(build[^/]*/|share/|doc/user-guide\.html$|bench/floor_mapped$)'
out=$(
for f in $files; do
  grep -o '`[^`]*`' "$f" | tr -d '`' | grep -E '^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)+/?$' | sort -u | while read -r p; do
    [[ "$p" =~ $generated ]] && continue
    [[ "$p" =~ (VERSION|TARGET|_A/B/C) ]] && continue
    [ -e "$p" ] || [ -e "$p.cc" ] || [ -e "$(dirname "$f")/$p" ] && continue
    echo "$f: \`$p\` does not exist"
  done
  grep -oE '\]\([^)#]+' "$f" | sed 's/^](//' | grep -v '^https\?:' | sort -u | while read -r p; do
    [ -e "$(dirname "$f")/$p" ] || echo "$f: link $p does not exist"
  done
done)
[ -z "$out" ] && { echo "docs-paths: every path and link names a file"; exit 0; }
echo "$out"; exit 1
