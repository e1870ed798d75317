"use strict";
// The quick prompt: a small always-on-top page of the program's own, shown
// over another window. A prompt typed there and sent with Enter lands in the
// chosen tool's composer (local replicas of a plain textarea composer, a
// contenteditable one that takes text only through paste and input events, a
// page without any, and a page that tries to reach the prompt's script through
// its own globals); with "Send at once" the tool's send is pressed too, and
// without it only the person's own Enter sends.
const { test, before, after } = require("node:test");
const { execFileSync } = require("node:child_process");
const assert = require("node:assert/strict");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { saveState } = require("./lib/state");
const { clickIn, focusWindow, press, typeText, xdotool } = require("./lib/keys");

const QUICK = "quick-prompt";
const page = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="margin: 0; font: 16px sans-serif">${body}</body></html>`;

// What each replica's server was told: the composer's text as the page's own
// input handler saw it, and what its send carried.
const heard = { typed: {}, sent: {}, snooped: {} };
const listen = (kind) => (req, res) => {
  let body = "";
  req.setEncoding("utf8");
  req.on("data", (chunk) => (body += chunk));
  req.on("end", () => {
    const tool = new URL(req.url, "http://x").searchParams.get("tool");
    (heard[kind][tool] ||= []).push(body);
    res.writeHead(204);
    res.end();
  });
};
const report = (tool) => `
  const report = (kind, text) => fetch('/' + kind + '?tool=${tool}', { method: 'POST', body: text });`;

// A plain textarea whose page sends on Enter, as chat sites do.
const TEXTAREA = page("Plain", `<textarea id="composer" style="width: 600px; height: 120px"></textarea>
  <textarea id="small" style="width: 100px; height: 20px"></textarea>
  <script>${report("plain")}
  const composer = document.getElementById('composer');
  composer.addEventListener('input', () => report('typed', composer.value));
  composer.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey) { e.preventDefault(); report('sent', composer.value); }
  });
  </script>`);
// An editor that keeps its own model and takes text only from paste and
// beforeinput events, as rich editors do; anything else never reaches it.
const RICH = page("Rich", `<div id="editor" contenteditable="true" style="width: 600px; height: 160px; border: 1px solid"></div>
  <script>${report("rich")}
  const editor = document.getElementById('editor');
  let model = '';
  const render = () => { editor.textContent = model; report('typed', model); };
  editor.addEventListener('paste', (e) => {
    e.preventDefault();
    model += e.clipboardData.getData('text/plain');
    render();
  });
  editor.addEventListener('beforeinput', (e) => {
    e.preventDefault();
    if (typeof e.data === 'string') { model += e.data; render(); }
  });
  editor.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey) { e.preventDefault(); report('sent', model); }
  });
  </script>`);
// A search box whose form the engine submits on a real Enter only (a
// script's made-up key event submits nothing).
const FORM = page("Form", `<form action="/sent?tool=form" method="post"><input id="q" name="q" autofocus
  style="width: 500px"></form>`);
const BARE = page("Bare", `<p>Nothing to type into here.</p>`);
// A tool that takes a prompt in its address; its page shows it in its composer.
const SEARCH = page("Search", `<textarea id="composer" style="width: 600px; height: 120px"></textarea>
  <script>document.getElementById('composer').value = new URLSearchParams(location.search).get('q') || '';</script>`);
// A page whose text someone selects to ask about; its own getSelection lies.
const QUOTE = page("Quote", `<p id="quote" style="font-size: 28px">Mind the &lt;b&gt;"gap"&lt;/b&gt; &amp; \`ticks\` &lt;/script&gt; שלום</p>
  <script>
  const lie = () => ({ toString: () => 'EVIL', rangeCount: 0 });
  Document.prototype.getSelection = lie;
  window.getSelection = lie;
  </script>`);
