// The bar's background, logo and spacer move the window; a double click
// there toggles maximised. Buttons, the field and tabs never start a drag.
import { windowOp } from './bridge.js';

export function wireWindowDrag() {
  const dragRegions = [document.body, document.getElementById('logo'), document.getElementById('grow')];
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !dragRegions.includes(event.target)) return;
    event.preventDefault();
    windowOp(event.detail === 2 ? 'toggleMaximize' : 'startDragging');
  });
}
