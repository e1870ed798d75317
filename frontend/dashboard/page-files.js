// The data files the dashboard's first frame needs. The shipped bundle carries
// their text (the build defines __TALVIO_BUNDLED_FILES__, tools/bundle-pages.mjs),
// so the first frame waits for no fetch; run from the sources, they are fetched.
/* global __TALVIO_BUNDLED_FILES__ */
const BUNDLED = typeof __TALVIO_BUNDLED_FILES__ === 'undefined' ? null : __TALVIO_BUNDLED_FILES__;

export const BUNDLED_PAGE_FILES = Object.freeze(['categories.json', 'favicons/index.json', 'ai-agents.json']);

// fetch() for a page file: a file the bundle carries answers at once, as a
// response that is already settled; anything else is fetched.
export function pageFetch(path, fetchFn = globalThis.fetch) {
  const text = BUNDLED && Object.hasOwn(BUNDLED, path) ? BUNDLED[path] : null;
  if (typeof text !== 'string') return fetchFn(path);
  return Promise.resolve({
    ok: true,
    status: 200,
    json: async () => JSON.parse(text),
    text: async () => text,
  });
}
