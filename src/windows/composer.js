// The body of an async function run in a script world of the program's own,
// with the parameter `prompt` (text). It shares
// the site's document but none of the site's globals: what the site did to
// its own prototypes or globals does not reach this code, and nothing here is
// visible to the site beyond the DOM events a person's paste would fire too.
// Answers "filled" (the composer has the focus and the prompt; the program
// then presses Enter itself when the prompt is to be sent at once), "sign-in"
// (no composer, a password field shown) or "none".
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function shown(element) {
  const box = element.getBoundingClientRect();
  if (box.width < 1 || box.height < 1) return false;
  const style = getComputedStyle(element);
  return style.visibility !== 'hidden' && style.display !== 'none' && Number(style.opacity) > 0;
}

function textField(element) {
  if (element instanceof HTMLTextAreaElement) return true;
  return element instanceof HTMLInputElement && ['text', 'search', ''].includes(element.getAttribute('type') || '');
}

function takesText(element) {
  if (!(element instanceof HTMLElement)) return false;
  if (textField(element)) return !element.disabled && !element.readOnly;
  if (element.isContentEditable) return true;
  return element.getAttribute('role') === 'textbox' && element.getAttribute('aria-readonly') !== 'true';
}

// The element that holds the editing: a contenteditable's outermost host.
function editingHost(element) {
  let host = element;
  while (host.parentElement && host.parentElement.isContentEditable) host = host.parentElement;
  return host;
}

function focusedComposer() {
  let active = document.activeElement;
  while (active && active.shadowRoot && active.shadowRoot.activeElement) active = active.shadowRoot.activeElement;
  if (!active || active === document.body || !takesText(active) || !shown(active)) return null;
  return active.isContentEditable ? editingHost(active) : active;
}

function largestComposer() {
  let best = null;
  let bestArea = 0;
  for (const element of document.querySelectorAll('textarea, [contenteditable], [role="textbox"]')) {
    if (!takesText(element) || !shown(element)) continue;
    if (element.isContentEditable && editingHost(element) !== element) continue;
    if (element instanceof HTMLInputElement) continue;
    const box = element.getBoundingClientRect();
    const area = box.width * box.height;
    if (area > bestArea) {
      best = element;
      bestArea = area;
    }
  }
  return best;
}

function findComposer() {
  return focusedComposer() || largestComposer();
}

function caretToEnd(composer) {
  if (textField(composer)) {
    const end = composer.value.length;
    composer.setSelectionRange(end, end);
    return;
  }
  const range = document.createRange();
  range.selectNodeContents(composer);
  range.collapse(false);
  const selection = getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}

// A text field takes the text as a paste into it would: beforeinput (which
// the site may cancel), the value through the element's own setter (so
// frameworks that watch it see the change), then input.
function insertIntoField(field, text) {
  const paste = { inputType: 'insertFromPaste', data: text, bubbles: true, composed: true };
  if (!field.dispatchEvent(new InputEvent('beforeinput', { ...paste, cancelable: true }))) return;
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  Object.getOwnPropertyDescriptor(proto, 'value').set.call(field, field.value.slice(0, start) + text + field.value.slice(end));
  field.setSelectionRange(start + text.length, start + text.length);
  field.dispatchEvent(new InputEvent('input', paste));
}

// As a paste would: the site's editor may take the paste event itself; if it
// leaves it, the text goes in as typed text, with the input events the
// engine fires for it.
function insert(composer, text) {
  const data = new DataTransfer();
  data.setData('text/plain', text);
  const paste = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true, composed: true });
  if (!composer.dispatchEvent(paste)) return;
  if (textField(composer)) return insertIntoField(composer, text);
  document.execCommand('insertText', false, text);
}

function signInShown() {
  return [...document.querySelectorAll('input[type="password"]')].some(shown);
}

for (let i = 0; document.readyState !== 'complete' && i < 300; i++) await pause(50);
// A page that draws its composer after it has loaded gets a moment to do so.
let composer = findComposer();
for (let i = 0; !composer && i < 30; i++) {
  await pause(100);
  composer = findComposer();
}
if (!composer) return signInShown() ? 'sign-in' : 'none';
composer.focus();
caretToEnd(composer);
insert(composer, String(prompt));
await pause(0);  // the site's editor settles its own state before anything more
return 'filled';
