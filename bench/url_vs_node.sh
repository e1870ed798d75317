#!/usr/bin/env bash
# Builds the URL benchmark and runs it and Node.js's own `new URL()` on the
# same inputs (the conformance table's), then prints the CPU time per URL of
# each and the ratio ours/Node (below 1: ours is faster). The two sides take
# turns five times and each keeps its best round, which steadies the figures
# on a machine shared with other work.
#   bench/url_vs_node.sh [build dir]     (default: build/bench-url)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-url}
table="$root/tests/data/urltestdata.json"
rounds=5

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVIO_BUILD_APP=OFF \
  -DTALVIO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target url_parse_bench >/dev/null

ours=()
theirs=()
for _ in $(seq "$rounds"); do
  ours+=("$("$build/bench/url_parse_bench" --benchmark_format=json --benchmark_min_time=0.5 2>/dev/null)")
  theirs+=("$(node "$root/bench/url_node.mjs" "$table" 0.5)")
done

OURS=$(printf '%s\n\x1e' "${ours[@]}") THEIRS=$(printf '%s\n' "${theirs[@]}") node --input-type=module -e '
const ours = process.env.OURS.split("\x1e").filter((t) => t.trim()).map((t) => JSON.parse(t));
const theirs = process.env.THEIRS.trim().split("\n").map((t) => JSON.parse(t));
const oursPerUrl = (name) => Math.min(...ours.map((run) => {
  const b = run.benchmarks.find((x) => x.name === name);
  return (b.cpu_time * { ns: 1, us: 1e3, ms: 1e6 }[b.time_unit]) / b.urls;
}));
const nodePerUrl = (kind) => Math.min(...theirs.map((run) => run[kind].ns_per_url));
const rows = [
  ["entries that parse", "BM_ParseValidEntries", "valid"],
  ["entries that fail", "BM_ParseFailingEntries", "failing"],
];
console.log("URL parsing, CPU time per URL (parse of base and input, href); Node " + process.version +
  "; best of " + ours.length + " rounds");
console.log("                        URLs    ours ns    Node ns   ours/Node");
for (const [label, benchmark, kind] of rows) {
  const mine = oursPerUrl(benchmark);
  const node = nodePerUrl(kind);
  console.log(label.padEnd(22) + String(theirs[0][kind].urls).padStart(6) + mine.toFixed(0).padStart(11) +
    node.toFixed(0).padStart(11) + (mine / node).toFixed(2).padStart(12));
}
'
