# Sourced by the scripts that run Windows programs under Wine, once $wine
# and WINEPREFIX are set.
#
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
