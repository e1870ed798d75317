#!/usr/bin/env bash
# Dashboard start-up benchmark: time from the dashboard page's start to the
# first frame that shows both panels, in the real program, over repeated
# starts: a first start (no state file) and a start with a full 30-row state.
# Usage: bench/dashboard_startup.sh [runs]   (TALVIO_BINARY: a build with test
# hooks, default build/test/talvio). Runs its own Xvfb and session bus if needed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export TALVIO_BINARY=${TALVIO_BINARY:-$root/build/test/talvio}
runs=${1:-10}
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../scripts/with-display" dbus-run-session -- "$0" "$@"
fi
export NO_AT_BRIDGE=1
exec node "$here/dashboard_startup.js" "$runs"
