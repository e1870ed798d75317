#!/usr/bin/env node
// Generates the dashboard's built-in tile icons: one 64x64 PNG per host of
// every catalog tool, AI agent, popular tool and default own link, plus favicons/index.json,
// SOURCES.md and the upstream license texts. Nothing is fetched: logos come
// from npm packages (see tools/favicons/sources.mjs), the rest are monograms.
//
// Needs: the npm dev dependencies, rsvg-convert (librsvg2-bin), optipng and
// the DejaVu Sans font (fonts-dejavu-core) for monogram letters.
// Usage: node tools/make-favicons.mjs

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEFAULT_RIGHT_SITES } from '../frontend/dashboard/settings.js';
import { ICON_SOURCES, POPULAR_TOOL_HOSTS } from './favicons/sources.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const OUT_DIR = join(ROOT, 'frontend/favicons');

const SIZE = 64;
const RADIUS = 14;
const DEFAULT_BOX = 40;
const LOGO_TILE = '#ffffff';
const LOGO_TILE_BORDER = '#dde2dd';
const DARK_TEXT = '#1c2420';
// Cap height of DejaVu Sans Bold, in ems: used to centre capitals optically.
const CAP_HEIGHT = 0.729;

export function hostOf(url) {
  return new URL(url).hostname.toLowerCase().replace(/^www\./, '');
}

export function collectHosts() {
  const catalog = JSON.parse(readFileSync(join(ROOT, 'frontend/categories.json'), 'utf8'));
  const agents = JSON.parse(readFileSync(join(ROOT, 'frontend/ai-agents.json'), 'utf8'));
  const hosts = new Set(catalog.map((tool) => hostOf(tool.url)));
  for (const category of agents.categories) for (const agent of category.agents) hosts.add(hostOf(agent.url));
  for (const host of POPULAR_TOOL_HOSTS) hosts.add(host);
  for (const site of DEFAULT_RIGHT_SITES) hosts.add(hostOf(site.url));
  return [...hosts].sort();
}

// Read straight from node_modules: some of these packages export no package.json.
function packageInfo(name) {
  const dir = join(ROOT, 'node_modules', name);
  const pkg = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
  return { name, version: pkg.version, dir };
}

const PACKAGES = {
  logos: packageInfo('@iconify-json/logos'),
  lobe: packageInfo('@lobehub/icons-static-svg'),
  simple: packageInfo('simple-icons'),
};

let logosSet = null;
function logosIcon(name) {
  logosSet ??= JSON.parse(readFileSync(join(PACKAGES.logos.dir, 'icons.json'), 'utf8'));
  const alias = logosSet.aliases?.[name];
  const icon = logosSet.icons[name] ?? (alias && logosSet.icons[alias.parent]);
  if (!icon) throw new Error(`@iconify-json/logos has no icon "${name}"`);
  const width = icon.width ?? logosSet.width;
  const height = icon.height ?? logosSet.height;
  return { viewBox: `0 0 ${width} ${height}`, body: icon.body, attrs: '' };
}

// Takes an SVG file apart into its viewBox, the presentation attributes of its
// root (fill, fill-rule) and its content, so it can be nested in a tile.
function splitSvgFile(text, label) {
  const match = /<svg\b([^>]*)>([\s\S]*)<\/svg>\s*$/.exec(text);
  if (!match) throw new Error(`${label}: not an SVG document`);
  const viewBox = /\bviewBox="([^"]+)"/.exec(match[1])?.[1];
  if (!viewBox) throw new Error(`${label}: no viewBox`);
  const attrs = [...match[1].matchAll(/\b(fill|fill-rule)="([^"]*)"/g)].map((m) => ` ${m[1]}="${m[2]}"`).join('');
  return { viewBox, attrs, body: match[2].replace(/<title>[\s\S]*?<\/title>/, '') };
}

function lobeIcon(name) {
  const file = join(PACKAGES.lobe.dir, 'icons', `${name}.svg`);
  return splitSvgFile(readFileSync(file, 'utf8'), `@lobehub/icons-static-svg ${name}`);
}

