// @ts-check
// Dispatches a DOM event with a text detail on the page's window (OAuth and sign-on returns, call text).
//
// Template: the shell replaces the one ARGS token below by a JSON value, {"name": "…", "detail": "…"},
// both JSON strings. JSON is a valid script literal, so no value can change the structure of the script.
(function (args) {
  const event = /** @type {{ name: string, detail: string }} */ (args);
  dispatchEvent(new CustomEvent(event.name, { detail: event.detail }));
})(__KELVO_ARGS__);
