#!/usr/bin/env bash
# A key held down past the X server's repeat delay types one letter on the
# displays the tests run on: xdotool's release of a key can come that late
# on a loaded machine, and with the server's auto-repeat on, the key typed
# itself again.
#   tests/gui/display_keys.sh <source folder> <held_key_probe>
set -uo pipefail
source_dir=${1:?usage: display_keys.sh <source folder> <held_key_probe>}
probe=${2:?usage: display_keys.sh <source folder> <held_key_probe>}
if [ ! -x "$probe" ]; then
  echo "display_keys.sh: no probe at $probe (target held_key_probe)" >&2
  exit 1
fi
status=0
for display in with-display own-display; do
  presses=$(env -u DISPLAY "$source_dir/scripts/$display" "$probe" 1500)
  echo "$display: a key held 1.5 s typed $presses letter(s)"
  [ "$presses" = 1 ] || status=1
done
exit $status
