// Runs in the shell's own script world, in the top frame only: the one script that holds the native
// message handler. It relays the page's requests (DOM events, whose string details cross worlds) and
// sends the answers back the same way. Page scripts cannot reach this world's objects.
(() => {
  if (window.top !== window || location.protocol !== 'kelvo-app:' || location.host !== 'localhost') return;
  const handler = window.webkit?.messageHandlers?.kelvo;
  if (!handler) return;

  const respond = (message) =>
    window.dispatchEvent(new CustomEvent('kelvo-bridge:response', { detail: JSON.stringify(message) }));

  window.addEventListener('kelvo-bridge:request', (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    const { id, command, args } = request ?? {};
    if (!Number.isSafeInteger(id) || typeof command !== 'string' || typeof args !== 'string') return;
    handler.postMessage(JSON.stringify({ command, args })).then(
      (result) => respond({ id, ok: true, result: String(result) }),
      (error) => respond({ id, ok: false, error: String(error?.message ?? error) }),
    );
  });
})();
