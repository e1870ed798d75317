#!/usr/bin/env bash
# Crash test of the state file: the program is killed (SIGKILL) at random
# moments while two of its windows save in a loop, again and again on one data
# folder. After every kill the state file must parse, be app state and hold
# every save that was acknowledged before the kill. Prints the figures; exits
# non-zero when any check failed. Takes minutes, so it is not part of scripts/test.
# Usage: bench/store_crash.sh [kills]   (default 200; TALVIO_BINARY: a build with
# test hooks, default build/test/talvio). Runs its own Xvfb and session bus if needed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export TALVIO_BINARY=${TALVIO_BINARY:-$root/build/test/talvio}
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../scripts/with-display" dbus-run-session -- "$0" "$@"
fi
export NO_AT_BRIDGE=1 GTK_A11Y=none
exec node "$here/store_crash.js" "${1:-200}"
