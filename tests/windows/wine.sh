# Sourced by the scripts that run the Windows programs under Wine (the
# tests in this folder, tools/build-windows.sh, bench/wine.sh), with
# WINEPREFIX and WINEDEBUG set: what each of them needs before its first
# program and after its last.
#
# $wine: the Wine that runs a 64-bit program, Debian's own where it is
# installed, else the first on the PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"

# enter_work [CLEANUP]: a fresh directory, $work, as the working directory.
# At the script's exit CLEANUP (a command of the caller's) runs, then
# stop_wine, and the directory goes with all in it, what a case made
# read-only too; KEEP_WORK set keeps it, to look into.
enter_work() {
  work="$(mktemp -d)"
  work_cleanup="${1:-}"
  trap leave_work EXIT
  cd "$work"
}
leave_work() {
  [ -z "$work_cleanup" ] || "$work_cleanup"
  stop_wine
  [ -n "${KEEP_WORK:-}" ] || { chmod -R u+w "$work"; rm -rf "$work"; }
}

# fail WHAT: one more of $failures, said on standard error after the
# test's name ($test_name) and the case's ($case_name). The script ends with
# exit 1 where failures is not 0.
failures=0
fail() {
  failures=$((failures + 1))
  echo "$test_name: $case_name: $*" >&2
}

# start_wine DIR brings the prefix up with one program alone. Wine makes or
# updates a prefix on a first start and says so on stderr; and Debian's Wine
# sets up a new server directory without a lock, so that a second program
# started meanwhile fails ("fixed a temporary directory error, please try
# running the same command again"), as two tests started side by side did.
# Then one program waits for a key, on a FIFO in DIR, until stop_wine: the
# server and its services stay up between the runs instead of starting
# again, and every later program joins them.
start_wine() {
  "$wine" wineboot --init >/dev/null 2>&1 </dev/null ||
    "$wine" wineboot --init >/dev/null 2>&1 </dev/null || true
  rm -f "$1/wine-keepalive"
  mkfifo "$1/wine-keepalive"
  "$wine" cmd /c pause <"$1/wine-keepalive" >/dev/null 2>&1 &
  wine_keeper=$!
  exec 3>"$1/wine-keepalive"
}

# stop_wine: the waiting program gets its key, the end of the FIFO, and
# ends. A child that inherited the FIFO (a server the script started) would
# hold that end back, so it is given five seconds and then ended.
stop_wine() {
  exec 3>&- || true
  if [ -n "${wine_keeper:-}" ]; then
    for _ in $(seq 50); do
      kill -0 "$wine_keeper" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wine_keeper" 2>/dev/null || true
    wait "$wine_keeper" 2>/dev/null || true
  fi
  wine_keeper=
}
