// The document pages' pure rules, as tables.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Node, NodeType, ReferenceData, User } from '../../core/data/records';
import { accessLossToast, joinNames } from './accessLoss';
import { CONTACT_ACTIONS, siteLink } from './contact';
import { withTimeOfDay } from '../tasks/deadline';
import { nodeDiscussion, shortTitle } from '../discussion';
import { DOC_CHAT_POSITION_KEY, clampDocChatPosition, keepDocChatPosition, loadDocChatPosition } from '../docChatPosition';
import { bodyFlags } from './flags';
import { asksGoLive } from './goLive';
import { reportedHeight } from './htmlFrame';
import { arrangeSections } from './layout';
import { followersLock } from './Properties';

const users: User[] = [
  { id: 'u-claire', email: 'claire@exemple.fr', name: 'Claire Roux', role: 'admin', active: true },
  { id: 'u-bruno', email: 'bruno@exemple.fr', name: 'Bruno Lemaire', role: 'member', active: true },
  { id: 'u-eloise', email: 'eloise@exemple.fr', name: 'Éloïse Garnier', role: 'member', active: true },
];

const reference: ReferenceData = {
  types: [],
  edgeKinds: [],
  workspaces: [
    { code: 'ventes', label: 'Ventes', private_to: null, confidentiality: null, archived: false },
    { code: 'atelier', label: 'Atelier', private_to: null, confidentiality: null, archived: false },
    { code: 'solo', label: 'Solo', private_to: null, confidentiality: null, archived: false },
    { code: 'perso-bruno', label: 'Bruno Lemaire', private_to: 'u-bruno', confidentiality: null, archived: false },
  ],
  users,
  accounts: users,
  me: users[1]!,
  memberships: [
    { user_id: 'u-bruno', workspace: 'ventes', read_only: true },
    { user_id: 'u-claire', workspace: 'ventes', read_only: false },
    { user_id: 'u-bruno', workspace: 'atelier', read_only: false },
    { user_id: 'u-eloise', workspace: 'atelier', read_only: false },
    { user_id: 'u-bruno', workspace: 'solo', read_only: false },
    { user_id: 'u-bruno', workspace: 'perso-bruno', read_only: false },
  ],
  settings: {},
  userSettings: {},
  templates: {},
  preferredWorkspaces: {},
  mailScreen: false,
};

function node(fields: Partial<Node> = {}): Node {
  return {
    id: 'n-1', type: 'note', workspace: 'atelier', key: 'note-1', title: 'Note', status: null, kind: null, origin: 'human',
    planned_at: null, cron: null, last_run_at: null, failure_count: 0, run_as: null, summary: null, properties: {},
    version: 1, created_at: '2026-01-01T10:00:00Z', updated_at: '2026-01-01T10:00:00Z', archived: false, ...fields,
  };
}

function nodeType(type: string, behaviors: NodeType['behaviors'], statuses: Record<string, { label: string; phase: 'todo' | 'doing' | 'done' }> = {}): NodeType {
  return { type, label: type, label_plural: null, icon: null, behaviors, properties_schema: { statuses }, content_schema: null, deprecated_properties: null };
}

describe('the due date keeps its time of day (Paris)', () => {
  it.each([
    ['a winter afternoon moved into summer', '2026-06-15', '2026-01-20T13:30:00.000Z', '2026-06-15T12:30:00.000Z'],
    ['a summer morning moved into winter', '2026-12-01', '2026-07-01T07:15:45.000Z', '2026-12-01T08:15:45.000Z'],
    ['onto the day summer time starts', '2026-03-29', '2026-03-10T09:00:00.000Z', '2026-03-29T08:00:00.000Z'],
    ['onto the day summer time ends', '2026-10-25', '2026-10-10T14:00:00+02:00', '2026-10-25T13:00:00.000Z'],
    ['without a previous date: local midnight', '2026-07-14', null, '2026-07-13T22:00:00.000Z'],
    ['a date-only previous value: local midnight', '2026-02-02', '2026-01-15', '2026-02-01T23:00:00.000Z'],
    ['an unreadable previous value: local midnight', '2026-02-02', 'fin mars', '2026-02-01T23:00:00.000Z'],
  ])('%s', (_case, day, previous, expected) => {
    expect(withTimeOfDay(day, previous)).toBe(expected);
  });

  it('refuses what is not a day', () => {
    expect(() => withTimeOfDay('2026-02-30', null)).toThrow(RangeError);
  });
});

