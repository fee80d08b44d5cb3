#!/usr/bin/env bash
# cmake --install puts the five programs, their compressed manual pages, the
# README and the user's guide with its picture where GNUInstallDirs says, and
# nothing else; the installed programs then run the sample.
#   install_test.sh CMAKE BUILD_DIR SCRATCH BINDIR MANDIR DOCDIR SOURCE_DIR VERSION
set -euo pipefail
cmake="$1" build="$2" scratch="$3" bindir="$4" mandir="$5" docdir="$6" source_dir="$7" version="$8"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
prefix="$scratch/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$scratch/install.log")"

expected=()
for program in lptview physical quendix stockdb stockgen; do
  expected+=("$bindir/$program" "$mandir/man1/$program.1.gz")
  [ -x "$prefix/$bindir/$program" ] || fail "$bindir/$program is not executable"
  gzip -t "$prefix/$mandir/man1/$program.1.gz" || fail "$mandir/man1/$program.1.gz is no gzip file"
  gzip -dc "$prefix/$mandir/man1/$program.1.gz" | grep -q "^\.TH " || fail "$program.1.gz holds no manual page"
done
for document in README.md doc/user-guide.md doc/physical-page1.png; do
  name="$(basename "$document")"
  expected+=("$docdir/$name")
  cmp -s "$source_dir/$document" "$prefix/$docdir/$name" || fail "$docdir/$name is not $document"
done

installed="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
wanted="$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)"
[ "$installed" = "$wanted" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$wanted") <(echo "$installed") || true)"

"$here/run_sample.sh" "$prefix/$bindir" "$prefix/$mandir" "$scratch/sample" "$version"
echo "install: $(wc -l <<<"$installed") files under $prefix"
