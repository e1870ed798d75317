// An agent's card, its removed form, and the info pop-over with price and site.
import { AGENT_PRICE_SUBLINE, AG_PERMISSION_CLASS, agentHostOf, agentToolRecord, agentsPriceNote } from './agents-data.js';
import { copyAgentLink, addBackAgentAndRedraw, showAgentContextMenu } from './agents-menu.js';
import { openBrowser, openTool } from './launch.js';
import { buildPartnerBadgeEl, buildToolIconEl } from './tool-icon.js';
import { el, svgIcon } from './svg-icons.js';

// The open info pop-over's card and button (agentsOpenCard); at most one at a time.
let openCard = null;

// Redrawing drops the pop-over with the old cards.
export function forgetAgentInfo() {
  openCard = null;
}

function button(className, text) {
  const b = el('button', className, text);
  b.type = 'button';
  return b;
}

function siteButton(className, label, agent, { withHost = true } = {}) {
  const b = button(className, label);
  const host = agentHostOf(agent.url);
  if (host && withHost) b.appendChild(el('b', 'ag-host', host));
  b.appendChild(svgIcon('outward', 'ag-out-icon'));
  // The vendor's own address, never a partner link.
  b.addEventListener('click', (event) => {
    event.stopPropagation();
    openBrowser(agent.url);
  });
  return b;
}

export function autonomyTag(autonomy) {
  return el('span', 'ag-auto ' + autonomy.toLowerCase().replace(/[^a-z0-9-]/g, ''), autonomy);
}

export function permissionTag(permission) {
  const cls = Object.hasOwn(AG_PERMISSION_CLASS, permission) ? ' ' + AG_PERMISSION_CLASS[permission] : '';
  const tag = el('span', 'ag-risk' + cls);
  tag.append(el('span', 'ag-dot'), document.createTextNode(permission));
  return tag;
}

function topLine(agent, tool) {
  const top = el('div', 'ag-top');
  top.append(buildToolIconEl(tool, 'tool-icon'), el('h3', 'ag-name', agent.name));
  return top;
}

function menuButton(agent, tool) {
  const more = button('context-menu-btn ag-menu', '⋮');
  more.title = 'More options';
  more.setAttribute('aria-label', 'More options for ' + agent.name);
  more.setAttribute('aria-haspopup', 'menu');
  more.setAttribute('aria-expanded', 'false');
  more.addEventListener('click', (event) => {
    event.stopPropagation();
    closeAgentInfo(false);
    showAgentContextMenu(event, agent, tool);
  });
  return more;
}

function infoButton(agent, card) {
  const info = button('ag-info');
  info.appendChild(svgIcon('info', 'ag-info-icon'));
  info.title = 'View pricing & site';
  info.setAttribute('aria-label', 'Pricing and site details for ' + agent.name);
  info.setAttribute('aria-expanded', 'false');
  info.addEventListener('click', (event) => {
    event.stopPropagation();
    if (openCard && openCard.card === card) closeAgentInfo(false);
    else openAgentInfo(card, agent);
  });
  return info;
}

function headLine(agent, tool) {
  const head = el('div', 'ag-card-head');
  if (agent.popular) {
    const badge = el('span', 'ag-badge');
    badge.append(svgIcon('star', 'ag-star', { filled: true }), document.createTextNode('Popular Choice'));
    head.appendChild(badge);
  }
  const partner = buildPartnerBadgeEl(tool);
  if (partner) head.appendChild(partner);
  return head;
}

function priceBlock(agent) {
  const block = el('div', 'ag-price');
  block.append(el('span', 'ag-price-label', 'Starting price'), el('span', 'ag-price-val', agent.price));
  const subline = Object.hasOwn(AGENT_PRICE_SUBLINE, agent.confidence) ? AGENT_PRICE_SUBLINE[agent.confidence] : null;
  if (subline) block.appendChild(el('span', 'ag-price-note', subline));
  return block;
}