describe('going live', () => {
  const automation = nodeType('automation', { schedulable: true }, { on: { label: 'Active', phase: 'doing' }, off: { label: 'En pause', phase: 'done' } });
  const project = nodeType('project', {}, { running: { label: 'En cours', phase: 'doing' } });
  it.each([
    ['a schedulable document entering a doing status, nobody to run it', automation, node({ run_as: null }), 'on', true],
    ['the same going back to a status that is not doing', automation, node({ run_as: null }), 'off', false],
    ['a schedulable document that already runs as someone', automation, node({ run_as: 'u-claire' }), 'on', false],
    ['a document that is not schedulable', project, node({ run_as: null }), 'running', false],
    ['an unknown status (counted as todo)', automation, node({ run_as: null }), 'inconnu', false],
    ['no type in the reference data', undefined, node({ run_as: null }), 'on', false],
  ])('%s → asks: %s', (_case, type, document, status, asks) => {
    expect(asksGoLive(type, document, status)).toBe(asks);
  });
});

describe('contact values', () => {
  it.each([
    ['a site without scheme takes https', 'verrerie-croix-rousse.fr', 'https://verrerie-croix-rousse.fr/'],
    ['http is kept', 'http://exemple.fr/a?b=1', 'http://exemple.fr/a?b=1'],
    ['a host with a port is a host', 'localhost:8080/x', 'https://localhost:8080/x'],
    ['javascript opens nothing', 'javascript:alert(1)', null],
    ['javascript in capitals and blanks opens nothing', '  JavaScript:alert(1)', null],
    ['data opens nothing', 'data:text/html,<script>alert(1)</script>', null],
    ['a mail address is not a site', 'mailto:a@b.fr', null],
    ['blank', '   ', null],
  ])('%s', (_case, value, expected) => {
    expect(siteLink(value)).toBe(expected);
    expect(CONTACT_ACTIONS.uri.link(value, '')).toBe(expected);
  });

  it.each([
    ['phone', '04 78 00 00 00', 'Linux', 'tel:0478000000'],
    ['email', ' bonjour@exemple.fr ', 'Linux', 'mailto:bonjour@exemple.fr'],
    ['address', '12 rue d’Austerlitz, Lyon', 'Mozilla/5.0 (X11; Linux x86_64)', `geo:0,0?q=${encodeURIComponent('12 rue d’Austerlitz, Lyon')}`],
    ['address', '12 rue d’Austerlitz, Lyon', 'Mozilla/5.0 (Macintosh; Intel Mac OS X)', `maps://?q=${encodeURIComponent('12 rue d’Austerlitz, Lyon')}`],
  ] as const)('%s %j on %s', (format, value, agent, expected) => {
    expect(CONTACT_ACTIONS[format].link(value, agent)).toBe(expected);
  });
});

describe('the composer under a document', () => {
  it.each([
    ['a short title', 'Charte graphique', 'Charte graphique'],
    ['exactly 40 characters', 'x'.repeat(40), 'x'.repeat(40)],
    ['cut at 40, trailing blanks removed', `${'a'.repeat(38)}  suite`, `${'a'.repeat(38)}…`],
    ['cut at 40 code points, never inside an emoji', `${'é'.repeat(39)}💡💡`, `${'é'.repeat(39)}💡…`],
  ])('%s', (_case, title, expected) => {
    expect(shortTitle(title)).toBe(expected);
  });

  it('names the document in the placeholder and its chip opens it', () => {
    const go = vi.fn();
    const discussion = nodeDiscussion({ icon: 'folder' }, node({ title: 'Catalogue 2027', key: 'catalogue-2027', type: 'project' }), 'Lumi', go);
    expect(discussion.placeholder).toBe('Discuter « Catalogue 2027 » avec Lumi');
    expect(discussion.context).toMatchObject([{ key: 'catalogue-2027', id: 'n-1', label: 'Catalogue 2027', icon: 'folder' }]);
    discussion.context[0]!.onClick!();
    expect(go).toHaveBeenCalledWith({ screen: 'fiche', key: 'catalogue-2027' });
  });
});

