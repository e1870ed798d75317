// The tools a quick prompt can go to: the person's own tools and copies of
// catalog tools from their rows, each once, in the order of the rows, the
// last used first. No DOM here.
import { hasPartnerLink, resolveCatalogRecord, resolveFavorite } from '../dashboard/catalog.js';
import { isPlainObject, slugifyId, str } from '../dashboard/text.js';

function rowsOf(doc) {
  const layout = isPlainObject(doc) ? doc.layout : null;
  if (!isPlainObject(layout)) return [];
  return [layout.left, layout.right].filter(Array.isArray).flat().filter(isPlainObject);
}

// What send_quick_prompt is given for a saved tile, or null for one that does
// not open a tool window of its own (a website opens in the browser window).
export function promptTarget(saved) {
  if (!isPlainObject(saved) || saved.type === 'website') return null;
  const record = resolveFavorite(saved);
  const id = str(record.id) || slugifyId(str(record.name));
  const url = hasPartnerLink(record) ? record.affiliateUrl : str(record.url);
  if (!id || !url) return null;
  const target = { id, name: str(record.name) || id, url };
  // The catalog's own record says how the tool takes a prompt in its address.
  const known = resolveCatalogRecord(saved) || saved;
  if (typeof known.promptUrl === 'string' && known.promptUrl) target.promptUrl = known.promptUrl;
  return target;
}

export function promptTools(doc, lastId = '') {
  const seen = new Set();
  const tools = [];
  for (const row of rowsOf(doc)) {
    for (const slot of Array.isArray(row.slots) ? row.slots : []) {
      const target = promptTarget(slot);
      if (!target || seen.has(target.id)) continue;
      seen.add(target.id);
      tools.push(target);
    }
  }
  const last = tools.findIndex((tool) => tool.id === lastId);
  if (last > 0) tools.unshift(...tools.splice(last, 1));
  return tools;
}
