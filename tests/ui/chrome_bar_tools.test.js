'use strict';
// The top bar's find bar and zoom badge, and the keys that reach them: typed
// in the bar itself, or sent by the native side for keys pressed in a page.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useChromeBar } = require('./lib/chrome-bar-fixture');
const { waitFor } = require('./lib/harness');

const openBar = useChromeBar();

const findState = (bar) => bar.page.evaluate(() => ({
  open: !document.getElementById('findBar').hidden,
  count: document.getElementById('findCount').textContent,
  focused: document.activeElement.id,
}));

async function countIs(bar, text) {
  await waitFor(async () => (await findState(bar)).count === text, { what: `the count "${text}"` });
}

test('the native find key opens the find bar focused; typing counts, Enter and Shift+Enter step, Escape closes', async (t) => {
  const bar = await openBar(t);
  bar.model.matches = { needle: 3 };
  assert.deepEqual(await findState(bar), { open: false, count: '', focused: '' });
  await bar.act((page) => bar.bridge.emit(page, 'chrome-key', { action: 'find' }));
  assert.deepEqual(await findState(bar), { open: true, count: '', focused: 'findText' });

  await bar.page.keyboard.type('needle');
  await bar.idle();
  await countIs(bar, '1 of 3');
  const searches = bar.bridge.callsOf('chrome_find');
  assert.deepEqual(searches[searches.length - 1], { action: 'find', text: 'needle' });
  await bar.page.keyboard.press('Enter');
  await countIs(bar, '2 of 3');
  await bar.page.keyboard.press('Enter');
  await countIs(bar, '3 of 3');
  await bar.page.keyboard.press('Enter');
  await countIs(bar, '1 of 3');
  await bar.page.keyboard.press('Shift+Enter');
  await countIs(bar, '3 of 3');
  // F3 and Shift+F3 pressed in the page come as these events.
  await bar.act((page) => bar.bridge.emit(page, 'chrome-key', { action: 'find-next' }));
  await countIs(bar, '1 of 3');
  await bar.act((page) => bar.bridge.emit(page, 'chrome-key', { action: 'find-previous' }));
  await countIs(bar, '3 of 3');

  await bar.page.keyboard.press('Escape');
  await bar.idle();
  assert.deepEqual(await findState(bar), { open: false, count: '', focused: '' });
  const last = bar.bridge.callsOf('chrome_find').pop();
  assert.equal(last.action, 'close');
});

test('no match shows 0 of 0; an emptied field shows nothing; the buttons step and close', async (t) => {
  const bar = await openBar(t);
  bar.model.matches = { hay: 2 };
  await bar.act((page) => bar.bridge.emit(page, 'chrome-key', { action: 'find' }));
  await bar.page.keyboard.type('zebra');
  await countIs(bar, '0 of 0');
  await bar.page.fill('#findText', 'hay');
  await countIs(bar, '1 of 2');
  await bar.page.click('#findNext');
  await countIs(bar, '2 of 2');
  await bar.page.click('#findPrev');
  await countIs(bar, '1 of 2');
  await bar.page.fill('#findText', '');
  await countIs(bar, '');
  await bar.page.fill('#findText', 'x'.repeat(10000));
  await countIs(bar, '0 of 0');
  await bar.page.click('#findClose');
  await bar.idle();
  assert.equal((await findState(bar)).open, false);
});

test('a find key with the bar closed opens it; the search is run again when another tab comes to the front', async (t) => {
  const bar = await openBar(t);
  bar.model.matches = { docs: 4 };
  await bar.act((page) => bar.bridge.emit(page, 'chrome-key', { action: 'find-next' }));
  assert.deepEqual(await findState(bar), { open: true, count: '', focused: 'findText' });
  await bar.page.keyboard.type('docs');
  await countIs(bar, '1 of 4');
  bar.bridge.clearCalls();
  await bar.act((page) => page.locator('#tabs .tab').nth(2).click());
  await waitFor(() => bar.bridge.callsOf('chrome_find').some((c) => c.action === 'find' && c.text === 'docs'),
                { what: 'the search in the new tab' });
});