describe('the document chat position', () => {
  afterEach(() => localStorage.clear());

  it.each([
    ['inside stays', { x: 100, y: 100 }, { x: 100, y: 100 }],
    ['past the right and bottom edges comes back', { x: 5000, y: 5000 }, { x: 1024 - 494, y: 768 - 560 }],
    ['above the top inset comes down', { x: -20, y: 10 }, { x: 0, y: 44 }],
  ])('%s', (_case, position, expected) => {
    vi.stubGlobal('innerWidth', 1024);
    vi.stubGlobal('innerHeight', 768);
    expect(clampDocChatPosition(position, { width: 494, height: 560 }, 44)).toEqual(expected);
    vi.unstubAllGlobals();
  });

  it('a window smaller than the box keeps it at the top left, under the inset', () => {
    vi.stubGlobal('innerWidth', 300);
    vi.stubGlobal('innerHeight', 400);
    expect(clampDocChatPosition({ x: 50, y: 50 }, { width: 494, height: 560 }, 44)).toEqual({ x: 0, y: 44 });
    vi.unstubAllGlobals();
  });

  it.each([
    ['{"x": 12, "y": 40}', { x: 12, y: 40 }],
    ['{"x": "12", "y": 40}', null],
    ['{"x": 12}', null],
    ['null', null],
    ['pas du JSON', null],
  ])('stored %s reads as %j', (text, expected) => {
    localStorage.setItem(DOC_CHAT_POSITION_KEY, text);
    expect(loadDocChatPosition()).toEqual(expected);
  });

  it('keeps and forgets', () => {
    keepDocChatPosition({ x: 3, y: 4 });
    expect(loadDocChatPosition()).toEqual({ x: 3, y: 4 });
    keepDocChatPosition(null);
    expect(localStorage.getItem(DOC_CHAT_POSITION_KEY)).toBeNull();
  });
});

describe('heights reported by a document’s frame', () => {
  it.each([
    [{ type: 'kelvo:html-height', height: 812.2 }, 813],
    [{ type: 'kelvo:html-height', height: 0 }, 0],
    [{ type: 'kelvo:html-height', height: Infinity }, null],
    [{ type: 'kelvo:html-height', height: Number.NaN }, null],
    [{ type: 'kelvo:html-height', height: -5 }, null],
    [{ type: 'kelvo:html-height', height: '900' }, null],
    [{ type: 'kelvo:html-scroll', height: 900 }, null],
    ['kelvo:html-height', null],
    [null, null],
  ])('%j → %s', (data, expected) => {
    expect(reportedHeight(data)).toBe(expected);
  });
});

describe('sections of a document', () => {
  it.each([
    ['a person on the phone: properties first', 'person', 'content', true, ['banner', 'summary', 'properties', 'media', 'content', 'executions', 'links', 'graph', 'activity', 'archive']],
    ['a note on the phone: content first', 'note', 'content', true, ['banner', 'summary', 'content', 'media', 'executions', 'properties', 'links', 'graph', 'activity', 'archive']],
    ['a link on the phone: links first', 'bookmark', 'link', true, ['banner', 'summary', 'links', 'media', 'content', 'executions', 'properties', 'graph', 'activity', 'archive']],
    ['a task on the desktop: one column, never the graph', 'task', 'content', false, ['banner', 'summary', 'content', 'media', 'executions', 'properties', 'links', 'activity', 'archive']],
  ] as const)('%s', (_case, type, presentation, mobile, order) => {
    expect(arrangeSections(type, presentation, mobile)).toMatchObject({ kind: 'column', order });
  });

  it.each([
    ['a note', 'note', 'content', { top: ['summary'], main: ['media', 'content'], mainFirst: true }],
    ['a link: side column first', 'bookmark', 'link', { top: [], main: ['links', 'media', 'content'], mainFirst: false }],
    ['a folder: main column first', 'folder', 'link', { main: ['links', 'media', 'content'], mainFirst: true }],
  ] as const)('on the desktop, %s', (_case, type, presentation, expected) => {
    expect(arrangeSections(type, presentation, false)).toMatchObject({ kind: 'columns', ...expected });
  });
});

