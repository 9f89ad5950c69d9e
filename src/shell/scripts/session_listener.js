// @ts-check
// Injected into every instance page after it loads: tells the shell whether the page is signed in,
// now (from the stored access token) and on every session event the web client sends.
(function () {
  /** @param {boolean} signedIn */
  function report(signedIn) {
    try {
      window.__KELVO_SHELL__?.invoke('set_signed_in', { signedIn }).catch(function () {});
    } catch (e) {}
  }
  window.addEventListener(__KELVO_EVENTS__.sessionState, function (event) {
    report(Boolean(/** @type {CustomEvent} */ (event).detail));
  });
  report(localStorage.getItem('kelvo.access') !== null);
})();
