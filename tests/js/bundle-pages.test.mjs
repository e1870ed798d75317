// The build's page bundles: each page's module graph as one script with a
// linked source map that carries the modules, and the list of modules that
// the bundles replace in what ships.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { BUNDLED_DATA, PAGE_ENTRIES, bundlePages } from '../../tools/bundle-pages.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '../..');
const FRONTEND = join(ROOT, 'frontend');

const shipped = await bundlePages(FRONTEND);

// The module files a page loads: its entry and what it imports, followed by hand.
function importGraph(entry) {
  const seen = new Set();
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    const text = readFileSync(join(FRONTEND, file), 'utf8');
    for (const [, specifier] of text.matchAll(/^\s*(?:import|export)\b[^'"]*?from\s+'([^']+)'/gm)) {
      visit(join(dirname(file), specifier).split('\\').join('/'));
    }
  };
  visit(entry);
  return seen;
}

test('each page entry becomes one script with no imports left and a linked source map', () => {
  assert.deepEqual([...shipped.files.keys()].sort(),
    PAGE_ENTRIES.flatMap((entry) => [entry, entry + '.map']).sort());
  for (const entry of PAGE_ENTRIES) {
    const script = shipped.files.get(entry).toString('utf8');
    assert.doesNotMatch(script, /^\s*(import|export)\b/m, `${entry} still imports or exports`);
    assert.doesNotMatch(script, /\bimport\(/, `${entry} loads a module later`);
    const base = entry.split('/').pop();
    assert.ok(script.trimEnd().endsWith(`//# sourceMappingURL=${base}.map`), `${entry} names its map`);
  }
});

// A module of comments and `export … from` lines only adds no code of its own.
function onlyReexports(file) {
  const text = readFileSync(join(FRONTEND, file), 'utf8');
  return text.replace(/^\s*\/\/.*$/gm, '').replace(/^\s*export\s*\{[^}]*\}\s*from\s*'[^']+';\s*$/gm, '').trim() === '';
}

// The stand-in for the data files a bundle carries.
const DATA_SOURCE = '<define:__TALVIO_BUNDLED_FILES__>';

test('the source maps carry every module with code, word for word', () => {
  for (const entry of PAGE_ENTRIES) {
    const map = JSON.parse(shipped.files.get(entry + '.map').toString('utf8'));
    const sources = map.sources.filter((source) => source !== DATA_SOURCE)
      .map((source) => join(dirname(entry), source).split('\\').join('/'));
    const withCode = [...importGraph(entry)].filter((file) => !onlyReexports(file));
    assert.deepEqual(new Set(sources), new Set(withCode), entry);
    const contents = map.sourcesContent.filter((_, i) => map.sources[i] !== DATA_SOURCE);
    for (const [i, source] of sources.entries()) {
      assert.equal(contents[i], readFileSync(join(FRONTEND, source), 'utf8'), source);
    }
  }
});

test('the dashboard bundle carries its data files word for word, and they still ship as files', () => {
  const files = BUNDLED_DATA['dashboard/main.js'];
  assert.deepEqual(files, ['categories.json', 'favicons/index.json', 'ai-agents.json']);
  const map = JSON.parse(shipped.files.get('dashboard/main.js.map').toString('utf8'));
  const carried = JSON.parse(map.sourcesContent[map.sources.indexOf(DATA_SOURCE)]);
  assert.deepEqual(Object.keys(carried), files);
  for (const file of files) {
    assert.equal(carried[file], readFileSync(join(FRONTEND, file), 'utf8'), file);
    assert.ok(!shipped.modules.includes(file), `${file} ships`);
  }
  // The panel needs none of them before its first frame.
  assert.ok(!JSON.parse(shipped.files.get('panel/main.js.map').toString('utf8')).sources.includes(DATA_SOURCE));
});

test('the modules the bundles replace are exactly those the pages import', () => {
  const graph = new Set(PAGE_ENTRIES.flatMap((entry) => [...importGraph(entry)]));
  assert.deepEqual(new Set(shipped.modules), graph);
  // Plain scripts that pages load by <script src> stay files of their own.
  assert.ok(!shipped.modules.includes('store-merge.js'));
});

test('a module that fails to build stops the bundling with its error', async () => {
  const broken = mkdtempSync(join(tmpdir(), 'talvio-bundle-'));
  try {
    for (const entry of PAGE_ENTRIES) {
      mkdirSync(join(broken, dirname(entry)), { recursive: true });
      writeFileSync(join(broken, entry), "import { missing } from './gone.js';\nmissing();\n");
    }
    await assert.rejects(bundlePages(broken), /gone\.js/);
    assert.deepEqual(readdirSync(join(broken, 'dashboard')), ['main.js']);
  } finally {
    rmSync(broken, { recursive: true, force: true });
  }
});
