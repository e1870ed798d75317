// The build's page bundles: each page's module graph as one script with a
// linked source map that carries the modules, and the list of modules that
// the bundles replace in what ships.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { PAGE_ENTRIES, bundlePages } from '../../tools/bundle-pages.mjs';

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

test('the source maps carry every module with code, word for word', () => {
  for (const entry of PAGE_ENTRIES) {
    const map = JSON.parse(shipped.files.get(entry + '.map').toString('utf8'));
    const sources = map.sources.map((source) => join(dirname(entry), source).split('\\').join('/'));
    const withCode = [...importGraph(entry)].filter((file) => !onlyReexports(file));
    assert.deepEqual(new Set(sources), new Set(withCode), entry);
    for (const [i, source] of sources.entries()) {
      assert.equal(map.sourcesContent[i], readFileSync(join(FRONTEND, source), 'utf8'), source);
    }
  }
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
