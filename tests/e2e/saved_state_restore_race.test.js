"use strict";
// The state replaced as a whole in the real program while the panel keeps
// saving: the panel's note editor is typed into and its focus leaves after
// every key, so a save pass runs back to back with the next; meanwhile the
// dashboard brings back an earlier version that holds one note of the three
// (through store_import, the restore's own path: a backup's name would not
// outlive the saves the typing makes). Once the panel has loaded the
// replaced state, the two notes it took away must be gone from the panel and
// from the state file.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { saveState } = require("./lib/state");
const { launch, waitFor } = require("./lib/talvio");

let talvio;

before(async () => {
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  await waitFor(() => fs.existsSync(stateFile()) && readState().layout, { what: "the dashboard's first save" });
});
after(async () => {
  if (talvio) await talvio.close();
});

const stateFile = () => path.join(talvio.dataHome, "app.talvio.Talvio", "store", "app_state.json");
const readState = () => JSON.parse(fs.readFileSync(stateFile(), "utf8"));
const noteIds = (doc) => (doc.notes ?? []).map((n) => n.id).sort();

// The notes as the only change; a large state makes each save pass long, so one is nearly always in flight.
const saveNotes = (notes) => saveState(talvio, `(doc) => {
  doc.notes = ${JSON.stringify(notes)};
  doc.deletedNotes = {};
  doc.e2eFiller = 'x'.repeat(2000000);
}`);

const shownNotes = (view) => talvio.eval(view, `
  if (document.getElementById('notesListView').hidden) return null;
  return [...document.querySelectorAll('#notesItems .note-row')].map((row) => row.dataset.id).sort();`);

test("an earlier version brought back while the panel saves: the notes it lacks stay gone", async (t) => {
  const note = (id) => ({ id, text: id, updatedAt: Date.now() });
  await saveNotes([note("kept")]);
  await saveNotes([note("kept"), note("later-1"), note("later-2")]);

  assert.equal(await talvio.eval("main", `
    return await window.__TALVIO__.core.invoke('open_panel', { kind: 'notes', anchor: 'top' }).then(() => true, String);`),
  true);
  const panel = await waitFor(async () => (await talvio.views("panel").catch(() => []))[0]?.label, { what: "the panel" });
  await talvio.waitForPage(panel, "talvio://localhost/panel.html");
  // The earlier version, read now: backups come and go while the panel saves.
  const earlier = await talvio.eval("main", `
    const invoke = window.__TALVIO__.core.invoke;
    for (const { name } of await invoke('store_backup_list')) {
      const text = await invoke('store_backup_read', { name });
      if ((JSON.parse(text).notes ?? []).map((n) => n.id).join() === 'kept') return text;
    }
    return null;`);
  assert.ok(earlier, "a backup holding only the kept note");
  await waitFor(async () => (await shownNotes(panel))?.join() === "kept,later-1,later-2", { what: "the three notes" });

  // Typing into the kept note; the focus leaving after each key saves at once.
  assert.equal(await talvio.eval(panel, `
    document.querySelector('#notesItems .note-row[data-id="kept"] .note-open').click();
    const body = document.getElementById('noteBody');
    window.__e2eKeys = 0;
    const key = () => {
      if (window.__e2eStop) return;
      body.focus();
      document.execCommand('insertText', false, 'x');
      window.dispatchEvent(new Event('blur'));
      window.__e2eKeys++;
      setTimeout(key, 1);
    };
    key();
    return true;`), true);
  await waitFor(() => (readState().notes ?? []).some((n) => n.id === "kept" && n.text.includes("xxx")),
                { what: "the panel's saves landing" });

  assert.equal(await talvio.eval("main", `
    return await window.__TALVIO__.core.invoke('store_import', { contents: ${JSON.stringify(earlier)} })
      .then(() => true, String);`), true);

  // The panel drops its editor and shows the list once it has loaded the restored state.
  const shown = await waitFor(() => shownNotes(panel), { what: "the panel's list of the state brought back" });
  const keys = await talvio.eval(panel, "window.__e2eStop = true; return window.__e2eKeys;");
  t.diagnostic(`${keys} keys typed; the panel visible: ${(await talvio.window("panel"))?.visible}`);
  assert.ok(keys > 3, `the panel saved while the state was replaced (${keys} keys)`);
  assert.deepEqual(shown, ["kept"], "the panel's notes");
  assert.deepEqual(noteIds(readState()), ["kept"], "the state file's notes");
  await talvio.act("panel", "close").catch(() => {});
});