let simpleData = null;
function simpleIcon(slug) {
  simpleData ??= JSON.parse(readFileSync(join(PACKAGES.simple.dir, 'data/simple-icons.json'), 'utf8'));
  const entry = (Array.isArray(simpleData) ? simpleData : simpleData.icons).find((icon) => icon.slug === slug);
  if (!entry) throw new Error(`simple-icons has no icon "${slug}"`);
  const parts = splitSvgFile(readFileSync(join(PACKAGES.simple.dir, 'icons', `${slug}.svg`), 'utf8'), `simple-icons ${slug}`);
  return { ...parts, hex: `#${entry.hex}`, title: entry.title };
}

function relativeLuminance(hex) {
  const channels = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
    .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
}

function escapeXml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function tile(fill, border, content) {
  const stroke = border ? ` stroke="${border}" stroke-width="1.5"` : '';
  const inset = border ? 0.75 : 0;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${SIZE}" height="${SIZE}" viewBox="0 0 ${SIZE} ${SIZE}">`
    + `<rect x="${inset}" y="${inset}" width="${SIZE - 2 * inset}" height="${SIZE - 2 * inset}" rx="${RADIUS}" fill="${fill}"${stroke}/>`
    + content + '</svg>';
}

function logoTile({ viewBox, attrs, body }, box, color) {
  const offset = (SIZE - box) / 2;
  const colorAttr = color ? ` color="${color}"` : '';
  return tile(LOGO_TILE, LOGO_TILE_BORDER,
    `<svg x="${offset}" y="${offset}" width="${box}" height="${box}" viewBox="${viewBox}" preserveAspectRatio="xMidYMid meet"${attrs}${colorAttr}>${body}</svg>`);
}

function monogramTile(text, color) {
  const fontSize = { 1: 34, 2: 26, 3: 21 }[text.length];
  if (!fontSize) throw new Error(`monogram "${text}" must have 1 to 3 characters`);
  const ink = relativeLuminance(color) > 0.45 ? DARK_TEXT : '#ffffff';
  const baseline = (SIZE / 2 + (CAP_HEIGHT * fontSize) / 2).toFixed(2);
  return tile(color, null,
    `<text x="${SIZE / 2}" y="${baseline}" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" `
    + `font-size="${fontSize}" fill="${ink}">${escapeXml(text)}</text>`);
}

// → { svg, kind, source, license } for one host's entry.
export function describeIcon(entry) {
  const box = entry.box ?? DEFAULT_BOX;
  if (entry.logos) {
    return { svg: logoTile(logosIcon(entry.logos), box), kind: 'brand',
      source: `${PACKAGES.logos.name}@${PACKAGES.logos.version} \`${entry.logos}\``, license: 'CC0-1.0' };
  }
  if (entry.lobe) {
    return { svg: logoTile(lobeIcon(entry.lobe), box, entry.color ?? '#000000'), kind: 'brand',
      source: `${PACKAGES.lobe.name}@${PACKAGES.lobe.version} \`${entry.lobe}\``, license: 'MIT' };
  }
  if (entry.simple) {
    const icon = simpleIcon(entry.simple);
    const fill = entry.color ?? icon.hex;
    return { svg: logoTile({ ...icon, attrs: ` fill="${fill}"` }, box), kind: 'brand',
      source: `${PACKAGES.simple.name}@${PACKAGES.simple.version} \`${entry.simple}\``, license: 'CC0-1.0' };
  }
  if (entry.monogram) {
    if (!/^#[0-9a-f]{6}$/i.test(entry.color ?? '')) throw new Error(`monogram "${entry.monogram}" needs a #rrggbb color`);
    return { svg: monogramTile(entry.monogram, entry.color), kind: 'monogram',
      source: `monogram "${entry.monogram}" on ${entry.color} (DejaVu Sans Bold)`, license: 'project' };
  }
  throw new Error(`unknown icon source ${JSON.stringify(entry)}`);
}

function renderPng(svg, workDir, name) {
  const svgPath = join(workDir, `${name}.svg`);
  const pngPath = join(workDir, `${name}.png`);
  writeFileSync(svgPath, svg);
  execFileSync('rsvg-convert', ['-w', String(SIZE), '-h', String(SIZE), '-f', 'png', '-o', pngPath, svgPath]);
  execFileSync('optipng', ['-quiet', '-o7', '-strip', 'all', pngPath]);
  return readFileSync(pngPath);
}

function checkSourceTable(hosts) {
  const missing = hosts.filter((host) => !ICON_SOURCES[host]);
  const unused = Object.keys(ICON_SOURCES).filter((host) => !hosts.includes(host));
  if (missing.length) throw new Error(`no icon source for: ${missing.join(', ')}`);
  if (unused.length) throw new Error(`icon sources for hosts no tool uses: ${unused.join(', ')}`);
}

const MIT_LOBE = `MIT License

Copyright (c) 2023 LobeHub

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
`;

function writeLicenses() {
  const dir = join(OUT_DIR, 'LICENSES');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'CC0-1.0.txt'), readFileSync(join(PACKAGES.simple.dir, 'LICENSE.md'), 'utf8'));
  writeFileSync(join(dir, 'MIT-lobe-icons.txt'), MIT_LOBE);
}

