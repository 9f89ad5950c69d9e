import { describe, expect, it } from 'vitest';
import type { ToolStep } from '../core/stream';
import { citedByTurn } from './cited';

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
