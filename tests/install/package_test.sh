#!/usr/bin/env bash
# The Debian package: tools/package.sh builds it (in a build directory kept
# between runs, so only the first run compiles everything); its control
# fields name the run-time dependencies; unpacked into a scratch root it
# holds stripped programs, the manual pages, the README, the user's guide
# and its picture, copyright and changelog, and the unpacked programs run the sample; lintian finds no
# error in it.
#   package_test.sh SOURCE_DIR WORK_DIR VERSION
set -euo pipefail
source_dir="$1" work="$2" version="$3"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
package=stock-reports

mkdir -p "$work"
"$source_dir/tools/package.sh" --build-dir "$work/build" --output-dir "$work" --no-lintian >"$work/package.log" 2>&1 ||
  fail "tools/package.sh: $(cat "$work/package.log")"
deb="$(sed -n 's/^package: //p' "$work/package.log")"
[ -f "$deb" ] || fail "tools/package.sh names no package: $(cat "$work/package.log")"
[ "$(basename "$deb")" = "${package}_${version}_$(dpkg --print-architecture).deb" ] || fail "the package is named $deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
for name in Maintainer Section Priority Installed-Size Description; do
  [ -n "$(field "$name")" ] || fail "no $name field"
done
depends="$(field Depends)"
for library in libc6 libstdc++6 libgcc-s1 libcairo2 libcups2 libsqlite3-0 fonts-dejavu-core; do
  grep -q "\(^\|, \)$library\( (\|,\|$\)" <<<"$depends" || fail "Depends does not name $library: $depends"
done
[ "$(field Recommends)" = "mtools" ] || fail "Recommends: $(field Recommends), not mtools (stockdb writes into disk images with it)"

root="$work/root"
rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/$package"
for file in README.md user-guide.md physical-page1.png copyright changelog.gz; do
  [ -s "$doc/$file" ] || fail "the package has no /usr/share/doc/$package/$file"
done
for document in README.md doc/user-guide.md doc/physical-page1.png; do
  cmp -s "$source_dir/$document" "$doc/$(basename "$document")" || fail "the packaged $(basename "$document") is not $document"
done
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^$package ($version) " || fail "the changelog is not of $package $version"
. "$source_dir/packaging/contents.sh"
for program in "${programs[@]}"; do
  binary="$root/usr/bin/$program"
  [ -x "$binary" ] || fail "the package has no /usr/bin/$program"
  if readelf -S "$binary" | grep -q '\.symtab\|\.debug_'; then fail "/usr/bin/$program is not stripped"; fi
done
for tool in mkindex storewalk floor; do
  [ ! -e "$root/usr/bin/$tool" ] || fail "the package holds the test tool $tool"
done

"$here/run_sample.sh" "$root/usr/bin" "$root/usr/share/man" "$work/sample" "$version"

findings="$(lintian --fail-on error "$deb" 2>&1)" || fail "lintian:"$'\n'"$findings"
if grep -q '^E:' <<<"$findings"; then fail "lintian:"$'\n'"$findings"; fi
echo "$findings"
echo "package: $deb passes lintian with $(grep -c '^W:' <<<"$findings" || true) warnings"
