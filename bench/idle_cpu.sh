#!/usr/bin/env bash
# Processor time while nothing happens, printed, never asserted: the program
# (its own process and every web and network process it started) with the
# dashboard and 5 tool windows open, beside Chromium with the same dashboard
# and 5 app windows in 5 profiles, each left alone for 30 s after settling;
# given as seconds of processor time per idle minute, from /proc/PID/stat.
# Rounds interleave the programs.
#   bench/idle_cpu.sh [rounds] [path to talvio] [path to a talvio before a change]
#   (default: 3 rounds, build/test/talvio, built with test hooks; with a third
#   build, every round runs it too and both are printed with their ratios)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${TALVIO_BENCH_INSIDE:-}" != 1 ]; then
  export TALVIO_BINARY=${2:-${TALVIO_BINARY:-$root/build/test/talvio}}
  [ -x "$TALVIO_BINARY" ] || { echo "not executable: $TALVIO_BINARY (build with -DTALVIO_TEST_HOOKS=ON)" >&2; exit 1; }
  export TALVIO_BEFORE_BINARY=${3:-}
  [ -z "$TALVIO_BEFORE_BINARY" ] || [ -x "$TALVIO_BEFORE_BINARY" ] || { echo "not executable: $TALVIO_BEFORE_BINARY" >&2; exit 1; }
  scratch=$(mktemp -d /tmp/talvio-bench.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  # Both programs get the same private home, display and session bus.
  export TALVIO_BENCH_INSIDE=1 HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
  export XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
  export NO_AT_BRIDGE=1 GTK_A11Y=none
  status=0
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
node "$root/bench/idle_cpu.bench.js" "${1:-3}"
