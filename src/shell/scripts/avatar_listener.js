// @ts-check
// Injected into every instance page after it loads: hands the assistant's face to the shell each time
// the web client announces it, so the application icon follows it.
(function () {
  window.addEventListener(__KELVO_EVENTS__.assistantAvatar, function (event) {
    const detail = /** @type {CustomEvent} */ (event).detail;
    if (typeof detail !== 'object' || detail === null) return;
    try {
      window.__KELVO_SHELL__?.invoke('set_avatar_icon', { face: String(detail.avatar) }).catch(function () {});
    } catch (e) {}
  });
})();
