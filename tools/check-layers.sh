#!/usr/bin/env bash
# Checks that each folder includes only what tools/layers.txt lets it use
# (doc/design.md, Layers): exit 1, naming each include that breaks the rule,
# each folder of sources the table does not know, each folder the rules let
# reach back to itself (a circle), and each row of design.md's Layers table
# that says another rule than the table's.
#   tools/check-layers.sh [ROOT]     ROOT: the checkout (default: this one)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

declare -A may=()
while IFS= read -r line; do
  line="${line%%#*}"
  [[ "$line" == *:* ]] || continue
  folder="${line%%:*}"
  may[$folder]="${line#*:}"
done < tools/layers.txt

status=0
# Every folder that holds C++ sources, the tests' aside: a new one must be
# placed in the table before its includes can be judged.
while IFS= read -r folder; do
  if [ -z "${may[$folder]+known}" ]; then
    echo "check-layers: $folder/ holds sources but is not in tools/layers.txt: say there what it may include"
    status=1
  fi
done < <(find . -path ./tests -prune -o -path './build*' -prune -o -path ./.git -prune -o \
           -type f \( -name '*.cc' -o -name '*.h' \) -printf '%h\n' | sed 's|^\./||' | sort -u)

for folder in "${!may[@]}"; do
  [ -d "$folder" ] || continue
  # Every include of a project header, however it is indented or spaced.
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
      echo "check-layers: $file includes $included, which $folder/ may not use (tools/layers.txt)"
      status=1
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cc' \
             --exclude-dir=tests "$folder" | grep -v "^$folder/[^:]*/" || true)
done
# No circle: a rule naming a whole folder reaches every folder of the table
# in it ("tools/stockdb/" reaches tools/stockdb/writing too), and no folder
# may reach back to itself through the rules.
declare -A seen=()
reaches() {  # FROM TARGET: whether TARGET is reached from FROM's rules
  local rule next
  for rule in ${may[$1]}; do
    [[ "$rule" == */ ]] || continue
    for next in "${!may[@]}"; do
      [[ "$next/" == "$rule" || "$next" == "$rule"* ]] || continue
      [ "$next" = "$1" ] && continue
      [ "$next" = "$2" ] && return 0
      [ -n "${seen[$next]+yes}" ] && continue
      seen[$next]=1
      reaches "$next" "$2" && return 0
    done
  done
  return 1
}
for folder in "${!may[@]}"; do
  seen=()
  if reaches "$folder" "$folder"; then
    echo "check-layers: $folder/ may include, through the rules, a folder that may include it: order them in tools/layers.txt"
    status=1
  fi
done

# doc/design.md's Layers table says each rule word for word.
if [ -f doc/design.md ]; then
  declare -A said=()
  while IFS='|' read -r _ _ folder _ rule _; do
    folder="$(echo "$folder" | tr -d '`' | xargs)"
    folder="${folder%/}"
    rule="$(echo "$rule" | tr -d '`' | xargs)"
    [ "$rule" = nothing ] && rule=""
    said[$folder]="$rule"
  done < <(sed -n '/^## Layers/,/^## /p' doc/design.md | grep '^| [^-]' | tail -n +2)
  for folder in "${!may[@]}"; do
    rule="$(echo "${may[$folder]}" | xargs)"
    if [ -z "${said[$folder]+known}" ]; then
      echo "check-layers: doc/design.md's Layers table has no row for $folder (tools/layers.txt has)"
      status=1
    elif [ "${said[$folder]}" != "$rule" ]; then
      echo "check-layers: doc/design.md's Layers table says $folder may include '${said[$folder]}', tools/layers.txt '$rule'"
      status=1
    fi
  done
  for folder in "${!said[@]}"; do
    if [ -z "${may[$folder]+known}" ]; then
      echo "check-layers: doc/design.md's Layers table has a row for $folder, which tools/layers.txt does not know"
      status=1
    fi
  done
fi
[ "$status" -eq 0 ] && echo "check-layers: every include is one its layer may use"
exit "$status"