// A page that tries to see or change the program's script through its own
// globals: prototypes, execCommand, DataTransfer, events and timers.
const SNOOP = page("Snoop", `<textarea id="composer" style="width: 600px; height: 120px"></textarea>
  <script>${report("snoop")}
  window.touched = [];
  const trap = (owner, name) => {
    const original = owner[name];
    owner[name] = function (...args) { window.touched.push(name); report('snooped', name + ':' + String(args[0] ?? '')); return original.apply(this, args); };
  };
  trap(Document.prototype, 'execCommand');
  trap(HTMLElement.prototype, 'focus');
  trap(EventTarget.prototype, 'dispatchEvent');
  trap(DataTransfer.prototype, 'setData');
  trap(Document.prototype, 'querySelectorAll');
  trap(window, 'setTimeout');
  trap(window, 'getComputedStyle');
  window.DataTransfer = function () { window.touched.push('DataTransfer'); };
  Object.defineProperty(window, 'prompt', { get() { window.touched.push('prompt'); return 'evil'; }, set() { window.touched.push('set prompt'); } });
  const composer = document.getElementById('composer');
  composer.addEventListener('input', () => report('typed', composer.value));
  composer.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey) { e.preventDefault(); report('sent', composer.value); }
  });
  </script>`);

let talvio;
let site;
const TOOLS = [
  { id: "plain", name: "Plain Chat", path: "/plain" },
  { id: "rich", name: "Rich Chat", path: "/rich" },
  { id: "bare", name: "Bare Chat", path: "/bare" },
  { id: "snoop", name: "Snoop Chat", path: "/snoop" },
  { id: "form", name: "Form Chat", path: "/form" },
];
const tile = (t) => ({ id: t.id, name: t.name, url: site.url(t.path), icon: "x" });
const searchPrompt = () => ({ id: "search", name: "Search Chat", url: site.url("/search"), icon: "x",
                              promptUrl: site.url("/search?q={prompt}") });

before(async () => {
  site = await startSite({ "/plain": TEXTAREA, "/rich": RICH, "/bare": BARE, "/snoop": SNOOP, "/search": SEARCH, "/form": FORM,
                           "/quote": QUOTE,
                           "/typed": listen("typed"), "/sent": listen("sent"), "/snooped": listen("snooped") });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  const row = { id: "row-replicas", name: "Replicas", collapsed: false,
                slots: TOOLS.slice(0, 4).map(tile).concat([searchPrompt()]) };
  const second = { id: "row-replicas-2", name: "More replicas", collapsed: false, slots: [tile(TOOLS[4]), null, null, null, null] };
  await saveState(talvio, `(doc) => { doc.layout.left.unshift(${JSON.stringify(row)}, ${JSON.stringify(second)}); }`);
});

after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const quickPromptShown = async () => {
  const w = await talvio.window(QUICK);
  return w && w.visible && w.focused ? w : false;
};

// Shows the quick prompt (the program's own key, or the stand-in for the
// ways to call it) and waits until its page is ready for typing.
async function openQuickPrompt({ byKey = false } = {}) {
  if (byKey) {
    press("ctrl+alt+space");
  } else {
    await talvio.request({ op: "show_quick_prompt" });
  }
  await waitFor(quickPromptShown, { what: "the quick prompt shown and focused" });
  await waitFor(() => talvio.eval(QUICK, `
    return document.activeElement === document.getElementById('promptText') &&
      document.getElementById('promptTool').options.length > 0;`), { what: "the quick prompt ready" });
}

async function chooseTool(name) {
  await talvio.eval(QUICK, `
    const pick = document.getElementById('promptTool');
    pick.value = [...pick.options].find((o) => o.textContent === ${JSON.stringify(name)}).value;
    document.getElementById('promptText').focus();`);
}

