#!/usr/bin/env bash
# Processor time of a site tab's web process while a page streams 20,000
# words into itself after the person pressed Enter, with the activity
# observer (this build) and without it (a build from before it), printed with
# their ratio, never asserted (the goal is at most 1.05).
#   bench/activity_observer.sh [rounds] [path to talvio] [path to a talvio without the observer]
#   (default: 5 rounds, build/test/talvio; both built with test hooks)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TALVIO_BINARY=${2:-${TALVIO_BINARY:-$root/build/test/talvio}}
export TALVIO_BEFORE_BINARY=${3:-${TALVIO_BEFORE_BINARY:-}}
for binary in "$TALVIO_BINARY" "$TALVIO_BEFORE_BINARY"; do
  [ -x "$binary" ] || { echo "not executable: '$binary' (give both builds, with -DTALVIO_TEST_HOOKS=ON)" >&2; exit 1; }
done
exec "$root/bench/private_session.sh" node "$root/bench/activity_observer.bench.js" "${1:-5}"
