// The error banner: one element at the top of the page, replaced by a newer
// message, gone after 8 seconds or on a click.
const BANNER_ID = 'talvio-dashboard-error';
const BANNER_MS = 8000;
let removalTimer = null;

function createBanner() {
  const el = document.createElement('div');
  el.id = BANNER_ID;
  el.setAttribute('role', 'alert');
  el.title = 'Click to dismiss';
  Object.assign(el.style, {
    position: 'fixed',
    top: '16px',
    left: '50%',
    transform: 'translateX(-50%)',
    maxWidth: 'min(560px, calc(100vw - 32px))',
    boxSizing: 'border-box',
    background: '#b23b3b',
    color: '#fff',
    font: '13px system-ui, -apple-system, "Segoe UI", sans-serif',
    padding: '10px 16px',
    borderRadius: '8px',
    boxShadow: '0 8px 24px rgba(0, 0, 0, 0.25)',
    zIndex: '99999',
    cursor: 'pointer',
  });
  el.addEventListener('click', () => el.remove());
  document.body.appendChild(el);
  return el;
}

export function showDashboardError(msg) {
  const el = document.getElementById(BANNER_ID) || createBanner();
  el.textContent = 'Talvio: ' + msg;
  clearTimeout(removalTimer);
  removalTimer = setTimeout(() => el.remove(), BANNER_MS);
}

export function errMessage(err) {
  if (err && typeof err.message === 'string' && err.message !== '') return err.message;
  return String(err);
}
