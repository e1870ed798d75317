#!/usr/bin/env bash
# Start-up side by side with the engine's floor and with Chromium, rounds
# interleaved: the program from exec to the first frame with both dashboard
# panels drawn (first start, full state, bad state files, warm), the bare
# engine (bench/bare_engine.c) and Chromium --app to the load event of a
# one-line loopback page, and Chromium --app to the same panels of the
# dashboard served over loopback; prints medians, processor time and paired
# ratios. Usage: bench/startup_vs_chromium.sh [rounds]
# (TALVIO_BINARY: default build/test/talvio, TALVIO_BARE_ENGINE beside it in
# bench/; TALVIO_BEFORE_BINARY: another
# build to start in the same rounds, for a before/after pair; TALVIO_BENCH_ONLY:
# the variants to run, comma-separated, e.g. talvio,talvio-before). Runs its own
# Xvfb and session bus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export TALVIO_BINARY=${TALVIO_BINARY:-$root/build/test/talvio}
export TALVIO_BARE_ENGINE=${TALVIO_BARE_ENGINE:-$(dirname "$TALVIO_BINARY")/bench/bare_engine}
rounds=${1:-5}
if [ -z "${TALVIO_BENCH_INSIDE:-}" ]; then
  scratch=$(mktemp -d /tmp/talvio-bench.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  # Both programs get the same private home, display and session bus.
  export TALVIO_BENCH_INSIDE=1 HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
  export XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
  export NO_AT_BRIDGE=1 GTK_A11Y=none
  status=0
  "$(dirname "$0")/../scripts/with-display" dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi
exec node "$here/startup_vs_chromium.js" "$rounds"
