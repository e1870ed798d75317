"use strict";
// The start-up trace: TALVIO_TRACE_STARTUP=1 prints every point of a start,
// in order, up to the first frame with both dashboard panels; any other value
// prints nothing.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");

// In the order a start passes them. The load event comes after
// DOMContentLoaded too, but it waits for the tiles' icons and so may come
// before or after the first frame with both panels.
const POINTS = [
  "process start", "main()", "single-instance claim done", "configuration built", "toolkit ready",
  "main window created", "web view created", "web process launch", "main view load requested",
  "load started", "load committed", "DOMContentLoaded", "both panels drawn",
];

function tracePoints(stderr) {
  const points = new Map();
  for (const match of stderr.matchAll(/^talvio: startup (\S+) (.+)$/gm)) {
    assert.ok(!points.has(match[2]), `"${match[2]}" printed twice`);
    points.set(match[2], Number(match[1]));
  }
  return points;
}

// Whether the page has the trace's message channel.
const TRACE_CHANNEL = "return Boolean(window.webkit?.messageHandlers?.talvioTrace);";

const panelsShown = (talvio) => talvio.eval("main", `
  return document.querySelectorAll('#categoriesContainer .tool-box').length > 0 &&
         document.querySelectorAll('#favoritesContainer .favorite-slot.filled').length > 0;`);

test("TALVIO_TRACE_STARTUP=1 prints each point once, in order, up to both panels drawn", async () => {
  const talvio = await launch({ env: { TALVIO_TRACE_STARTUP: "1" } });
  try {
    await waitFor(() => talvio.stderr.includes(" both panels drawn\n") && talvio.stderr.includes(" load event\n"),
                  { what: "the last points" });
    const points = tracePoints(talvio.stderr);
    for (const point of [...POINTS, "load event", "navigation start", "first store_read answered"]) {
      assert.ok(Number.isFinite(points.get(point)), `"${point}" printed with a time`);
    }
    // The kernel keeps the process start in 10 ms steps.
    assert.ok(points.get("process start") <= points.get("main()") + 10);
    for (let i = 2; i < POINTS.length; i++) {
      assert.ok(points.get(POINTS[i - 1]) <= points.get(POINTS[i]), `${POINTS[i - 1]} before ${POINTS[i]}`);
    }
    assert.ok(points.get("DOMContentLoaded") <= points.get("load event"), "DOMContentLoaded before load event");
    assert.equal(await panelsShown(talvio), true);
    assert.equal(await talvio.eval("main", TRACE_CHANNEL), true);
    // The page's own mark, measured from its navigation start, is what the trace reports.
    const mark = await talvio.eval("main", "return performance.getEntriesByName('talvio:panels-drawn')[0].startTime;");
    const reported = points.get("both panels drawn") - points.get("navigation start");
    assert.ok(Math.abs(reported - mark) < 2, `trace ${reported} ms, page mark ${mark} ms`);
  } finally {
    await talvio.close();
  }
});

// The state file was read while the web process came up; the main window's
// page gets it with the page instead of asking for it once it runs.
test("the first store_read is answered before the main page starts loading", async () => {
  const talvio = await launch({ env: { TALVIO_TRACE_STARTUP: "1" } });
  try {
    await waitFor(() => talvio.stderr.includes(" both panels drawn\n"), { what: "the last point" });
    const points = tracePoints(talvio.stderr);
    assert.ok(points.get("first store_read answered") <= points.get("main view load requested"),
              `store_read at ${points.get("first store_read answered")}, load requested at ${points.get("main view load requested")}`);
    assert.equal(await panelsShown(talvio), true);
  } finally {
    await talvio.close();
  }
});

for (const value of ["true", "0", ""]) {
  test(`TALVIO_TRACE_STARTUP=${JSON.stringify(value)} prints no trace`, async () => {
    const talvio = await launch({ env: { TALVIO_TRACE_STARTUP: value } });
    try {
      await waitFor(() => panelsShown(talvio), { what: "both panels" });
      await waitFor(() => talvio.eval("main", "return performance.getEntriesByName('talvio:panels-drawn').length > 0;"),
                    { what: "the panels-drawn mark" });
      assert.doesNotMatch(talvio.stderr, /talvio: startup/);
      assert.equal(await talvio.eval("main", TRACE_CHANNEL), false);
    } finally {
      await talvio.close();
    }
  });
}
