// The command bridge the program gives its pages; null outside the program.
export function resolveBridgeInvoke() {
  const api = globalThis.__TALVIO__;
  if (!api) return null;
  if (typeof api.core?.invoke === 'function') return api.core.invoke.bind(api.core);
  if (typeof api.invoke === 'function') return api.invoke.bind(api);
  return null;
}
