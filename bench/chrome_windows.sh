#!/usr/bin/env bash
# Whole-program figures of custom-chrome windows, printed, never asserted:
#   - open_tool_window until the first tab's view is shown, and until its page has loaded;
#   - switching tabs (activate until the tab is visible) in a window of 20 tabs;
#   - memory (PSS of the program and its web processes) added per tool window.
# Runs the real program (built with test hooks) on a private X display.
#   bench/chrome_windows.sh [path to talvio]     (default: build/test/talvio)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${TALVIO_BENCH_INSIDE:-}" != 1 ]; then
  export TALVIO_BINARY=${1:-${TALVIO_BINARY:-$root/build/test/talvio}}
  [ -x "$TALVIO_BINARY" ] || { echo "not executable: $TALVIO_BINARY (build with -DTALVIO_TEST_HOOKS=ON)" >&2; exit 1; }
  scratch=$(mktemp -d /tmp/talvio-bench.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  export TALVIO_BENCH_INSIDE=1 HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
  export XDG_CACHE_HOME="$scratch/home/.cache" NO_AT_BRIDGE=1 GTK_A11Y=none
  exec "$(dirname "$0")/../scripts/with-display" dbus-run-session -- "$0"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
sleep 0.5
node "$root/bench/chrome_windows.bench.js"
