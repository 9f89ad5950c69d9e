import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import webSettings from './configuration/web.json';
import { version as PRODUCT_VERSION } from './package.json';
import { iconGroups } from './frontend/build/icon-groups-plugin';
import { interactiveRuntime } from './frontend/build/runtime-plugin';
import { interactiveNotices } from './frontend/build/notices';

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));
const root = here('./frontend');

function buildSha(): string {
  const given = process.env.VITE_BUILD_SHA ?? '';
  if (/^[0-9a-f]{7}$/.test(given)) return given;
  try {
    return execFileSync('git', ['rev-parse', '--short=7', 'HEAD'], { encoding: 'utf8' }).trim().slice(0, 7);
  } catch {
    return '0000000';
  }
}

const sha = buildSha();
// The error reports carry the same commit id as /version.json.
process.env.VITE_BUILD_SHA = sha;

/** Files served next to the page that come from elsewhere in the tree: name on the origin → file. */
const PAGE_FILES: Record<string, string> = {
  // Not under /token…: the service routes that prefix to its OAuth endpoints.
  'design-tokens.css': here('./frontend/frame/design-tokens.css'),
  'fonts/ibm-plex-sans-latin-400-normal.woff2': here('./node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-400-normal.woff2'),
  'fonts/ibm-plex-sans-latin-500-normal.woff2': here('./node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-500-normal.woff2'),
  'fonts/ibm-plex-sans-latin-600-normal.woff2': here('./node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-600-normal.woff2'),
  'fonts/ibm-plex-sans-latin-700-normal.woff2': here('./node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-700-normal.woff2'),
  'fonts/ibm-plex-mono-latin-400-normal.woff2': here('./node_modules/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2'),
  'fonts/ibm-plex-mono-latin-600-normal.woff2': here('./node_modules/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-600-normal.woff2'),
};

function pageFile(name: string): Buffer | string {
  if (name === 'version.json') return `${JSON.stringify({ product: PRODUCT_VERSION, sha })}\n`;
  return readFileSync(PAGE_FILES[name]!);
}

const SERVED = [...Object.keys(PAGE_FILES), 'version.json'];

/**
 * The page's own files: the theme script inlined before the style sheets (it must run before the first
 * paint, so it cannot be a module), the token sheet linked as is, and the files served next to the page.
 */
function pagePlugin(): Plugin {
  return {
    name: 'kelvo-page',
    transformIndexHtml: {
      order: 'post',
      handler(html) {
        const themeBoot = readFileSync(here('./frontend/core/theme-boot.js'), 'utf8').trim();
        return html
          .replace('<!-- theme-boot -->', `<script>\n${themeBoot}\n    </script>`)
          .replace('<!-- design-tokens -->', '<link rel="stylesheet" href="/design-tokens.css" />')
          .replaceAll('%KELVO_SHARE_CARD%', `https://${webSettings.defaultService.webHost}/share-card.png`);
      },
    },
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const name = (request.url ?? '').split('?')[0]!.replace(/^\//, '');
        if (!SERVED.includes(name)) return next();
        const type = name.endsWith('.css') ? 'text/css' : name.endsWith('.json') ? 'application/json' : 'font/woff2';
        response.setHeader('content-type', type);
        response.end(pageFile(name));
      });
    },
    generateBundle() {
      for (const name of SERVED) this.emitFile({ type: 'asset', fileName: name, source: pageFile(name) });
    },
  };
}

/** The licences of what interactive pages ship, next to the page as `/interactive-notices.txt`. */
function interactiveNoticesPlugin(): Plugin {
  return {
    name: 'kelvo-interactive-notices',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'interactive-notices.txt', source: interactiveNotices(here('.')) });
    },
  };
}

/** The editor's list items are drawn by a Vue component: none of Vue's optional parts is used. */
export const VUE_FLAGS = { __VUE_OPTIONS_API__: 'false', __VUE_PROD_DEVTOOLS__: 'false', __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false' };

// Absolute asset paths: the page is served at every path of its origin (the shell falls back to index.html).
export default defineConfig({
  root,
  base: '/',
  publicDir: here('./frontend/public'),
  plugins: [react(), pagePlugin(), interactiveRuntime(), interactiveNoticesPlugin(), iconGroups()],
  define: VUE_FLAGS,
  // The engine worker takes its document model from the interactive runtime.
  worker: { plugins: () => [interactiveRuntime()] },
  build: {
    outDir: here('./www'),
    emptyOutDir: true,
    target: 'es2022',
  },
});
