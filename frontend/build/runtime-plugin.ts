// Vite plugin for the renderer page's own resources, which must be inline text (the page may load
// nothing): the chart library bundled as one script, the design tokens, the IBM Plex faces as data URLs,
// and the kit's style sheet (read here rather than imported, since the test runner empties imported CSS);
// and for the engine's document model, `virtual:interactive-dom`.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { build, type Plugin, type Rolldown } from 'vite';
import { tokenFileSources } from './token-files';
import { pageTokens } from '../interactive/pageTokens';
import { linkedomScript } from './dom-script';

const MODULE = 'virtual:interactive-runtime';
const RESOLVED = `\0${MODULE}`;
// The engine's document model, a module of its own: the engine worker takes it without the chart library.
const DOM_MODULE = 'virtual:interactive-dom';
const DOM_RESOLVED = `\0${DOM_MODULE}`;
const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

async function bundledCharts(): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: 'warn',
    // The library's development checks read this; the page has no `process`.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    build: {
      write: false,
      minify: true,
      emptyOutDir: false,
      lib: { entry: here('../interactive/echarts-runtime.ts'), formats: ['iife'], name: 'echarts', fileName: () => 'echarts.js' },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as Rolldown.RolldownOutput[];
  const chunk = outputs.flatMap((output) => output.output).find((item) => item.type === 'chunk');
  if (!chunk || chunk.type !== 'chunk') throw new Error('The chart library did not bundle');
  return chunk.code;
}

/** The six IBM Plex faces of the token sheet, their files inlined. */
function fontFaces(): string {
  const faces: string[] = [];
  for (const [path, source] of tokenFileSources()) {
    const face = /^fonts\/ibm-plex-(sans|mono)-latin-(\d+)-normal\.woff2$/.exec(path);
    if (!face) continue;
    const family = face[1] === 'sans' ? 'IBM Plex Sans' : 'IBM Plex Mono';
    const data = readFileSync(source).toString('base64');
    faces.push(
      `@font-face{font-family:'${family}';font-style:normal;font-weight:${face[2]};font-display:swap;src:url(data:font/woff2;base64,${data}) format('woff2');}`,
    );
  }
  return faces.join('\n');
}

export function interactiveRuntime(): Plugin {
  let charts: Promise<string> | undefined;
  let linkedom: Promise<string> | undefined;
  return {
    name: 'kelvo-interactive-runtime',
    resolveId(id) {
      if (id === MODULE) return RESOLVED;
      return id === DOM_MODULE ? DOM_RESOLVED : null;
    },
    async load(id) {
      if (id === DOM_RESOLVED) {
        const glue = here('../interactive/interactive-dom.js');
        this.addWatchFile(glue);
        linkedom ??= linkedomScript();
        return `export const DOM_SCRIPT = ${JSON.stringify(`${await linkedom}\n${readFileSync(glue, 'utf8')}`)};`;
      }
      if (id !== RESOLVED) return null;
      charts ??= bundledCharts();
      const tokens = pageTokens(readFileSync(here('../frame/design-tokens.css'), 'utf8'), readFileSync(here('../frame/app.css'), 'utf8'));
      return [
        `export const ECHARTS_SCRIPT = ${JSON.stringify(await charts)};`,
        `export const TOKENS_STYLE = ${JSON.stringify(tokens)};`,
        `export const FONTS_STYLE = ${JSON.stringify(fontFaces())};`,
        `export const KIT_STYLE = ${JSON.stringify(readFileSync(here('../interactive/ferlow-kit.css'), 'utf8'))};`,
      ].join('\n');
    },
  };
}
