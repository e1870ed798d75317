// The pages' modules form chains, never circles: a module that needs something
// from one that (indirectly) imports it gets it handed over instead.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const FRONTEND = join(dirname(fileURLToPath(import.meta.url)), '../../frontend');
const IMPORT = /\b(?:import|export)\s[^'";]*?\bfrom\s*['"](\.{1,2}\/[^'"]+)['"]|\bimport\s*\(\s*['"](\.{1,2}\/[^'"]+)['"]\s*\)|^\s*import\s*['"](\.{1,2}\/[^'"]+)['"]/gm;

function modules(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return modules(path);
    return entry.name.endsWith('.js') ? [path] : [];
  });
}

// module path -> the local modules it imports.
export function importGraph(root) {
  const graph = new Map();
  for (const file of modules(root)) {
    const source = readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\/|^\s*\/\/.*$/gm, '');
    const targets = [...source.matchAll(IMPORT)].map((m) => resolve(dirname(file), m[1] || m[2] || m[3]));
    graph.set(file, targets);
  }
  return graph;
}

// Every circle found by a depth-first walk, as a list of module names.
export function circles(graph, root) {
  const found = [];
  const state = new Map();
  const path = [];
  const visit = (node) => {
    state.set(node, 'open');
    path.push(node);
    for (const next of graph.get(node) || []) {
      if (state.get(next) === 'open') found.push([...path.slice(path.indexOf(next)), next].map((p) => relative(root, p)));
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(node, 'done');
  };
  for (const node of graph.keys()) if (!state.has(node)) visit(node);
  return found;
}

test('the walk finds a circle when there is one', () => {
  const graph = new Map([['/a.js', ['/b.js']], ['/b.js', ['/c.js']], ['/c.js', ['/a.js']], ['/d.js', ['/a.js']]]);
  assert.deepEqual(circles(graph, '/'), [['a.js', 'b.js', 'c.js', 'a.js']]);
});

test('the local pages import no module in a circle', () => {
  const graph = importGraph(FRONTEND);
  assert.ok(graph.size > 50, 'the modules were found');
  const edges = [...graph.values()].reduce((n, targets) => n + targets.length, 0);
  assert.ok(edges > 100, 'their imports were read');
  for (const targets of graph.values()) {
    for (const target of targets) assert.ok(graph.has(target), `imported module exists: ${relative(FRONTEND, target)}`);
  }
  assert.deepEqual(circles(graph, FRONTEND), []);
});
