#!/usr/bin/env bash
# The Windows package (tools/package-windows.sh) as a PC gets it: the zip
# holds the built programs, the README and their manual pages as text with
# CRLF line ends, and packaging again gives the same bytes; the installer,
# run silently under Wine, installs them, puts the directory on the machine
# PATH once (a PATH longer than an NSIS string included, every other entry
# kept), registers its uninstaller with Add or Remove Programs, and a new
# process finds a program by its bare name; the uninstaller, run in place
# and as Add or Remove Programs runs it, takes all of that away again and
# leaves the PATH as it was. The Start menu's folder holds the reports
# for the database folder chosen (C:\STOCK, or /STOCKDIR=), a command
# prompt there with the programs on its PATH, the user guide and the
# uninstaller; the listing's shortcut, run as Windows runs it, lists the
# database there; the uninstaller takes the folder away and leaves the
# database.
#   windows_package_test.sh SOURCE_DIR BUILD_DIR WINE
# with WINEPREFIX the build's prefix.
set -euo pipefail
source_dir="$1" build_dir="$2" wine="$3"
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix of the Windows build}"
fail() { echo "FAIL: windows package: $*" >&2; exit 1; }

. "$source_dir/packaging/contents.sh"
built=() missing=()
for program in "${programs[@]}"; do
  if [ -f "$build_dir/bin/$program.exe" ]; then built+=("$program"); else missing+=("$program.exe"); fi