describe('who no longer follows a moved document', () => {
  it.each([
    [['u-claire'], 'perso-bruno', { title: 'Claire Roux ne suit plus ce document', body: 'Le document est maintenant personnel.' }],
    [['u-claire', 'u-eloise'], 'ventes', { title: 'Claire Roux et Éloïse Garnier ne suivent plus ce document', body: 'Pas d’accès à « Ventes ».' }],
    [['u-claire', 'u-inconnu', 'u-eloise'], 'ventes', { title: 'Claire Roux, Quelqu’un et Éloïse Garnier ne suivent plus ce document', body: 'Pas d’accès à « Ventes ».' }],
    [[], 'ventes', null],
  ])('%j moved to %s', (lost, workspace, expected) => {
    expect(accessLossToast(reference, lost, workspace)).toEqual(expected);
  });

  it.each([
    [[], ''],
    [['A'], 'A'],
    [['A', 'B'], 'A et B'],
    [['A', 'B', 'C'], 'A, B et C'],
  ])('names %j read %j', (names, expected) => {
    expect(joinNames(names)).toBe(expected);
  });
});

describe('adding followers', () => {
  const app = { reference, me: users[1]! };
  it.each([
    ['a writer of a shared workspace with others', node({ workspace: 'atelier' }), null],
    ['a reader', node({ workspace: 'ventes' }), 'Vous n’avez que la lecture dans « Ventes »'],
    ['a private workspace', node({ workspace: 'perso-bruno' }), 'Document personnel : vous seul y avez accès'],
    ['a workspace nobody else is in', node({ workspace: 'solo' }), 'Personne d’autre n’a accès à « Solo »'],
    ['a document running as someone else', node({ workspace: 'atelier', run_as: 'u-eloise' }), 'Seul celui au nom de qui elle s’exécute modifie ses destinataires'],
  ])('%s', (_case, document, expected) => {
    expect(followersLock(app, document)).toBe(expected);
  });
});

describe('what a body allows', () => {
  const note = nodeType('note', { body: 'markdown' });
  it.each([
    ['a Markdown note the user may edit', node(), note, { editableBody: true, replaceableBody: true, pageLike: false }],
    ['a page the user may edit: replaced, not edited', node({ content_html: '<p>x</p>' }), note, { editableBody: false, replaceableBody: true, pageLike: true }],
    ['an interactive page: neither', node({ interactive_config: { inputs: [] } }), note, { editableBody: false, replaceableBody: false, interactive: true }],
    ['a calculator: neither', node({ type: 'calculator' }), nodeType('calculator', { content_immutable: true }), { editableBody: false, replaceableBody: false, interactive: true }],
    ['an immutable body', node({ type: 'file' }), nodeType('file', { content_immutable: true }), { editableBody: false, replaceableBody: false, immutable: true }],
    ['a body that is not Markdown', node({ type: 'table' }), nodeType('table', { body: 'grid' }), { editableBody: false, replaceableBody: false, markdownBody: false }],
    ['a workspace the user only reads', node({ workspace: 'ventes' }), note, { editable: false, editableBody: false, replaceableBody: false }],
    ['a type missing from the reference data: Markdown', node({ type: 'inconnu' }), undefined, { editableBody: true, markdownBody: true }],
  ])('%s', (_case, document, type, expected) => {
    expect(bodyFlags(reference, 'u-bruno', document, type)).toMatchObject(expected);
  });
});
