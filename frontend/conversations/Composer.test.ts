import { describe, expect, it } from 'vitest';
import type { Membership } from '../core/data/records';
import { captureName, clipboardImages, insertMention, mentionAt, readsEverywhere } from './Composer';

describe('names of pasted images', () => {
  const at = new Date('2026-12-17T06:40:46.123Z');
  it.each([
    ['image/png', 0, 'capture-2026-12-17_06-40-46-123.png'],
    ['image/png', 1, 'capture-2026-12-17_06-40-46-123-2.png'],
    ['image/jpeg', 2, 'capture-2026-12-17_06-40-46-123-3.jpg'],
    ['image/webp', 0, 'capture-2026-12-17_06-40-46-123.webp'],
    ['', 0, 'capture-2026-12-17_06-40-46-123.png'],
  ])('%j, %i before it in the paste → %j', (mime, index, name) => {
    expect(captureName(at, mime, index)).toBe(name);
  });
});

describe('pictures read from the clipboard during a paste', () => {
  const item = (parts: Record<string, string>) => ({
    types: Object.keys(parts),
    getType: async (type: string) => new Blob([parts[type]!], { type }),
  });
  it.each([
    ['a picture', [item({ 'image/png': 'png bytes' })], [['image/png', 9]]],
    ['text only', [item({ 'text/plain': 'bonjour' })], []],
    ['text beside a picture: the picture', [item({ 'text/html': '<img>', 'image/jpeg': 'jpeg' })], [['image/jpeg', 4]]],
    ['two pictures', [item({ 'image/png': 'a' }), item({ 'image/webp': 'bb' })], [['image/png', 1], ['image/webp', 2]]],
    ['nothing', [], []],
  ])('%s', async (_, items, expected) => {
    const images = await clipboardImages({ read: async () => items as unknown as ClipboardItems });
    expect(images.map((image) => [image.type, image.size])).toEqual(expected);
    // Unnamed, each is named as a capture when it is added.
    expect(images.every((image) => image.name === '')).toBe(true);
  });

  it('reads nothing where there is no asynchronous clipboard', async () => {
    expect(await clipboardImages(undefined)).toEqual([]);
  });
});

describe('the mention being typed', () => {
  it.each([
    ['@proj', 5, { start: 0, end: 5, query: 'proj' }],
    ['Voir @Projet Al', 15, { start: 5, end: 15, query: 'Projet Al' }],
    ['Voir @', 6, { start: 5, end: 6, query: '' }],
    ['mail@exemple', 12, null],
    ['@a @b', 5, { start: 3, end: 5, query: 'b' }],
    ['@deux\nlignes', 12, null],
    ['Voir @proj. Fin', 10, { start: 5, end: 10, query: 'proj' }],
  ])('%j with the caret at %i', (text, caret, mention) => {
    expect(mentionAt(text, caret)).toEqual(mention);
  });
});

describe('a picked mention', () => {
  it.each([
    ['Voir @proj. Fin', 10, 'Voir Projet Alpha. Fin', 17],
    ['Voir @proj', 10, 'Voir Projet Alpha ', 18],
    ['Voir @proj et', 10, 'Voir Projet Alpha et', 17],
  ])('%j at %i → %j, caret at %i', (text, caret, result, after) => {
    expect(insertMention(text, mentionAt(text, caret)!, 'Projet Alpha')).toEqual({ text: result, caret: after });
  });
});

describe('who reads a mentioned document', () => {
  const memberships: Membership[] = [
    { user_id: 'a', workspace: 'ventes', read_only: false },
    { user_id: 'b', workspace: 'ventes', read_only: false },
    { user_id: 'a', workspace: 'direction', read_only: false },
    { user_id: 'a', workspace: 'common', read_only: false },
    { user_id: 'b', workspace: 'common', read_only: true },
  ];
  it.each([
    ['ventes', 'ventes', true],
    ['ventes', 'common', true],
    ['ventes', 'direction', false],
  ])('a conversation in %s, a document in %s: %s', (conversation, document, reads) => {
    expect(readsEverywhere(memberships, conversation, document)).toBe(reads);
  });
});
