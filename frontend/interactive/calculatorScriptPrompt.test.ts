import { describe, expect, it } from 'vitest';
import { calculatorScriptPrompt } from './calculatorScriptPrompt';

describe('the request to save a script as a calculator', () => {
  it('gives the code, the documents read and both declarations, in blank-line separated paragraphs', () => {
    expect(calculatorScriptPrompt({ code: 'print(1)', keys: ['devis-a', 'devis-b'], read: { types: ['note'] }, apply: { types: ['note'], links: [] } })).toBe(
      [
        'Enregistre ce script comme calculateur.',
        'Code du script :\n```python\nprint(1)\n```',
        'Documents lus, par clé : devis-a, devis-b',
        'Lecture déclarée (read) :\n```json\n{\n  "types": [\n    "note"\n  ]\n}\n```',
        'Application déclarée (apply) :\n```json\n{\n  "types": [\n    "note"\n  ],\n  "links": []\n}\n```',
      ].join('\n\n'),
    );
  });

  it.each([
    ['no backticks', 'x = 1', '```'],
    ['a run of three', 'doc = """```"""', '````'],
    ['a run of five', 's = "`````"', '``````'],
  ])('fences code with %s by one backtick more than its longest run, three at least', (_, code, fence) => {
    expect(calculatorScriptPrompt({ code })).toBe(`Enregistre ce script comme calculateur.\n\nCode du script :\n${fence}python\n${code}\n${fence}`);
  });
});