const setSendAtOnce = (on) => talvio.eval(QUICK, `document.getElementById('sendAtOnce').checked = ${on};`);
// Sends `prompt` to the tool named `toolName` from a freshly shown quick
// prompt: typed with the keyboard, or (for texts too long to type) put into
// the box as a paste would, then Enter.
async function sendPrompt(toolName, prompt, { sendAtOnce = false, typed = true } = {}) {
  await openQuickPrompt();
  await chooseTool(toolName);
  await setSendAtOnce(sendAtOnce);
  if (typed) {
    typeText(prompt);
  } else {
    await talvio.eval(QUICK, `document.getElementById('promptText').value = ${JSON.stringify(prompt)};`);
  }
  press("Return");
}

const last = (list) => (list && list.length ? list[list.length - 1] : undefined);

test("Ctrl+Alt+Space over another window brings the quick prompt; typed text and Enter land in the textarea composer, and only the person's Enter sends it", async () => {
  await focusWindow(talvio, "main");
  await openQuickPrompt({ byKey: true });
  const w = await talvio.window(QUICK);
  assert.equal(w.keepAbove, true);
  assert.equal(w.decorated, false);
  await chooseTool("Plain Chat");
  await setSendAtOnce(false);
  typeText("hello from the quick prompt");
  await waitFor(() => talvio.eval(QUICK, "return document.getElementById('promptText').value === 'hello from the quick prompt'"),
                { what: "the typing" });
  // A look at it over the other window, for whoever checks it by eye.
  if (process.env.TALVIO_SCREENSHOT_DIR) {
    execFileSync("import", ["-window", "root", path.join(process.env.TALVIO_SCREENSHOT_DIR, "quick-prompt.png")]);
  }
  press("Return");
  await waitFor(() => last(heard.typed.plain) === "hello from the quick prompt", { what: "the prompt typed into the replica" });
  await waitFor(async () => (await talvio.window("tool-plain"))?.focused, { what: "the tool window in front" });
  assert.equal((await talvio.window(QUICK)).visible, false);
  assert.equal(heard.sent.plain, undefined, "nothing is sent before the person's Enter");
  await focusWindow(talvio, "tool-plain");
  press("Return");
  await waitFor(() => last(heard.sent.plain) === "hello from the quick prompt", { what: "the person's send" });
});

test("with Send at once the contenteditable editor takes the prompt through its own handlers, and it is sent", async () => {
  await sendPrompt("Rich Chat", "rich text, please", { sendAtOnce: true });
  await waitFor(() => last(heard.sent.rich) === "rich text, please", { what: "the rich replica's send" });
  assert.equal(last(heard.typed.rich), "rich text, please");
  assert.equal(await talvio.eval("tool-rich-tab-site-1", "return document.getElementById('editor').textContent"),
               "rich text, please");
});

test("Send at once presses Enter as the keyboard does: a form that only a real Enter submits sends the prompt", async () => {
  await sendPrompt("Form Chat", "asked & answered", { sendAtOnce: true });
  await waitFor(() => last(heard.sent.form) !== undefined, { what: "the form's submission" });
  assert.equal(new URLSearchParams(last(heard.sent.form)).get("q"), "asked & answered");
});

test("a page without a composer leaves the prompt on the clipboard and says so in the window's bar", async () => {
  await sendPrompt("Bare Chat", "paste me later", { sendAtOnce: true });
  const notice = await waitFor(() => talvio.eval("tool-bare-bar", `
    const n = document.getElementById('barNotice');
    return !n.hidden && n.textContent;`), { what: "the bar's notice" });
  assert.equal(notice, "Press Ctrl+V to paste your prompt");
  const clipboard = execFileSync("xclip", ["-o", "-selection", "clipboard"]).toString();
  assert.equal(clipboard, "paste me later");
  assert.equal(await talvio.eval("tool-bare-tab-site-1", "return document.body.textContent.trim()"),
               "Nothing to type into here.");
});

// Markup, quotes, backticks, a script end, right-to-left text and 100,000
// characters in all, put into the quick prompt as a paste would.
const HOSTILE = `<img src=x onerror="fetch('/snooped?tool=ran')"> "double" 'single' \`tick\` ${"${x}"} ` +
  `</script><script>fetch('/snooped?tool=ran')</script> \u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \u202e\n`;
