#!/usr/bin/env bash
# The Windows programs under Wine against the Linux build's, run after run
# on the same input: the printer's bytes, the screen dump, the error file,
# standard error and the exit code must all be the same, and no stock file
# may change. Standard error names directories, which Windows spells
# "Z:\tmp\x" where Linux has "/tmp/x": that spelling is mapped before the
# comparison, nothing else.
#   tests/windows/end_to_end.sh LINUX_BIN WINDOWS_BIN
# WINEPREFIX and WINEDEBUG as tools/build-windows.sh sets them.
set -euo pipefail
linux_bin="$(cd "$1" && pwd)"
windows_bin="$(cd "$2" && pwd)"
. "$(dirname "$0")/wine.sh"
test_name="windows end to end"
faketime_lib="$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1 || true)"

# The spooler, if a case started one, goes before Wine: it holds the
# keeper's end open.
stop_cupsd() { [ -z "${cupsd:-}" ] || kill "$cupsd" 2>/dev/null || true; }
enter_work stop_cupsd
"$linux_bin/stockgen" -n 300 --seed 11 db >/dev/null 2>&1

start_wine "$work"

# run SIDE DIR KEYS PROGRAM ARGUMENT [SETTING...]: runs one program in a
# fresh copy of DIR under run.SIDE/, its printer, screen and stderr beside.
run() {
  local side="$1" dir="$2" keys="$3" program="$4" argument="$5"
  shift 5
  # Both sides run in the same directory, so that the paths they name are
  # the same.
  local out="$work/run"
  rm -rf "$out" "$work/run.$side" && mkdir -p "$out" && cp -a "$dir" "$out/${DB_NAME:-db}"
  local settings=(STOCK_SPEAKER=off STOCK_LPT1=printed STOCK_SCREEN_DUMP=screen "$@")
  [ -n "$faketime_lib" ] && settings+=(LD_PRELOAD="$faketime_lib" FAKETIME="2026-03-05 14:30:00")
  local status=0
  if [ "$side" = linux ]; then
    (cd "$out" && printf '%s' "$keys" | env "${settings[@]}" "$linux_bin/$program" "$argument" \
      >/dev/null 2>stderr) || status=$?
  else
    (cd "$out" && printf '%s' "$keys" | env "${settings[@]}" "$wine" "$windows_bin/$program.exe" "$argument" \
      >/dev/null 2>stderr) || status=$?
    sed -i -E 's#Z:\\#/#g; s#\\#/#g' "$out/stderr"
  fi
  echo "$status" >"$out/status"
  mv "$out" "$work/run.$side"
}

