// @ts-check
// Evaluated in every instance page once an update is installed, four seconds before the restart: a
// banner at the bottom of the page that lets clicks through to the page beneath.
(function () {
  const banner = document.createElement('div');
  banner.textContent = 'Une nouvelle version de Kelvo est prête. L’application redémarre dans quelques secondes.';
  banner.style.cssText = [
    'position:fixed',
    'left:50%',
    'bottom:24px',
    'transform:translateX(-50%)',
    'z-index:2147483647',
    'max-width:calc(100% - 32px)',
    // Without these, left:50% would halve the width the text may take in a narrow window, and the
    // padding would come on top of the maximum width.
    'width:max-content',
    'box-sizing:border-box',
    'padding:12px 18px',
    'border-radius:12px',
    'background:rgba(20,20,20,.92)',
    'color:#fff',
    'font:500 14px/1.4 -apple-system,BlinkMacSystemFont,"Segoe UI",sans-serif',
    'box-shadow:0 8px 24px rgba(0,0,0,.25)',
    'text-align:center',
    'pointer-events:none',
  ].join(';');
  document.body.appendChild(banner);
})();
