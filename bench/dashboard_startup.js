// Measures dashboard start-up in the real program; see dashboard_startup.sh.
// Prints figures only.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("../tests/e2e/lib/talvio");

const RUNS = Number(process.argv[2] || 10);
const MARK = "talvio:panels-drawn";
// Outside hosts (favicon service) go to a closed loopback port: no network.
const OFFLINE = { http_proxy: "http://127.0.0.1:9", https_proxy: "http://127.0.0.1:9" };

// A full layout: 30 rows a side, every slot filled with a catalog tool.
function fullState() {
  const catalog = JSON.parse(fs.readFileSync(path.join(__dirname, "../frontend/categories.json"), "utf8"));
  const rows = (side) => Array.from({ length: 30 }, (_, r) => ({
    id: `${side}-${r}`, name: `Row ${r + 1}`, collapsed: false,
    slots: Array.from({ length: 5 }, (_, s) => {
      const tool = catalog[(r * 5 + s) % catalog.length];
      return { id: tool.id, name: tool.name, url: tool.url, category: tool.category };
    }),
  }));
  return { favorites: {}, welcomeSeen: true, accent: "green-dark", revertedToLegacyFavorites: true,
           layout: { v: 2, left: rows("l"), right: rows("r") } };
}

async function once(seed) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-bench-dash-"));
  if (seed) {
    const store = path.join(data, "app.talvio.Talvio", "store");
    fs.mkdirSync(store, { recursive: true });
    fs.writeFileSync(path.join(store, "app_state.json"), JSON.stringify(seed));
  }
  const talvio = await launch({ env: { XDG_DATA_HOME: data, ...OFFLINE } });
  try {
    return await waitFor(() => talvio.eval("main",
      `const m = performance.getEntriesByName(${JSON.stringify(MARK)})[0]; return m ? m.startTime : null;`)
      .catch(() => null), { timeout: 60000, what: "both panels drawn" });
  } finally {
    await talvio.close();
    fs.rmSync(data, { recursive: true, force: true });
  }
}

function summary(label, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`${label}: median ${median.toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms, ` +
              `max ${sorted[sorted.length - 1].toFixed(1)} ms over ${values.length} runs`);
}

(async () => {
  const first = [];
  const full = [];
  const seed = fullState();
  for (let i = 0; i < RUNS; i++) {
    first.push(await once(null));
    full.push(await once(seed));
  }
  console.log("dashboard page start -> first frame with both panels drawn");
  summary("first start (no state file)", first);
  summary("60 rows, 300 tiles", full);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