done
((${#missing[@]} == 0)) || fail "the Windows build lacks ${missing[*]}"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
name="stock-reports-$version-win64"
zip_file="$build_dir/$name.zip"
setup="$build_dir/stock-reports-$version-setup.exe"

work="$(mktemp -d)"
environment_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\StockReports'
default_dir='C:\Program Files\Stock Reports'
chosen_dir='C:\Stock Reports Test'
default_stock='C:\STOCK'
chosen_stock='C:\Stock Reports Test Data'
unix_dir() { printf '%s/drive_c/%s' "$WINEPREFIX" "$(sed 's/^C:\\//; s/\\/\//g' <<<"$1")"; }
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Stock Reports"
# A shortcut the user copied into the folder, for a second database.
user_copy="Inventory Listing D.lnk"
# A shortcut made in the Start menu would otherwise have Wine put an entry
# into the desktop's own menu, outside the prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

run() { "$wine" "$@" 2>>"$work/wine.log"; }
machine_path() {
  run reg query "$environment_key" /v PATH | tr -d '\r' | sed -n 's/^ *PATH *REG_EXPAND_SZ *//Ip'
}
set_machine_path() { run reg add "$environment_key" /v PATH /t REG_EXPAND_SZ /d "$1" /f >/dev/null; }
uninstall_value() {
  run reg query "$uninstall_key" /v "$1" | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
# The PATH without what this test adds: run after a failed run, it starts
# from the prefix as it was.
without_ours() {
  local entry entries kept=() IFS=';'
  read -ra entries <<<"$1"
  for entry in "${entries[@]}"; do
    case "${entry,,}" in
      "${default_dir,,}"|"${chosen_dir,,}"|'c:\keep\'*) ;;
      *) kept+=("$entry") ;;
    esac
  done
  printf '%s' "${kept[*]}"
}
clean_prefix() {
  run reg delete "$uninstall_key" /f >/dev/null || true
  rm -rf "$(unix_dir "$default_dir")" "$(unix_dir "$chosen_dir")" "$(unix_dir "$chosen_stock")" "$start_menu"
  rmdir "$(unix_dir "$default_stock")" 2>/dev/null || true
}
original_path="$(without_ours "$(machine_path)")"
[ -n "$original_path" ] || fail "the prefix has no machine PATH to begin with"
clean_prefix
set_machine_path "$original_path"
trap 'clean_prefix; set_machine_path "$original_path"; rm -rf "$work"' EXIT

# Packaged twice, into two places: the same bytes.
"$source_dir/tools/package-windows.sh" --build-dir "$build_dir" >"$work/package.log" 2>&1 ||
  fail "tools/package-windows.sh: $(cat "$work/package.log")"
"$source_dir/tools/package-windows.sh" --build-dir "$build_dir" --output-dir "$work/again" >/dev/null 2>&1 ||
  fail "tools/package-windows.sh --output-dir failed"
for file in "$zip_file" "$setup"; do
  [ -f "$file" ] || fail "no $file: $(cat "$work/package.log")"
  cmp -s "$file" "$work/again/$(basename "$file")" || fail "$(basename "$file") differs when packaged again"
done
# A build that lacks a program is refused, the program named, nothing
# written.
mkdir -p "$work/partial/bin"
cp "$build_dir/CMakeCache.txt" "$work/partial/"
for program in "${built[@]}"; do
  [ "$program" = stockdb ] || cp "$build_dir/bin/$program.exe" "$work/partial/bin/"
done
if "$source_dir/tools/package-windows.sh" --build-dir "$work/partial" >/dev/null 2>"$work/partial.log"; then
  fail "a build without stockdb.exe was packaged"
fi
grep -qF "stockdb.exe" "$work/partial.log" || fail "the refusal does not name stockdb.exe: $(cat "$work/partial.log")"
ls "$work/partial" | grep -q "stock-reports" && fail "a refused packaging wrote $(ls "$work/partial")"

installed=(README.txt doc/user-guide.html doc/physical-page1.png)
[ ! -f "$source_dir/LICENSE" ] || installed+=(LICENSE.txt)
for program in "${built[@]}"; do installed+=("$program.exe" "doc/$program.txt"); done
expected="$(printf '%s\n' "${installed[@]}" | LC_ALL=C sort)"
listed="$(unzip -Z1 "$zip_file" | LC_ALL=C sort)"
[ "$listed" = "$(sed "s|^|$name/|" <<<"$expected")" ] || fail "the zip holds
$listed
rather than, under $name/,
$expected"
for file in README.txt "doc/${built[0]}.txt"; do
  text="$(unzip -p "$zip_file" "$name/$file")"
  lines="$(grep -c '' <<<"$text")"
  crlf="$(grep -c $'\r$' <<<"$text" || true)"
  [ "$lines" -gt 10 ] && [ "$lines" = "$crlf" ] || fail "$file: $crlf of its $lines lines end in CRLF"
  ! grep -q $'\b' <<<"$text" || fail "$file keeps the overstrikes of bold and underline"
done

# Nothing the package tells a Windows user is Linux's alone: no apt, no
# Linux shell or home directory, no Linux printing command, no file of the
# source tree the package does not hold.
linux_only='apt(-get)? |~/|\$HOME|/home/|\<sh\>|\<lpr\>|\<lpstat\>|/dev/|tools/|build/bin|\.md\>'
shipped=(README.txt)
for program in "${built[@]}"; do shipped+=("doc/$program.txt"); done
for file in "${shipped[@]}"; do
  said="$(unzip -p "$zip_file" "$name/$file" | grep -n -E "$linux_only" || true)"
  [ -z "$said" ] || fail "$file speaks of Linux:
$said"
done
grep -q '^Stock Reports '"$version"' for Windows' <(unzip -p "$zip_file" "$name/README.txt") ||
  fail "README.txt is not the Windows one"
for program in "${built[@]}"; do
  unzip -p "$zip_file" "$name/doc/$program.txt" | grep -q 'cmd\.exe' ||
    fail "doc/$program.txt is not the Windows form of the page: it never names cmd.exe"
done

installed_files() { (cd "$(unix_dir "$1")" && find . -type f -printf '%P\n' | LC_ALL=C sort); }
check_installed() {
  local dir="$1"
  [ "$(installed_files "$dir")" = "$(printf '%s\nuninstall.exe\n' "$expected" | LC_ALL=C sort)" ] ||
    fail "$dir holds $(installed_files "$dir" | tr '\n' ' ')"
  [ "$(machine_path)" = "$before;$dir" ] || fail "the machine PATH after installing into $dir is $(machine_path)"
  [ "$(uninstall_value DisplayName)" = "Stock Reports" ] || fail "DisplayName $(uninstall_value DisplayName)"
  [ "$(uninstall_value DisplayVersion)" = "$version" ] || fail "DisplayVersion $(uninstall_value DisplayVersion)"
  [ "$(uninstall_value InstallLocation)" = "$dir" ] || fail "InstallLocation $(uninstall_value InstallLocation)"
  [ "$(uninstall_value UninstallString)" = "\"$dir\\uninstall.exe\"" ] ||
    fail "UninstallString $(uninstall_value UninstallString)"
  [ "$(uninstall_value QuietUninstallString)" = "\"$dir\\uninstall.exe\" /S" ] ||
    fail "QuietUninstallString $(uninstall_value QuietUninstallString)"
}
# The Start menu's entries after installing into $1 for the database
# folder $2: each shortcut's target, arguments and working folder, as
# Windows reads them from the .lnk.
check_shortcuts() {
  local dir="$1" stock="$2" name expected said
  [ "$(cd "$start_menu" 2>/dev/null && ls | grep -vxF "$user_copy")" = "$(printf '%s.lnk\n' "Inventory Listing" "Physical Inventory Report" \
    "Stock Reports Command Prompt" "Uninstall Stock Reports" "User Guide")" ] ||
    fail "the Start menu's folder holds $(ls "$start_menu" 2>&1 | tr '\n' ' ')"
  [ -d "$(unix_dir "$stock")" ] || fail "the database folder $stock was not made"
  while IFS='|' read -r name expected; do
    said="$(python3 "$source_dir/tests/install/shortcut_fields.py" "$start_menu/$name.lnk" | paste -sd '|')"
    [ "${said,,}" = "${expected,,}" ] || fail "$name runs
$said
rather than
$expected"
  done <<EOF_SHORTCUTS
Inventory Listing|$dir\quendix.exe|"$stock"|$stock
Physical Inventory Report|$dir\physical.exe|"$stock"|$stock
Stock Reports Command Prompt|C:\windows\system32\cmd.exe|/k set "PATH=$dir;%PATH%"& echo quendix . and physical . report the database in this folder; quendix --help tells more.|$stock
User Guide|$dir\doc\user-guide.html||$dir
Uninstall Stock Reports|$dir\uninstall.exe||$dir
EOF_SHORTCUTS
}
check_uninstalled() {
  local dir="$1"
  [ "$(machine_path)" = "$before" ] || fail "the machine PATH after uninstalling is $(machine_path)"
  ! run reg query "$uninstall_key" >/dev/null || fail "the uninstall key is still there"
  [ ! -e "$start_menu" ] || fail "the Start menu's folder is still there: $(ls "$start_menu" | tr '\n' ' ')"
}

# Where it installs by default, twice (the PATH entry added once), with
# the machine PATH as a much-used PC has it: longer than an NSIS string
# holds, with entries the installer must keep.
filler='C:\Keep\Tools of a long name that fills the PATH well past a thousand characters'
before="$original_path;C:\\Keep\\This Entry"
for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do before+=";$filler\\$n"; done
[ "${#before}" -gt 1100 ] || fail "the PATH is only ${#before} characters"
set_machine_path "$before"
run "$setup" /S || fail "the silent install failed"
check_installed "$default_dir"
check_shortcuts "$default_dir" "$default_stock"
cp "$start_menu/Inventory Listing.lnk" "$start_menu/$user_copy"
run "$setup" /S || fail "the silent install over an installed one failed"
check_installed "$default_dir"
check_shortcuts "$default_dir" "$default_stock"
[ -f "$start_menu/$user_copy" ] || fail "installing again took away the shortcut the user copied"

# The uninstaller in place: _?= keeps it from copying itself away and
# returning at once, so it cannot remove itself and its directory. NSIS
# reads the directory to the end of the line, unquoted: given as words, so
# that Wine does not quote it.
run "$(unix_dir "$default_dir")/uninstall.exe" /S "_?="$default_dir || fail "the silent uninstall failed"
[ "$(installed_files "$default_dir")" = "uninstall.exe" ] ||
  fail "the uninstaller left $(installed_files "$default_dir" | tr '\n' ' ')"
check_uninstalled "$default_dir"
rm "$(unix_dir "$default_dir")/uninstall.exe"
rmdir "$(unix_dir "$default_dir")" || fail "$default_dir holds more than the uninstaller"

# A directory of the user's choosing, /D= being the rest of the line, and
# a program there found by its bare name from elsewhere, by a new process
# that takes the PATH from the registry. Wine (8) takes only the first 1024
# characters of a variable from there, Windows up to 32767: a PATH of
# ordinary length here.
before="$original_path;C:\\Keep\\This Entry"
set_machine_path "$before"
# A database folder that is no full path is refused, nothing installed.
if run "$setup" /S /STOCKDIR=STOCK /D=$chosen_dir; then fail "/STOCKDIR=STOCK was taken"; fi
[ ! -e "$(unix_dir "$chosen_dir")" ] || fail "/STOCKDIR=STOCK installed $(installed_files "$chosen_dir" | tr '\n' ' ')"
run "$setup" /S /STOCKDIR=$chosen_stock\\ /D=$chosen_dir ||
  fail "the silent install into $chosen_dir for $chosen_stock failed"
check_installed "$chosen_dir"
check_shortcuts "$chosen_dir" "$chosen_stock"
# The listing's shortcut as Windows runs it, its command line as the .lnk
# holds it, in its working folder, over a database made there; and the
# command prompt's own PATH, the machine's left out (cmd.exe /c in
# place of /k, a program by its bare name added).
{
  IFS=$'\n' read -r -d '' target arguments folder || true
} < <(python3 "$source_dir/tests/install/shortcut_fields.py" "$start_menu/Inventory Listing.lnk")
{
  IFS=$'\n' read -r -d '' shell shell_arguments _ || true
} < <(python3 "$source_dir/tests/install/shortcut_fields.py" "$start_menu/Stock Reports Command Prompt.lnk")
printf '%s\r\n' '@echo off' "\"$chosen_dir\\stockgen.exe\" -n 5 \"$chosen_stock\" >nul" "cd /d \"$folder\"" \
  'set "STOCK_LPT1=listing.prn"' 'set STOCK_SPEAKER=off' "echo T| \"$target\" $arguments >nul" 'echo listing %errorlevel%' \
  'set "PATH=%SystemRoot%\system32"' "\"$shell\" /c \"${shell_arguments#/k }& quendix --version\"" >"$work/shortcuts.bat"
said="$(run cmd /c "$(run winepath -w "$work/shortcuts.bat")" | tr -d '\r' || true)"
[ "$said" = "$(printf 'listing 0\nquendix . and physical . report the database in this folder; quendix --help tells more.\nquendix %s' "$version")" ] ||
  fail "the shortcuts, run, said
$said"
[ -s "$(unix_dir "$chosen_stock")/listing.prn" ] || fail "the listing's shortcut printed nothing in $chosen_stock"
probe="${built[0]}"
[[ " ${built[*]} " != *" stockgen "* ]] || probe=stockgen
mkdir -p "$work/elsewhere"
said="$(cd "$work/elsewhere" && run cmd /c "$probe.exe" --version | tr -d '\r')"
[ "$said" = "$probe $version" ] || fail "$probe.exe by its bare name said '$said'"
# The installed programs' help in the Windows build's own words: its
# examples cmd.exe's, within 80 columns, nothing Linux's alone.
helps=(quendix physical stockdb lptview stockgen "stockdb info" "stockdb check" "stockdb rebuild" "stockdb export"
       "stockdb import" "stockdb copy")
work_windows="$(run winepath -w "$work")"
{
  printf '%s\r\n' '@echo off' "cd /d \"$chosen_dir\""
  for help in "${helps[@]}"; do printf '%s --help >"%s\\help-%s.txt"\r\n' "$help" "$work_windows" "${help// /-}"; done
} >"$work/helps.bat"
run cmd /c "$work_windows\\helps.bat" || true
for help in "${helps[@]}"; do
  text="$(tr -d '\r' <"$work/help-${help// /-}.txt" 2>/dev/null)"
  [ -n "$text" ] || fail "$help --help said nothing"
  said="$(grep -n -E "$linux_only" <<<"$text" || true)"
  [ -z "$said" ] || fail "$help --help on Windows speaks of Linux:
$said"
done
for program in quendix physical; do
  keys="echo T|"
  [ "$program" = quendix ] || keys="echo.|"
  examples="$(sed -n '/^Examples, in cmd.exe/,$p' "$work/help-$program.txt" | tr -d '\r')"
  for line in "  $program C:\\STOCK " '  set "STOCK_LPT1=printer:Office Laser" ' "  $keys $program %USERPROFILE%\\stock " \
    '  set "STOCK_LPT1=|lptview --pdf out.pdf" '; do
    grep -qF -- "$line" <<<"$examples" || fail "$program --help on Windows lacks the example '$line':
$examples"
  done
  ! grep -n '.\{81\}' <<<"$examples" || fail "$program --help on Windows has examples wider than 80 columns"
done
grep -q 'mtools,$' "$work/help-stockdb.txt" && grep -q '^which Windows lacks' "$work/help-stockdb.txt" &&
  grep -q '^Windows lacks mtools' "$work/help-stockdb-copy.txt" ||
  fail "stockdb --help and stockdb copy --help on Windows do not say that Windows lacks mtools"

# The uninstaller as Add or Remove Programs runs it, from its
# QuietUninstallString: it copies itself away and returns, and the copy
# removes the directory.
quiet="$(uninstall_value QuietUninstallString)"
program="$(sed -n 's/^"\([^"]*\)" .*/\1/p' <<<"$quiet")"
arguments="${quiet#\""$program"\" }"
run "$program" $arguments || fail "$quiet failed"
for _ in $(seq 60); do
  [ -e "$(unix_dir "$chosen_dir")" ] || break
  sleep 0.5
done
[ ! -e "$(unix_dir "$chosen_dir")" ] || fail "$chosen_dir is still there after $quiet: $(installed_files "$chosen_dir" | tr '\n' ' ')"
check_uninstalled "$chosen_dir"
[ -f "$(unix_dir "$chosen_stock")/listing.prn" ] || fail "the uninstaller took the database folder's files away"

echo "build-windows: the zip and the installer hold ${built[*]}; installed, found on the PATH, run from the Start menu and uninstalled under Wine"
