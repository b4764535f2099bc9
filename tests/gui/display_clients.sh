#!/usr/bin/env bash
# The virtual displays the tests run on take every client that comes, at any
# moment: short clients one after the other (the server alone between two of
# them), then four streams of them side by side, first on a display
# scripts/with-display starts, then on one of scripts/own-display. An X
# server that resets when its last client leaves refuses whoever connects
# during the reset, which failed a window test now and then.
# Each part runs for a few seconds rather than for a number of clients: a
# count took ten seconds on two free cores and ran into its two-minute limit
# on two cores shared with builds, while the seconds keep the whole test
# near twenty whatever the load. The streams side by side are what catch a
# resetting server, as one client arrives just when the last other one
# leaves: in their five seconds such a server refused 15 to 90 clients, on
# busy cores as on free ones, where the lockstep rounds of four that ran
# here before lost a few in a thousand, and now and then none.
#   tests/gui/display_clients.sh <source folder>
set -uo pipefail

seconds=5  # per part, on each display

# Short clients until second $1, one line each: taken or refused.
clients() {
  while [ "$SECONDS" -lt "$1" ]; do
    if xdpyinfo >/dev/null 2>&1; then echo taken; else echo refused; fi
  done
}

if [ "${1:-}" = --clients ]; then  # on the display: the clients themselves
  clients $((SECONDS + seconds)) >"$3.alone"
  end=$((SECONDS + seconds))
  for _ in 1 2 3 4; do clients "$end" & done >"$3.beside"
  wait
  alone=$(grep -c refused "$3.alone")
  beside=$(grep -c refused "$3.beside")
  echo "$2: $alone of $(wc -l <"$3.alone") clients refused one after the other," \
    "$beside of $(wc -l <"$3.beside") four side by side"
  [ $((alone + beside)) -eq 0 ]
  exit
fi

source_dir=${1:?usage: display_clients.sh <source folder>}
self=$(readlink -f "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
env -u DISPLAY "$source_dir/scripts/with-display" "$self" --clients with-display "$tmp/with" || status=1
"$source_dir/scripts/own-display" "$self" --clients own-display "$tmp/own" || status=1
exit $status
