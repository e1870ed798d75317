'use strict';
// The quick prompt page against a fake bridge: the person's tools with the
// last used first, Enter sends, Shift+Enter starts a new line, Escape closes,
// "Send at once" off until ticked, a selection to ask about replaces the
// draft, and the page calls only what the quick prompt may call.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useServedBrowser } = require('./lib/browser');
const { openPage, waitFor } = require('./lib/harness');
const { FakeBridge } = require('./lib/fake-bridge');
const { allowedCalls } = require('./lib/allowed-calls');
const { axeViolations, describeViolations } = require('./lib/axe');
const { FRONTEND_ROOT } = require('./lib/static-server');

const env = useServedBrowser();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const tool = (id) => CATALOG.find((r) => r.id === id);
const DOC = {
  favorites: {}, accent: 'navy-dark',
  layout: { v: 2, left: [{ id: 'r1', name: 'LLM', collapsed: false, slots: [tool('chatgpt'), tool('claude-ai'), null, null, null] }],
            right: [{ id: 'r2', name: 'Mine', collapsed: false,
                      slots: [{ id: 'mine', name: 'My Chat', url: 'https://chat.example/' }, null, null, null, null] }] },
};

async function openQuickPrompt({ opening = { text: '', lastTool: { id: 'claude-ai', name: 'Claude AI' } } } = {}) {
  const bridge = new FakeBridge();
  const sent = [];
  bridge.handle('read_quick_prompt', () => opening)
    .handle('store_read', () => JSON.stringify(DOC))
    .handle('send_quick_prompt', (args) => { sent.push(args); return { outcome: 'filled' }; })
    .handle('close_quick_prompt', () => null);
  const opened = await openPage(env.browser, env.server.url, 'quick_prompt.html', { bridge, viewport: { width: 600, height: 260 } });
  const { page } = opened;
  await waitFor(() => page.evaluate(() => document.getElementById('promptTool').options.length > 0 &&
                                         document.activeElement === document.getElementById('promptText')),
                { what: 'the quick prompt ready' });
  return { ...opened, bridge, sent };
}

test('the tools come from the rows with the last used first, and the accent is the dashboard\'s', async () => {
  const { page, close, errors } = await openQuickPrompt();
  assert.deepEqual(await page.evaluate(() => [...document.getElementById('promptTool').options].map((o) => o.textContent)),
                   ['Claude AI', 'ChatGPT', 'My Chat']);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.accent), 'navy-dark');
  assert.equal(await page.evaluate(() => document.getElementById('sendAtOnce').checked), false);
  const found = await axeViolations(page);
  assert.deepEqual(found.map((v) => v.id), [], describeViolations(found));
  assert.deepEqual(errors, []);
  await close();
});

test('Shift+Enter starts a new line, Enter sends to the chosen tool, Escape closes', async () => {
  const { page, close, bridge, sent } = await openQuickPrompt();
  await page.keyboard.type('first line');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('second line');
  assert.equal(sent.length, 0);
  await page.selectOption('#promptTool', { label: 'My Chat' });
  await page.focus('#promptText');
  await page.keyboard.press('Enter');
  await waitFor(() => sent.length === 1, { what: 'the send' });
  assert.deepEqual(sent[0], { tool: { id: 'mine', name: 'My Chat', url: 'https://chat.example/' },
                              prompt: 'first line\nsecond line', sendAtOnce: false });
  assert.equal(await page.evaluate(() => document.getElementById('promptText').value), '');
  // Nothing to send: Enter on an empty or blank box sends nothing.
  await page.keyboard.type('   ');
  await page.keyboard.press('Enter');
  await page.check('#sendAtOnce');
  await page.fill('#promptText', 'now');
  await page.focus('#promptText');
  await page.keyboard.press('Enter');
  await waitFor(() => sent.length === 2, { what: 'the second send' });
  assert.equal(sent[1].sendAtOnce, true);
  assert.equal(sent[1].tool.id, 'mine', 'the tool chosen stays chosen');
  await page.keyboard.press('Escape');
  await waitFor(() => bridge.countOf('close_quick_prompt') === 1, { what: 'Escape to close' });
  const allowed = new Set(allowedCalls('quick prompt'));
  for (const name of bridge.names()) assert.ok(allowed.has(name), `${name} is not the quick prompt's to call`);
  await close();
});

test('shown again with a selection to ask about, the box holds it; shown again without, the draft stays', async () => {
  let opening = { text: '', lastTool: null };
  const bridge = new FakeBridge();
  bridge.handle('read_quick_prompt', () => opening).handle('store_read', () => JSON.stringify(DOC));
  const { page, close } = await openPage(env.browser, env.server.url, 'quick_prompt.html', { bridge });
  await waitFor(() => page.evaluate(() => document.getElementById('promptTool').options.length === 3), { what: 'tools' });
  await page.fill('#promptText', 'a draft');
  await bridge.emit(page, 'quick-prompt-show', null);
  await bridge.idle(page);
  assert.equal(await page.evaluate(() => document.getElementById('promptText').value), 'a draft');
  opening = { text: '"<b>the gap</b>"\n', lastTool: null };
  await bridge.emit(page, 'quick-prompt-show', null);
  await waitFor(() => page.evaluate(() => document.getElementById('promptText').value === '"<b>the gap</b>"\n'),
                { what: 'the quoted selection' });
  assert.equal(await page.evaluate(() => document.querySelectorAll('b').length), 0);
  await close();
});
