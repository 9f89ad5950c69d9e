// @ts-check
// Evaluated in the call panel after it loads: notes the access token the panel started with, so the
// shell can tell later that the principal instance's session changed and reload the panel.
(function () {
  window.__kelvoSession = localStorage.getItem('kelvo.access');
})();
