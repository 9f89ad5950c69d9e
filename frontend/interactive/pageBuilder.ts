// Builds the two nested pages an interactive page is drawn in: the outer page (the relay) and the renderer
// page, which carries everything it needs inline, since neither may load anything. The web client hands the
// renderer page to the relay through its port rather than inside the relay's script, where it would be copied,
// escaped and parsed once more.
import { ECHARTS_SCRIPT, FONTS_STYLE, KIT_STYLE, TOKENS_STYLE } from 'virtual:interactive-runtime';
import { FERLOW_KIT_SCRIPT } from './kit';
import relaySource from './relay.js?raw';
import rendererSource from './renderer.js?raw';

const BASE_STYLE =
  "html,body{margin:0;background:transparent;}body{font-family:'IBM Plex Sans',sans-serif;color:var(--text-primary);}*{box-sizing:border-box;}";
const OUTER_STYLE = 'html,body{margin:0;overflow:hidden}iframe{width:100%;border:0;display:block}';

function drawNonce(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(24));
  return btoa(String.fromCharCode(...bytes));
}

function policy(nonce: string): string {
  return [
    "default-src 'none'",
    `script-src 'nonce-${nonce}'`,
    "style-src 'unsafe-inline'",
    'font-src data:',
    "img-src 'none'",
    "connect-src 'none'",
    "form-action 'none'",
    "base-uri 'none'",
    "object-src 'none'",
    "worker-src 'none'",
    'frame-src about:',
  ].join('; ');
}

/** A page's own style sheet cannot close its style element. */
export function pageStyle(css: string): string {
  return css.replaceAll('<', '\\3c ');
}

/** A script's text as it stands in its element: it cannot close the element. */
function scriptText(source: string): string {
  return source.replace(/<\/script/gi, '<\\/script');
}

function inlineScript(nonce: string, source: string): string {
  return `<script nonce="${nonce}">${scriptText(source)}</script>`;
}

/** The renderer page's fixed parts, made once: a page is built on each mount, on the main thread. */
let fixedParts: { style: string; scripts: string[] } | null = null;

function fixed(): { style: string; scripts: string[] } {
  fixedParts ??= {
    style: `${TOKENS_STYLE}\n${FONTS_STYLE}\n${KIT_STYLE}\n${BASE_STYLE}\n`,
    scripts: [ECHARTS_SCRIPT, FERLOW_KIT_SCRIPT, rendererSource].map(scriptText),
  };
  return fixedParts;
}

export interface InteractivePages {
  /** the outer page's HTML, for the `srcdoc` of the web client's frame */
  outer: string;
  /** the renderer page's HTML, which the web client posts to the outer page once it has answered */
  renderer: string;
}

/**
 * The two pages of one mount, under one policy and one nonce. The theme is the one the web client shows
 * ("dark", else light), so the page draws with the same colours.
 */
export function buildInteractivePages(css: string, theme: string): InteractivePages {
  const nonce = drawNonce();
  const scheme = theme === 'dark' ? 'dark' : 'light';
  const head =
    '<meta charset="utf-8">' +
    `<meta http-equiv="Content-Security-Policy" content="${policy(nonce)}">` +
    '<meta name="referrer" content="no-referrer">' +
    '<meta name="viewport" content="width=device-width, initial-scale=1">';
  const parts = fixed();
  const renderer =
    `<!doctype html><html lang="fr" data-theme="${scheme}" style="overflow:hidden!important"><head>${head}<style>` +
    parts.style +
    `${pageStyle(css)}</style></head><body style="overflow:hidden!important"><div id="interactive-root" class="ferlow-page"></div>` +
    parts.scripts.map((script) => `<script nonce="${nonce}">${script}</script>`).join('') +
    '</body></html>';
  const outer =
    `<!doctype html><html lang="fr"><head>${head}<style>${OUTER_STYLE}</style></head><body>` +
    '<iframe id="content" title="Contenu interactif" sandbox="allow-scripts allow-forms" referrerpolicy="no-referrer" scrolling="no"></iframe>' +
    inlineScript(nonce, relaySource) +
    '</body></html>';
  return { outer, renderer };
}
