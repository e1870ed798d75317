// The top bar's entry: wires each part once, in order, then reads the tabs.
// The bar keeps no state beyond its copy of the tab list (tab-list.js); the
// program sends news when that list changes (tab-reads.js).
import { wireAccountMarker } from './account.js';
import { showTabsAddress, wireAddress } from './address.js';
import { enableHistoryButtons, wireButtons } from './buttons.js';
import { startCompare } from './compare.js';
import { wireDrops } from './drops.js';
import { findInNewTab, wireFind } from './find.js';
import { wireNotice } from './notice.js';
import { wireKeys } from './keys.js';
import { activeSiteTab, activeTab, text } from './tab-list.js';
import { wireTabMenu } from './tab-menu.js';
import { startTabReads } from './tab-reads.js';
import { drawStrip, wireStrip } from './tab-strip.js';
import { wireWindowDrag } from './window-drag.js';
import { refreshZoom, wireZoom } from './zoom.js';

let lastActiveLabel = null;

// Another tab in front: its zoom, and the open search run again in it.
function activeTabChanged() {
  refreshZoom();
  findInNewTab();
}

function drawTabs() {
  drawStrip();
  const active = activeTab();
  const activeLabel = active ? text(active.label) : '';
  if (activeLabel !== lastActiveLabel) {
    lastActiveLabel = activeLabel;
    activeTabChanged();
  }
  enableHistoryButtons(Boolean(activeSiteTab()));
  showTabsAddress();
}

wireTabMenu();
wireStrip();
wireAddress();
wireZoom();
wireNotice();
wireFind();
wireKeys();
wireButtons();
wireDrops();
wireWindowDrag();
wireAccountMarker();
startTabReads(drawTabs);
if (new URLSearchParams(location.search).has('compare')) startCompare();
