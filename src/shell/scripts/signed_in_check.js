// @ts-check
// Evaluated in the new principal instance's page when the principal instance changes: tells the shell
// whether that page is signed in, so that the call shortcuts follow it.
(function () {
  try {
    window.__KELVO_SHELL__
      ?.invoke('set_signed_in', { signedIn: localStorage.getItem('kelvo.access') !== null })
      .catch(function () {});
  } catch (e) {}
})();
