#!/usr/bin/env bash
# Memory of sleeping tools, printed, never asserted: total PSS of the program
# and every process it started, with the dashboard and 5 tool windows awake
# and with 4 of them asleep, beside one Chromium with the same dashboard and 5
# app windows in 5 profiles, and beside the engine's floor (bench/bare_engine:
# the same windows, each in a profile of its own, a one-line page where the
# dashboard is); and how long a sleeping tool takes to come back against its
# first open. Rounds interleave the programs.
#   bench/tool_sleep_memory.sh [rounds] [path to talvio] [path to a talvio before a change]
#   (default: 3 rounds, build/test/talvio, built with test hooks; with a
#   third build, every round runs it too and the figures are printed for both;
#   TALVIO_BARE_ENGINE: default bench/bare_engine beside the program)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TALVIO_BINARY=${2:-${TALVIO_BINARY:-$root/build/test/talvio}}
[ -x "$TALVIO_BINARY" ] || { echo "not executable: $TALVIO_BINARY (build with -DTALVIO_TEST_HOOKS=ON)" >&2; exit 1; }
export TALVIO_BARE_ENGINE=${TALVIO_BARE_ENGINE:-$(dirname "$TALVIO_BINARY")/bench/bare_engine}
[ -x "$TALVIO_BARE_ENGINE" ] || { echo "not executable: $TALVIO_BARE_ENGINE (built with the program)" >&2; exit 1; }
export TALVIO_BEFORE_BINARY=${3:-}
[ -z "$TALVIO_BEFORE_BINARY" ] || [ -x "$TALVIO_BEFORE_BINARY" ] || { echo "not executable: $TALVIO_BEFORE_BINARY" >&2; exit 1; }
exec "$root/bench/private_session.sh" node "$root/bench/tool_sleep_memory.bench.js" "${1:-3}"
