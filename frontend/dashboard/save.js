// The page's one persistence instance: every change of appState is followed by saveState().
import { resolveBridgeInvoke } from './bridge.js';
import { announceDashboardTools } from './dashboard-tools.js';
import { createPersistence } from './persistence.js';
import { onReadAgain, onUnreadable } from './store-notices.js';

export const persistence = createPersistence({ resolveInvoke: resolveBridgeInvoke, onUnreadable, onReadAgain });

export function saveState() {
  persistence.saveState();
  announceDashboardTools();
}
