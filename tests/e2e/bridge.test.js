"use strict";
// The command bridge of local pages: results, rejections as strings, and
// clean refusals of bad input.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch } = require("./lib/talvio");

let talvio;
before(async () => {
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => talvio && talvio.close());

// Runs invoke in the main page; gives back {ok, value} or {rejected, type}.
function invoke(name, args, view = "main") {
  return talvio.eval(view, `
    try { return { ok: await window.__TALVIO__.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
    catch (e) { return { rejected: e, type: typeof e }; }`);
}

test("an unknown command rejects with a string naming it", async () => {
  assert.deepEqual(await invoke("no_such_command", {}), { rejected: "unknown command 'no_such_command'", type: "string" });
});

test("both invoke locations are the same function", async () => {
  assert.equal(await talvio.eval("main", "return window.__TALVIO__.invoke === window.__TALVIO__.core.invoke"), true);
});

test("a call's arguments are checked by name and type", async () => {
  assert.deepEqual(await invoke("store_write", {}),
                   { rejected: "store_write: missing required argument 'contents'", type: "string" });
  assert.deepEqual(await invoke("store_write", { contents: 7 }),
                   { rejected: "store_write: argument 'contents' must be a string, not number", type: "string" });
});

test("text comes back exactly as it went in", async () => {
  const tricky = "x\"); alert(1); (\" </script> \u2028 \u00e9 \ud83d\ude00 '";
  assert.deepEqual(await invoke(tricky, {}), { rejected: `unknown command '${tricky}'`, type: "string" });
});

test("malformed messages posted past the page API are refused", async () => {
  const results = await talvio.eval("main", `
    const post = (m) => window.webkit.messageHandlers.talvio.postMessage(m).then(JSON.parse);
    return [await post(42), await post({ kind: "command", name: "store_read", args: "{" }),
            await post({ kind: "command", name: "store_read", args: "[1]" }),
            await post({ kind: "teleport", name: "x" })];`);
  assert.deepEqual(results, [
    { ok: false, error: "malformed call" },
    { ok: false, error: "store_read: arguments are not valid JSON" },
    { ok: false, error: "store_read: arguments must be an object, not array" },
    { ok: false, error: "malformed call" },
  ]);
});

test("a huge argument string is refused and the program stays responsive", async () => {
  const reply = await talvio.eval("main", `
    try { await window.__TALVIO__.invoke("store_write", { contents: "x".repeat(40 * 1024 * 1024) }); return "accepted"; }
    catch (e) { return e; }`);
  assert.equal(reply, "store_write: arguments too large");
  assert.equal((await talvio.windows()).length, 1);
});

test("a flood of calls from one page settles every promise cleanly", async () => {
  const outcome = await talvio.eval("main", `
    const calls = [];
    for (let i = 0; i < 2000; i++) calls.push(window.__TALVIO__.invoke("store_read").then(() => "ok", (e) => e));
    const settled = await Promise.all(calls);
    const counts = {};
    for (const s of settled) counts[s] = (counts[s] || 0) + 1;
    return counts;`);
  const total = Object.values(outcome).reduce((a, b) => a + b, 0);
  assert.equal(total, 2000);
  for (const key of Object.keys(outcome)) assert.ok(["ok", "store_read: too many calls in progress"].includes(key), key);
  assert.ok(outcome.ok > 0);
  assert.deepEqual(await invoke("no_such_command", {}), { rejected: "unknown command 'no_such_command'", type: "string" });
});

test("arguments that cannot be serialised reject before sending", async () => {
  const reply = await talvio.eval("main", `
    try { await window.__TALVIO__.invoke("store_read", { n: 1n }); return "sent"; } catch (e) { return typeof e; }`);
  assert.equal(reply, "string");
});

test("listen hands {event, payload} to its handler until it stops listening", async () => {
  const seen = await talvio.eval("main", `
    const seen = [];
    const stop = window.__TALVIO__.event.listen("panel-show", (message) => seen.push(message));
    window.__TALVIO__.event.__emit({ event: "panel-show", payload: { kind: "notes", from: "main" } });
    window.__TALVIO__.event.__emit({ event: "panel-hidden", payload: null });
    stop();
    window.__TALVIO__.event.__emit({ event: "panel-show", payload: { kind: "fx", from: "main" } });
    return seen;`);
  assert.deepEqual(seen, [{ event: "panel-show", payload: { kind: "notes", from: "main" } }]);
});
