// The page's one persistence instance: every change of appState is followed by saveState().
import { resolveBridgeInvoke } from './bridge.js';
import { createPersistence } from './persistence.js';

export const persistence = createPersistence({ resolveInvoke: resolveBridgeInvoke });

export function saveState() {
  persistence.saveState();
}