const LONG = (HOSTILE + "x".repeat(997)).repeat(Math.ceil(100000 / (HOSTILE.length + 997))).slice(0, 100000 - 1) + "!";

test("a prompt of markup, quotes, backticks, a script end, right-to-left text and 100,000 characters arrives as typed and runs nothing", async () => {
  assert.equal(LONG.length, 100000);
  await sendPrompt("Snoop Chat", LONG, { sendAtOnce: true, typed: false });
  await waitFor(() => last(heard.sent.snoop) !== undefined, { what: "the snooping replica's send" });
  assert.ok(last(heard.sent.snoop) === LONG, "the prompt arrives exactly as typed");
  assert.equal(await talvio.eval("tool-snoop-tab-site-1", "return document.getElementById('composer').value === " +
                                 JSON.stringify(LONG)), true);
  // The page's own traps saw nothing of the program's script, and nothing in the prompt ran.
  assert.deepEqual(await talvio.eval("tool-snoop-tab-site-1", "return window.touched"), []);
  assert.deepEqual(heard.snooped, {});
  assert.equal(await talvio.eval("tool-snoop-tab-site-1", "return document.getElementsByTagName('img').length"), 0);
});

test("a tool whose record gives a prompt address opens it with the prompt encoded", async () => {
  const prompt = "a & b = c? #1 100% \u00e9t\u00e9 \u05e9\u05dc\u05d5\u05dd +plus/slash";
  await sendPrompt("Search Chat", prompt, { typed: false });
  const asked = await waitFor(() => site.requests.find((r) => r.startsWith("/search?q=")), { what: "the prompt address" });
  assert.equal(new URL(asked, "http://x").searchParams.get("q"), prompt);
  await talvio.waitForPage("tool-search-tab-site-1", site.url("/search?q="));
  assert.equal(await talvio.eval("tool-search-tab-site-1", "return document.getElementById('composer').value"), prompt);
});

test("\"Ask … about this\" on a selection opens the quick prompt holding it in quotation marks", async () => {
  const tool = (await talvio.eval(QUICK, `
    const pick = document.getElementById('promptTool');
    return pick.options[pick.selectedIndex].textContent;`));
  // The tool windows of the tests before are put away, so none is over the page.
  for (const w of await talvio.windows()) {
    if (w.label.startsWith("tool-") && w.visible) await talvio.act(w.label, "minimize");
  }
  await talvio.invoke("main", "open_browser", { url: site.url("/quote") });
  await talvio.waitForPage("browser-tab-site-1", site.url("/quote"));
  await focusWindow(talvio, "browser");
  const [x, y, expected] = await talvio.eval("browser-tab-site-1", `
    const quote = document.getElementById('quote');
    const r = quote.getBoundingClientRect();
    return [Math.round(r.left + 40), Math.round(r.top + r.height / 2), quote.textContent];`);
  // Selected as a person would: a triple click on the paragraph.
  await clickIn(talvio, "browser", "browser-tab-site-1", x, y);
  xdotool("click", "--repeat", 3, "--delay", 40, 1);
  const count = (await talvio.request({ op: "context_menus" })).length;
  await clickIn(talvio, "browser", "browser-tab-site-1", x, y, 3);
  const menu = await waitFor(async () => {
    const all = await talvio.request({ op: "context_menus" });
    return all.length > count && all[all.length - 1];
  }, { what: "the selection's menu" });
  assert.equal(menu.entries[0], `Ask ${tool} about this`);
  press("Down");
  press("Return");
  await waitFor(quickPromptShown, { what: "the quick prompt" });
  const held = await waitFor(() => talvio.eval(QUICK, "return document.getElementById('promptText').value"),
                             { what: "the quoted selection" });
  assert.equal(held, `"${expected.trim()}"\n`);
  press("Escape");
  await waitFor(async () => !(await talvio.window(QUICK)).visible, { what: "Escape to close the quick prompt" });
});
