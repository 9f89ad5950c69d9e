// @ts-check
// The initialisation script of an instance window whose server is known: runs in the top frame at
// document start, before any page script, and seeds the server address the web client talks to.
//
// Template: the shell replaces the one ARGS token below by {"server": "https://…"}.
(function (args) {
  try {
    localStorage.setItem('kelvo.server', /** @type {{ server: string }} */ (args).server);
  } catch (e) {}
})(__KELVO_ARGS__);
