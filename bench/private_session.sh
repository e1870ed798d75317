#!/usr/bin/env bash
# Runs a command as the whole-program benchmarks run programs: a private home,
# its own X display (Xvfb) with openbox as window manager, and a private
# session bus, all gone afterwards.
#   bench/private_session.sh command [arguments]
set -euo pipefail
if [ "${TALVIO_BENCH_INSIDE:-}" != 1 ]; then
  scratch=$(mktemp -d /tmp/talvio-bench.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  # Every program the command starts gets the same home, display and bus.
  export TALVIO_BENCH_INSIDE=1 HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
  export XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
  export NO_AT_BRIDGE=1 GTK_A11Y=none
  status=0
  "$(dirname "$0")/../scripts/with-display" dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
"$@"
