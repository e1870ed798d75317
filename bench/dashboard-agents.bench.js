'use strict';
// Drawing times of the agents pages and the live tool search in Chromium
// (the page-test harness with its fake bridge): a task page from scratch, a
// chip switch, a filter change (grid only) and one keystroke of the search.
// Prints the median and the 90th percentile of each in milliseconds.
// Run: node bench/dashboard-agents.bench.js [rounds]

const { launchBrowser } = require('../tests/ui/lib/browser');
const { startStaticServer } = require('../tests/ui/lib/static-server');
const { FakeBridge } = require('../tests/ui/lib/fake-bridge');
const { FakeStore } = require('../tests/ui/lib/fake-store');
const { FakeWindows } = require('../tests/ui/lib/fake-windows');

const ROUNDS = Number(process.argv[2]) || 40;

// Runs in the page: times each action up to the next frame's layout.
function measure(rounds) {
  const run = async (action) => {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      const start = performance.now();
      await action(i);
      document.body.offsetHeight; // force the layout the action caused
      times.push(performance.now() - start);
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))); // paint, untimed
    }
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(rounds / 2)], p90: times[Math.floor(rounds * 0.9)] };
  };
  return import('./dashboard/agents-page.js').then(async ({ showAgentsTask }) => {
    const search = await import('./dashboard/tool-search.js');
    const detail = await import('./dashboard/detail-view.js');
    const result = {};
    result['agents page from the dropdown'] = await run((i) => showAgentsTask((i % 10) + 1, { fresh: true }));
    result['chip switch'] = await run(() => document.querySelectorAll('.ag-chip')[Math.floor(Math.random() * 10)].click());
    result['filter change (grid only)'] = await run(() => document.getElementById('agFilterAssisted').click());
    detail.hideCategoryDetail();
    const queries = ['a', 'ai', 'c', 'ch', 'chat', 'e', 'el', 'x', 'zz', 'tool'];
    result['live search keystroke'] = await run((i) => search.renderToolSearchResults(queries[i % queries.length]));
    return result;
  });
}

(async () => {
  const server = await startStaticServer();
  const browser = await launchBrowser(['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1']);
  try {
    const bridge = new FakeBridge();
    FakeStore.holding({ favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
      hiddenTools: ['agent-lindy', 'agent-zapier-agents'] }).install(bridge);
    new FakeWindows().install(bridge);
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    await bridge.attach(page);
    await page.goto(new URL('index.html', server.url).href);
    await page.waitForFunction(() => document.querySelector('#categoriesContainer > *') && document.getElementById('agentsDropdownBtn'));
    await page.evaluate(() => import('./dashboard/agents-data.js').then((m) => m.loadAiAgents()));
    const result = await page.evaluate(measure, ROUNDS);
    console.log(`Chromium ${browser.version()}, 1440 x 900, ${ROUNDS} rounds each`);
    for (const [name, { median, p90 }] of Object.entries(result)) {
      console.log(`${name.padEnd(32)} median ${median.toFixed(2).padStart(7)} ms   p90 ${p90.toFixed(2).padStart(7)} ms`);
    }
    await context.close();
  } finally {
    await browser.close();
    await server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
