#!/usr/bin/env bash
# The layering check on a small tree of its own: it passes a tree that keeps
# its table, and fails, naming the file and the header, on an include the
# table does not allow (however it is spaced), on a folder of sources the
# table does not list, on rules that let two folders include each other, and
# on a design.md whose Layers table says another rule.
#   check_layers_test.sh CHECK_LAYERS SCRATCH
set -euo pipefail
check="$1" work="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/tools" "$work/low" "$work/high" "$work/tests/any"
printf 'low:\nhigh: low/\ntools:\n' >"$work/tools/layers.txt"
printf '#include "low/a.h"\n' >"$work/high/b.cc"
printf '#include <vector>\n#include "low/a.h"\n' >"$work/low/a.cc"
printf '#include "high/b.h"\n' >"$work/tests/any/t.cc"  # tests see everything
: >"$work/low/a.h"

said="$("$check" "$work")" || fail "a tree that keeps its table fails: $said"

printf '  #  include "high/b.h"\n' >>"$work/low/a.cc"
if said="$("$check" "$work")"; then fail "an indented include against the table passes"; fi
grep -q '^check-layers: low/a.cc includes high/b.h, which low/ may not use' <<<"$said" || fail "said: $said"

sed -i '$d' "$work/low/a.cc"
mkdir -p "$work/new"
printf 'int x;\n' >"$work/new/c.cc"
if said="$("$check" "$work")"; then fail "a folder the table does not list passes"; fi
grep -q '^check-layers: new/ holds sources but is not in tools/layers.txt' <<<"$said" || fail "said: $said"
rm -r "$work/new"

# Two folders that may include each other, the one through a rule for a
# whole tree of folders, are a circle, whether or not an include uses it.
mkdir -p "$work/tool/part"
printf 'int y;\n' >"$work/tool/part/d.cc"
printf 'low:\nhigh: low/\ntools:\ntool: tool/ high/\ntool/part: tool/\n' >"$work/tools/layers.txt"
if said="$("$check" "$work")"; then fail "folders that may include each other pass"; fi
grep -q '^check-layers: tool/part/ may include, through the rules, a folder that may include it' <<<"$said" ||
  fail "said: $said"
printf 'low:\nhigh: low/\ntools:\ntool: tool/ high/\ntool/part: high/\n' >"$work/tools/layers.txt"
said="$("$check" "$work")" || fail "a parent over its parts fails: $said"

# design.md's table says each rule as the table has it.
mkdir -p "$work/doc"
cat >"$work/doc/design.md" <<'MD'
## Layers

| Layer | Folder | What it is for | May include |
|---|---|---|---|
| low | `low/` | the bottom | nothing |
| high | `high/` | over it | `low/` |
| tools | `tools` | none | nothing |
| tools | `tool` | a tool | `tool/ high/` |
| tools | `tool/part` | a part | `high/` |

## Next
MD
said="$("$check" "$work")" || fail "a design.md that says the table fails: $said"
sed -i 's/| `high\/` | over it | `low\/` |/| `high\/` | over it | nothing |/' "$work/doc/design.md"
if said="$("$check" "$work")"; then fail "a design.md that says another rule passes"; fi
grep -q "^check-layers: doc/design.md's Layers table says high may include '', tools/layers.txt 'low/'" <<<"$said" ||
  fail "said: $said"
sed -i '/`high\/`/d' "$work/doc/design.md"
if said="$("$check" "$work")"; then fail "a design.md without a row passes"; fi
grep -q "^check-layers: doc/design.md's Layers table has no row for high" <<<"$said" || fail "said: $said"
echo "check_layers_test: ok"
