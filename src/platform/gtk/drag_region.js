// Injected after the bridge into every page: a primary-button press on an element that carries the drag
// region attribute itself (not on a button or field inside it) moves the window; a double click there
// maximises or restores it.
(function () {
  if (window.top !== window) return;
  const ATTRIBUTE = 'data-kelvo-drag-region';
  window.addEventListener('mousedown', function (event) {
    const target = /** @type {Element | null} */ (event.target);
    if (event.button !== 0 || !target || typeof target.hasAttribute !== 'function' || !target.hasAttribute(ATTRIBUTE)) return;
    const shell = /** @type {any} */ (window).__KELVO_SHELL__;
    if (!shell) return;
    event.preventDefault();
    const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    shell.invoke('plugin:window|' + command, {}).catch(function () {});
  });
})();
