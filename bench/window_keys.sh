#!/usr/bin/env bash
# Whole-program figures of the everyday keys, printed, never asserted:
#   - Ctrl+Tab pressed → the next tab's page shown, beside Debian's Chromium
#     (a real window on the same display, rounds interleaved);
#   - a key typed in the find bar → "N of M" drawn, on a 1 MB page.
# Runs the real program (built with test hooks) on a private X display.
#   bench/window_keys.sh [path to talvio]     (default: build/test/talvio)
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
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
node "$root/bench/window_keys.bench.js"
