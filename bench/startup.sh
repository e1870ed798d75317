#!/usr/bin/env bash
# Start-up benchmark: time from process start to the main page's "load
# finished", over repeated cold starts (a fresh data folder each time), and
# the peak memory (PSS) of the program plus its web and network processes.
# Usage: bench/startup.sh [runs]   (TALVIO_BINARY: a build with test hooks,
# default build/h-shell/talvio). Runs its own Xvfb and session bus if needed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export TALVIO_BINARY=${TALVIO_BINARY:-$root/build/h-shell/talvio}
runs=${1:-10}
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../scripts/with-display" dbus-run-session -- "$0" "$@"
fi
export NO_AT_BRIDGE=1
exec node "$here/startup.js" "$runs"
