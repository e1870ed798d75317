'use strict';
// Drawing times of the category pages, the Popular AI Tools page, a removal
// with its redraw, and an accent change, in Chromium (the page-test harness
// with its fake bridge). Prints the median and the 90th percentile of each in
// milliseconds. Run: node bench/dashboard-pages.bench.js [rounds]

const { launchBrowser } = require('../tests/ui/lib/browser');
const { startStaticServer } = require('../tests/ui/lib/static-server');
const { FakeBridge } = require('../tests/ui/lib/fake-bridge');
const { FakeStore } = require('../tests/ui/lib/fake-store');
const { FakeWindows } = require('../tests/ui/lib/fake-windows');

const ROUNDS = Number(process.argv[2]) || 40;

// Runs in the page: times each action up to the layout it caused.
async function measure(rounds) {
  const run = async (action) => {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      const start = performance.now();
      await action(i);
      document.body.offsetHeight;
      times.push(performance.now() - start);
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))); // paint, untimed
    }
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(rounds / 2)], p90: times[Math.floor(rounds * 0.9)] };
  };
  const { catalog } = await import('./dashboard/catalog.js');
  const pages = await import('./dashboard/category-page.js');
  const popular = await import('./dashboard/popular-page.js');
  const hidden = await import('./dashboard/hidden-tools.js');
  const views = await import('./dashboard/views.js');
  const theme = await import('./dashboard/theme.js');
  const names = catalog.categories.map((g) => g.name);
  const result = {};
  result['category page'] = await run((i) => pages.showCategoryDetail(names[i % names.length]));
  result['Popular AI Tools page'] = await run(() => popular.showPopularTools());
  pages.showCategoryDetail(names[0]);
  const ids = catalog.categories[0].tools.map((t) => t.id);
  result['remove or add back, with the redraw'] = await run((i) => {
    const id = ids[i % ids.length];
    if (hidden.isToolHidden(id)) hidden.addBackTool(id);
    else hidden.hideTool(id);
    views.refreshCurrentView();
  });
  const presets = theme.ACCENT_PRESETS.map((p) => p.name);
  result['accent change'] = await run((i) => theme.applyAccent(presets[i % presets.length]));
  return result;
}

(async () => {
  const server = await startStaticServer();
  const browser = await launchBrowser(['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1']);
  try {
    const bridge = new FakeBridge();
    FakeStore.holding({ favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true })
      .install(bridge);
    new FakeWindows().install(bridge);
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    await bridge.attach(page);
    await page.goto(new URL('index.html', server.url).href);
    await page.waitForFunction(() => document.querySelector('#categoriesContainer > *'));
    const result = await page.evaluate(measure, ROUNDS);
    console.log(`Chromium ${browser.version()}, 1440 x 900, ${ROUNDS} rounds each`);
    for (const [name, { median, p90 }] of Object.entries(result)) {
      console.log(`${name.padEnd(40)} median ${median.toFixed(2)} ms   p90 ${p90.toFixed(2)} ms`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
})().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
