// Vite plugin for a page built from the kit outside the application (the kit's gallery): the token sheet at
// /design-tokens.css and the IBM Plex fonts in /fonts/, taken from their npm packages, served and written beside it.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

const require = createRequire(import.meta.url);
const TOKENS = fileURLToPath(new URL('../frame/design-tokens.css', import.meta.url));
const FONTS = [
  ...['400', '500', '600', '700'].map((weight) => ['ibm-plex-sans', `ibm-plex-sans-latin-${weight}-normal.woff2`]),
  ...['400', '600'].map((weight) => ['ibm-plex-mono', `ibm-plex-mono-latin-${weight}-normal.woff2`]),
] as const;

/** Each served path with the file it comes from. */
export function tokenFileSources(): Map<string, string> {
  const sources = new Map<string, string>([['design-tokens.css', TOKENS]]);
  for (const [family, file] of FONTS) sources.set(`fonts/${file}`, require.resolve(`@fontsource/${family}/files/${file}`));
  return sources;
}

export function tokenFiles(): Plugin {
  const sources = tokenFileSources();
  return {
    name: 'kelvo-token-files',
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const path = decodeURIComponent((request.url ?? '').split('?')[0]!).replace(/^\//, '');
        const source = sources.get(path);
        if (!source) return next();
        response.setHeader('content-type', path.endsWith('.css') ? 'text/css; charset=utf-8' : 'font/woff2');
        response.end(readFileSync(source));
      });
    },
    generateBundle() {
      for (const [fileName, source] of sources) this.emitFile({ type: 'asset', fileName, source: readFileSync(source) });
    },
  };
}
