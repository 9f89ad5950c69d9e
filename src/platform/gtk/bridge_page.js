// The page side of the shell's bridge: defines window.__KELVO_SHELL__ in the top frame of a page of the
// local origin. Calls travel as DOM events to the shell's own script world, the only one that can reach
// native code; sub-frames get neither this object nor a way to send a request.
(() => {
  if (window.top !== window || location.protocol !== 'kelvo-app:' || location.host !== 'localhost') return;

  const pending = new Map();
  let nextId = 1;

  window.addEventListener('kelvo-bridge:response', (event) => {
    let message;
    try {
      message = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(message?.id);
    if (!call) return;
    pending.delete(message.id);
    if (!message.ok) {
      call.reject(new Error(String(message.error)));
      return;
    }
    try {
      call.resolve(JSON.parse(message.result));
    } catch {
      call.reject(new Error('invalid reply'));
    }
  });

  const invoke = (command, args) =>
    new Promise((resolve, reject) => {
      if (typeof command !== 'string') {
        reject(new Error('command must be a string'));
        return;
      }
      let argsJson;
      try {
        argsJson = JSON.stringify(args === undefined ? {} : args);
      } catch (error) {
        reject(new Error(`arguments are not JSON: ${error}`));
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      window.dispatchEvent(
        new CustomEvent('kelvo-bridge:request', { detail: JSON.stringify({ id, command, args: argsJson }) }),
      );
    });

  Object.defineProperty(window, '__KELVO_SHELL__', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
