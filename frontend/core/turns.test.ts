import { describe, expect, it } from 'vitest';
import type { ContentJson, ConversationRun } from './data/records';
import { lastStoredLevel, storedTurns } from './turns';

const CAMILLE = 'u-camille';
const JULIEN = 'u-julien';

const question = (options: number) => ({
  question: 'Quel client ?',
  header: 'Client',
  options: Array.from({ length: options }, (_, n) => ({ label: `Choix ${n + 1}` })),
});

function run(fields: Partial<ConversationRun>): ConversationRun {
  return {
    run_id: 'r1',
    status: 'COMPLETED',
    user_id: CAMILLE,
    input: { input_content: 'Prépare le devis.' },
    content: 'Voici le devis.',
    tools: [],
    ...fields,
  };
}

describe('stored turns', () => {
  it('gives the request and the answer of a person’s run, with level, duration and files', () => {
    const files = [{ filename: 'plan.pdf', size: 2048, mime_type: 'application/pdf', handle: 'tmp_0000000000000003' }];
    const turns = storedTurns({
      runs: [run({ metrics: { duration: 75 }, metadata: { level: 'analysis', files } })],
    });
    expect(turns).toEqual([
      expect.objectContaining({ role: 'user', text: 'Prépare le devis.', author: CAMILLE, failed: false, files, runId: 'r1' }),
      expect.objectContaining({ role: 'assistant', text: 'Voici le devis.', replyTo: CAMILLE, level: 'analysis', duration: 75, failed: false }),
    ]);
    expect(lastStoredLevel(turns)).toBe('analysis');
  });

  it.each([
    [
      'an automation’s run: no request bubble, the automation’s title',
      run({ user_id: undefined, metadata: { automation: 'a1', automation_title: 'Relance des devis' } }),
      [{ role: 'assistant', automation: 'Relance des devis', failed: false }],
    ],
    [
      'an untitled automation',
      run({ metadata: { automation: 'a1', automation_title: '' } }),
      [{ role: 'assistant', automation: 'une automatisation' }],
    ],
    [
      'questions that are all invalid (five questions, one with a single option): failed, on both turns',
      run({
        content: '',
        tools: [
          { tool_call_id: 'c1', tool_name: 'ask_questions', tool_args: { questions: Array.from({ length: 5 }, () => question(2)) } },
          { tool_call_id: 'c2', tool_name: 'ask_questions', tool_args: { questions: [question(1)] } },
        ],
      }),
      [{ role: 'user', failed: true }, { role: 'assistant', failed: true, text: '' }],
    ],
    [
      'one valid question set among invalid ones: not failed',
      run({
        tools: [
          { tool_call_id: 'c1', tool_name: 'ask_questions', tool_args: { questions: [question(1)] } },
          { tool_call_id: 'c2', tool_name: 'ask_questions', tool_args: { questions: [question(3)] } },
        ],
      }),
      [{ role: 'user', failed: false }, { role: 'assistant', failed: false }],
    ],
    ['a stopped run', run({ status: 'CANCELLED' }), [{ role: 'user', failed: true }, { role: 'assistant', failed: true }]],
    ['a run that failed before answering', run({ status: 'ERROR', content: '' }), [{ role: 'user', failed: true }]],
  ])('reads %s', (_case, stored, expected) => {
    expect(storedTurns({ runs: [stored] })).toEqual(expected.map((turn) => expect.objectContaining(turn)));
  });

  it('keeps the last view of the run and tags each step with its run', () => {
    const view = (title: string) => JSON.stringify({ view: { template: 'card.default', data: { title } } });
    const [, answer] = storedTurns({
      runs: [run({
        run_id: 'r9',
        content: '',
        tools: [
          { tool_call_id: 'c1', tool_name: 'render_view', tool_args: {}, result: view('Premier') },
          { tool_call_id: 'c2', tool_name: 'render_view', tool_args: {}, result: view('Second') },
        ],
      })],
    });
    expect(answer!.views).toEqual([{ template: 'card.default', data: { title: 'Second' } }]);
    expect(answer!.steps.map((step) => [step.id, step.turn])).toEqual([['c1', 'r9'], ['c2', 'r9']]);
  });

  it('reads an older document’s messages, with the owner as default author and addressee', () => {
    const content: ContentJson = {
      messages: [
        { role: 'user', content: 'Quelles suspensions en vitrine ?' },
        { role: 'assistant', content: 'Le laiton brossé.', replyTo: JULIEN },
      ],
    };
    expect(storedTurns(content, CAMILLE)).toEqual([
      expect.objectContaining({ role: 'user', text: 'Quelles suspensions en vitrine ?', author: CAMILLE, failed: false }),
      expect.objectContaining({ role: 'assistant', text: 'Le laiton brossé.', replyTo: JULIEN }),
    ]);
  });

  it.each([null, undefined, {}, { runs: [] }])('gives no turn for %j', (content) => {
    expect(storedTurns(content as ContentJson | null)).toEqual([]);
  });
});