# compare NAME DIR KEYS PROGRAM ARGUMENT [SETTING...]
compare() {
  case_name="$1"
  local dir="$2"
  shift 2
  # The Linux side's argument, and the Windows side's when it differs.
  local keys="$1" program="$2" argument="$3"
  shift 3
  local windows_argument="${WINDOWS_ARGUMENT:-$argument}"
  run linux "$dir" "$keys" "$program" "$argument" "$@"
  run windows "$dir" "$keys" "$program" "$windows_argument" "$@"
  local before=$failures
  for f in status printed LPT1.PRN screen stderr "${DB_NAME:-db}/RECSTOR.ERR"; do
    if [ -e "run.linux/$f" ] || [ -e "run.windows/$f" ]; then
      cmp -s "run.linux/$f" "run.windows/$f" || fail "$f differs"
    fi
  done
  for f in "$dir"/*; do
    name="$(basename "$f")"
    if [ -d "$f" ]; then
      diff -r "$f" "run.windows/${DB_NAME:-db}/$name" >/dev/null || fail "the Windows run changed $name"
    else
      cmp -s "$f" "run.windows/${DB_NAME:-db}/$name" || fail "the Windows run changed $name"
    fi
  done
  [ -s run.linux/printed ] || [ -s run.linux/LPT1.PRN ] || [ "$(cat run.linux/status)" != 0 ] ||
    fail "the Linux run printed nothing"
  if ((failures == before)); then
    echo "windows end to end: $case_name: the same as on Linux"
  else
    # Both runs kept for a look: diff -r failed.N/linux failed.N/windows
    mkdir -p "failed.$failures" && cp -a run.linux "failed.$failures/linux" && cp -a run.windows "failed.$failures/windows"
    echo "windows end to end: $case_name: both runs are in $work/failed.$failures" >&2
  fi
}

# The sample database, each index of the listing and the physical report.
for key in T C D; do
  compare "quendix $key" db "$key" quendix C STOCK_DRIVE_C=db
  # The listing by type, for the runs below that are not compared as a whole.
  [ "$key" != T ] || cp run.linux/printed by-type.prn
done
compare "physical" db $'\n' physical C STOCK_DRIVE_C=db
cp run.linux/printed physical.prn

# An upper-case copy, as it comes off a DOS disk.
mkdir -p upper
for f in db/*; do name="$(basename "$f")"; cp "$f" "upper/${name^^}"; done
compare "quendix T, upper-case names" upper T quendix C STOCK_DRIVE_C=db
cp run.linux/printed upper-by-type.prn && cp run.linux/stderr upper-by-type.err
compare "physical, upper-case names" upper $'\n' physical C STOCK_DRIVE_C=db
cp run.linux/printed upper-physical.prn && cp run.linux/stderr upper-physical.err

# A read-only copy: Wine shows files without write permission as read-only.
cp -r db readonly && chmod a-w readonly/*
compare "quendix T, read-only copy" readonly T quendix C STOCK_DRIVE_C=db

# A printer or screen dump that is a stock file, and a printing command
# that is no command: refused at start with exit 2, nothing written.
compare "quendix T, the printer a stock file in other case" db T quendix C STOCK_DRIVE_C=db STOCK_LPT1=db/CODEX.IDX
compare "physical, the screen dump a stock file" db $'\n' physical C STOCK_DRIVE_C=db STOCK_SCREEN_DUMP=db/stockdat.dta
compare "quendix T, a bar without a command" db T quendix C STOCK_DRIVE_C=db 'STOCK_LPT1=| '

# A damaged type index: the fatal report, RECSTOR.ERR, exit 1.
cp -r db damaged && chmod u+w damaged/*
printf '\377%.0s' $(seq 40) | dd of=damaged/typex.idx bs=1 seek=1044 conv=notrunc status=none
compare "quendix T, damaged type index" damaged T quendix C STOCK_DRIVE_C=db
compare "physical, damaged type index" damaged $'\n' physical C STOCK_DRIVE_C=db

# Beside the journal of a stockdb run interrupted while it put new files in
# place: nothing read or printed, the line naming stockdb check, exit 1.
cp -r db journal && chmod u+w journal/*
printf 'stockdb put-in-place journal 1\nreplace\t.stockdat.dta.x\tstockdat.dta\tstockdat.bak\told\nend\n' \
  >journal/stockdb.jnl
compare "quendix T, a stockdb journal beside the files" journal T quendix C STOCK_DRIVE_C=db
compare "physical, a stockdb journal beside the files" journal $'\n' physical C STOCK_DRIVE_C=db
# A screen dump that cannot be written (its directory does not exist): said
# on standard error in the same words, and the exit code the end's own.
compare "quendix T, a screen dump into a missing directory" db T quendix C STOCK_DRIVE_C=db \
  STOCK_SCREEN_DUMP=missing/screen
grep -q "^quendix: screen dump missing/screen could not be written: No such file or directory; " \
  run.windows/stderr || fail "the Windows run did not say that the dump failed"
compare "physical, damaged type index, a screen dump into a missing directory" damaged $'\n' physical C \
  STOCK_DRIVE_C=db STOCK_SCREEN_DUMP=missing/screen
grep -q "^physical: screen dump missing/screen could not be written: " run.windows/stderr ||
  fail "the Windows run did not say that the dump failed"

# A FAT disk image as drive A.
if command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null; then
  mkdir -p image
  mkfs.fat -C -n STOCK image/stock.img 1440 >/dev/null
  for f in db/*; do name="$(basename "$f")"; MTOOLS_SKIP_CHECK=1 mcopy -i image/stock.img "$f" "::${name^^}"; done
  compare "quendix T, a disk image as drive A" image T quendix A STOCK_DRIVE_A=db/stock.img
else
  echo "windows end to end: no mkfs.fat or mcopy: the disk image case is left out" >&2
fi

# refused_above DIR LINE: both runs of the last case ended with exit 2 and
# LINE alone on standard error, and left DIR's copy as it was: nothing read
# into a fatal report, nothing created.
refused_above() {
  local before=$failures side
  for side in linux windows; do
    [ "$(cat "run.$side/status")" = 2 ] || fail "$side: exit $(cat "run.$side/status"), not 2"
    [ "$(cat "run.$side/stderr")" = "$2" ] || fail "$side: the line on standard error: $(cat "run.$side/stderr")"
    diff -r "$1" "run.$side/${DB_NAME:-db}" >/dev/null || fail "$side: the place changed, or a file was made in it"
    [ ! -e "run.$side/RECSTOR.ERR" ] || fail "$side: a RECSTOR.ERR was written"
  done
  ((failures > before)) || echo "windows end to end: $case_name: refused with exit 2, the database below named"
}

# The place above the database: a directory whose STOCK holds it, an
# image whose root holds nothing but its STOCK.
mkdir -p above/STOCK && cp upper/* above/STOCK/
compare "quendix T, the directory above the database" above T quendix C STOCK_DRIVE_C=db
refused_above above "quendix: $work/run/db holds no stock files; $work/run/db/STOCK does"
if command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null; then
  mkdir -p imageabove
  mkfs.fat -C -n STOCK imageabove/stock.img 1440 >/dev/null
  MTOOLS_SKIP_CHECK=1 mmd -i imageabove/stock.img ::STOCK
  for f in upper/*; do MTOOLS_SKIP_CHECK=1 mcopy -i imageabove/stock.img "$f" "::STOCK/$(basename "$f")"; done
  for program in quendix physical; do
    compare "$program, the root of an image above the database" imageabove T "$program" db/stock.img
    refused_above imageabove "$program: db/stock.img holds no stock files in its root; db/stock.img::STOCK does"
  done
fi

# A path argument: "/tmp/.../db" on Linux is "Z:\tmp\...\db" under Wine.
WINDOWS_ARGUMENT="Z:${work//\//\\}\\run\\db" \
  compare "quendix T, a path with a drive letter" db T quendix "$work/run/db"

# A directory named with letters beyond ASCII, on the command line and in a
# setting: the fatal report names it in its line on stderr.
DB_NAME="Bestände" WINDOWS_ARGUMENT="Z:${work//\//\\}\\run\\Bestände" \
  compare "quendix T, a path beyond ASCII" damaged T quendix "$work/run/Bestände"
DB_NAME="Bestände" compare "physical, a drive beyond ASCII" damaged $'\n' physical C "STOCK_DRIVE_C=Bestände"

# Drive C unset: the PC's own drive C, at the directory current there, as
# DOS had it. cmd.exe makes C:\stock-e2e current on C and goes back to Z.
case_name="quendix T, drive C unset: the PC's drive C"
own="$WINEPREFIX/drive_c/stock-e2e"
rm -rf "$own" && cp -r db "$own"
pinned=()
[ -n "$faketime_lib" ] && pinned=(LD_PRELOAD="$faketime_lib" FAKETIME="2026-03-05 14:30:00")
(printf T | env "${pinned[@]}" STOCK_SPEAKER=off STOCK_LPT1=own.prn "$wine" cmd /c \
  "cd /d C:\\stock-e2e && Z: && $(printf '%s' "Z:${windows_bin//\//\\}\\quendix.exe") C" >/dev/null 2>own.err) ||
  fail "exit $?: $(cat own.err)"
rm -rf "$own"
cmp -s own.prn by-type.prn && echo "windows end to end: $case_name: the same as on Linux" ||
  fail "the printout differs from the one of STOCK_DRIVE_C set"

# The PC's own drive letters: drive E is a directory of the test's (a link
# in the prefix's dosdevices, taken away at the end) holding the upper-case
# database in STOCK, and a disk image holding it in its STOCK, as a stick
# off the DOS PC might. A drive is a path as cmd.exe takes it: "E:" drive
# E's current directory, "e:STOCK" a path from there. Each run prints what
# Linux prints from the same files, says what it says, and changes nothing.
e_drive="$WINEPREFIX/dosdevices/e:"
if [ -e "$e_drive" ] || [ -L "$e_drive" ] || [ -e "$WINEPREFIX/dosdevices/q:" ]; then
  echo "windows end to end: the prefix has a drive E or Q of its own: the drive letter cases are left out" >&2
else
  mkdir -p edrive/STOCK && cp upper/* edrive/STOCK/
  if command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null; then
    mkfs.fat -C -n STOCK edrive/c.img 1440 >/dev/null
    MTOOLS_SKIP_CHECK=1 mmd -i edrive/c.img ::STOCK
    for f in upper/*; do MTOOLS_SKIP_CHECK=1 mcopy -i edrive/c.img "$f" "::STOCK/$(basename "$f")"; done
  fi
  ln -s "$work/edrive" "$e_drive"
  trap 'rm -f "$e_drive"; leave_work' EXIT
  cp -r edrive edrive.before
  quendix_exe="Z:${windows_bin//\//\\}\\quendix.exe"
  physical_exe="Z:${windows_bin//\//\\}\\physical.exe"
  # on_drive NAME KEYS STATUS COMMAND...: COMMAND under Wine in a new
  # directory on.drive/, the printer file "printed" there; it must end with
  # STATUS and leave drive E as it was.
  on_drive() {
    case_name="$1"
    local keys="$2" expected="$3"
    shift 3
    rm -rf on.drive && mkdir on.drive
    local status=0
    (cd on.drive && printf '%s' "$keys" | env "${pinned[@]}" STOCK_SPEAKER=off STOCK_LPT1=printed "$wine" "$@" \
      >/dev/null 2>stderr) || status=$?
    [ "$status" = "$expected" ] || fail "exit $status, not $expected: $(cat on.drive/stderr)"
    diff -r edrive.before edrive >/dev/null || fail "drive E changed: diff -r $work/edrive.before $work/edrive"
  }
  # printed_as NAME PRINTOUT ERR: on.drive/ holds the Linux printout and the
  # Linux run's standard error, and nothing else.
  printed_as() {
    local before=$failures
    cmp -s on.drive/printed "$1" || fail "the printout differs from the Linux one ($1)"
    cmp -s on.drive/stderr "$2" || fail "standard error differs from the Linux run's: $(cat on.drive/stderr)"
    [ "$(ls on.drive | tr '\n' ' ')" = "printed stderr " ] || fail "files made: $(ls on.drive | tr '\n' ' ')"
    ((failures > before)) || echo "windows end to end: $case_name: the same as on Linux"
  }
  on_drive "quendix E:, drive E's current directory E:\\STOCK" T 0 \
    cmd /c "cd /d E:\\STOCK && Z: && $quendix_exe E:"
  printed_as upper-by-type.prn upper-by-type.err
  on_drive "quendix E:\\STOCK" T 0 "$windows_bin/quendix.exe" 'E:\STOCK'
  printed_as upper-by-type.prn upper-by-type.err
  on_drive "quendix e:STOCK, from drive E's current directory, its root" T 0 "$windows_bin/quendix.exe" 'e:STOCK'
  printed_as upper-by-type.prn upper-by-type.err
  on_drive "physical E:, drive E's current directory E:\\STOCK" $'\n' 0 \
    cmd /c "cd /d E:\\STOCK && Z: && $physical_exe E:"
  printed_as upper-physical.prn upper-physical.err
  if [ -e edrive/c.img ]; then
    on_drive "quendix E:\\c.img::STOCK" T 0 "$windows_bin/quendix.exe" 'E:\c.img::STOCK'
    printed_as upper-by-type.prn upper-by-type.err
  fi
  # A drive that is not there is a path that names nothing: said, exit 2,
  # nothing looked for or created, the printer file not made.
  for argument in 'Q:' 'q:STOCK' 'Q:\STOCK'; do
    for program in quendix physical; do
      on_drive "$program $argument, no drive Q" T 2 "$windows_bin/$program.exe" "$argument"
      before=$failures
      [ "$(cat on.drive/stderr)" = "$program: $argument names no directory and no disk image; no stock file was looked for or created" ] ||
        fail "the line on standard error: $(cat on.drive/stderr)"
      [ "$(ls on.drive)" = stderr ] || fail "files made: $(ls on.drive | tr '\n' ' ')"
      ((failures > before)) || echo "windows end to end: $case_name: exit 2, said, nothing made"
    done
  done
  rm -f "$e_drive"
fi

# At a console: Wine gives a program on a terminal a console, so the keys
# come through ReadConsoleInput and the screen goes out through the
# console's own calls. The key is typed once the program waits for it.
case_name="quendix T at a console"
if command -v script >/dev/null; then
  (sleep 1; printf T; sleep 3) | env "${pinned[@]}" STOCK_DRIVE_C=db STOCK_SPEAKER=off STOCK_LPT1=console.prn \
    timeout 60 script -qfec "$wine $windows_bin/quendix.exe C" /dev/null >console.out 2>&1 ||
    fail "exit $?: $(tail -c 300 console.out)"
  if cmp -s console.prn by-type.prn && grep -aq "Printing.... in processs" console.out; then
    echo "windows end to end: $case_name: the screen drawn, the key read, the same printout as on Linux"
  else
    fail "no screen on the terminal, or a printout unlike the Linux one"
  fi
fi

# A printer command, run by cmd.exe: the preview reads the printout from
# its standard input.
case_name="quendix T to |lptview --text"
if [ -x "$windows_bin/lptview.exe" ] && [ -x "$linux_bin/lptview" ]; then
  printf T | env "${pinned[@]}" STOCK_DRIVE_C=db STOCK_SPEAKER=off \
    STOCK_LPT1="|Z:${windows_bin//\//\\}\\lptview.exe --text - > piped.txt" \
    "$wine" "$windows_bin/quendix.exe" C >/dev/null 2>piped.err || fail "exit $?: $(cat piped.err)"
  "$linux_bin/lptview" --text by-type.prn >by-type.txt 2>/dev/null
  if [ -s by-type.txt ] && cmp -s piped.txt by-type.txt; then
    echo "windows end to end: $case_name: the command got the Linux printout, byte for byte"
  else
    fail "the command's text differs from the Linux printout's"
  fi
fi

# Printers by name through the spooler. Wine's spooler is CUPS: a cupsd of
# the test's own, on a socket in the work directory, gets two queues that
# print into nothing but keep each job's document (PreserveJobFiles): the
# job as the spooler got it, the bytes of a raw job, the PostScript of
# Wine's printer driver for a drawn one. stock-drawn is the default printer.
cups_bin=/usr/sbin
if [ -x "$cups_bin/cupsd" ] && [ -x "$cups_bin/lpadmin" ] && command -v ps2pdf >/dev/null &&
  command -v pdftotext >/dev/null; then
  # The spooler's backends run as another user: they must pass through.
  chmod 755 "$work"
  mkdir -p cups/root cups/spool cups/cache cups/state cups/tmp cups/log
  printf '%s\n' "Listen $work/cups/cups.sock" "Browsing No" "WebInterface No" "DefaultAuthType None" \
    "PreserveJobFiles Yes" "<Location />" "Order allow,deny" "Allow all" "</Location>" \
    "<Policy default>" "<Limit All>" "Order deny,allow" "Allow all" "</Limit>" "</Policy>" >cups/cupsd.conf
  for place in ServerRoot:root RequestRoot:spool CacheDir:cache StateDir:state TempDir:tmp \
    ErrorLog:log/error_log AccessLog:log/access_log PageLog:log/page_log Printcap:printcap; do
    echo "${place%%:*} $work/cups/${place#*:}"
  done >cups/cups-files.conf
  echo "FileDevice Yes" >>cups/cups-files.conf
  "$cups_bin/cupsd" -f -c "$work/cups/cupsd.conf" -s "$work/cups/cups-files.conf" &
  cupsd=$!
  for _ in $(seq 100); do [ -S cups/cups.sock ] && break; sleep 0.1; done
  export CUPS_SERVER="$work/cups/cups.sock"
  case_name="the test's spooler"
  if ! { "$cups_bin/lpadmin" -p stock-drawn -v file:///dev/null -E && "$cups_bin/lpadmin" -d stock-drawn &&
    "$cups_bin/lpadmin" -p stock-raw -v file:///dev/null -E; } 2>cups.err; then
    fail "lpadmin could not add the queues: $(cat cups.err)"
  fi

  # spooled NAME KEYS PROGRAM ARGUMENT [SETTING...]: the Windows program on
  # the sample database as drive C, in spooled/, STOCK_LPT1 unset unless a
  # setting sets it; `jobs` the documents of the jobs it sent.
  spooled() {
    case_name="$1"
    local keys="$2" program="$3" argument="$4"
    shift 4
    ls cups/spool | sort >jobs.before
    rm -rf spooled && mkdir spooled && cp -a db spooled/db
    status=0
    (cd spooled && printf '%s' "$keys" | env -u STOCK_LPT1 "${pinned[@]}" STOCK_DRIVE_C=db STOCK_SPEAKER=off "$@" \
      "$wine" "$windows_bin/$program.exe" "$argument" >/dev/null 2>stderr) || status=$?
    tr -d '\r' <spooled/stderr >stderr.txt
    jobs=()
    for name in $(ls cups/spool | sort | comm -13 jobs.before - | grep '^d' || true); do jobs+=("cups/spool/$name"); done
  }
  # one_job STATUS: the run ended with STATUS and sent one job.
  one_job() {
    [ "$status" = "$1" ] || fail "exit $status: $(cat stderr.txt)"
    [ "${#jobs[@]}" = 1 ] || fail "${#jobs[@]} jobs, not one"
  }
  # no_job STATUS: the run ended with STATUS and sent no job.
  no_job() {
    [ "$status" = "$1" ] || fail "exit $status, not $1: $(cat stderr.txt)"
    [ "${#jobs[@]}" = 0 ] || fail "${#jobs[@]} jobs, not none"
  }
  # A page's text without its blanks, line by line: the drawn page places
  # each character in its cell, and pdftotext spaces them by its own rule.
  unspaced() { tr -d ' \f\r' | sed '/^$/d'; }
  # same_pages JOB PRINTOUT: the drawn job has a page for each sheet of the
  # Linux printout, and its first and last page the text of the first and
  # last sheet as lptview --text has it.
  same_pages() {
    local before=$failures
    ps2pdf "$1" drawn.pdf 2>ps2pdf.err || { fail "ps2pdf could not read the job: $(cat ps2pdf.err)"; return; }
    "$linux_bin/lptview" --text "$2" >sheets.txt 2>/dev/null
    local sheets=$(($(grep -c $'^\f$' sheets.txt || true) + 1))
    local pages
    pages="$(pdfinfo drawn.pdf 2>/dev/null | sed -n 's/^Pages: *//p')"
    [ "$pages" = "$sheets" ] || fail "$pages pages, not the printout's $sheets sheets"
    for page in 1 "$sheets"; do
      pdftotext -layout -f "$page" -l "$page" drawn.pdf - | unspaced >page.txt
      awk -v n="$page" 'BEGIN { RS = "\f\n" } NR == n' sheets.txt | unspaced >sheet.txt
      [ -s sheet.txt ] && cmp -s page.txt sheet.txt || fail "page $page differs from sheet $page of the printout"
    done
    if ((failures == before)); then
      echo "windows end to end: $case_name: one job of $sheets pages, the first and the last as on Linux"
    else
      mkdir -p "failed.$failures" && cp "$1" drawn.pdf sheets.txt "failed.$failures/"
    fi
  }

  spooled "quendix T to printer:stock-drawn" T quendix C STOCK_LPT1=printer:stock-drawn
  one_job 0
  if [ "${#jobs[@]}" = 1 ]; then
    grep -aq '^%%Title: quendix .*spooled\\db' "${jobs[0]}" || fail "the job is not named after the program and the database"
    same_pages "${jobs[0]}" by-type.prn
  fi

  # Unset, the printer is the default one; the condensed report of 124
  # columns fits on its page as it did on the fanfold.
  spooled "physical to the default printer, STOCK_LPT1 unset" $'\n' physical C
  one_job 0
  [ "${#jobs[@]}" = 1 ] && same_pages "${jobs[0]}" physical.prn

  spooled "quendix T to raw:stock-raw" T quendix C STOCK_LPT1=raw:stock-raw
  one_job 0
  if [ "${#jobs[@]}" = 1 ]; then
    cmp -s "${jobs[0]}" by-type.prn && echo "windows end to end: $case_name: the job holds the Linux printout, byte for byte" ||
      fail "the job is not the printout"
  fi

  # lptview --print: a saved printout as one job, drawn as the programs draw
  # it, or with --raw as it is; a printer that is not there is said.
  lptview_printed() {
    case_name="$1"
    shift
    ls cups/spool | sort >jobs.before
    status=0
    "$wine" "$windows_bin/lptview.exe" "$@" >/dev/null 2>lptview.err || status=$?
    tr -d '\r' <lptview.err >stderr.txt
    jobs=()
    for name in $(ls cups/spool | sort | comm -13 jobs.before - | grep '^d' || true); do jobs+=("cups/spool/$name"); done
  }
  lptview_printed "lptview --print stock-drawn by-type.prn" --print stock-drawn by-type.prn
  one_job 0
  [ "${#jobs[@]}" = 1 ] && same_pages "${jobs[0]}" by-type.prn
  lptview_printed "lptview --print --raw stock-raw by-type.prn" --print --raw stock-raw by-type.prn
  one_job 0
  if [ "${#jobs[@]}" = 1 ]; then
    cmp -s "${jobs[0]}" by-type.prn && echo "windows end to end: $case_name: the job holds the printout, byte for byte" ||
      fail "the job is not the printout"
  fi
  lptview_printed "lptview --print no-such by-type.prn" --print no-such by-type.prn
  before=$failures
  no_job 1
  [ "$(cat stderr.txt)" = "lptview: cannot print by-type.prn to printer:no-such (no such printer; printers: stock-drawn, stock-raw)" ] ||
    fail "lptview's line: $(cat stderr.txt)"
  ((failures > before)) || echo "windows end to end: $case_name: no job, exit 1, the printers named"

  # Nothing printed, no job: the usage screen, and input that ends before
  # the listing's order is chosen (the printer checked, never opened).
  before=$failures
  spooled "quendix --help, STOCK_LPT1 unset" "" quendix --help
  no_job 0
  spooled "quendix without a key, to printer:stock-drawn" "" quendix C STOCK_LPT1=printer:stock-drawn
  no_job 2
  ((failures > before)) || echo "windows end to end: nothing printed (the usage screen, no key): no job sent"

  # A printer that is not there fails at start, and a queue that refuses
  # the job at its end: the line on standard error names the printer.
  spooled "quendix T to a printer that is not there" T quendix C STOCK_LPT1=printer:no-such
  before=$failures
  no_job 1
  grep -q '^quendix: cannot print to printer:no-such (no such printer; printers: stock-drawn, stock-raw); the database is not at fault' stderr.txt ||
    fail "the line on standard error does not name the printer and the printers there are: $(cat stderr.txt)"
  ((failures > before)) || echo "windows end to end: $case_name: no job, exit 1, the printer named on standard error"
  "$cups_bin/cupsreject" stock-raw
  spooled "quendix T to a queue that refuses jobs" T quendix C STOCK_LPT1=raw:stock-raw
  "$cups_bin/cupsaccept" stock-raw
  before=$failures
  no_job 1
  grep -q '^quendix: cannot print to raw:stock-raw (.*); the database is not at fault' stderr.txt ||
    fail "the line on standard error does not name the printer: $(cat stderr.txt)"
  ((failures > before)) || echo "windows end to end: $case_name: exit 1, the printer named on standard error"
  before=$failures
  # The styles the reports leave out, drawn by the Windows test program's
  # GdiSheetsTest on the default printer: two pages, each style on its
  # cells (condensed 21/360 inch, double width twice pica), emphasis and
  # italic in their faces, the underline under its word.
  case_name="every style to printer:stock-drawn"
  tests_bin="$windows_bin/../tests/windows_env_tests.exe"
  if [ -x "$tests_bin" ]; then
    ls cups/spool | sort >jobs.before
    STOCK_TEST_PRINTER=stock-drawn "$wine" "$tests_bin" --gtest_filter=GdiSheetsTest.EveryStyleOnAPrinter \
      >styles.out 2>&1 || fail "the test program failed: $(tail -n 5 styles.out)"
    grep -q '^\[  PASSED  \] 1 test' styles.out || fail "the test did not run: $(tail -n 5 styles.out)"
    jobs=()
    for name in $(ls cups/spool | sort | comm -13 jobs.before - | grep '^d' || true); do jobs+=("cups/spool/$name"); done
    if [ "${#jobs[@]}" = 1 ] && ps2pdf "${jobs[0]}" styles.pdf 2>/dev/null; then
      pdftotext -bbox styles.pdf styles.html
      pdffonts styles.pdf >styles.fonts 2>/dev/null
      python3 - "${jobs[0]}" styles.html styles.fonts <<'CHECK' || fail "the styles are not drawn as printed (job kept in $work/${jobs[0]})"
