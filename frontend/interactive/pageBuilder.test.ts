import { describe, expect, it } from 'vitest';
import { buildInteractivePages, pageStyle } from './pageBuilder';
import { pageTokens } from './pageTokens';

const rendererPageOf = (css: string, theme: string) => buildInteractivePages(css, theme).renderer;

function policyOf(page: string): string {
  return /<meta http-equiv="Content-Security-Policy" content="([^"]+)">/.exec(page)![1]!;
}

describe('the page builder', () => {
  it('gives both pages one policy that allows only the scripts carrying this build’s nonce', () => {
    const { outer, renderer: inner } = buildInteractivePages('', 'light');
    const policy = policyOf(outer);
    expect(policyOf(inner)).toBe(policy);
    const nonce = /script-src 'nonce-([A-Za-z0-9+/]{32})'/.exec(policy)![1]!;
    expect(policy).toBe(
      `default-src 'none'; script-src 'nonce-${nonce}'; style-src 'unsafe-inline'; font-src data:; img-src 'none'; connect-src 'none'; form-action 'none'; base-uri 'none'; object-src 'none'; worker-src 'none'; frame-src about:`,
    );
    const nonces = (page: string) => Array.from(page.matchAll(/<script( nonce="[^"]*")?>/g), (match) => match[1]);
    expect(nonces(outer)).toEqual([` nonce="${nonce}"`]);
    expect(nonces(inner)).toEqual([` nonce="${nonce}"`, ` nonce="${nonce}"`, ` nonce="${nonce}"`]);
    expect(policyOf(buildInteractivePages('', 'light').outer)).not.toBe(policy);
  });

  it('keeps the renderer page out of the outer page', () => {
    const { outer, renderer } = buildInteractivePages('', 'light');
    const relay = /<script nonce="[^"]+">(.*)<\/script>/s.exec(outer)![1]!;
    expect(relay).not.toContain('<');
    expect(outer).not.toContain('interactive-root');
    expect(outer.length).toBeLessThan(renderer.length / 50);
    expect(outer.match(/<iframe /g)).toHaveLength(1);
    expect(outer).toContain(
      '<iframe id="content" title="Contenu interactif" sandbox="allow-scripts allow-forms" referrerpolicy="no-referrer" scrolling="no"></iframe>',
    );
  });

  it('lays out the renderer page: French, one root, the kit classes, the page style last', () => {
    const inner = rendererPageOf('.visite { color: red; }', 'light');
    expect(inner).toMatch(/^<!doctype html><html lang="fr" data-theme="light" style="overflow:hidden!important">/);
    expect(inner).toContain('<body style="overflow:hidden!important"><div id="interactive-root" class="ferlow-page"></div><script');
    const style = /<style>(.*)<\/style>/s.exec(inner)![1]!;
    expect(style).toContain('--serie-16:');
    expect(style).toContain('html[data-theme="dark"]');
    expect(style).toContain("src:url(data:font/woff2;base64,");
    expect(style).not.toMatch(/url\('fonts\//);
    expect(style).toContain('.ferlow-page .panel');
    expect(style.trimEnd().endsWith('.visite { color: red; }')).toBe(true);
  });

  it.each(['light', 'dark'] as const)('passes the %s theme to the renderer page', (theme) => {
    expect(rendererPageOf('', theme)).toContain(`data-theme="${theme}"`);
  });

  it('draws in the light theme for a theme it does not know', () => {
    expect(rendererPageOf('', '"><script>')).toContain('data-theme="light"');
  });

  it.each([
    ['a style that closes its element', '</style><script>alert(1)</script>', '\\3c /style>\\3c script>alert(1)\\3c /script>'],
    ['any other angle bracket', 'a<b{}', 'a\\3c b{}'],
    ['a style without one', 'p > span { color: red }', 'p > span { color: red }'],
  ])('writes %s so it cannot leave the style sheet', (_, css, written) => {
    expect(pageStyle(css)).toBe(written);
    const inner = rendererPageOf(css, 'light');
    expect(inner).toContain(written);
    expect(inner.match(/<\/style>/g)).toHaveLength(1);
  });
});

describe('the design tokens of the renderer page', () => {
  it('drops the colour sheet’s font files and keeps the application’s own tokens', () => {
    const colours = "@font-face {\n  font-family: X;\n  src: url('fonts/x.woff2');\n}\n:root { --accent: blue; }\nhtml[data-theme=\"dark\"] { --accent: navy; }";
    const app = ':root {\n  --radius-sm: 12px;\n}\n\nbody { margin: 0; }\n:root { --late: 1px; }';
    expect(pageTokens(colours, app)).toBe(':root { --accent: blue; }\nhtml[data-theme="dark"] { --accent: navy; }\n:root {\n  --radius-sm: 12px;\n}\n');
  });

  it('refuses an application sheet without tokens', () => {
    expect(() => pageTokens(':root{}', 'body{}')).toThrow('The application sheet has no :root tokens');
  });
});