test('the zoom badge shows the active tab\'s level when it is not 100 %, and a click resets it', async (t) => {
  const bar = await openBar(t);
  const badge = () => bar.page.evaluate(() => {
    const node = document.getElementById('zoomBadge');
    // What the person sees must match the attribute: a hidden badge takes no room.
    const drawn = node.getClientRects().length > 0;
    if (drawn === node.hidden) return { hidden: node.hidden, drawn };
    return node.hidden ? null : { text: node.textContent, tooltip: node.title, name: node.getAttribute('aria-label') };
  });
  assert.equal(await badge(), null);
  // A key pressed in the page zoomed it: the native side says so.
  bar.model.zooms.set(bar.model.activeLabel, 125);
  await bar.act((page) => bar.bridge.emit(page, 'chrome-zoom', { zoom: 125 }));
  assert.deepEqual(await badge(), { text: '125%', tooltip: 'Zoom 125% — click to reset to 100%',
                                    name: 'Zoom 125%, reset to 100%' });
  await bar.act((page) => page.click('#zoomBadge'));
  assert.deepEqual(bar.calls().filter((c) => c.name === 'chrome_zoom'), [{ name: 'chrome_zoom', args: { action: 'reset' } }]);
  assert.equal(await badge(), null);
  // A home tab cannot zoom: no badge.
  await bar.act((page) => bar.bridge.emit(page, 'chrome-zoom', { zoom: null }));
  assert.equal(await badge(), null);
  await bar.act((page) => bar.bridge.emit(page, 'chrome-zoom', { zoom: 50 }));
  assert.equal((await badge()).text, '50%');
});

test('a level the program sends while the bar reads the zoom wins over the older answer', async (t) => {
  const bar = await openBar(t);
  let answerRead;
  bar.bridge.handle('chrome_zoom', (args) => (args.action === 'get'
    ? new Promise((resolve) => { answerRead = resolve; })
    : null));
  // Another tab in front: the bar asks for its level...
  await bar.page.locator('#tabs .tab').nth(2).click();
  await waitFor(() => answerRead, { what: 'the read of the zoom' });
  // ...the tab's page commits meanwhile and the program applies its remembered level...
  await bar.bridge.emit(bar.page, 'chrome-zoom', { zoom: 125 });
  // ...and only then the read, made before, answers.
  answerRead(100);
  await bar.idle();
  assert.equal(await bar.page.evaluate(() => {
    const node = document.getElementById('zoomBadge');
    return node.hidden ? null : node.textContent;
  }), '125%');
});

test('Escape in the address field gives back the shown address, selected', async (t) => {
  const bar = await openBar(t);
  await bar.page.click('#addr');
  await bar.page.keyboard.type('half typed');
  await bar.page.keyboard.press('Escape');
  const field = await bar.page.$eval('#addr', (f) => [f.value, f.selectionStart, f.selectionEnd, document.activeElement === f]);
  assert.deepEqual(field, ['https://example.com/', 0, 'https://example.com/'.length, true]);
  await bar.act((page) => bar.bridge.emit(page, 'chrome-key', { action: 'focus-address' }));
  assert.equal(await bar.page.evaluate(() => document.activeElement.id), 'addr');
});

for (const width of [1440, 1024]) {
  test(`at ${width} px the find bar and the badge fit the row in the bar's colours and sizes`, async (t) => {
    const bar = await openBar(t, { width });
    bar.model.matches = { needle: 3 };
    await bar.act((page) => bar.bridge.emit(page, 'chrome-zoom', { zoom: 125 }));
    await bar.act((page) => bar.bridge.emit(page, 'chrome-key', { action: 'find' }));
    await bar.page.keyboard.type('needle');
    await countIs(bar, '1 of 3');
    const look = await bar.page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const style = (id) => getComputedStyle(document.getElementById(id));
      return {
        overflow: document.body.scrollWidth - document.body.clientWidth,
        closeRight: box('closeBtn').right,
        find: [box('findBar').left, box('findBar').right],
        maxLeft: box('minBtn').left,
        field: [box('findText').height, style('findText').backgroundColor, style('findText').fontSize],
        badge: [box('zoomBadge').height, style('zoomBadge').backgroundColor, style('zoomBadge').fontSize,
                style('zoomBadge').fontWeight, style('zoomBadge').borderTopLeftRadius],
        step: [box('findNext').height, box('findNext').width, style('findNext').backgroundColor],
        barHeight: box('findBar').height,
      };
    });
    assert.equal(look.overflow, 0, 'nothing spills out of the row');
    assert.equal(look.closeRight, width, 'the window buttons stay at the right edge');
    assert.ok(look.find[0] > 0 && look.find[1] <= look.maxLeft, JSON.stringify(look));
    assert.deepEqual(look.field, [30, 'rgb(247, 244, 236)', '13px']);
    assert.deepEqual(look.badge, [26, 'rgb(42, 51, 45)', '11.5px', '600', '8px']);
    assert.deepEqual(look.step, [30, 30, 'rgb(42, 51, 45)']);
  });
}
