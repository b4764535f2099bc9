#!/usr/bin/env bash
# The virtual displays the tests run on take every client that comes, at any
# moment: short clients one after the other (the server alone between two of
# them) and several at once, first on a display scripts/with-display starts,
# then on one of scripts/own-display. An X server that resets when its last
# client leaves refuses whoever connects during the reset, which failed a
# window test now and then.
#   tests/gui/display_clients.sh <source folder>
set -uo pipefail

if [ "${1:-}" = --clients ]; then  # on the display: the clients themselves
  refused=0
  for _ in $(seq 1 1000); do
    xdpyinfo >/dev/null 2>&1 || refused=$((refused + 1))
  done
  for _ in $(seq 1 100); do
    for _ in 1 2 3 4; do (xdpyinfo >/dev/null 2>&1 || echo refused) & done
    wait
  done >"$3"
  refused=$((refused + $(grep -c refused "$3")))
  echo "$2: $refused of 1400 clients refused"
  [ "$refused" -eq 0 ]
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
