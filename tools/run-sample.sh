#!/usr/bin/env bash
# Set-up, build, and the main job on a bundled sample: for now a store demo
# that writes a small type index and walks it in key order through the store.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh >/dev/null
out=build/sample
mkdir -p "$out"
printf '%s\t%s\n' BOLT 3 BOLT 7 CABLE 12 NUT 1 PAINT 9 SCREW 2 TAPE 4 WASHER 5 WIRE 11 \
  | build/bin/mkindex "$out/typex.idx" 8 2
echo "Walking $out/typex.idx in key order (record<TAB>key):"
STOCK_SPEAKER=off build/bin/storewalk "$out/typex.idx" 8
