#!/usr/bin/env bash
# The Windows programs on Wine's own console, in a window on a virtual
# display, as a user started them: the window read back cell by cell by
# tests/windows/console_probe.cc, which joins the program's console, and
# keys typed into it. The screen must be what STOCK_SCREEN_DUMP says the
# model held, at the listing's prompt, while it prints, at the end and in
# the error box, the box in its colours; a program alone on its console
# (as a double click starts it) ends by waiting for a key, one started
# from cmd or fed by a pipe does not.
#   tests/windows/console_test.sh WINDOWS_BIN PROBE STOCKGEN [SHOTS]
# WINEPREFIX and WINEDEBUG as tools/build-windows.sh sets them; SHOTS, a
# directory for PNG pictures of the window (the listing's end, the error
# box). Skipped, and said, where Xvfb or Wine's console is missing.
set -euo pipefail
windows_bin="$(cd "$1" && pwd)"
probe="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
stockgen="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
shots="${4:-}"
[ -z "$shots" ] || shots="$(mkdir -p "$shots" && cd "$shots" && pwd)"
for tool in Xvfb xwd xwdtopnm pnmtopng python3; do
  command -v "$tool" >/dev/null || { echo "windows console: no $tool: the console tests are left out (tools/setup.sh windows)" >&2; exit 0; }
done
[ -n "$(find /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine -name 'wineconsole.exe*' 2>/dev/null | head -n 1)" ] ||
  { echo "windows console: no wineconsole: the console tests are left out" >&2; exit 0; }
. "$(dirname "$0")/wine.sh"
test_name="windows console"

close_display() {
  stop_wine
  # Wine's desktop belongs to the server's session, which ends with the
  # display: the next program gets a server of its own.
  wineserver -k 2>/dev/null || true
  # Gone before the next script's first program, which would otherwise meet
  # the server on its way out.
  wineserver -w 2>/dev/null || true
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
}
enter_work close_display
"$stockgen" -n 300 --seed 11 db >/dev/null 2>&1
cp -r db damaged
printf '\377%.0s' $(seq 40) | dd of=damaged/typex.idx bs=1 seek=1044 conv=notrunc status=none

# A display of its own: Xvfb picks a free number and says it on fd 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>display 2>xvfb.err &
xvfb=$!
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { echo "windows console: Xvfb did not start: $(tail -n 3 xvfb.err)" >&2; exit 1; }
export DISPLAY=":$(cat display)"
# Wine draws its windows through the desktop of the server's session,
# started with its first program: a server already running (without this
# display) is ended first, and the programs here start one on it.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
start_wine "$work"

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
settings=(STOCK_SPEAKER=off STOCK_SCREEN_DUMP=screen)

# open_window DIR PROGRAM ARGUMENT...: PROGRAM.exe started by wineconsole in
# a console window of its own, in run/ (a fresh copy of DIR as run/db); its
# console's process id in $pid once the program has started.
open_window() {
  local dir="$1" program="$2"
  shift 2
  rm -rf run && mkdir run && cp -a "$dir" run/db
  # Its output outside run/, which the programs inherit: only the files
  # they open themselves tell that they have started.
  (cd run && env "${settings[@]}" "${extra[@]}" "$wine" wineconsole "$windows_bin/$program.exe" "$@" \
    >../wineconsole.out 2>&1) &
  window=$!
  pid=
  started "$program.exe" || { fail "the program did not start"; return 1; }
  pid="$("$wine" "$probe" find "$program.exe" | tr -d '\r')"
}

