#!/usr/bin/env bash
# Packages the Windows build (tools/build-windows.sh) for a PC: a zip to
# unpack anywhere and an installer made with NSIS
# (packaging/windows/stock-reports.nsi), both holding the stripped programs,
# the README, the user guide as a web page and the manual pages as text,
# with Windows line ends. Prints the path of each.
#
#   tools/package-windows.sh [--build-dir DIR] [--output-dir DIR]
#
#   --build-dir DIR   the Windows build (default build-windows/), whose bin/
#                     holds the .exe files
#   --output-dir DIR  where the zip and the installer go (default: the build
#                     directory)
#
# Every program must be built; a missing one is named and nothing is
# written. SOURCE_DATE_EPOCH, when set, dates the
# files in the zip; otherwise the last commit does, so that packaging the
# same programs again gives the same bytes.
set -euo pipefail
umask 022

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$source_dir/build-windows"
output_dir=""
while (($#)); do
  case "$1" in
    --build-dir) build_dir="${2:?--build-dir needs a directory}"; shift 2 ;;
    --output-dir) output_dir="${2:?--output-dir needs a directory}"; shift 2 ;;
    -h|--help) sed -n '2,18s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "package-windows.sh: unknown argument $1 (--help tells the options)" >&2; exit 2 ;;
  esac
done
[ -d "$build_dir" ] || { echo "package-windows.sh: no Windows build in $build_dir (tools/build-windows.sh makes it)" >&2; exit 1; }
build_dir="$(cd "$build_dir" && pwd)"
output_dir="${output_dir:-$build_dir}"
mkdir -p "$output_dir"
output_dir="$(cd "$output_dir" && pwd)"

. "$source_dir/packaging/contents.sh"
strip=x86_64-w64-mingw32-strip

for tool in "$strip" makensis mandoc col cmark-gfm zip; do
  command -v "$tool" >/dev/null || { echo "package-windows.sh: $tool is missing (tools/setup.sh windows installs it)" >&2; exit 1; }
done

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)"
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "package-windows.sh: the build in $build_dir says version '$version'" >&2
  exit 1
fi

built=() missing=()
for program in "${programs[@]}"; do
  if [ -f "$build_dir/bin/$program.exe" ]; then built+=("$program"); else missing+=("$program.exe"); fi
done
# A package without one of the programs would install a broken set.
if ((${#missing[@]})); then
  echo "package-windows.sh: $build_dir/bin lacks ${missing[*]} (tools/build-windows.sh builds them)" >&2
  exit 1
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || stat -c %Y "$source_dir/CMakeLists.txt")"
fi
export SOURCE_DATE_EPOCH

# Notepad and every other Windows reader take CRLF; the sources keep LF.
crlf() { sed 's/\r*$/\r/'; }

name="$package-$version-win64"
work="$build_dir/package"
stage="$work/$name"
rm -rf "$work"
mkdir -p "$stage/doc"
for program in "${built[@]}"; do
  "$strip" -o "$stage/$program.exe" "$build_dir/bin/$program.exe"
done
# The README of a Windows user's own, not the source tree's.
sed "s/@VERSION@/$version/g" "$source_dir/packaging/windows/README.txt" | crlf >"$stage/README.txt"
for file in LICENSE LICENSE.md LICENSE.txt COPYING; do
  if [ -f "$source_dir/$file" ]; then crlf <"$source_dir/$file" >"$stage/LICENSE.txt"; break; fi
done
# The user guide as a page for the browser, its picture beside it, the
# tables read as GitHub reads them (the way the guide is written).
{
  printf '%s\n' '<!DOCTYPE html>' '<html lang="en">' '<head>' '<meta charset="utf-8">' \
    "<title>Stock reports: the user's guide</title>" \
    '<style>body { max-width: 52em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.4 }' \
    'pre { background: #f4f4f4; padding: .5em; overflow-x: auto } table { border-collapse: collapse }' \
    'th, td { border: 1px solid #bbb; padding: .2em .5em; vertical-align: top } img { max-width: 100% }</style>' \
    '</head>' '<body>' \
    '<p><em>This guide is written for Linux and Windows alike: where its examples are a Linux shell&#39;s,' \
    'README.txt beside the programs gives their Windows form.</em></p>'
  cmark-gfm -e table "$source_dir/doc/user-guide.md"
  printf '%s\n' '</body>' '</html>'
} | crlf >"$stage/doc/user-guide.html"
cp "$source_dir/doc/physical-page1.png" "$stage/doc/"
# The pages of the programs in the package only, in their Windows form
# (the register windows chooses it: cmd.exe's examples, Windows's
# printers); -T ascii leaves nothing a console's code page could garble,
# and col -bx takes out the overstrikes that stand for bold and underline.
for program in "${built[@]}"; do
  { echo '.nr windows 1'; cat "$source_dir/doc/man/$program.1"; } | mandoc -T ascii | col -bx | crlf >"$stage/doc/$program.txt"
done

# The same bytes from the same files: one date for every entry, in UTC, in
# sorted order, without Unix owners and times.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip_file="$output_dir/$name.zip"
rm -f "$zip_file"
(cd "$work" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -q -D "$zip_file" -@)
echo "package: $zip_file"

# The installer's list of files, so that it installs, and its uninstaller
# removes, exactly what the zip holds.
files_nsh="$work/files.nsh"
{
  echo '!macro InstallFiles'
  echo '  SetOutPath "$INSTDIR"'
  (cd "$stage" && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort) | while read -r file; do
    echo "  File \"$stage/$file\""
  done
  echo '  SetOutPath "$INSTDIR\doc"'
  (cd "$stage/doc" && find . -type f -printf '%P\n' | LC_ALL=C sort) | while read -r file; do
    echo "  File \"$stage/doc/$file\""
  done
  echo '!macroend'
  echo '!macro RemoveFiles'
  (cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort) | while read -r file; do
    echo "  Delete \"\$INSTDIR\\${file//\//\\}\""
  done
  echo '  RMDir "$INSTDIR\doc"'
  echo '!macroend'
} >"$files_nsh"

setup="$output_dir/$package-$version-setup.exe"
size_kb="$(du -sk --apparent-size "$stage" | cut -f1)"
rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DFILES=$files_nsh" "-DSIZE_KB=$size_kb" "-DOUTFILE=$setup" \
  "$source_dir/packaging/windows/stock-reports.nsi" >"$work/makensis.log" 2>&1 || {
  cat "$work/makensis.log" >&2
  echo "package-windows.sh: makensis failed" >&2
  exit 1
}
echo "package: $setup"
