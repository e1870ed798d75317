// Links and addresses dragged in from a website or another program: accepted
// outside the address field so the drop reaches the program, which opens it
// as a new tab of this window. The bar itself never goes anywhere.
const addr = document.getElementById('addr');

function takesDrop(event) {
  const types = event.dataTransfer ? Array.from(event.dataTransfer.types) : [];
  return !event.defaultPrevented && event.target !== addr &&
    types.some((type) => type === 'text/uri-list' || type === 'text/plain');
}

export function wireDrops() {
  for (const type of ['dragenter', 'dragover']) {
    document.addEventListener(type, (event) => {
      if (!takesDrop(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    });
  }
  document.addEventListener('drop', (event) => {
    if (takesDrop(event)) event.preventDefault();
  });
}
