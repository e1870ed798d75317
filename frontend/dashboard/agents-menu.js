// The agent card's ⋮ menu, copying an agent's link, and adding a removed agent back.
import { openContextMenuFor } from './menu.js';
import { openTool } from './launch.js';
import { saveState } from './save.js';
import { appState } from './state.js';
import { tell } from './dialogs.js';
import { copyToClipboard, showToast } from './toast.js';
import { hasPartnerLink } from './catalog.js';
import { hideTool, refreshCurrentView } from './views-link.js';
import { str } from './text.js';

const COPIED = 'Link copied — paste it into a section on your main page';
const COPY_FAILED = 'Could not copy the link. You can still open the agent and copy its address from the toolbar.';

export function copyAgentLink(tool) {
  const link = hasPartnerLink(tool) ? tool.affiliateUrl : str(tool.url);
  return copyToClipboard(link).then(() => showToast(COPIED), () => tell(COPY_FAILED));
}

export function showAgentContextMenu(event, agent, tool) {
  event.stopPropagation();
  openContextMenuFor(event.currentTarget, [
    { icon: '🪟', label: 'Open', action: () => openTool(tool) },
    { icon: '🔗', label: 'Copy link', action: () => copyAgentLink(tool) },
    {
      icon: '🚫',
      label: 'Remove from my Talvio',
      action: () => {
        hideTool(agent.id);
        refreshCurrentView();
      },
    },
  ], false);
}

// Agents never return to the main page by themselves, so mainPageHidden stays as it is.
export function addBackAgent(agentId, state = appState, save = saveState) {
  if (!Array.isArray(state.hiddenTools) || !state.hiddenTools.includes(agentId)) return false;
  state.hiddenTools = state.hiddenTools.filter((id) => id !== agentId);
  save();
  return true;
}

export function addBackAgentAndRedraw(agent) {
  addBackAgent(agent.id);
  showToast(agent.name + ' added back');
  refreshCurrentView();
}
