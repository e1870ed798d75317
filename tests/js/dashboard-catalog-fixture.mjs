// The shipped catalog and icon index, installed as the page installs them.
import { readFileSync } from 'node:fs';
import { installCatalog } from '../../frontend/dashboard/catalog.js';

const read = (path) => JSON.parse(readFileSync(new URL('../../frontend/' + path, import.meta.url), 'utf8'));

export const CATALOG = read('categories.json');
export const ICON_INDEX = read('favicons/index.json');

export function installShippedCatalog() {
  installCatalog(CATALOG, ICON_INDEX);
}
