#!/usr/bin/env bash
# Every program has a manual page that mandoc finds nothing wrong with (style
# included), that man renders without a warning, whose NAME line makes a
# whatis entry, that carries the project's version, and that gives the
# options the program's table holds (OPTION_LIST, tests/tools/option_list.cc,
# lists them), no more and no fewer.
#   manual_pages_test.sh MAN_SOURCE_DIR VERSION OPTION_LIST PROGRAM...
set -uo pipefail
dir="$1" version="$2" option_list="$3"
shift 3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for program in "$@"; do
  page="$dir/$program.1"
  if [ ! -f "$page" ]; then
    fail "$program has no manual page $page"
    continue
  fi
  lint="$(mandoc -T lint -W style "$page" 2>&1)" || fail "mandoc -T lint exits non-zero on $page"
  [ -z "$lint" ] || fail "mandoc -T lint on $page:"$'\n'"$lint"

  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)" ||
    fail "man -l exits non-zero on $page"
  [ -z "$warnings" ] || fail "man --warnings on $page:"$'\n'"$warnings"

  upper="$(tr '[:lower:]' '[:upper:]' <<<"$program")"
  grep -q "^\.TH $upper 1 [0-9-]* \"stock-reports $version\" " "$page" ||
    fail "$page: its .TH line does not name stock-reports $version"
  # lexgrog reads the NAME section as whatis and apropos will.
  whatis="$(lexgrog "$page" 2>/dev/null)"
  grep -q ": \"$program - .\+\"$" <<<"$whatis" || fail "$page: no whatis entry for $program: $whatis"

  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\?$section\"\?$" "$page" || fail "$page has no $section section"
  done
done

# The report programs' pages tell what a store code means and what to do.
for program in quendix physical; do
  page="$dir/$program.1"
  [ -f "$page" ] || continue
  for section in KEYS ENVIRONMENT FILES DIAGNOSTICS; do
    grep -q "^\.SH $section$" "$page" || fail "$page has no $section section"
  done
  for code in 100 101 1003 1004 1005 1006 1007 1008 1009 1010; do
    grep -q "^\.B $code$" "$page" || fail "$page does not explain store code $code"
  done
  for variable in STOCK_LPT1 STOCK_DRIVE_C STOCK_SPEAKER STOCK_SCREEN_DUMP STOCK_COUNTERS; do
    grep -q "$variable" "$page" || fail "$page does not mention $variable"
  done
  grep -q 'stockdb rebuild' "$page" || fail "$page does not name stockdb rebuild"
done

# A page's section .SH NAME, its subsection .SS NAME, and in its SYNOPSIS
# the paragraph of one stockdb command.
section() { awk -v want="$2" '/^\.SH /{name = substr($0, 5); gsub(/"/, "", name); on = name == want; next} on' "$1"; }
subsection() { awk -v want="$2" '/^\.S[HS] /{on = $1 == ".SS" && substr($0, 5) == want; next} on' "$1"; }
command_synopsis() { section "$1" SYNOPSIS | awk -v want=".B stockdb $2" '$0 == want {on = 1} /^\.(PP|br)$/ {on = 0} on'; }
# Whether roff TEXT names SPELLING (written \-\-name), whole.
mentions() { grep -qE -- "$(sed 's/-/\\\\-/g' <<<"$2")([^-A-Za-z0-9\\]|\$)" <<<"$1"; }
# The options the .TP items of roff text on standard input begin with.
items() { awk 'previous == ".TP" {print} {previous = $0}' | grep -oE '\\-(\\-)?[A-Za-z0-9]+(\\-[A-Za-z0-9]+)*' | sed 's/\\-/-/g'; }

# Every spelling in a table begins an item under OPTIONS (a stockdb
# command's an item of its own .SS, or under OPTIONS for what every
# command takes; "--", which ends the options, is at least named there),
# and one that --help shows is in the SYNOPSIS (a command's in its
# paragraph there); every option an item there begins with is in the table.
listed="$("$option_list")" || fail "$option_list: exit status $?"
while read -r page scope; do
  file="$dir/$page.1"
  [ -f "$file" ] || continue
  if [ "$scope" = - ]; then
    described="$(section "$file" OPTIONS)"
    own="$(items <<<"$described")"
    named="$own"
    synopsis="$(section "$file" SYNOPSIS)"
    where="under OPTIONS" whose="$page"
  else
    described="$(subsection "$file" "$scope")"
    own="$(items <<<"$described")"
    named="$own"$'\n'"$(section "$file" OPTIONS | items)"
    synopsis="$(command_synopsis "$file" "$scope")"
    where="under .SS $scope or OPTIONS" whose="$page $scope"
  fi
  spellings=()
  while read -r _ _ spelling kind; do
    spellings+=("$spelling")
    if [ "$kind" = ends ]; then
      mentions "$described" "$spelling" || fail "$file: $whose's $spelling is not named $where"
    else
      grep -qxF -- "$spelling" <<<"$named" || fail "$file: $whose's option $spelling begins no item $where"
    fi
    [ "$kind" != shown ] || mentions "$synopsis" "$spelling" || fail "$file: $whose's option $spelling is not in its SYNOPSIS"
  done < <(grep "^$page $scope " <<<"$listed")
  if [ "$scope" = - ]; then
    # What every command of the page takes is an item under OPTIONS too.
    commands="$(awk -v page="$page" '$1 == page && $2 != "-" {print $2}' <<<"$listed" | sort -u | wc -l)"
    while read -r spelling; do
      spellings+=("$spelling")
    done < <(awk -v page="$page" '$1 == page && $2 != "-" {print $3}' <<<"$listed" | sort | uniq -c |
             awk -v n="$commands" 'n > 0 && $1 == n {print $2}')
  fi
  while read -r item; do
    [[ " ${spellings[*]} " == *" $item "* ]] || fail "$file: $item, an item $where, is no option of $whose"
  done < <(grep . <<<"$own")
done < <(cut -d' ' -f1,2 <<<"$listed" | awk '!seen[$0]++')

((failures == 0)) || exit 1
echo "manual pages: $# checked"
