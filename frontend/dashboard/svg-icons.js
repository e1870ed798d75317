// Small line icons drawn as inline SVG elements (no markup strings).
const SVG_NS = 'http://www.w3.org/2000/svg';

const PATHS = {
  magnifier: ['M11 4a7 7 0 1 1 0 14a7 7 0 0 1 0-14z', 'M16.2 16.2L21 21'],
  chevronDown: ['M6 9l6 6l6-6'],
  chevronLeft: ['M15 6l-6 6l6 6'],
  robot: ['M6 8h12a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2v-8a2 2 0 0 1 2-2z', 'M12 4v4', 'M9 13h.01', 'M15 13h.01',
    'M9.5 16.5h5'],
  info: ['M12 3a9 9 0 1 1 0 18a9 9 0 0 1 0-18z', 'M12 11v5', 'M12 8h.01'],
  star: ['M12 3.5l2.6 5.3l5.9.9l-4.3 4.1l1 5.8L12 16.9l-5.2 2.7l1-5.8l-4.3-4.1l5.9-.9z'],
  outward: ['M14 4h6v6', 'M20 4l-9 9', 'M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5'],
};

export function svgIcon(name, className = 'svg-icon', { filled = false } = {}) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('class', className);
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('fill', filled ? 'currentColor' : 'none');
  svg.setAttribute('stroke', 'currentColor');
  svg.setAttribute('stroke-width', '2');
  svg.setAttribute('stroke-linecap', 'round');
  svg.setAttribute('stroke-linejoin', 'round');
  for (const d of PATHS[name] || []) {
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    svg.appendChild(path);
  }
  return svg;
}

export function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}
