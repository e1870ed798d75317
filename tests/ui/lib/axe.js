'use strict';
// axe-core (from the npm lock file) run inside a page. Only violations of
// impact "serious" or "critical" count; a rule switched off must be named
// with its reason by the caller.

const fs = require('node:fs');

const AXE_SOURCE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const COUNTED = new Set(['serious', 'critical']);

// options.disabled: { ruleId: 'why it does not apply here' }; exempt:
// { ruleId: { selector: 'why' } } leaves those elements out of one rule; fakeClock: the
// page's timers run on a paused fake clock, which is moved on while axe works.
// Returns the counted violations as { id, impact, help, targets }.
async function axeViolations(page, { include = null, disabled = {}, exempt = {}, fakeClock = false } = {}) {
  const reasons = [...Object.entries(disabled), ...Object.values(exempt).flatMap((e) => Object.entries(e))];
  for (const [what, why] of reasons) {
    if (typeof why !== 'string' || why.trim() === '') throw new Error(`${what} is left out without a reason`);
  }
  const exemptSelectors = Object.fromEntries(Object.entries(exempt).map(([rule, e]) => [rule, Object.keys(e)]));
  // Colours are judged as they end up, not halfway through a fade.
  await page.evaluate(() => {
    for (const a of document.getAnimations()) {
      if (a.effect?.getComputedTiming().iterations !== Infinity) a.finish();
    }
  });
  const loaded = await page.evaluate(() => typeof window.axe === 'object');
  if (!loaded) await page.evaluate(AXE_SOURCE);
  let done = false;
  const running = page.evaluate(async ({ include, rules, exemptSelectors }) => {
    const context = include ? { include: [include] } : document;
    const r = await window.axe.run(context, { rules, resultTypes: ['violations'] });
    const exempted = (rule, node) => (exemptSelectors[rule] ?? []).some((sel) =>
      node.target.length === 1 && document.querySelector(node.target[0])?.matches(sel));
    return r.violations.map((v) => ({
      id: v.id, impact: v.impact, help: v.help,
      targets: v.nodes.filter((n) => !exempted(v.id, n))
        .map((n) => `${n.target.join(' ')}: ${n.failureSummary.split('\n').slice(1, 3).join(' ')}`),
    })).filter((v) => v.targets.length > 0);
  }, { include, rules: Object.fromEntries(Object.keys(disabled).map((id) => [id, { enabled: false }])), exemptSelectors })
    .finally(() => { done = true; });
  while (fakeClock && !done) await page.clock.runFor(10);
  const results = await running;
  return results.filter((v) => COUNTED.has(v.impact));
}

function describeViolations(list) {
  return list.map((v) => `${v.id} (${v.impact}): ${v.help}\n    ${v.targets.slice(0, 6).join('\n    ')}`).join('\n');
}

module.exports = { axeViolations, describeViolations };
