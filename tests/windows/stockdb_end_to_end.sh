#!/usr/bin/env bash
# stockdb.exe under Wine against the Linux build's stockdb, command by
# command on the same databases: standard output, standard error and the
# exit code must be the same byte for byte, and so must every file a
# command writes, but a SQLite export, which is compared by its dump
# (sqlite3 .dump): its header names the SQLite that wrote it, Debian's on
# one side and the one compiled into stockdb.exe on the other.
#
# Each side works in a directory of its own holding the same files, and is
# given the same relative names, so that the paths the two say are the same
# (a Windows program would take /tmp/... for a path on its current drive).
#   tests/windows/stockdb_end_to_end.sh LINUX_BIN WINDOWS_BIN
# WINEPREFIX and WINEDEBUG as tools/build-windows.sh sets them.
set -euo pipefail
linux_bin="$(cd "$1" && pwd)"
windows_bin="$(cd "$2" && pwd)"
. "$(dirname "$0")/wine.sh"
test_name="stockdb end to end"

enter_work

# The inputs, made once and copied to both sides.
mkdir inputs
(cd inputs && "$linux_bin/stockgen" -n 400 --seed 5 db >/dev/null 2>&1)
# A damaged copy: a type index page and a record's on-hand quantity
# overwritten, so that check names findings in two files.
cp -r inputs/db inputs/damaged && chmod u+w inputs/damaged/*
printf '\377%.0s' $(seq 40) | dd of=inputs/damaged/typex.idx bs=1 seek=1044 conv=notrunc status=none
printf 'XXXXXX' | dd of=inputs/damaged/stockdat.dta bs=1 seek=$((1246 * 7 + 200)) conv=notrunc status=none
# A FAT floppy image holding the database in STOCK, as a DOS disk has it.
image=
if command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null; then
  image=stock.img
  mkfs.fat -C -n STOCK "inputs/$image" 1440 >/dev/null
  MTOOLS_SKIP_CHECK=1 mmd -i "inputs/$image" ::STOCK
  for f in inputs/db/*; do
    name="$(basename "$f")"
    MTOOLS_SKIP_CHECK=1 mcopy -i "inputs/$image" "$f" "::STOCK/${name^^}"
  done
else
  echo "stockdb end to end: no mkfs.fat or mcopy: the disk image cases are left out" >&2
fi
# An upper-case copy, as it comes off a DOS disk.
mkdir inputs/upper
for f in inputs/db/*; do name="$(basename "$f")"; cp "$f" "inputs/upper/${name^^}"; done
cp -a inputs linux
cp -a inputs windows

start_wine "$work"

runs=0

# stockdb SIDE ARGUMENT...: one run in SIDE's directory; its standard
# output, standard error and exit status in SIDE/run.{out,err,status}.
stockdb() {
  local side="$1"
  shift
  local status=0
  if [ "$side" = linux ]; then
    (cd "$side" && "$linux_bin/stockdb" "$@" >run.out 2>run.err </dev/null) || status=$?
  else
    (cd "$side" && "$wine" "$windows_bin/stockdb.exe" "$@" >run.out 2>run.err </dev/null) || status=$?
  fi
  echo "$status" >"$side/run.status"
}

# same NAME ARGUMENT...: the command on both sides, said the same. Where
# the array windows_args is set, the Windows side takes it instead: the same
# arguments with paths as Windows spells them ("out\db.csv", "Z:\tmp\..."),
# and what that side says is spelled back ("Z:\" and "\" to "/"), nothing
# else; where it is not, only the separator after the name of one of the
# places the runs work in ("db\codex.idx").
windows_args=()
same() {
  case_name="$1"
  shift
  runs=$((runs + 1))
  stockdb linux "$@"
  if ((${#windows_args[@]})); then
    stockdb windows "${windows_args[@]}"
    sed -i -E 's#Z:\\#/#g; s#\\#/#g' windows/run.out windows/run.err
    windows_args=()
  else
    stockdb windows "$@"
    # The paths it names in the places below, spelt with Windows's
    # separator (escaped in JSON), spelt back; an export's rows on standard
    # output are left as they are.
    local spelt='s#(^|[^a-z-])(db|damaged|rebuilt|from-[a-z]+|copied)(\\\\|\\)#\1\2/#g'
    sed -i -E "$spelt" windows/run.err
    [ "$1" = export ] || sed -i -E "$spelt" windows/run.out
  fi
  local before=$failures
  for f in run.status run.out run.err; do
    cmp -s "linux/$f" "windows/$f" || fail "${f#run.} differs ($*): diff $work/linux/$f $work/windows/$f"
  done
  if ((failures == before)); then
    echo "stockdb end to end: $case_name: the same as on Linux (exit $(cat linux/run.status))"
  else
    KEEP_WORK=1
  fi
}

# same_files NAME PATH...: what the last command wrote, the same on both sides.
same_files() {
  for path in "$@"; do
    diff -r "linux/$path" "windows/$path" >/dev/null || fail "$path differs: diff -r $work/linux/$path $work/windows/$path"
  done
}

# kept_as DIR NAME...: each old file DIR's replacement kept is there under
# the one backup name, its 8.3 stem with BAK in the case of the name
# (codex.idx -> codex.bak, CODEX.IDX -> CODEX.BAK), on both sides.
kept_as() {
  local dir="$1"
  shift
  for name in "$@"; do
    for side in linux windows; do
      [ -f "$side/$dir/$name" ] || fail "$side/$dir holds no $name: $(ls "$side/$dir" | tr '\n' ' ')"
    done
  done
}

same "check" check db
same "check, damaged" check damaged
same "check --json --all, damaged" check damaged --json --all
same "info" info db
same "info --json, damaged" info damaged --json

same "export as CSV" export db
same "export as JSON Lines by description" export db --format json --order description
same "export as CSV in record order with raw bytes" export db --order record --raw
same "export as CSV, damaged" export damaged --order type

same "export as CSV into a file" export db --output db.csv
same_files db.csv
same "export as JSON Lines into a file" export db --format json --raw --output db.json
same_files db.json
# Paths with Windows's separators, and a whole path with a drive letter.
mkdir linux/out windows/out
windows_args=(export db --order type --output 'out\type.csv')
same "export into a file named with a backslash" export db --order type --output out/type.csv
windows_args=(export db --format json --output "Z:${work//\//\\}\\windows\\out\\db.json")
same "export into a file named by a path with a drive letter" export db --format json --output "$work/linux/out/db.json"
same_files out

same "export as SQLite" export db --format sqlite --raw --output db.sqlite
case_name="export as SQLite"
if command -v sqlite3 >/dev/null; then
  cmp -s <(sqlite3 linux/db.sqlite .dump) <(sqlite3 windows/db.sqlite .dump) ||
    fail "the two databases' dumps differ: sqlite3 $work/linux/db.sqlite .dump"
else
  echo "stockdb end to end: no sqlite3: the SQLite exports are compared only through their imports below" >&2
fi

# Import round trips: what each side exported, imported into a new
# database, file for file the same as Linux's.
same "import from CSV" import from-csv --from db.csv
same_files from-csv
same "import from JSON Lines" import from-json --from db.json
same_files from-json
same "import over a database, the old one kept" import from-json --from db.csv --force
same_files from-json
kept_as from-json stockdat.bak codex.bak descx.bak typex.bak
# Each side reads the SQLite database it wrote.
same "import from SQLite" import from-sqlite --from db.sqlite
same_files from-sqlite
same "check of the imported database" check from-sqlite

# Writing in a directory: a rebuild of every index, the old ones kept.
cp -r linux/db linux/rebuilt && cp -r windows/db windows/rebuilt
same "rebuild" rebuild rebuilt
same_files rebuilt
kept_as rebuilt codex.bak descx.bak typex.bak
same "rebuild, damaged" rebuild damaged --index type
same_files damaged

# On the PC's own drive E (a link in the prefix's dosdevices to the
# Windows side's directory, taken away at the end): the upper-case database
# as E:\upper. What Windows says is what Linux says of upper/, with each
# path spelt as Windows spells it, one separator at each step, and the
# files, the backups' names among them, are the same.
e_drive="$WINEPREFIX/dosdevices/e:"
if [ -e "$e_drive" ] || [ -L "$e_drive" ]; then
  echo "stockdb end to end: the prefix has a drive E of its own: the drive letter cases are left out" >&2
else
  ln -s "$work/windows" "$e_drive"
  trap 'rm -f "$e_drive"; leave_work' EXIT
  # on_drive_e NAME LINUX_ARGUMENTS WINDOWS_ARGUMENTS: the command on both
  # sides (each a string of words without blanks in them); Linux's places
  # "upper" and "copied" as Windows's "E:\upper" and "E:\copied".
  on_drive_e() {
    case_name="$1"
    runs=$((runs + 1))
    # shellcheck disable=SC2086
    stockdb linux $2
    # shellcheck disable=SC2086
    stockdb windows $3
    sed -i -E 's#(^|[ (])(upper|copied)/#\1E:\\\2\\#g; s#(^|[ (])(upper|copied)([ :,;)]|$)#\1E:\\\2\3#g' \
      linux/run.out linux/run.err
    local before=$failures
    for f in run.status run.out run.err; do
      cmp -s "linux/$f" "windows/$f" || fail "${f#run.} differs ($3): diff $work/linux/$f $work/windows/$f"
    done
    if grep -q '/' windows/run.out windows/run.err; then fail "a path with a / in it: $(cat windows/run.out windows/run.err)"; fi
    ((failures > before)) || echo "stockdb end to end: $case_name: as on Linux (exit $(cat linux/run.status)), one separator a step"
    ((failures == before)) || KEEP_WORK=1
  }
  on_drive_e "rebuild E:\\upper" "rebuild upper" 'rebuild E:\upper'
  same_files upper
  kept_as upper CODEX.BAK DESCX.BAK TYPEX.BAK
  on_drive_e "rebuild E:\\upper again, the backups there" "rebuild upper" 'rebuild E:\upper'
  on_drive_e "rebuild E:\\upper\\ --force --index code" "rebuild upper/ --force --index code" 'rebuild E:\upper\ --force --index code'
  same_files upper
  on_drive_e "check E:\\upper" "check upper" 'check E:\upper'
  on_drive_e "info E:\\upper" "info upper" 'info E:\upper'
  on_drive_e "copy E:\\upper E:\\copied" "copy upper copied" 'copy E:\upper E:\copied'
  on_drive_e "copy E:\\upper E:\\copied --force, the old ones kept" "copy upper copied --force" \
    'copy E:\upper E:\copied --force'
  same_files copied
  kept_as copied STOCKDAT.BAK CODEX.BAK DESCX.BAK TYPEX.BAK
  rm -f "$e_drive"
fi

if [ -n "$image" ]; then
  same "check of a disk image" check "$image::STOCK"
  same "info of a disk image" info "$image::STOCK" --json
  same "export from a disk image" export "$image::STOCK" --order record --raw
  same "check of a disk image's root" check "$image"
  same "copy out of a disk image" copy "$image::STOCK" copied
  same_files copied "$image"

  # The image by a whole path, the same file for both sides.
  windows_args=(check "Z:${work//\//\\}\\inputs\\$image::STOCK")
  same "check of a disk image by a path with a drive letter" check "$work/inputs/$image::STOCK"

  # Writing into an image takes mtools, which Windows has not: refused
  # before any work, the image as it was.
  case_name="rebuild into a disk image"
  runs=$((runs + 1))
  before=$failures
  stockdb windows rebuild "$image::STOCK"
  if [ "$(cat windows/run.status)" != 1 ] ||
    ! grep -q "^stockdb rebuild: cannot write into the disk image $image: " windows/run.err; then
    fail "not refused as it should be: $(cat windows/run.err)"
  fi
  cmp -s "inputs/$image" "windows/$image" || fail "the image changed"
  ((failures > before)) || echo "stockdb end to end: $case_name: refused on Windows, the image as it was"
fi

if ((failures > 0)); then
  echo "stockdb end to end: $failures of the comparisons failed; the runs are kept in $work" >&2
  exit 1
fi
echo "stockdb end to end: $runs runs, each the same as on Linux"
