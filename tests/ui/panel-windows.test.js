'use strict';
// The panel's Windows view: the other open windows, switching to one, the empty text.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePanel, FakeStore, FakeWindows } = require('./lib/panel-fixture');

const openPanel = usePanel();

function threeWindows() {
  const windows = new FakeWindows();
  windows.openTool({ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' });
  windows.openTool({ id: 'claude-ai', name: '<b>Claude</b>', url: 'https://claude.ai/' });
  windows.openBrowser('https://example.com/');
  return windows;
}

const rows = (panel) => panel.page.$$eval('#windowsList .window-row', (buttons) =>
  buttons.map((b) => [b.querySelector('.window-name').textContent, b.querySelector('.window-kind').textContent]));

test('opened from a tool window\'s bar, the view leaves that window out', async (t) => {
  const panel = await openPanel(t, { kind: 'windows', from: 'tool-chatgpt', windows: threeWindows(), store: new FakeStore() });
  assert.deepEqual(await rows(panel), [['Browser', 'Site'], ['<b>Claude</b>', 'Tool']]);
  assert.equal(await panel.page.isVisible('#windowsEmpty'), false);
  assert.equal(panel.bridge.countOf('store_read'), 0, 'the store is not read');
  assert.equal(await panel.text('#windowsView .card-head'), 'WindowsSwitch to…');

  // Shown again from elsewhere: refilled with the new opener.
  await panel.show('windows', 'browser');
  assert.deepEqual(await rows(panel), [['ChatGPT', 'Tool'], ['<b>Claude</b>', 'Tool']]);
});

test('a click brings the window forward, then closes the panel', async (t) => {
  const windows = threeWindows();
  const panel = await openPanel(t, { kind: 'windows', from: 'main', windows });
  await panel.act((page) => page.click('#windowsList .window-row[data-label="tool-claude-ai"]'));
  assert.deepEqual(panel.bridge.calls.filter((c) => c.name !== 'list_open_windows').map((c) => [c.name, c.args]), [
    ['focus_window', { label: 'tool-claude-ai' }],
    ['close_panel', null],
  ]);
  assert.equal(windows.focused, 'tool-claude-ai');

  // A window that closed in the meantime (its news not here yet): the failure
  // is logged, the panel still closes.
  windows.windows.delete('browser');
  await panel.act((page) => page.click('#windowsList .window-row[data-label="browser"]'));
  assert.ok(panel.panelLogs().some((l) => l.startsWith('Talvio panel: focus_window failed')));
  assert.equal(panel.closes.length, 2);
});

test('no other windows, a failing list, no bridge: the empty text', async (t) => {
  const empty = 'No other tool or site windows are open.';
  const onlyOwn = new FakeWindows();
  onlyOwn.openTool({ id: 'gemini', name: 'Gemini', url: 'https://gemini.google.com/' });
  const panel = await openPanel(t, { kind: 'windows', from: 'tool-gemini', windows: onlyOwn });
  assert.equal(await panel.page.isVisible('#windowsEmpty'), true);
  assert.equal(await panel.text('#windowsEmpty'), empty);

  onlyOwn.openBrowser('https://example.com/');
  await panel.settle();
  panel.bridge.rejectNext('list_open_windows', 'window list: unavailable');
  await panel.show('windows', 'main');
  assert.deepEqual(await rows(panel), []);
  assert.equal(await panel.page.isVisible('#windowsEmpty'), true);
  assert.ok(panel.panelLogs().some((l) => l.startsWith('Talvio panel: list_open_windows failed')));

  // Switching views hides the others.
  await panel.show('notes', 'main');
  assert.deepEqual(await panel.visibleView(), ['notesView']);
});

test('shown, the view follows the news of windows opening and closing; hidden or on Notes, it waits', async (t) => {
  const windows = threeWindows();
  const panel = await openPanel(t, { kind: 'windows', from: 'browser', windows, store: new FakeStore() });
  assert.deepEqual(await rows(panel), [['ChatGPT', 'Tool'], ['<b>Claude</b>', 'Tool']]);

  windows.close('tool-chatgpt');
  windows.openTool({ id: 'gemini', name: 'Gemini', url: 'https://gemini.google.com/' });
  await panel.settle();
  assert.deepEqual(await rows(panel), [['<b>Claude</b>', 'Tool'], ['Gemini', 'Tool']], 'the opener stays left out');

  const reads = () => panel.bridge.countOf('list_open_windows');
  for (const away of [() => panel.hidden(), () => panel.show('notes', 'browser')]) {
    await away();
    const before = reads();
    windows.close('tool-gemini');
    await panel.settle();
    assert.equal(reads(), before, 'no read while the list is out of sight');
    await panel.tick(60_000);
    assert.equal(reads(), before, 'nor on a timer');
    await panel.show('windows', 'browser');
    assert.deepEqual(await rows(panel), [['<b>Claude</b>', 'Tool']]);
    windows.openTool({ id: 'gemini', name: 'Gemini', url: 'https://gemini.google.com/' });
    await panel.settle();
  }
});

test('without the command bridge every view still draws', async (t) => {
  const panel = await openPanel(t, { kind: 'windows', withBridge: false });
  assert.equal(await panel.page.isVisible('#windowsEmpty'), true);
  assert.deepEqual(await panel.visibleView(), ['windowsView']);
});

test('beside each name: a ring while the window works, a dot once finished, and its title\'s count', async (t) => {
  const windows = threeWindows();
  const panel = await openPanel(t, { kind: 'windows', from: 'main', windows, store: new FakeStore() });
  const marks = () => panel.page.$$eval('#windowsList .window-row', (buttons) => buttons.map((b) => {
    const title = b.querySelector('.window-title');
    return [b.dataset.label, [...title.children].map((c) => c.className + (c.getAttribute('aria-hidden') ? ':hidden' : '')),
      title.querySelector('.window-count')?.textContent ?? null];
  }));
  const spoken = () => panel.page.$$eval('#windowsList .window-row', (buttons) =>
    buttons.map((b) => b.querySelector('.window-name').textContent));

  assert.deepEqual(await marks(), [
    ['browser', ['window-name'], null], ['tool-chatgpt', ['window-name'], null], ['tool-claude-ai', ['window-name'], null]]);
  windows.setActivity('browser', { activity: 'done', title: '(12) Inbox — Mail' });
  windows.setActivity('tool-chatgpt', { activity: 'working' });
  windows.setActivity('tool-claude-ai', { title: '(0) Claude' });
  await panel.settle();
  assert.deepEqual(await marks(), [
    ['browser', ['window-name', 'activity-mark done window-activity:hidden', 'title-count window-count:hidden'], '12'],
    ['tool-chatgpt', ['window-name', 'activity-mark working window-activity:hidden'], null],
    ['tool-claude-ai', ['window-name'], null],
  ]);
  assert.deepEqual(await spoken(), ['Browser (12 new, finished)', 'ChatGPT (working)', '<b>Claude</b>']);
  for (const name of ['Browser (12 new, finished) Site', 'ChatGPT (working) Tool']) {
    assert.equal(await panel.page.getByRole('button', { name, exact: true }).count(), 1, name);
  }
  assert.equal(await panel.page.$eval('.window-activity.working', (m) => getComputedStyle(m).animationName), 'window-working');
  await panel.page.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await panel.page.$eval('.window-activity.working', (m) => getComputedStyle(m).animationName), 'none');

  // Seen again: the marks go with the next news.
  windows.setActivity('browser', { activity: 'idle', title: 'Inbox — Mail' });
  await panel.settle();
  assert.deepEqual((await marks())[0], ['browser', ['window-name'], null]);
});

test("an added account's window is listed with its marker, whatever the marker holds", async (t) => {
  const windows = new FakeWindows();
  windows.openTool({ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' });
  windows.openTool({ id: 'chatgpt_2', name: 'ChatGPT (2)', url: 'https://chatgpt.com/', marker: '#2f7fd8' });
  windows.openTool({ id: 'chatgpt_3', name: 'Home', url: 'https://chatgpt.com/', marker: '<img src=x onerror=alert(1)>' });
  windows.openTool({ id: 'chatgpt_4', name: 'Odd', url: 'https://chatgpt.com/', marker: '#123456' });
  const panel = await openPanel(t, { kind: 'windows', from: 'main', windows });
  const marks = await panel.page.$$eval('#windowsList .window-row', (buttons) => buttons.map((b) => {
    const m = b.querySelector('.window-marker');
    return [b.querySelector('.window-name').textContent, m ? m.style.backgroundColor || m.textContent : null];
  }));
  assert.deepEqual(marks, [['ChatGPT', null], ['ChatGPT (2)', 'rgb(47, 127, 216)'], ['Home', '<im'], ['Odd', null]]);
  assert.equal(await panel.page.locator('#windowsList img').count(), 0);
});
