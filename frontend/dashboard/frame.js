// The page frame as one feature: header, side bar, accent picker, welcome,
// and the list menu's removal item. Wired once as the script starts.
import { removeGamesEntries, wirePanelButtons, wirePartnerHeaderTabs } from './header.js';
import { hideTool } from './hidden-tools.js';
import { setHideToolAction } from './menu.js';
import { wirePageHints } from './page-hints.js';
import { wireSidebar, wireSidebarItems } from './sidebar.js';
import { str } from './text.js';
import { wireAccentPicker } from './theme.js';
import { refreshCurrentView } from './views.js';
import { checkFirstLaunch, wireWelcome } from './welcome.js';

function removeFromView(tool) {
  hideTool(str(tool.id));
  refreshCurrentView();
}

export function wireFrame() {
  removeGamesEntries();
  wireSidebar();
  wireSidebarItems();
  wirePartnerHeaderTabs();
  wirePanelButtons();
  wireAccentPicker();
  wireWelcome();
  wirePageHints();
  setHideToolAction(removeFromView);
}

export const FRAME_FEATURE = { name: 'frame', wire: wireFrame, afterRender: checkFirstLaunch };
