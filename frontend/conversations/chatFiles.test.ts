import { describe, expect, it } from 'vitest';
import type { ChatFile, ChatFileState } from '../core/files';
import { fileCardState } from './chatFiles';

// Thursday 17 December 2026, 10:00 in Paris.
const NOW = Date.parse('2026-12-17T09:00:00Z');
const DAY = 86_400_000;

const FILE: ChatFile = { filename: 'devis.pdf', size: 24_576, mime_type: 'application/pdf', handle: 'tmp_0123456789abcdef' };

function listed(expiresIn: number | null, kept: ChatFileState['kept'] = null): ChatFileState {
  return { id: FILE.handle!, filename: FILE.filename, size: FILE.size, mime_type: FILE.mime_type, expires_at: expiresIn === null ? null : new Date(NOW + expiresIn).toISOString(), kept };
}

describe('the state of a thread’s file, on a fixed clock', () => {
  it.each([
    ['three days left', listed(3 * DAY), true, { kind: 'temporary', meta: 'Part dans 3 jours', warn: true }],
    ['one day left', listed(DAY), true, { kind: 'temporary', meta: 'Part dans 1 jour', warn: true }],
    ['a few hours left count as a day', listed(5 * 3_600_000), true, { kind: 'temporary', meta: 'Part dans 1 jour', warn: true }],
    ['twenty days left', listed(20 * DAY), true, { kind: 'temporary', meta: 'PDF · 24 Ko', warn: false }],
    ['no end given', listed(null), true, { kind: 'temporary', meta: 'PDF · 24 Ko', warn: false }],
    ['still listed past its end', listed(-DAY), true, { kind: 'gone', meta: 'Parti le 16 décembre' }],
    ['kept in the library', listed(3 * DAY, { id: 'n1', key: 'devis', title: 'Devis' }), true, { kind: 'kept', key: 'devis', meta: 'PDF · 24 Ko' }],
    ['list not loaded yet', undefined, false, { kind: 'temporary', meta: 'PDF · 24 Ko', warn: false }],
    ['no longer listed, no end known', undefined, true, { kind: 'gone', meta: 'Parti' }],
  ] as const)('%s', (_name, state, loaded, expected) => {
    expect(fileCardState(FILE, state, loaded, NOW)).toEqual(expected);
  });

  it('dates a file gone from the list by its end', () => {
    expect(fileCardState({ ...FILE, expires_at: new Date(NOW - DAY).toISOString() }, undefined, true, NOW)).toEqual({ kind: 'gone', meta: 'Parti le 16 décembre' });
  });

  it('shows a file already a document as that document, and one a related document keeps as linked', () => {
    expect(fileCardState({ ...FILE, handle: undefined, document: 'note-x', id: 'n2' }, undefined, true, NOW)).toEqual({ kind: 'kept', key: 'note-x', meta: 'PDF · 24 Ko' });
    expect(fileCardState(FILE, undefined, true, NOW, { key: 'devis', title: 'Devis signé' })).toEqual({ kind: 'kept', key: 'devis', meta: 'Lié à Devis signé' });
  });
});
