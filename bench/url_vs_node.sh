#!/usr/bin/env bash
# Builds the URL benchmark and runs it and Node.js's own `new URL()` on the
# same inputs (the conformance table's), one after the other, then prints the
# CPU time per URL of each and the ratio ours/Node (below 1: ours is faster).
#   bench/url_vs_node.sh [build dir]     (default: build/bench-url)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-url}
table="$root/tests/data/urltestdata.json"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVIO_BUILD_APP=OFF \
  -DTALVIO_BUILD_TESTS=OFF -DTALVIO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target url_parse_bench >/dev/null

ours=$("$build/bench/url_parse_bench" --benchmark_format=json --benchmark_min_time=2 2>/dev/null)
node_result=$(node "$root/bench/url_node.mjs" "$table" 2)

OURS="$ours" NODE_RESULT="$node_result" node --input-type=module -e '
const ours = JSON.parse(process.env.OURS);
const theirs = JSON.parse(process.env.NODE_RESULT);
const perUrl = (name) => {
  const b = ours.benchmarks.find((x) => x.name === name);
  return (b.cpu_time * { ns: 1, us: 1e3, ms: 1e6 }[b.time_unit]) / b.urls;
};
const rows = [
  ["entries that parse", perUrl("BM_ParseValidEntries"), theirs.valid],
  ["entries that fail", perUrl("BM_ParseFailingEntries"), theirs.failing],
];
console.log("URL parsing, CPU time per URL (parse of base and input, href); Node " + process.version);
console.log("                        URLs    ours ns    Node ns   ours/Node");
for (const [label, mine, node] of rows) {
  console.log(label.padEnd(22) + String(node.urls).padStart(6) + mine.toFixed(0).padStart(11) +
    node.ns_per_url.toFixed(0).padStart(11) + (mine / node.ns_per_url).toFixed(2).padStart(12));
}
'
