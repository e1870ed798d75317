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
export TALVIO_BINARY=${2:-${TALVIO_BINARY:-$root/build/test/talvio}}
[ -x "$TALVIO_BINARY" ] || { echo "not executable: $TALVIO_BINARY (build with -DTALVIO_TEST_HOOKS=ON)" >&2; exit 1; }
export TALVIO_BEFORE_BINARY=${3:-}
[ -z "$TALVIO_BEFORE_BINARY" ] || [ -x "$TALVIO_BEFORE_BINARY" ] || { echo "not executable: $TALVIO_BEFORE_BINARY" >&2; exit 1; }
exec "$root/bench/private_session.sh" node "$root/bench/idle_cpu.bench.js" "${1:-3}"
