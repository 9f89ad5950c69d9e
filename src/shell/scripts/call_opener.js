// @ts-check
// Evaluated in the call panel when it opens: moves it to the call screen of the mode, then reloads it
// when the principal instance's session changed since it loaded, or else focuses the draft and tells the
// page the panel opened.
//
// Template: the shell replaces the one ARGS token below by {"voice": true|false}.
(function (args) {
  location.hash = /** @type {{ voice: boolean }} */ (args).voice ? '#call/voice' : '#call';
  if (window.__kelvoSession !== localStorage.getItem('kelvo.access')) {
    location.reload();
    return;
  }
  /** @type {HTMLTextAreaElement | null} */ (document.querySelector('textarea[name=draft]'))?.focus();
  window.dispatchEvent(new Event(__KELVO_EVENTS__.callOpen));
})(__KELVO_ARGS__);