function actions(agent, tool) {
  const row = el('div', 'ag-actions');
  const launch = button('ag-launch', 'Launch Agent');
  launch.setAttribute('aria-label', 'Launch Agent: ' + agent.name);
  launch.addEventListener('click', () => openTool(tool));
  const copy = button('ag-copy', 'Copy Link');
  copy.setAttribute('aria-label', 'Copy link to ' + agent.name);
  copy.addEventListener('click', (event) => {
    event.stopPropagation();
    copyAgentLink(tool);
  });
  row.append(launch, copy);
  return row;
}

export function buildAgentCard(agent) {
  const tool = agentToolRecord(agent);
  const card = el('article', 'ag-card' + (agent.popular ? ' popular' : ''));
  Object.assign(card.dataset, {
    agentId: agent.id, rank: String(agent.rank), popular: agent.popular ? '1' : '0',
    autonomy: agent.autonomy, permission: agent.permission,
  });
  const top = topLine(agent, tool);
  top.append(menuButton(agent, tool), infoButton(agent, card));
  const tags = el('div', 'ag-tags');
  tags.append(autonomyTag(agent.autonomy), permissionTag(agent.permission));
  card.append(top, headLine(agent, tool), el('p', 'ag-job', agent.job), priceBlock(agent),
    siteButton('ag-site', 'View pricing & site ', agent), tags, actions(agent, tool));
  return card;
}

export function buildRemovedAgentCard(agent) {
  const card = el('article', 'ag-card ag-removed');
  Object.assign(card.dataset, { agentId: agent.id, removed: '1' });
  const overlay = button('removed-overlay', '↩ Add back');
  overlay.setAttribute('aria-label', 'Add back ' + agent.name);
  overlay.addEventListener('click', (event) => {
    event.stopPropagation();
    addBackAgentAndRedraw(agent);
  });
  card.append(topLine(agent, agentToolRecord(agent)), overlay);
  return card;
}

function popRow(label, value, valueClass) {
  const row = el('div', 'ag-pop-row');
  row.append(el('span', 'ag-pop-label', label), el('span', valueClass, value));
  return row;
}

export function openAgentInfo(card, agent) {
  closeAgentInfo(false);
  const infoBtn = card.querySelector('.ag-info');
  const pop = el('div', 'ag-pop');
  pop.setAttribute('role', 'dialog');
  pop.setAttribute('aria-label', 'Pricing and site for ' + agent.name);
  const site = el('div', 'ag-pop-site');
  site.append(el('span', 'ag-pop-host', agentHostOf(agent.url)), siteButton('ag-pop-open', 'Open vendor site ', agent, { withHost: false }));
  pop.append(popRow('Starting price', agent.price, 'ag-pop-val'), popRow('About this price', agentsPriceNote(), 'ag-pop-note'), site);
  card.appendChild(pop);
  card.classList.add('selected');
  if (infoBtn) {
    infoBtn.classList.add('on');
    infoBtn.setAttribute('aria-expanded', 'true');
  }
  openCard = { card, infoBtn };
}

export function closeAgentInfo(refocus) {
  if (!openCard) return;
  const { card, infoBtn } = openCard;
  openCard = null;
  card.querySelector('.ag-pop')?.remove();
  card.classList.remove('selected');
  if (infoBtn) {
    infoBtn.classList.remove('on');
    infoBtn.setAttribute('aria-expanded', 'false');
    if (refocus) infoBtn.focus();
  }
}

// A press outside every pop-over and info button closes it; Escape closes it and refocuses.
export function wireAgentInfoDismissal(doc = document) {
  doc.addEventListener('mousedown', (event) => {
    if (!openCard) return;
    const target = event.target instanceof Element ? event.target : null;
    if (target && target.closest('.ag-pop, .ag-info')) return;
    closeAgentInfo(false);
  });
  doc.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && openCard) closeAgentInfo(true);
  });
}
