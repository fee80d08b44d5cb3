#!/usr/bin/env bash
# Checks that each layer includes only the layers it may call, as the table
# in doc/design.md says: exit 1, naming each include that breaks the rule.
#   tools/check-layers.sh [ROOT]     ROOT: the checkout (default: this one)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# folder -> what its files may include, besides the standard library and
# themselves: whole layers ("store/") or single headers ("platform/cp437.h").
# No product code includes tests/ or tools/fixture/ (the test-side writers):
# only mkindex, a test tool, does.
declare -A may=(
  [text]=""
  [format]=""
  [platform]="text/"
  [store]="platform/ format/ text/"
  [stock]="store/ platform/ format/ text/"
  [listing]="stock/ store/ platform/ format/ text/"
  [physical]="stock/ store/ platform/ format/ text/"
  [bench]=""
  [tools/fixture]="tools/stockgen/record_output.h"
  [tools/mkindex]="tools/fixture/"
  [tools/storewalk]="store/ platform/ format/ text/"
  [tools/stockgen]="format/"
  [tools/stockdb]="format/ text/ platform/dos_name.h platform/fat_volume.h platform/process_memory.h"
  [tools/lptview]="text/"
)

status=0
for folder in "${!may[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    included="${line#*\"}"
    included="${included%%\"*}"
    case "$included" in
      "$folder"/*) continue ;;  # its own
    esac
    allowed=false
    for rule in ${may[$folder]}; do
      case "$rule" in
        */) [[ "$included" == "$rule"* ]] && allowed=true ;;
        *) [[ "$included" == "$rule" ]] && allowed=true ;;
      esac
    done
    if ! $allowed; then
      echo "check-layers: $file includes $included, which $folder/ may not use (doc/design.md, Layers)"
      status=1
    fi
  done < <(grep -rHE '^#include "[a-z_]+/' --include='*.h' --include='*.cc' "$folder" | sed 's/:#include /:/')
done
[ "$status" -eq 0 ] && echo "check-layers: every include is one its layer may use"
exit "$status"