function sourcesMarkdown(rows) {
  const brand = rows.filter((row) => row.kind === 'brand').length;
  const lines = [
    '# Built-in tile icons',
    '',
    'Generated by `node tools/make-favicons.mjs` from `tools/favicons/sources.mjs`; do not edit by hand.',
    `${rows.length} icons, ${SIZE}x${SIZE} PNG: ${brand} brand logos, ${rows.length - brand} monograms.`,
    '',
    'Licenses:',
    `- CC0-1.0: \`${PACKAGES.logos.name}\` (SVG Logos by Gil Barbara) and \`${PACKAGES.simple.name}\`; text in LICENSES/CC0-1.0.txt.`,
    `- MIT: \`${PACKAGES.lobe.name}\` (Lobe Icons by LobeHub); text in LICENSES/MIT-lobe-icons.txt.`,
    '- project: monograms drawn by this project (letters set in DejaVu Sans Bold); same license as Talvio.',
    '',
    'The logos are trademarks of their owners and are used only to identify their products.',
    '',
    '| Host | File | Kind | Source | License |',
    '|---|---|---|---|---|',
    ...rows.map((r) => `| ${r.host} | ${r.file} | ${r.kind} | ${r.source} | ${r.license} |`),
    '',
  ];
  return lines.join('\n');
}

function main() {
  const hosts = collectHosts();
  checkSourceTable(hosts);
  mkdirSync(OUT_DIR, { recursive: true });
  const workDir = mkdtempSync(join(tmpdir(), 'talvio-favicons-'));
  const rows = [];
  let totalBytes = 0;
  try {
    for (const host of hosts) {
      const file = `${host}.png`;
      const icon = describeIcon(ICON_SOURCES[host]);
      const png = renderPng(icon.svg, workDir, host);
      writeFileSync(join(OUT_DIR, file), png);
      totalBytes += png.length;
      rows.push({ host, file, ...icon });
    }
  } finally {
    rmSync(workDir, { recursive: true, force: true });
  }
  const wanted = new Set(rows.map((row) => row.file));
  for (const name of readdirSync(OUT_DIR)) {
    if (name.endsWith('.png') && !wanted.has(name)) unlinkSync(join(OUT_DIR, name));
  }
  const index = Object.fromEntries(rows.map((row) => [row.host, row.file]));
  writeFileSync(join(OUT_DIR, 'index.json'), JSON.stringify(index, null, 2) + '\n');
  writeFileSync(join(OUT_DIR, 'SOURCES.md'), sourcesMarkdown(rows));
  writeLicenses();
  const brand = rows.filter((row) => row.kind === 'brand').length;
  console.log(`${rows.length} icons (${brand} brand, ${rows.length - brand} monogram), ${totalBytes} bytes of PNG`);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
