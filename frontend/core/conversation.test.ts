import { describe, expect, it } from 'vitest';
import { conversationTitle } from './conversation';

describe('conversation titles', () => {
  const a = (n: number) => 'a'.repeat(n);
  it.each([
    ['60 characters, kept whole', a(60), a(60)],
    ['61 characters, cut to 57 and an ellipsis', a(61), `${a(57)}…`],
    ['an emoji at the 57th place stays whole', `${a(56)}😀${a(10)}`, `${a(56)}😀…`],
    ['60 code points longer than 60 UTF-16 units, kept whole', `${a(50)}${'😀'.repeat(10)}`, `${a(50)}${'😀'.repeat(10)}`],
  ])('%s', (_case, message, title) => {
    expect(conversationTitle(message)).toBe(title);
  });
});
