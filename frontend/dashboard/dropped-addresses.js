// Links and addresses dragged in from a website or another program: the page
// accepts them where it has no use of its own for them, so that the drop
// reaches the program, which opens the address as the dashboard opens any
// address. The page itself never goes anywhere. Fields keep taking dropped
// text, and the dashboard's own tile drags are left alone.
const ADDRESS_TYPES = ['text/uri-list', 'text/plain'];
const NOT_TEXT_INPUTS = ['button', 'submit', 'reset', 'checkbox', 'radio', 'image', 'range', 'color', 'file', 'hidden'];

export function isTextField(target) {
  if (!(target instanceof Element)) return false;
  if (target.isContentEditable || target.closest('textarea')) return true;
  const input = target.closest('input');
  return Boolean(input) && !NOT_TEXT_INPUTS.includes(input.type);
}

function offersAddress(event) {
  const types = event.dataTransfer ? Array.from(event.dataTransfer.types) : [];
  return types.some((type) => ADDRESS_TYPES.includes(type));
}

function takes(event) {
  return !event.defaultPrevented && offersAddress(event) && !isTextField(event.target);
}

export function wireDroppedAddresses(doc = document) {
  for (const type of ['dragenter', 'dragover']) {
    doc.addEventListener(type, (event) => {
      if (!takes(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    });
  }
  doc.addEventListener('drop', (event) => {
    if (takes(event)) event.preventDefault();
  });
}
