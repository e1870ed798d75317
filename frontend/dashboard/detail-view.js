// Switching between the main view (both panels) and the detail view (the
// category, popular-tools and agents pages), and the parts of a detail page.
import { renderCategories } from './rows-view.js';
import { setRefreshAction } from './views.js';

function byId(id) {
  return document.getElementById(id);
}

function mainView() {
  return document.querySelector('.content-wrapper');
}

// Replaces the detail view's content and shows it in place of the other views.
export function openDetailView(children) {
  const view = byId('categoryDetailView');
  if (!view) return null;
  byId('gamesView')?.classList.remove('show');
  view.replaceChildren(...children);
  mainView()?.classList.add('hidden');
  view.classList.add('show');
  view.scrollTop = 0;
  return view;
}

export function isDetailViewShowing() {
  return Boolean(byId('categoryDetailView')?.classList.contains('show'));
}

// The rows are not redrawn: nothing on them changed.
export function hideCategoryDetail() {
  setRefreshAction(renderCategories);
  byId('categoryDetailView')?.classList.remove('show');
  mainView()?.classList.remove('hidden');
}

export function buildDetailBackButton() {
  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'detailBackBtn';
  button.className = 'detail-back-btn';
  button.textContent = '← Back to TALVIO';
  button.addEventListener('click', hideCategoryDetail);
  return button;
}

// The title block, the section label and its caption of a detail page.
export function buildDetailHeader({ title, countLine = null, label, caption }) {
  const header = document.createElement('div');
  header.className = 'detail-header';
  const h = document.createElement('h2');
  h.className = 'detail-title';
  h.textContent = title;
  header.appendChild(h);
  if (countLine !== null) {
    const count = document.createElement('p');
    count.className = 'detail-count';
    count.textContent = countLine;
    header.appendChild(count);
  }
  const section = document.createElement('div');
  section.className = 'detail-section-head';
  const labelEl = document.createElement('div');
  labelEl.className = 'detail-section-label';
  labelEl.textContent = label;
  const captionEl = document.createElement('p');
  captionEl.className = 'detail-section-caption';
  captionEl.textContent = caption;
  section.append(labelEl, captionEl);
  return [header, section];
}
