import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NodeType, ReferenceData } from '../core/data/records';
import type { ToolStep } from '../core/stream';
import { nodeType, reference } from '../../tests/support/company';
import { cardAction, CitedDocuments, citedByTurn } from './cited';

afterEach(cleanup);

const answer = (text: string, steps: ToolStep[] = []) => ({ role: 'assistant', text, steps });
const question = (text: string) => ({ role: 'user', text, steps: [] });

describe('where cited documents show', () => {
  it('shows a document once, under the first answer citing it, and never under the answer that created it', () => {
    const created: ToolStep = { id: 'c1', tool: 'create_node', args: { title: 'Note' }, done: true, view: null, createdKey: 'note-du-jour' };
    const turns = [
      question('[[node:ignore-moi]]'),
      answer('Voir [[node:catalogue-2027]] et [[node:note-du-jour]].', [created]),
      question('Et ensuite ?'),
      answer('Toujours [[node:catalogue-2027]], puis [[note:procedure-devis]] et [[node:note-du-jour]].'),
    ];
    expect([...citedByTurn(turns).cited]).toEqual([
      [1, ['catalogue-2027']],
      [3, ['procedure-devis']],
    ]);
    const before = citedByTurn(turns.slice(0, 2));
    expect([...citedByTurn(turns.slice(2), { seen: before.seen, offset: 2 }).cited]).toEqual([[3, ['procedure-devis']]]);
  });
});

describe('the button of a cited document’s card', () => {
  const task = (action?: NonNullable<NonNullable<NodeType['properties_schema']>['card']>['action']): NodeType =>
    nodeType('task', 'Tâche', {
      statuses: { todo: { label: 'À faire', phase: 'todo' }, done: { label: 'Terminée', phase: 'done' } },
      ...(action === undefined ? {} : { card: { action } }),
    });

  it.each([
    ['no action', task(), 'done', 'Ouvrir'],
    ['one text', task('Consulter'), 'done', 'Consulter'],
    ['a text per phase', task({ todo: 'Commencer', done: 'Revoir' }), 'done', 'Revoir'],
    ['a map without this phase', task({ todo: 'Commencer' }), 'done', 'Ouvrir'],
    ['an unknown type', undefined, 'todo', 'Ouvrir'],
  ] as const)('%s → %s', (_, type, phase, label) => {
    expect(cardAction(type, phase)).toBe(label);
  });

  it('reads the type’s action for the document’s phase on the card', () => {
    const withCard: ReferenceData = {
      ...reference,
      types: [task({ todo: 'Commencer', done: 'Revoir' })],
      templates: { 'card.default': { type: 'card', children: [{ type: 'title', text: '${title}' }, { type: 'button', label: '${action}', href: '${href}' }] } },
    };
    const onOpen = vi.fn();
    const done = { key: 'poser-suspensions', title: 'Poser les suspensions', type: 'task', status: 'done', kind: null, summary: null };
    render(<CitedDocuments keys={[done.key]} nodes={new Map([[done.key, done]])} reference={withCard} onOpen={onOpen} />);
    expect(screen.getByText('Poser les suspensions')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Revoir' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Ouvrir' })).toBeNull();
  });
});
