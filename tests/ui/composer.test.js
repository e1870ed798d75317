'use strict';
// The composer script (src/windows/composer.js) over a table of documents:
// which element it chooses to put the prompt in (the focused editable
// element, else the largest visible textarea, contenteditable or role=textbox
// element), what it answers, and the events a site's editor sees.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser } = require('./lib/browser');

const SCRIPT = fs.readFileSync(path.join(__dirname, '..', '..', 'src', 'windows', 'composer.js'), 'utf8');
const PROMPT = 'Explain </script> "this" `now` \u05e9\u05dc\u05d5\u05dd';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
});

const box = (w, h) => `style="width: ${w}px; height: ${h}px"`;

// html: the document; chosen: the id of the element that must hold the
// prompt afterwards (null: none may); answer: what the script says.
const CASES = [
  { name: 'the largest visible textarea', answer: 'filled', chosen: 'big',
    html: `<textarea id="small" ${box(100, 20)}></textarea><textarea id="big" ${box(500, 200)}></textarea>` },
  { name: 'the focused field over a larger one', answer: 'filled', chosen: 'search',
    html: `<input id="search" type="text" autofocus><textarea id="big" ${box(500, 200)}></textarea>`,
    before: () => document.getElementById('search').focus() },
  { name: 'hidden, invisible and empty-sized ones passed over', answer: 'filled', chosen: 'shown',
    html: `<textarea id="none" ${box(900, 400)} hidden></textarea>
      <textarea style="width: 900px; height: 400px; visibility: hidden"></textarea>
      <textarea style="width: 900px; height: 400px; opacity: 0"></textarea>
      <div contenteditable style="width: 0; height: 0; overflow: hidden"></div>
      <textarea id="shown" ${box(200, 40)}></textarea>` },
  { name: 'disabled and read-only ones passed over', answer: 'filled', chosen: 'open',
    html: `<textarea disabled ${box(900, 400)}></textarea><textarea readonly ${box(900, 400)}></textarea>
      <div role="textbox" aria-readonly="true" ${box(900, 400)}></div><textarea id="open" ${box(100, 40)}></textarea>` },
  { name: 'a contenteditable editor, at its host', answer: 'filled', chosen: 'editor',
    html: `<div id="editor" contenteditable="true" ${box(500, 200)}><p id="inner">x</p></div>
      <textarea ${box(100, 20)}></textarea>` },
  { name: 'a role=textbox element', answer: 'filled', chosen: 'tb',
    html: `<div id="tb" role="textbox" contenteditable ${box(400, 100)}></div>` },
  { name: 'the focused editor inside a shadow root', answer: 'filled', chosen: 'host',
    html: `<div id="host"></div><textarea ${box(900, 400)}></textarea>`,
    before: () => {
      const root = document.getElementById('host').attachShadow({ mode: 'open' });
      root.innerHTML = '<textarea id="inside" style="width: 50px; height: 20px"></textarea>';
      root.getElementById('inside').focus();
    },
    holds: () => document.getElementById('host').shadowRoot.getElementById('inside').value },
  { name: 'a composer drawn after the page loaded', answer: 'filled', chosen: 'late',
    html: `<script>setTimeout(() => { const t = document.createElement('textarea'); t.id = 'late';
      t.style.cssText = 'width: 300px; height: 80px'; document.body.append(t); }, 400);</script>` },
  { name: 'buttons and password fields are no composer', answer: 'sign-in', chosen: null,
    html: `<input type="password"><button>Sign in</button><input type="checkbox">` },
  { name: 'nothing to type into', answer: 'none', chosen: null,
    html: `<p>Plain text</p><input type="button" value="x"><div contenteditable="false" ${box(400, 100)}></div>` },
];

// Runs the script as the program does: the body of an async function whose
// parameter is the prompt.
async function runScript(page) {
  return page.evaluate(([body, prompt]) => {
    const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor;
    return new AsyncFunction('prompt', body)(prompt);
  }, [SCRIPT, PROMPT]);
}

async function openDocument(html) {
  const page = await browser.newPage();
  await page.setContent(`<!doctype html><html><body style="margin: 0">${html}</body></html>`);
  return page;
}

test('the composer chosen in each document, and what the script answers', async () => {
  for (const c of CASES) {
    const page = await openDocument(c.html);
    if (c.before) await page.evaluate(c.before);
    assert.equal(await runScript(page), c.answer, c.name);
    // The outermost elements holding the prompt (an editor's own paragraphs hold it too).
    const holders = await page.evaluate((prompt) => {
      const holds = (el) => (el.value ?? el.textContent).includes(prompt);
      return [...document.querySelectorAll('[id]')]
        .filter((el) => holds(el) && !(el.parentElement && el.parentElement.closest('[id]') && holds(el.parentElement.closest('[id]'))))
        .map((el) => el.id);
    }, PROMPT);
    if (c.holds) {
      assert.equal(await page.evaluate(c.holds), PROMPT, c.name);
    } else {
      assert.deepEqual(holders, c.chosen ? [c.chosen] : [], c.name);
    }
    await page.close();
  }
});

test('an editor that takes the paste itself gets it once; a plain field gets paste, beforeinput and input, and no key', async () => {
  const page = await openDocument(`<div id="editor" contenteditable ${box(400, 100)}></div>
    <textarea id="field" ${box(100, 40)}></textarea>
    <script>
      window.seen = [];
      const editor = document.getElementById('editor');
      editor.addEventListener('paste', (e) => { e.preventDefault(); seen.push('paste:' + e.clipboardData.getData('text/plain'));
        editor.textContent += e.clipboardData.getData('text/plain'); });
      editor.addEventListener('beforeinput', (e) => seen.push('beforeinput on the editor'));
      const field = document.getElementById('field');
      for (const type of ['paste', 'beforeinput', 'input']) field.addEventListener(type, (e) => seen.push('field ' + type));
      field.addEventListener('keydown', (e) => seen.push('field ' + e.type + ' ' + e.key));
    </script>`);
  assert.equal(await runScript(page), 'filled');
  assert.deepEqual(await page.evaluate(() => window.seen), ['paste:' + PROMPT]);
  assert.equal(await page.evaluate(() => document.getElementById('editor').textContent), PROMPT);
  await page.evaluate(() => {
    window.seen = [];
    document.getElementById('editor').remove();
    document.getElementById('field').focus();
  });
  assert.equal(await runScript(page), 'filled');
  // No key: Enter, when asked for, is the program's to press as the keyboard would.
  assert.deepEqual(await page.evaluate(() => window.seen), ['field paste', 'field beforeinput', 'field input']);
  assert.equal(await page.evaluate(() => document.getElementById('field').value), PROMPT);
  await page.close();
});

test('a field whose site cancels beforeinput is left as the site wants it', async () => {
  const page = await openDocument(`<textarea id="field" ${box(300, 80)}>kept</textarea>
    <script>document.getElementById('field').addEventListener('beforeinput', (e) => e.preventDefault());</script>`);
  assert.equal(await runScript(page), 'filled');
  assert.equal(await page.evaluate(() => document.getElementById('field').value), 'kept');
  await page.close();
});