import re, sys
job, html, fonts = (open(name, encoding="latin-1").read() for name in sys.argv[1:])
pages = [re.findall(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', page)
         for page in html.split("<page")[1:]]
words = {text: (float(left), float(right)) for left, right, text in pages[0]}
fault = []
if [[w[2] for w in page] for page in pages] != [["plain", "bold", "italic", "underlined", "condensed", "wide"],
                                                 ["second", "sheet"]]:
    fault.append("words %s" % [[w[2] for w in page] for page in pages])
else:
    cell = lambda word: (words[word][1] - words[word][0]) / len(word)
    for word, ratio in (("condensed", 63 / 108), ("wide", 2.0), ("bold", 1.0), ("italic", 1.0)):
        if abs(cell(word) / cell("plain") / ratio - 1) > 0.03:
            fault.append("%s: a cell %.2f of plain's" % (word, cell(word) / cell("plain")))
    # The underline: a black box as wide as its word, where the word is.
    dpi = float(re.search(r"72 (\d+) div 72 \d+ div scale", job).group(1))
    left = float(re.search(r"^(-?\d+) -?\d+ translate", job, re.M).group(1))
    boxes = re.findall(r"^(-?\d+) -?\d+ moveto\n(\d+) 0 rlineto\n0 \d+ rlineto\n", job, re.M)
    under = words["underlined"]
    if not any(abs((left + int(x)) * 72 / dpi - under[0]) < 1 and abs(int(w) * 72 / dpi - (under[1] - under[0])) < 1
               for x, w in boxes):
        fault.append("no underline under the word (%s)" % boxes)
for face in ("Bold", "Oblique|Italic"):
    if not re.search(r"^\S*(%s)" % face, fonts, re.M | re.I):
        fault.append("no %s face" % face)
if fault:
    print("windows end to end: every style: " + "; ".join(fault), file=sys.stderr)
    sys.exit(1)
CHECK
    else
      fail "${#jobs[@]} jobs, not one PostScript job"
    fi
    ((failures > before)) || echo "windows end to end: $case_name: each on its cells and in its face, the underline under its word"
  else
    echo "windows end to end: no $tests_bin: the styles are left out" >&2
  fi

  # Not one of the runs made a file of the name Windows keeps for the port.
  case_name="the spooler's runs"
  made="$(find "$work" "$WINEPREFIX/drive_c" -iname 'lpt1.prn' 2>/dev/null | head -n 3)"
  [ -z "$made" ] && echo "windows end to end: $case_name: no file LPT1.PRN made anywhere" ||
    fail "a file LPT1.PRN was made: $made"
  unset CUPS_SERVER
else
  echo "windows end to end: no cupsd, ps2pdf or pdftotext: the spooler's cases are left out" >&2
fi

((failures == 0)) || exit 1
