// Bundles each page's module graph into one script, so that a page loads one
// file instead of fetching its modules one import after another. The modules
// under frontend/ stay the source; each bundle has a linked source map that
// carries them for debugging.
//
//   node tools/bundle-pages.mjs <frontend dir> <output dir>
//
// writes <output dir>/<entry> and <entry>.map for every entry, and
// <output dir>/bundled-modules.txt: the frontend files that went into a
// bundle (and so need not ship), one path a line.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

// The pages' module entries (each page's <script type="module" src>).
export const PAGE_ENTRIES = Object.freeze(['chrome_bar/main.js', 'dashboard/main.js', 'panel/main.js', 'quick_prompt/main.js']);
export const BUNDLED_LIST = 'bundled-modules.txt';
// Data files whose text the dashboard's bundle carries (frontend/dashboard/page-files.js),
// so that its first frame waits for no fetch; they still ship as files too.
export const BUNDLED_DATA = Object.freeze({ 'dashboard/main.js': ['categories.json', 'favicons/index.json', 'ai-agents.json'] });

// A file that is not there is left to the page's fetch.
async function bundledData(root, entry) {
  const texts = {};
  for (const file of BUNDLED_DATA[entry] || []) {
    try {
      texts[file] = await readFile(path.join(root, file), 'utf8');
    } catch (error) {
      if (error.code !== 'ENOENT') throw error;
    }
  }
  return { __TALVIO_BUNDLED_FILES__: JSON.stringify(texts) };
}

const toPosix = (p) => p.split(path.sep).join('/');

// Returns { files: Map(path under the frontend -> Buffer), modules: [paths] }.
export async function bundlePages(frontend) {
  const root = path.resolve(frontend);
  const files = new Map();
  const modules = new Set();
  for (const entry of PAGE_ENTRIES) {
    const result = await esbuild.build({
      absWorkingDir: root,
      entryPoints: [entry],
      outfile: path.join(root, entry),
      bundle: true,
      format: 'esm',
      target: 'es2022',
      charset: 'utf8',
      sourcemap: 'linked',
      sourcesContent: true,
      metafile: true,
      write: false,
      allowOverwrite: true,
      logLevel: 'silent',
      define: await bundledData(root, entry),
    });
    for (const file of result.outputFiles) files.set(toPosix(path.relative(root, file.path)), Buffer.from(file.contents));
    // The bundled data's stand-in ("<define:…>") is no file of the frontend.
    for (const input of Object.keys(result.metafile.inputs)) if (!input.startsWith('<')) modules.add(toPosix(input));
  }
  return { files, modules: [...modules].sort() };
}

async function main([frontend, out]) {
  if (!frontend || !out) throw new Error('usage: bundle-pages.mjs <frontend dir> <output dir>');
  const { files, modules } = await bundlePages(frontend);
  for (const [name, contents] of files) {
    const target = path.join(out, name);
    await mkdir(path.dirname(target), { recursive: true });
    await writeFile(target, contents);
  }
  await writeFile(path.join(out, BUNDLED_LIST), modules.join('\n') + '\n');
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`bundle-pages: ${error.message}`);
    process.exit(1);
  });
}
