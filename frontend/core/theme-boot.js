// Runs inline in the page head, before the first paint and before any style sheet: applies the stored theme.
// Its colours repeat the two --surface-page values because CSS variables cannot be read yet.
(function () {
  var stored = null;
  try {
    stored = window.localStorage.getItem('kelvo-theme');
  } catch (error) {
    stored = null;
  }
  var dark =
    stored === 'dark' ||
    (stored !== 'light' && !!window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches);
  if (!dark) return;
  document.documentElement.setAttribute('data-theme', 'dark');
  var meta = document.querySelector('meta[name="theme-color"]');
  if (meta) meta.setAttribute('content', '#131312');
})();
