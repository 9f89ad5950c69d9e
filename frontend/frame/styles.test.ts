import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// Read from disk: the test runner hands CSS imports over empty.
const HERE = dirname(fileURLToPath(import.meta.url));
const SHEETS = ['design-tokens.css', 'app.css', 'editor.css'];
const sheet = (name: string) => readFileSync(join(HERE, name), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');

function declared(css: string): Set<string> {
  return new Set(Array.from(css.matchAll(/(--[\w-]+)\s*:/g), (match) => match[1]!));
}

function used(css: string): Set<string> {
  return new Set(Array.from(css.matchAll(/var\(\s*(--[\w-]+)/g), (match) => match[1]!));
}

describe('style sheets', () => {
  const all = SHEETS.map(sheet).join('\n');
  const defined = declared(all);

  it('read the sheets', () => {
    expect(used(all).size).toBeGreaterThan(100);
  });

  it.each(SHEETS)('%s uses only defined variables', (name) => {
    const missing = [...used(sheet(name))].filter((token) => !defined.has(token));
    expect(missing).toEqual([]);
  });

  it('gives every colour the dark theme changes a light value too', () => {
    const tokens = sheet('design-tokens.css');
    const dark = tokens.slice(tokens.indexOf('html[data-theme="dark"]'));
    const light = tokens.slice(0, tokens.indexOf('html[data-theme="dark"]'));
    const missing = [...declared(dark)].filter((token) => !declared(light).has(token));
    expect(missing).toEqual([]);
  });

  it('loads the six font files from the fonts folder beside the token file', () => {
    const faces = Array.from(sheet('design-tokens.css').matchAll(/url\('([^']+)'\)/g), (match) => match[1]);
    expect(faces).toEqual([
      'fonts/ibm-plex-sans-latin-400-normal.woff2',
      'fonts/ibm-plex-sans-latin-500-normal.woff2',
      'fonts/ibm-plex-sans-latin-600-normal.woff2',
      'fonts/ibm-plex-sans-latin-700-normal.woff2',
      'fonts/ibm-plex-mono-latin-400-normal.woff2',
      'fonts/ibm-plex-mono-latin-600-normal.woff2',
    ]);
  });
});
