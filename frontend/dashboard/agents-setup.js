// Setting up the agents directory and the three search bars as the page starts.
import { loadAiAgents } from './agents-data.js';
import { pageFetch } from './page-files.js';
import { wireAgentInfoDismissal } from './agents-card.js';
import { setupAiAgentsDropdown } from './agents-dropdown.js';
import { buildSearchBars } from './search-bars.js';
import { setupToolSearchCategoryDropdown } from './tools-dropdown.js';
import { wireToolSearch, wireWebSearch } from './tool-search.js';

let startLoad = null;

// The load starts as the script runs; the catalog load waits for it so that
// agent hosts get their built-in icons.
function loadAgentsAtStart() {
  if (!startLoad) {
    startLoad = loadAiAgents(pageFetch).catch((err) => {
      console.error('AI agents data failed to load:', err);
    });
  }
  return startLoad;
}

export function wireAgents() {
  wireAgentInfoDismissal(document);
  loadAgentsAtStart();
}

export function loadAgentsExtras() {
  return loadAgentsAtStart();
}

export function wireSearchBars() {
  buildSearchBars();
  wireToolSearch();
  setupToolSearchCategoryDropdown();
  setupAiAgentsDropdown();
  wireWebSearch();
}
