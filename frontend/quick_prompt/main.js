// The quick prompt page. It stays loaded while the window is hidden; the
// program says "quick-prompt-show" when it shows it again, and the page then
// reads what to start with (a selection to ask about, the last used tool).
import { resolveBridgeInvoke } from '../dashboard/bridge.js';
import { fetchCatalogFiles, installCatalog } from '../dashboard/catalog.js';
import { isPlainObject } from '../dashboard/text.js';
import { promptTools } from './tools.js';

const LOG_PREFIX = 'Talvio quick prompt:';
const NO_TOOLS = 'Add a tool to your dashboard to send prompts to it.';

const form = document.getElementById('quickPrompt');
const text = document.getElementById('promptText');
const toolPick = document.getElementById('promptTool');
const atOnce = document.getElementById('sendAtOnce');
const sendButton = document.getElementById('promptSend');
const note = document.getElementById('promptNote');

const invoke = resolveBridgeInvoke();
const catalogFiles = fetchCatalogFiles();
let tools = [];

function showNote(message) {
  note.textContent = message;
  note.hidden = !message;
}

async function readDocument() {
  try {
    const doc = JSON.parse(await invoke('store_read'));
    return isPlainObject(doc) ? doc : {};
  } catch (err) {
    console.error(LOG_PREFIX, 'store_read failed', err);
    return {};
  }
}

async function loadCatalog() {
  try {
    installCatalog(await catalogFiles.list);
  } catch (err) {
    console.error(LOG_PREFIX, 'the catalog did not load', err);
  }
}

function fillToolPick(list) {
  tools = list;
  toolPick.replaceChildren(
    ...list.map((tool, index) => {
      const option = document.createElement('option');
      option.value = String(index);
      option.textContent = tool.name;
      return option;
    }),
  );
  sendButton.disabled = list.length === 0;
  showNote(list.length === 0 ? NO_TOOLS : '');
}

function focusText() {
  text.focus();
  const end = text.value.length;
  text.setSelectionRange(end, end);
}

async function prepare() {
  if (!invoke) return;
  const [opening, doc] = await Promise.all([invoke('read_quick_prompt'), readDocument(), loadCatalog()]);
  if (typeof doc.accent === 'string') document.documentElement.dataset.accent = doc.accent;
  fillToolPick(promptTools(doc, opening.lastTool ? opening.lastTool.id : ''));
  // A selection to ask about replaces the draft; otherwise the draft stays.
  if (opening.text) text.value = opening.text;
  focusText();
}

function close() {
  if (invoke) invoke('close_quick_prompt').catch((err) => console.error(LOG_PREFIX, 'close failed', err));
}

async function send() {
  const tool = tools[Number(toolPick.value)];
  if (!invoke || !tool || text.value.trim() === '') return;
  const prompt = text.value;
  const sendAtOnce = atOnce.checked;
  text.value = '';
  try {
    await invoke('send_quick_prompt', { tool, prompt, sendAtOnce });
  } catch (err) {
    console.error(LOG_PREFIX, 'send failed', err);
    text.value = prompt; // kept for the next showing
    showNote('Could not send the prompt -- ' + String(err));
  }
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  send();
});
text.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter' || event.shiftKey || event.isComposing) return;
  event.preventDefault();
  send();
});
document.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape') return;
  event.preventDefault();
  close();
});

globalThis.__TALVIO__?.event?.listen?.('quick-prompt-show', () => prepare());
prepare().catch((err) => console.error(LOG_PREFIX, 'could not start', err));
