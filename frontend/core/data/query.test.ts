import { describe, expect, it } from 'vitest';
import { parseQuery, type Condition } from '../../../tests/server/db/grammar';
import { enc, inChunks, likeText, listValue, valueList } from './query';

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

// Each helper's output is read back by the stand-in's translator, which parses filters as the database
// interface does: what it reads must be the value given, whatever characters the value holds.
const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';
const ODD_VALUES = [
  ['a comma', 'Devis, option B'],
  ['parentheses', 'x),key.neq.(y'],
  ['double quotes', 'dit "oui"'],
  ['a backslash', 'c:\\tmp\\'],
  ['asterisks', '*Brouillon*'],
  ['spaces', '  deux  espaces '],
  ['non-ASCII', 'Équipe Œuvre — 東京 🙂'],
  ['query-string characters', 'a&select=*&b=c+d%20#e'],
  ['an empty string', ''],
  ['a lone double quote', '"'],
  ['an id', ID],
] as const;

function conditionOf(query: string): Condition {
  const level = parseQuery(query).levels.get('');
  expect(level?.conditions).toHaveLength(1);
  return level!.conditions[0]!;
}

describe('filter values', () => {
  it.each(ODD_VALUES)('a value with %s reaches each filter place unchanged', (_, value) => {
    expect(conditionOf(`title=eq.${enc(value)}`)).toMatchObject({ op: 'eq', value });
    expect(conditionOf(`title=not.in.(${valueList([value, 'x', value])})`)).toMatchObject({ op: 'in', negate: true, value: [value, 'x', value] });
    const group = conditionOf(`or=(title.eq.${listValue(value)},and(key.in.(${valueList([value])}),title.neq.${listValue(value)}))`);
    expect(group).toMatchObject({
      kind: 'logic',
      children: [
        { op: 'eq', value },
        { kind: 'logic', children: [{ op: 'in', value: [value] }, { op: 'neq', value }] },
      ],
    });
  });

  it.each([
    ['an id', ID, ID],
    ['a key', 'mes-taches-pour-aujourd-hui-0f8fad5b', 'mes-taches-pour-aujourd-hui-0f8fad5b'],
    ['a comma', 'a,b', '%22a%2Cb%22'],
    ['a closing parenthesis', 'x)', '%22x)%22'],
    ['a dot', 'publication.created', '%22publication.created%22'],
    ['quotes', 'dit "oui"', '%22dit%20%5C%22oui%5C%22%22'],
    ['a backslash', 'c:\\tmp', '%22c%3A%5C%5Ctmp%22'],
    ['an empty string', '', '%22%22'],
    ['non-ASCII', 'été', '%C3%A9t%C3%A9'],
  ])('a list value with %s is sent as %s', (_, value, sent) => {
    expect(listValue(value)).toBe(sent);
  });

  it('sends ids byte for byte, at the top level and in lists', () => {
    expect(enc(ID)).toBe(ID);
    expect(valueList([ID, ID])).toBe(`${ID},${ID}`);
  });

  it.each([
    ['plain text', 'devis', 'devis'],
    ['LIKE wildcards', '100% _net_', '100\\% \\_net\\_'],
    ['a backslash', 'c:\\tmp', 'c:\\\\tmp'],
    ['asterisks, which the interface would widen to any text', '5*3', '5_3'],
    ['a comma and parentheses', 'Devis, option (B)', 'Devis, option (B)'],
  ])('text with %s is matched as such inside a like pattern', (_, text, pattern) => {
    expect(conditionOf(`title=ilike.*${likeText(text)}*`)).toMatchObject({ op: 'ilike', value: `*${pattern}*` });
  });
});
