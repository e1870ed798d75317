// The find bar: searches the page of the tab in front and counts the matches.
import { command } from './bridge.js';

// The native side counts at most this many matches.
const FIND_MATCH_CAP = 1000;

const findBar = document.getElementById('findBar');
const findText = document.getElementById('findText');
const findCount = document.getElementById('findCount');
let findSerial = 0;
let findQueue = Promise.resolve();

// Searches run one after the other, in the order asked (steps count from the
// search before them); a new text makes the searches still waiting pointless,
// and only the answer to the latest one is drawn.
function runFind(action) {
  const serial = ++findSerial;
  const query = findText.value;
  findQueue = findQueue.then(async () => {
    if (serial !== findSerial && action === 'find') return;
    const result = await command('chrome_find', { action, text: query });
    if (serial === findSerial) showFindResult(query, result);
  });
  return findQueue;
}

function showFindResult(query, result) {
  if (query === '' || !result || typeof result !== 'object') {
    findCount.textContent = '';
    return;
  }
  const total = result.matches >= FIND_MATCH_CAP ? `${FIND_MATCH_CAP}+` : String(result.matches);
  findCount.textContent = `${result.index} of ${total}`;
}

export function openFind() {
  findBar.hidden = false;
  findText.focus();
  findText.select();
  if (findText.value !== '') runFind('find');
}

export function stepFind(action) {
  if (findBar.hidden || findText.value === '') return openFind();
  return runFind(action);
}

function closeFind() {
  if (findBar.hidden) return;
  // Blur now: a hidden field loses focus only at the next rendering update.
  findText.blur();
  findBar.hidden = true;
  findCount.textContent = '';
  ++findSerial;
  findQueue = findQueue.then(() => command('chrome_find', { action: 'close' }));
}

// Another tab in front: the open search runs again in it.
export function findInNewTab() {
  if (!findBar.hidden && findText.value !== '') runFind('find');
}

export function wireFind() {
  findText.addEventListener('input', () => runFind('find'));
  findText.addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      runFind(event.shiftKey ? 'previous' : 'next');
    } else if (event.key === 'Escape') {
      event.preventDefault();
      closeFind();
    }
  });
  document.getElementById('findPrev').addEventListener('click', () => stepFind('previous'));
  document.getElementById('findNext').addEventListener('click', () => stepFind('next'));
  document.getElementById('findClose').addEventListener('click', closeFind);
}
