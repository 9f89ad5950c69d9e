import { describe, expect, it } from 'vitest';
import { inChunks, quoted, quotedList } from './query';

describe('inChunks', () => {
  it('sends 100 ids a request, at most 6 at a time, each batch after the previous one, answers in group order', async () => {
    const ids = Array.from({ length: 1_250 }, (_, index) => `id-${index}`);
    const started: number[] = [];
    let inFlight = 0;
    let most = 0;
    const finished: number[] = [];
    const answers = await inChunks(ids, async (joined) => {
      const group = ids.indexOf(joined.split(',')[0]!) / 100;
      started.push(group);
      inFlight += 1;
      most = Math.max(most, inFlight);
      // Later groups of a batch answer first: the order of the answers must still follow the groups.
      await new Promise((resolve) => setTimeout(resolve, 12 - (group % 6) * 2));
      inFlight -= 1;
      finished.push(group);
      return joined.split(',').map((id) => `${id}!`);
    });
    expect(answers).toEqual(ids.map((id) => `${id}!`));
    expect(started).toHaveLength(13);
    expect(most).toBe(6);
    // The second batch starts only when the whole first batch has answered.
    expect(finished.slice(0, 6).sort((a, b) => a - b)).toEqual([0, 1, 2, 3, 4, 5]);
    expect(started.indexOf(6)).toBeGreaterThan(5);
  });

  it('makes no request for no ids', async () => {
    let calls = 0;
    expect(await inChunks([], async () => [calls++])).toEqual([]);
    expect(calls).toBe(0);
  });
});

describe('quoted values', () => {
  it.each([
    ['simple', '%22simple%22'],
    ['a,b', '%22a%2Cb%22'],
    ['x)', '%22x)%22'],
    ['dit "oui"', '%22dit%20%5C%22oui%5C%22%22'],
    ['c:\\tmp', '%22c%3A%5C%5Ctmp%22'],
    ['a&select=*', '%22a%26select%3D*%22'],
  ])('%j is sent as %s', (value, expected) => {
    expect(quoted(value)).toBe(expected);
    expect(decodeURIComponent(quoted(value))).toBe(`"${value.replace(/["\\]/g, '\\$&')}"`);
  });

  it('joins a list with commas outside the quotes', () => {
    expect(decodeURIComponent(quotedList(['a,b', 'c']))).toBe('"a,b","c"');
  });
});
