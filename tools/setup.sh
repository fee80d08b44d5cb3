#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#   tools/setup.sh build   what building the programs and tools needs
#   tools/setup.sh         that, and what the tests need (the default)
#   tools/setup.sh windows what the Windows build and its tests under Wine need
set -euo pipefail

# The compiler and build tools; cairo and the font for lptview and the
# printed pages, SQLite for stockdb, libcups for the programs' printer:NAME.
build=(cmake ninja-build g++ make pkg-config libcairo2-dev fonts-dejavu-core libsqlite3-dev libcups2-dev)
# GoogleTest; faketime pins the clock; poppler reads PDFs back; a real cupsd
# and lp print; mandoc and lintian check the manual pages and the package;
# dosfstools, mtools and fdisk make the disk images; clang-tidy checks the
# naming rule.
tests=(googletest libgtest-dev libgmock-dev faketime poppler-utils cups cups-client mandoc lintian
       dosfstools mtools fdisk clang-tidy)

# mingw-w64 (posix threads) cross-compiles for Windows; Wine runs what it
# built; GoogleTest's sources are built for the target; npm fetches SQLite's
# (cmake/sqlite.cmake; a Node.js with an npm of its own will do). NSIS makes
# the installer, mandoc and col (bsdextrautils) the manual pages as text,
# cmark-gfm the user guide as a web page, zip the archive, unzip reads it
# back in the test, python3 reads the Start menu's shortcuts. The comparisons with the
# Linux build make a disk image with dosfstools and mtools, and read
# exported SQLite databases with sqlite3. A cupsd of the test's own is the
# spooler Wine prints to; Ghostscript and poppler read its PostScript jobs
# back as pages of text. The console tests open Wine's console windows on
# a virtual display (Xvfb), find the programs' processes (procps), check
# the screens with python3 and take pictures of the display (xwd from
# x11-apps, made PNG by netpbm).
windows=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest nsis mandoc bsdextrautils
         cmark-gfm zip unzip dosfstools mtools sqlite3 cups cups-client ghostscript poppler-utils
         xvfb x11-apps netpbm procps python3)

packages=("${build[@]}")
case "${1:-tests}" in
  build) ;;
  tests) packages+=("${tests[@]}") ;;
  windows)
    packages=("${windows[@]}")
    command -v npm >/dev/null || packages+=(npm) ;;
  *) echo "usage: $0 [build|tests|windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
