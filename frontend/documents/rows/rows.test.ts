import { describe, expect, it } from 'vitest';
import { documentRoute, parseNodeUrl, parseRoute, type Route } from '../../core/router';
import { placeOver } from '../../../tests/support/placement';
import { pointAt } from '../../frame/kit/overlays';
import { MENU_PLACEMENT, MENU_WIDTH } from './NodeRowMenu';
import { canPrint, downloadEntries, nodeLink, rowRelation, type LinkPlace, type RowNode } from './rows';

const WEB: LinkPlace = { native: false, server: '', page: 'https://app.exemple.fr/espace?x=1' };
const SHELL: LinkPlace = { native: true, server: 'https://api.atelier-lumiere.exemple.fr', page: 'kelvo-app://localhost/' };

const row = (fields: Partial<RowNode> = {}): RowNode => ({
  id: 'n-1', key: 'rapport', title: 'Rapport', type: 'note', status: null, kind: null, origin: 'human', workspace: 'common',
  planned_at: null, updated_at: '2026-12-01T10:00:00Z', summary: null, properties: {}, content_json: {}, ...fields,
});

describe('copy links', () => {
  it.each<[string, Pick<RowNode, 'type' | 'key'>, LinkPlace, string]>([
    ['a note in a browser', { type: 'note', key: 'rapport-q3' }, WEB, 'https://app.exemple.fr/espace?x=1#fiche:rapport-q3'],
    ['a conversation in a browser', { type: 'conversation', key: 'devis' }, WEB, 'https://app.exemple.fr/espace?x=1#conv:devis'],
    ['a note in the shell', { type: 'note', key: 'rapport-q3' }, SHELL, 'kelvo://node/note/rapport-q3?cloud=atelier-lumiere.exemple.fr'],
    ['a key with / and # in the shell', { type: 'note', key: 'a/b#c d' }, SHELL, 'kelvo://node/note/a%2Fb%23c%20d?cloud=atelier-lumiere.exemple.fr'],
    ['a type with a space, without a server name', { type: 'mon type', key: 'k' }, { ...SHELL, server: '' }, 'kelvo://node/mon%20type/k'],
  ])('%s', (_, node, place, expected) => {
    expect(nodeLink(node, place)).toBe(expected);
  });

  it.each<[Pick<RowNode, 'type' | 'key'>, Route]>([
    [{ type: 'note', key: 'a/b#c?d' }, { screen: 'fiche', key: 'a/b#c?d' }],
    [{ type: 'conversation', key: 'fil/2026#1' }, { screen: 'conv', key: 'fil/2026#1' }],
    [{ type: 'task', key: '100% prêt' }, { screen: 'fiche', key: '100% prêt' }],
  ])('the shell link of %o opens the same document again', (node, route) => {
    expect(parseNodeUrl(nodeLink(node, SHELL))).toEqual(route);
    expect(parseRoute(new URL(nodeLink(node, WEB)).hash)).toEqual(route);
  });
});

describe('what a row offers', () => {
  it.each<[string, Partial<RowNode>, string[]]>([
    ['a file, by its stored name', { type: 'file', properties: { filename: 'plan.pdf' } }, ['file:Fichier original:plan.pdf']],
    ['a file without a stored name, by its title', { type: 'file', title: 'Plan du hall' }, ['file:Fichier original:Plan du hall']],
    ['a note with both bodies', { content: '# T', content_html: '<h1>T</h1>' }, ['html:HTML:', 'markdown:Markdown:']],
    ['an empty Markdown body still downloads', { content: '' }, ['markdown:Markdown:']],
    ['an interactive page has no HTML download', { content_html: '<p>', interactive_config: {} }, []],
    ['a node without bodies', {}, []],
  ])('downloads: %s', (_, fields, expected) => {
    expect(downloadEntries(row(fields)).map((entry) => `${entry.format}:${entry.label}:${entry.detail ?? ''}`)).toEqual(expected);
  });

  it.each<[string, Partial<RowNode>, boolean, boolean]>([
    ['a note with Markdown', { content: 'texte' }, false, true],
    ['a note with HTML', { content_html: '<p>x</p>' }, false, true],
    ['inside a native shell', { content: 'texte' }, true, false],
    ['an empty body', { content: '' }, false, false],
    ['a file', { type: 'file', content: 'x' }, false, false],
    ['a conversation', { type: 'conversation', content: 'x' }, false, false],
    ['an interactive page', { content_html: '<p>', interactive_config: { v: 1 } }, false, false],
  ])('printing %s: %s', (_, fields, native, expected) => {
    expect(canPrint(row(fields), native)).toBe(expected);
  });

  it.each<[string, Partial<RowNode>, Route]>([
    ['a conversation in its thread', { type: 'conversation' }, { screen: 'conv', key: 'rapport' }],
    ['HTML as a document', { content_html: '<p>', content: 'x' }, { screen: 'fiche', key: 'rapport', view: 'document' }],
    ['Markdown as content', { content: '' }, { screen: 'fiche', key: 'rapport', view: 'content' }],
    ['a node without body on its page', {}, { screen: 'fiche', key: 'rapport' }],
  ])('opens %s', (_, fields, route) => {
    expect(documentRoute(row(fields), 'body')).toEqual(route);
  });

  it('a row listed on its own stands for a direct relation of no kind, dated by its last change', () => {
    const built = rowRelation(row({ status: null, properties: null, content_json: null }));
    expect(built).toMatchObject({ kind: '', direct: true, created_at: '2026-12-01T10:00:00Z' });
    expect(built.other).toMatchObject({ id: 'n-1', status: '', properties: {}, content_json: {} });
  });
});

describe('where the menu opens', () => {
  const window = { width: 1280, height: 800 };
  const menu = { width: MENU_WIDTH, height: 420 };
  it.each<[string, { x: number; y: number }, { x: number; y: number; maxHeight: string }]>([
    ['at the pointer when there is room', { x: 100, y: 120 }, { x: 100, y: 120, maxHeight: '672px' }],
    ['near the bottom right corner, moved in', { x: 1270, y: 790 }, { x: 1280 - MENU_WIDTH - 8, y: 300, maxHeight: '492px' }],
    ['left of the window, kept 8 pixels in', { x: -40, y: -5 }, { x: 8, y: 8, maxHeight: '784px' }],
  ])('%s', async (_, anchor, expected) => {
    const placed = await placeOver(MENU_PLACEMENT, pointAt(anchor), menu, window);
    expect(placed).toEqual(expected);
    expect(placed.x + MENU_WIDTH).toBeLessThanOrEqual(window.width - 8);
    expect(placed.y + parseFloat(placed.maxHeight)).toBeLessThanOrEqual(window.height - 8);
  });

  it('moves a menu that its entries made wider by its own width', async () => {
    const wide = { ...menu, width: MENU_WIDTH + 60 };
    expect((await placeOver(MENU_PLACEMENT, pointAt({ x: 1000, y: 120 }), wide, window)).x).toBe(1280 - wide.width - 8);
    expect((await placeOver(MENU_PLACEMENT, pointAt({ x: 100, y: 120 }), wide, window)).x).toBe(100);
  });
});
