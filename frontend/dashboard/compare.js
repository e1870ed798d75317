// "Compare…" in a tool's tile menu: pick up to three other tools, and they
// open side by side in the compare window. The dashboard also keeps the
// window's layout (compare-state.js) and opens it again after a restart.
import { errMessage, showDashboardError } from './banner.js';
import { resolveBridgeInvoke } from './bridge.js';
import {
  compareCandidates, compareClosed, MAX_COMPARED, rememberCompare, restorePlan, storedCompare,
} from './compare-state.js';
import { openDialog } from './state-dialog.js';
import { saveState } from './save.js';
import { showToast } from './toast.js';
import { WINDOWS_CHANGED_EVENT } from './window-strip.js';

const COMPARE_LAYOUT_EVENT = 'compare-layout';
let opening = false; // a window asked for and not yet answered is not closed

function tellLeftOut(leftOut) {
  const notes = [...new Set(leftOut)];
  if (notes.length > 0) showToast('Compare: ' + notes.join(' '));
}

export async function openCompare(tools, widths, alsoLeftOut = []) {
  const invoke = resolveBridgeInvoke();
  if (!invoke) return;
  opening = true;
  try {
    const args = { tools };
    if (widths) args.widths = widths;
    if (alsoLeftOut.length > 0) args.leftOut = alsoLeftOut;
    const answer = await invoke('open_compare_window', args);
    tellLeftOut(Array.isArray(answer?.leftOut) ? answer.leftOut : alsoLeftOut);
  } catch (err) {
    console.error('open_compare_window failed:', err);
    showDashboardError('Could not compare -- ' + errMessage(err));
  } finally {
    opening = false;
  }
}

// The chooser: the tool itself first, then up to three others ticked.
export function openCompareChooser(tool) {
  const others = compareCandidates(tool.id);
  const picked = new Set();
  const dialog = openDialog(`Compare ${tool.name} with…`);
  const drawList = () => {
    dialog.list(others.map((other) => ({
      title: (picked.has(other.id) ? '✓ ' : '') + other.name,
      detail: picked.has(other.id) ? 'Chosen' : '',
      disabled: !picked.has(other.id) && picked.size >= MAX_COMPARED - 1,
      pick: () => {
        if (picked.has(other.id)) picked.delete(other.id);
        else if (picked.size < MAX_COMPARED - 1) picked.add(other.id);
        drawList();
        drawActions();
      },
    })));
  };
  const drawActions = () => {
    dialog.actions([
      { id: 'compareCancel', label: 'Cancel' },
      {
        id: 'compareGo',
        label: 'Compare',
        primary: true,
        press: () => {
          if (picked.size === 0) return dialog.error('Choose at least one other tool.');
          dialog.close();
          openCompare([tool, ...others.filter((o) => picked.has(o.id))]);
        },
      },
    ]);
  };
  dialog.text(others.length === 0 ? 'No other tool on your dashboard opens in a window of its own.'
    : `Pick up to ${MAX_COMPARED - 1} other tools to show beside it.`);
  drawList();
  drawActions();
}

// Only a window kept as open can have closed: no read for anything else.
async function noteClosed() {
  const invoke = resolveBridgeInvoke();
  if (!invoke || opening || !storedCompare()?.open) return;
  try {
    const list = await invoke('list_open_windows');
    if (!opening && Array.isArray(list) && !list.some((w) => w?.label === 'compare') && compareClosed()) saveState();
  } catch (err) {
    console.error('Talvio list_open_windows failed:', err);
  }
}

export function wireCompare() {
  const events = globalThis.__TALVIO__?.event;
  if (typeof events?.listen !== 'function') return;
  events.listen(COMPARE_LAYOUT_EVENT, (message) => {
    if (rememberCompare(message?.payload)) saveState();
  });
  events.listen(WINDOWS_CHANGED_EVENT, () => noteClosed());
}

// After a restart: the compare window as it was, with what could not come back named.
export async function restoreCompare() {
  const plan = restorePlan();
  const invoke = resolveBridgeInvoke();
  if (!plan || !invoke) return;
  try {
    const list = await invoke('list_open_windows');
    if (Array.isArray(list) && list.some((w) => w?.label === 'compare')) return;
  } catch (_) {
    return;
  }
  await openCompare(plan.tools, plan.widths, plan.leftOut);
}
