#!/usr/bin/env bash
# Builds the Debian package stock-reports (the five programs, their manual
# pages, the README and the user's guide) from a Release build of its own,
# and checks it with lintian. Prints the path of the .deb and what lintian
# said; exits 1 when lintian finds an error.
#
#   tools/package.sh [--build-dir DIR] [--output-dir DIR] [--no-lintian]
#
#   --build-dir DIR   where to configure and build (default build-package/);
#                     kept, so a second run only rebuilds what changed
#   --output-dir DIR  where the .deb goes (default: the build directory)
#   --no-lintian      leave the check to the caller
#
# STOCK_MAINTAINER overrides the Maintainer field ("Name <address>");
# SOURCE_DATE_EPOCH, when set, dates the changelog entry.
set -euo pipefail
umask 022

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$source_dir/build-package"
output_dir=""
run_lintian=1
while (($#)); do
  case "$1" in
    --build-dir) build_dir="${2:?--build-dir needs a directory}"; shift 2 ;;
    --output-dir) output_dir="${2:?--output-dir needs a directory}"; shift 2 ;;
    --no-lintian) run_lintian=0; shift ;;
    -h|--help) sed -n '2,16s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "package.sh: unknown argument $1 (--help tells the options)" >&2; exit 2 ;;
  esac
done
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"
output_dir="${output_dir:-$build_dir}"
mkdir -p "$output_dir"
output_dir="$(cd "$output_dir" && pwd)"

. "$source_dir/packaging/contents.sh"
maintainer="${STOCK_MAINTAINER:-Stock reports maintainers <maintainers@users.noreply.c-seed-c131a76d.example>}"

for tool in cmake ninja strip dpkg-deb dpkg-shlibdeps dpkg-buildflags gzip; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
if ((run_lintian)) && ! command -v lintian >/dev/null; then
  echo "package.sh: lintian is missing (tools/setup.sh installs it)" >&2
  exit 1
fi

# Debian's hardening flags, as a Debian build would use them. CMake reads no
# CPPFLAGS, so the preprocessor's go with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(cd "$source_dir" && dpkg-buildflags --get CPPFLAGS) $(cd "$source_dir" && dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

echo "package.sh: building in $build_dir" >&2
CXXFLAGS="$cxxflags" LDFLAGS="$ldflags" cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DSTOCK_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
# Only what the package holds: the test-only tools need not be built.
cmake --build "$build_dir" -j "$(nproc)" --target "${programs[@]}" manual_pages >/dev/null

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
architecture="$(dpkg --print-architecture)"
docdir="$(sed -n 's/^CMAKE_INSTALL_DOCDIR:PATH=//p' "$build_dir/CMakeCache.txt")"
if [ -z "$version" ] || [ "$docdir" != "share/doc/$package" ]; then
  echo "package.sh: the build says version '$version', documentation in '$docdir'" >&2
  exit 1
fi

stage="$build_dir/stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build_dir" >/dev/null
# Stripped as a Debian build strips them: no symbols, no compiler notes.
for program in "${programs[@]}"; do
  strip --remove-section=.comment --remove-section=.note "$stage/usr/bin/$program"
done

doc="$stage/usr/share/doc/$package"
date_rfc2822="$(date -R ${SOURCE_DATE_EPOCH:+-d "@$SOURCE_DATE_EPOCH"})"
# The project is its own packager: a native package, whose changelog is
# changelog.gz in the Debian format.
cat >"$build_dir/changelog" <<EOF
$package ($version) unstable; urgency=medium

  * The inventory listing (quendix) and the physical inventory report
    (physical), with the print preview (lptview), the database tool
    (stockdb), the sample generator (stockgen) and their manual pages.

 -- $maintainer  $date_rfc2822
EOF
gzip -9n -c "$build_dir/changelog" >"$doc/changelog.gz"

# No licence has been chosen for the project yet: until one is, the package
# says so rather than grant one.
cat >"$doc/copyright" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $package
Upstream-Contact: $maintainer

Files: *
Copyright: $(date -u ${SOURCE_DATE_EPOCH:+-d "@$SOURCE_DATE_EPOCH"} +%Y) The $package authors
License: all-rights-reserved
 All rights reserved. No licence to copy, modify or distribute this
 software is granted beyond what the law allows.
EOF

# The libraries the programs link, as dpkg-shlibdeps finds them; it wants a
# debian/control to read, which a binary-only build does not have.
shlibs_dir="$build_dir/shlibdeps"
rm -rf "$shlibs_dir"
mkdir -p "$shlibs_dir/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$shlibs_dir/debian/control"
binaries=()
for program in "${programs[@]}"; do binaries+=("$stage/usr/bin/$program"); done
shlib_depends="$(cd "$shlibs_dir" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
if [ -z "$shlib_depends" ]; then
  echo "package.sh: dpkg-shlibdeps found no libraries" >&2
  exit 1
fi
# libcups, through which the programs print to the spooler's printers, is
# among the libraries found. lptview and the printed pages draw with DejaVu
# Sans Mono, which no library names. stockdb writes into disk images through
# mtools: only that needs it, so it is recommended, not required.
depends="$shlib_depends, fonts-dejavu-core"

installed_size="$(du -sk --apparent-size "$stage" | cut -f1)"
mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $architecture
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Recommends: mtools
Section: utils
Priority: optional
Description: stock inventory listing and physical inventory reports
 Two report programs over a single-user stock database of fixed-length
 records and B-tree indexes: quendix prints the inventory listing (code,
 description, type, quantity on hand and unit of every item, by type, code
 or description), and physical prints the physical inventory report (every
 item by type, with group totals, a grand total and the total adjustment
 quantity). Both print to an Epson-compatible printer stream: a file, a
 device, a command, or a CUPS printer, drawn page by page or as it is.
 .
 Also included: lptview, a print preview of such streams as PDF, PNG or
 text; stockdb, which checks, rebuilds the indexes of, and exports (CSV,
 JSON Lines, SQLite) a stock database; and stockgen, which writes sample
 databases.
EOF
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$output_dir/${package}_${version}_${architecture}.deb"
rm -f "$deb"
dpkg-deb --root-owner-group --build "$stage" "$deb" >/dev/null
echo "package: $deb"

((run_lintian)) || exit 0
status=0
findings="$(lintian --fail-on error "$deb" 2>&1)" || status=$?
[ -z "$findings" ] || echo "$findings"
errors="$(grep -c '^E:' <<<"$findings" || true)"
warnings="$(grep -c '^W:' <<<"$findings" || true)"
echo "lintian: $errors errors, $warnings warnings"
if ((status != 0 || errors != 0)); then exit 1; fi
