// @ts-check
// Moves the page to a screen by setting its URL fragment; the web client's router follows the change.
//
// Template: the shell replaces the one ARGS token below by a JSON value, {"fragment": "…"}, the fragment
// as a JSON string, without "#". JSON is a valid script literal, so no value can change the script.
(function (args) {
  location.hash = /** @type {{ fragment: string }} */ (args).fragment;
})(__KELVO_ARGS__);
