// The dashboard's entry: wires the page once, then loads the state and the
// catalog, runs the migrations and draws both panels.
import { errMessage, showDashboardError } from './banner.js';
import { fetchCatalogFiles, loadCategories } from './catalog.js';
import { restoreCompare, wireCompare } from './compare.js';
import { wireDroppedAddresses } from './dropped-addresses.js';
import { FRAME_FEATURE } from './frame.js';
import { GAMES_FEATURE } from './games/page.js';
import { loadAgentsExtras, wireAgents, wireSearchBars } from './agents-setup.js';
import { wireContextMenu } from './menu.js';
import { pageFetch } from './page-files.js';
import { migrateFavoriteTypes, migrateSectionsToLegacyFavorites, migrateToLayoutV2 } from './migrations.js';
import { renderCategories } from './rows-view.js';
import { setAfterTrash, setRowsRedraw } from './slot-actions.js';
import { forgetRemovedCopy, wireAccounts } from './accounts.js';
import { persistence, saveState } from './save.js';
import { appState } from './state.js';
import { wireShortcutSetting } from './shortcut-setting.js';
import { wireStateItems } from './state-dialog.js';
import { listenForStoreNotices } from './store-notices.js';
import { applyStoredAccent } from './theme.js';
import { wireIconEvents } from './tool-icon.js';
import { startWindowStrip } from './window-strip.js';

// Page features, set up in this order. Each may provide:
//   wire()         once as the script starts (event handlers on static elements)
//   loadExtras()   during the catalog load (the agents directory's data)
//   afterRender()  once both panels are drawn (the first-launch check)
const FEATURES = [
  FRAME_FEATURE,
  { name: 'row actions', wire: () => setRowsRedraw(renderCategories) },
  { name: 'accounts', wire: () => { wireAccounts(renderCategories); setAfterTrash(forgetRemovedCopy); } },
  { name: 'context menu', wire: wireContextMenu },
  { name: 'tile icons', wire: () => wireIconEvents(document) },
  { name: 'window strip', wire: startWindowStrip },
  { name: 'AI agents', wire: wireAgents, loadExtras: loadAgentsExtras },
  { name: 'search bars', wire: wireSearchBars },
  { name: 'saved state', wire: () => { listenForStoreNotices(); wireStateItems(); } },
  { name: 'dropped addresses', wire: () => wireDroppedAddresses() },
  { name: 'compare window', wire: wireCompare, afterRender: restoreCompare },
  { name: 'quick prompt key', wire: wireShortcutSetting },
  GAMES_FEATURE,
];

function runHook(hook) {
  for (const feature of FEATURES) {
    if (typeof feature[hook] === 'function') feature[hook]();
  }
}

async function loadExtras() {
  await Promise.all(FEATURES.filter((f) => typeof f.loadExtras === 'function').map((f) => f.loadExtras()));
}

function clearPanels() {
  for (const id of ['categoriesContainer', 'favoritesContainer']) document.getElementById(id)?.replaceChildren();
}

async function start() {
  // The state and the catalog files are asked for first: their answers take
  // the longest, and the page wires itself meanwhile. When the program hands
  // the state over with the page and the bundle carries the files, nothing
  // here waits for another task, and the first frame shows both panels.
  const catalogFiles = fetchCatalogFiles(pageFetch);
  const loading = persistence.loadState();
  runHook('wire');
  await loading;
  try {
    persistence.markStoreBase();
    applyStoredAccent();
    await loadCategories({ files: catalogFiles, loadAgents: loadExtras });
    migrateFavoriteTypes(appState, { save: saveState });
    migrateSectionsToLegacyFavorites(appState, { save: saveState, showError: showDashboardError });
    migrateToLayoutV2(appState, { save: saveState });
    renderCategories();
    // For the start-up benchmark: the first frame that shows both panels.
    requestAnimationFrame(() => performance.mark('talvio:panels-drawn'));
  } catch (err) {
    console.error('Talvio: could not load the tool list:', err);
    clearPanels();
    showDashboardError('Could not load the tool list -- ' + errMessage(err));
    return;
  } finally {
    persistence.startUpDone();
  }
  runHook('afterRender');
}

start();
