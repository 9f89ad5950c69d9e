// @ts-check
// Injected into every instance page after it loads: reports the server the page talks to, now and after
// every session event of the web client, so the shell can name the window and remember the instance.
//
// Template: the shell replaces the one ARGS token below by a JSON value, {"index": N}, N being the
// instance id of the window (a whole number). JSON is a valid script literal, so no value can change
// the structure of the script.
(function (args) {
  const index = /** @type {{ index: number }} */ (args).index;
  function report() {
    try {
      const server = localStorage.getItem('kelvo.server') ?? '';
      window.__KELVO_SHELL__?.invoke('learn_cloud', { index, server }).catch(function () {});
    } catch (e) {}
  }
  report();
  window.addEventListener(__KELVO_EVENTS__.sessionState, report);
})(__KELVO_ARGS__);