# started NAME: the program's process has a stock file open (they are read
# before anything is shown) or has written its dump. Only
# then does the probe join its console: the program tells whether the
# window is its own by who else has the console when it starts.
started() {
  for _ in $(seq 300); do
    [ -e run/screen ] && return 0
    for p in $(pgrep -x "$1" || true); do
      { tr "\0" "\n" <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
      ls -l "/proc/$p/fd" 2>/dev/null | grep -q " $work/run/db/" && return 0
    done
    sleep 0.1
  done
  return 1
}

# closed: the window's wineconsole ended (the program and its console gone).
closed() {
  for _ in $(seq 300); do
    kill -0 "$window" 2>/dev/null || { wait "$window" || true; return 0; }
    sleep 0.1
  done
  kill "$window" 2>/dev/null || true
  return 1
}

rows() { "$wine" "$probe" rows "$pid" 0 25 || fail "its console could not be read"; }
wait_for() { "$wine" "$probe" wait "$pid" "$1" >seen.txt || fail "never showed \"$1\": $(cat seen.txt)"; }
keys() { "$wine" "$probe" keys "$pid" "$@" || fail "no keys could be typed into its console"; }
same() { cmp -s "$1" "$2" || fail "$3: the console's rows differ from the dump: $(diff "$2" "$1" | head -n 6)"; }
# with_prompt DUMP [STDERR]: the dump with the lines of standard error (80
# columns to a row) and the closing line on the rows below its last, where
# the window shows them.
with_prompt() {
  python3 - "$1" "${2:-/dev/null}" <<'LINES'
import sys
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")[:25]
below = []
for line in open(sys.argv[2], encoding="utf-8").read().splitlines():
    below += [line[i:i + 80] for i in range(0, max(len(line), 1), 80)]
at = max([i for i, row in enumerate(rows) if row] or [-1]) + 1
for line in below + ["Press any key to close this window."]:
    rows[at] = line
    at += 1
print("\n".join(rows))
LINES
}
shot() {
  [ -n "$shots" ] || return 0
  mkdir -p "$shots" && xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$1.png" 2>/dev/null ||
    fail "no picture of the display"
}

# The listing by type, alone in its window: the prompt as a run whose keys
# end there dumps it; the printout held by its command, so that the rows
# are read while the program waits for the printer; then the end, and the
# window waiting for its key.
case_name="quendix C in a window of its own"
mkdir batch
(cd batch && cp -a ../db db && env "${settings[@]}" STOCK_DRIVE_C=db STOCK_LPT1=printed \
  "$wine" "$windows_bin/quendix.exe" C </dev/null >/dev/null 2>&1) || true
mv batch/screen prompt.screen
(cd batch && printf T | env "${settings[@]}" STOCK_DRIVE_C=db STOCK_LPT1=printed \
  "$wine" "$windows_bin/quendix.exe" C >/dev/null 2>&1)
extra=(STOCK_DRIVE_C=db "STOCK_LPT1=|$(windows_path "$probe") hold $(windows_path "$work/run/release") > printed")
if open_window db quendix C; then
  wait_for "press (T,C or D)"
  rows >prompt.rows
  same prompt.rows prompt.screen "at the prompt"
  # The cursor where the banner left it, below its last line.
  cursor=$("$wine" "$probe" cursor "$pid" | tr -d '\r')
  [ "$cursor" = "0 7 shown" ] || fail "the cursor at the prompt is at $cursor, not 0 7 shown"
  keys T
  wait_for "Printing.... in processs"
  rows >printing.rows
  touch run/release
  wait_for "Press any key to close this window."
  rows >end.rows
  cursor=$("$wine" "$probe" cursor "$pid" | tr -d '\r')
  [ "$cursor" = "35 8 shown" ] || fail "the cursor at the end is at $cursor, not after the closing line"
  shot listing-end
  same printing.rows run/screen "while printing"
  with_prompt run/screen >end.expected
  same end.rows end.expected "at the end"
  cmp -s run/printed batch/printed || fail "the printout differs from a batch run's"
  keys x
  closed || fail "the window did not close after the key"
  ((failures > 0)) || echo "windows console: $case_name: the prompt, the printing and the end as dumped, the cursor in its place; closed by a key"
fi

# The fatal report's box, in its colours: its frame and words white on
# black, light grey on black around it.
case_name="quendix C, damaged type index, in a window of its own"
before=$failures
extra=(STOCK_DRIVE_C=db STOCK_LPT1=printed)
if open_window damaged quendix C; then
  keys T
  wait_for "See RECSTOR.ERR for more information"
  rows >box.rows
  "$wine" "$probe" colours "$pid" 0 >box.colours || fail "its colours could not be read"
  shot error-box
  keys x
  wait_for "Press any key to close this window."
  same box.rows run/screen "the error box"
  python3 - run/screen box.colours <<'COLOURS' || fail "the box's colours: $(cat colours.err)"
import sys
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")[:25]
colours = open(sys.argv[2]).read().split()
top = next(y for y, row in enumerate(rows) if "╔" in row)
bottom = next(y for y, row in enumerate(rows) if "╝" in row)
left, right = rows[top].index("╔"), rows[bottom].index("╝")
def allowed(x, y):
    if not (top <= y <= bottom and left <= x <= right):
        return ("07",)
    # The box's own blanks are cleared in the colours at hand.
    return ("07", "0f") if rows[y][x:x + 1] in ("", " ") else ("0f",)
wrong = [(x + 1, y + 1, colours[y][2 * x:2 * x + 2]) for y in range(25) for x in range(80)
         if colours[y][2 * x:2 * x + 2] not in allowed(x, y)]
if wrong:
    open("colours.err", "w").write("cells (column, row, attribute) %s" % wrong[:8])
    sys.exit(1)
COLOURS
  keys x
  closed || fail "the window did not close after the key"
  ((failures > before)) || echo "windows console: $case_name: the box as dumped, in white on black; closed by a key"
fi

# The usage screen, and a refusal of exit 2 (the printer a stock file),
# alone in their windows: each waits below its last screen.
for form in "usage quendix" "refusal physical C"; do
  # shellcheck disable=SC2086
  set -- $form
  kind=$1 program=$2
  shift 2
  case_name="$program, the $kind in a window of its own"
  before=$failures
  extra=(STOCK_DRIVE_C=db STOCK_LPT1=db/CODEX.IDX)
  # What the end says on standard error, from a batch run in the same place.
  rm -rf run && mkdir run && cp -a db run/db
  (cd run && env "${settings[@]}" "${extra[@]}" "$wine" "$windows_bin/$program.exe" "$@" \
    </dev/null >/dev/null 2>../own.stderr) || true
  # Without a console the usage lines go to standard error too.
  [ "$kind" != usage ] || : >own.stderr
  if open_window db "$program" "$@"; then
    wait_for "Press any key to close this window."
    rows >own.rows
    with_prompt run/screen own.stderr >own.expected
    same own.rows own.expected "the last screen"
    keys x
    closed || fail "the window did not close after the key"
    ((failures > before)) || echo "windows console: $case_name: the last screen as dumped, the closing line below; closed by a key"
  fi
done

# Started from cmd the window is cmd's: the usage screen ends, and cmd's
# prompt follows it with no line of ours. Fed by a pipe, in a batch run,
# nothing waits either: the window closes with the run.
case_name="quendix from cmd"
before=$failures
rm -rf run && mkdir run && cp -a db run/db
(cd run && env "${settings[@]}" "$wine" wineconsole cmd /k "$(windows_path "$windows_bin/quendix.exe")" \
  >../wineconsole.out 2>&1) &
window=$!
for _ in $(seq 300); do [ -e run/screen ] && break; sleep 0.1; done
# The cmd whose console it is (the one keeping Wine up has none).
pid=
for _ in $(seq 100); do
  for p in $("$wine" "$probe" find cmd.exe | tr -d '\r'); do
    "$wine" "$probe" rows "$p" 0 1 >/dev/null 2>&1 && pid=$p
  done
  [ -n "$pid" ] && break
  sleep 0.1
done
wait_for "Usage:   QUENDIX"
for _ in $(seq 100); do "$wine" "$probe" find quendix.exe >/dev/null || break; sleep 0.1; done
"$wine" "$probe" find quendix.exe >/dev/null && fail "quendix did not end"
rows >cmd.rows
grep -q "Press any key to close this window." cmd.rows && fail "the closing line in cmd's window"
keys e x i t enter
closed || fail "cmd's window did not close"
((failures > before)) || echo "windows console: $case_name: ends without waiting"
case_name="quendix fed by a pipe in a window"
before=$failures
rm -rf run && mkdir run && cp -a db run/db
(cd run && env "${settings[@]}" STOCK_DRIVE_C=db STOCK_LPT1=printed "$wine" wineconsole cmd /c \
  "echo T| $(windows_path "$windows_bin/quendix.exe") C" >../wineconsole.out 2>&1) &
window=$!
closed || fail "the window stayed"
cmp -s run/printed batch/printed || fail "the printout differs from a batch run's"
((failures > before)) || echo "windows console: $case_name: ends without waiting, the same printout"

((failures == 0)) || exit 1
