import { describe, expect, it } from 'vitest';
import type { Node, NodeType } from '../../core/data/records';
import type { ReportRevision } from '../../core/data/relations';
import { changesOf } from './changes';
import { reportRowsBuilder } from './rows';

const CONTACT: NodeType = {
  type: 'contact', label: 'Contact', label_plural: 'Contacts', icon: 'user', behaviors: null,
  properties_schema: {
    statuses: { actif: { label: 'Actif', phase: 'doing' } },
    kinds: { client: { label: 'Client' }, prospect: { label: 'Prospect' } },
    properties: { city: { label: 'Ville' }, revenue: { label: 'Chiffre d’affaires', format: 'number' } },
  },
  content_schema: null, deprecated_properties: null,
};

function node(id: string, title: string, type = 'contact'): Node {
  return {
    id, type, workspace: 'atelier', key: `k-${id}`, title, status: null, kind: null, origin: 'automation', planned_at: null, cron: null, last_run_at: null,
    failure_count: 0, run_as: null, summary: null, properties: { city: 'Lyon' }, version: 1, created_at: '', updated_at: '', archived: false,
  };
}

let at = 0;
type Pending = { nodeId: string; previous: Record<string, unknown> | null; changes: Record<string, unknown> };
const revision = (nodeId: string, previous: Record<string, unknown> | null, changes: Record<string, unknown>): Pending => ({ nodeId, previous, changes });

/** The revisions as the report reads them, each with its document; those of documents not given are hidden. */
function revisionsOf(pending: Pending[], nodes: Node[]): ReportRevision[] {
  return pending.flatMap(({ nodeId, previous, changes }) => {
    const node = nodes.find((candidate) => candidate.id === nodeId);
    at += 1;
    return node ? [{ id: `r${at}`, at: new Date(Date.UTC(2026, 11, 17, 9, 0, at)).toISOString(), node_id: nodeId, operation: previous ? 'updated' : 'created', previous, changes, node }] : [];
  });
}
const rowsOf = (pending: Pending[], nodes: Node[]) => reportRowsBuilder([CONTACT], changesOf([]))(revisionsOf(pending, nodes));
const texts = (row: { changes: { label: string; before: string; after: string }[] }) => row.changes.map((c) => (c.before ? `${c.label} : ${c.before} → ${c.after}` : `${c.label} : ${c.after}`));

describe('report rows', () => {
  it('a created document keeps its status, kind, date and properties, not what its title already says', () => {
    const [row] = rowsOf(
      [revision('a', null, { title: 'Verrerie Lyon', type: 'contact', workspace: 'atelier', status: 'actif', kind: 'client', properties: { city: 'Lyon', revenue: 1234.5 } })],
      [node('a', 'Verrerie Lyon')],
    );
    expect(row).toMatchObject({ key: 'k-a', title: 'Verrerie Lyon', created: true });
    expect(texts(row!)).toEqual(['Statut : Actif', 'Nature : Client', 'Chiffre d’affaires : 1\u202f234,5']);
  });

  it('a modified document lists its changes, labels without their article', () => {
    const [row] = rowsOf([revision('b', { kind: 'prospect', title_frozen: false, workspace: 'ventes' }, { kind: 'client', title_frozen: true, workspace: 'atelier' })], [node('b', 'Atelier Martin')]);
    expect(row!.created).toBe(false);
    expect(texts(row!)).toEqual(['Nature : Prospect → Client', 'Espace : ventes → atelier']);
  });

  it.each([
    ['replaced', 'Nouveau texte.', 'Corps : remplacé'],
    ['emptied', '', 'Corps : effacé'],
  ])('a body %s drops the summary bookkeeping', (_, content, text) => {
    const [row] = rowsOf(
      [revision('c', { content: 'Ancien.', summary: 'Résumé', summary_failure_count: 2 }, { content, summary: '', summary_failure_count: 0 })],
      [node('c', 'Note')],
    );
    expect(texts(row!)).toEqual([text]);
  });

  it('groups a document’s revisions: created by the first, changed as of the last', () => {
    const rows = rowsOf(
      [revision('d', null, { title: 'Dupont', kind: 'prospect' }), revision('e', { kind: 'prospect' }, { kind: 'client' }), revision('d', { kind: 'prospect' }, { kind: 'client' })],
      [node('d', 'Dupont'), node('e', 'Martin')],
    );
    expect(rows.map((row) => [row.title, row.created, texts(row)])).toEqual([
      ['Dupont', true, ['Nature : Client']],
      ['Martin', false, ['Nature : Prospect → Client']],
    ]);
  });

  it('leaves out files and documents the reader cannot see; an empty title reads "Sans titre"', () => {
    const rows = rowsOf(
      [revision('f', null, { title: 'plan.pdf' }), revision('hidden', null, { title: 'Secret' }), revision('g', { kind: 'prospect' }, { kind: 'client' })],
      [node('f', 'plan.pdf', 'file'), node('g', '')],
    );
    expect(rows.map((row) => row.title)).toEqual(['Sans titre']);
  });

  it('read a page at a time, gives the rows of one reading, a row already read taking the later changes', () => {
    const nodes = [node('p', 'Dupont'), node('q', 'Martin'), node('r', 'plan.pdf', 'file')];
    const revisions = revisionsOf(
      [
        revision('p', null, { title: 'Dupont', kind: 'prospect' }),
        revision('r', null, { title: 'plan.pdf' }),
        revision('q', { kind: 'prospect' }, { kind: 'client' }),
        revision('p', { kind: 'prospect' }, { kind: 'client' }),
        revision('r', { title: 'plan.pdf' }, { title: 'plan-v2.pdf' }),
      ],
      nodes,
    );
    const addPage = reportRowsBuilder([CONTACT], changesOf([]));
    const first = addPage(revisions.slice(0, 2));
    expect(first.map(texts)).toEqual([['Nature : Prospect']]);
    const all = addPage(revisions.slice(2));
    expect(all).not.toBe(first);
    expect(all[0]).toBe(first[0]);
    const whole = reportRowsBuilder([CONTACT], changesOf([]))(revisions);
    expect(all.map((row) => [row.id, row.title, row.created, texts(row)])).toEqual(whole.map((row) => [row.id, row.title, row.created, texts(row)]));
    expect(all.map(texts)).toEqual([['Nature : Client'], ['Nature : Prospect → Client']]);
  });

  it('searches title and property values in lower case', () => {
    const [row] = rowsOf([revision('h', null, { title: 'Café du Port' })], [node('h', 'Café du Port')]);
    expect(row!.haystack).toBe('café du port lyon');
  });
});
