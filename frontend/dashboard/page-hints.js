// The hint line above the search bars follows the view that shows: the main
// hint, the detail view's own hint, or none while the games view shows. It
// watches the views' classes, so every page that switches views keeps it right.
function byId(id) {
  return document.getElementById(id);
}

export function updatePageHints() {
  const games = Boolean(byId('gamesView')?.classList.contains('show'));
  const detail = !games && Boolean(byId('categoryDetailView')?.classList.contains('show'));
  const main = byId('mainPageHint');
  const detailHint = byId('detailPageHint');
  if (main) main.hidden = games || detail;
  if (detailHint) detailHint.hidden = !detail;
}

export function wirePageHints() {
  const views = ['categoryDetailView', 'gamesView'].map(byId).filter(Boolean);
  const observer = new MutationObserver(updatePageHints);
  for (const view of views) observer.observe(view, { attributes: true, attributeFilter: ['class'] });
  updatePageHints();
}
