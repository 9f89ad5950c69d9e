import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { controlledStream, installFetch, json, makeJwt, settle, type RecordedRequest } from '../../tests/support/fake-fetch';
import { PublicError, setServer, setSession } from './api';
import {
  RUN_MISMATCH,
  RunFailedError,
  cancelRun,
  createSseParser,
  loadAgentLevels,
  loadToolCallDetail,
  mergeStep,
  prettyJson,
  questionsOfStep,
  stepFromTool,
  streamRun,
  type RunEvent,
  type ToolStep,
} from './stream';

function parseAll(chunks: Array<string | Uint8Array>): Array<[string, string]> {
  const events: Array<[string, string]> = [];
  const parser = createSseParser((name, data) => events.push([name, data]));
  const encoder = new TextEncoder();
  for (const chunk of chunks) parser.push(typeof chunk === 'string' ? encoder.encode(chunk) : chunk);
  parser.finish();
  return events;
}

describe('event-stream parser', () => {
  const stream =
    ': keep-alive\r\n' +
    'event: RunContent\r\n' +
    'id: 7\r\n' +
    'data: {"a":\r\n' +
    'data:  1}\r\n' +
    '\r\n' +
    'data: plain\n' +
    'retry: 10\n' +
    '\n' +
    'event: ignored\n' +
    '\n' +
    'data\r' +
    '\r' +
    'data: café ☕\n\n';
  const expected: Array<[string, string]> = [
    ['RunContent', '{"a":\n 1}'],
    ['', 'plain'],
    ['', ''],
    ['', 'café ☕'],
  ];

  it('reads events, comments, CRLF, CR and multi-line data', () => {
    expect(parseAll([stream])).toEqual(expected);
  });

  it('gives the same events whatever the chunk boundaries, even inside a character', () => {
    const bytes = new TextEncoder().encode(stream);
    for (let cut = 1; cut < bytes.length; cut++) {
      expect(parseAll([bytes.slice(0, cut), bytes.slice(cut)])).toEqual(expected);
    }
    expect(parseAll([...bytes].map((b) => Uint8Array.of(b)))).toEqual(expected);
  });

  it('counts a CR LF split across chunks as one line break', () => {
    expect(parseAll(['data: a\r', '\ndata: b\r\n\r\n'])).toEqual([['', 'a\nb']]);
  });

  it('drops an event left without its closing blank line, and cuts a final CR on finish', () => {
    expect(parseAll(['data: whole\n\ndata: partial\n'])).toEqual([['', 'whole']]);
    expect(parseAll(['data: x\r\r'])).toEqual([['', 'x']]);
  });
});

const SESSION = 'session-1';
type Stream = ReturnType<typeof controlledStream>;

function sse(event: Partial<RunEvent> & { event: string }): string {
  return `event: ${event.event}\ndata: ${JSON.stringify(event)}\n\n`;
}

function formOf(request: RecordedRequest): FormData {
  return request.body as FormData;
}

/** A scripted run server: every run or resume request opens a stream the test writes to. */
function runServer(status: (request: RecordedRequest, runId: string) => Response | Promise<Response>) {
  const streams: Stream[] = [];
  const times: Array<[string, number]> = [];
  const started = Date.now();
  let runId = '';
  const requests = installFetch((request) => {
    const kind = request.path.endsWith('/resume')
      ? 'resume'
      : request.path === '/api/agents/kelvo/runs'
        ? 'run'
        : request.path.includes('/cancel')
          ? 'cancel'
          : 'status';
    times.push([kind, Date.now() - started]);
    if (kind === 'run') runId = String(formOf(request).get('run_id'));
    if (kind === 'run' || kind === 'resume') {
      const stream = controlledStream();
      streams.push(stream);
      return new Response(stream.stream, { headers: { 'content-type': 'text/event-stream' } });
    }
    return status(request, runId);
  });
  return {
    requests,
    streams,
    times,
    get runId() {
      return runId;
    },
    last: () => streams[streams.length - 1]!,
  };
}

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

beforeEach(() => {
  localStorage.clear();
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600 }), refresh_token: 'r' });
  setVisibility('visible');
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('streamRun', () => {
  it('sends the run, delivers its events in order and ends with the outcome', async () => {
    const server = runServer(() => json({}, 500));
    const events: RunEvent[] = [];
    const onAccepted = vi.fn();
    const onRunId = vi.fn();
    const outcome = streamRun({
      message: 'Bonjour',
      sessionId: SESSION,
      level: 'analysis',
      screen: 'settings:types',
      files: [{ id: 'f1' }],
      onRunId,
      onAccepted,
      onEvent: (event) => events.push(event),
    });
    await settle();
    const form = formOf(server.requests[0]!);
    expect([...form.keys()]).toEqual([
      'message',
      'stream',
      'background',
      'session_id',
      'run_id',
      'factory_input',
      'metadata',
    ]);
    expect(form.get('factory_input')).toBe('{"level":"analysis"}');
    expect(JSON.parse(String(form.get('metadata')))).toEqual({ files: [{ id: 'f1' }], screen: 'settings:types' });
    expect(onRunId).toHaveBeenCalledWith(server.runId);
    const base = { session_id: SESSION, run_id: server.runId };
    server.last().send(sse({ event: 'RunStarted', ...base, event_index: 0 }));
    server.last().send(sse({ event: 'subscribed', ...base }));
    server.last().send(`data: ${JSON.stringify({ event: 'RunContent', ...base, event_index: 1, content: 'Bon' })}\n\n`);
    server.last().send(sse({ event: 'RunCompleted', ...base, event_index: 2, content: 'Bonjour !' }));
    expect(await outcome).toBe('completed');
    expect(events.map((e) => e.event)).toEqual(['RunStarted', 'RunContent', 'RunCompleted']);
    expect(onAccepted).toHaveBeenCalledOnce();
    expect(server.last().cancelled).toBe(true);
  });

  it('resumes from the last event index after a cut, without delivering a replayed event twice', async () => {
    vi.useFakeTimers();
    const server = runServer((request, runId) =>
      json({ run_id: runId, session_id: SESSION, status: 'running' }),
    );
    const events: RunEvent[] = [];
    const outcome = streamRun({ message: 'x', sessionId: SESSION, onEvent: (e) => events.push(e) });
    await vi.advanceTimersByTimeAsync(0);
    const base = { session_id: SESSION, run_id: server.runId };
    for (let i = 0; i < 3; i++) server.last().send(sse({ event: 'RunContent', ...base, event_index: i, content: `${i}` }));
    server.last().close();
    await vi.advanceTimersByTimeAsync(0);
    expect(server.times.map(([kind]) => kind)).toEqual(['run', 'status']);
    await vi.advanceTimersByTimeAsync(250);
    expect(server.times.map(([kind]) => kind)).toEqual(['run', 'status', 'resume']);
    expect(formOf(server.requests[2]!).get('last_event_index')).toBe('2');
    server.last().send(sse({ event: 'replay', ...base, total_events: 4 }));
    for (let i = 1; i < 5; i++) server.last().send(sse({ event: 'RunContent', ...base, event_index: i, content: `${i}` }));
    server.last().send(sse({ event: 'RunContent', ...base, content: 'sans index' }));
    server.last().send(sse({ event: 'RunCompleted', ...base, event_index: 5 }));
    expect(await outcome).toBe('completed');
    expect(events.map((e) => e.content ?? e.event)).toEqual(['0', '1', '2', '3', '4', 'sans index', 'RunCompleted']);
  });

  it('waits 250 ms, 500 ms, 1 s, 2 s, 4 s, then 5 s between reconnections', async () => {
    vi.useFakeTimers();
    const server = runServer((request, runId) => json({ run_id: runId, status: 'RUNNING' }));
    const outcome = streamRun({ message: 'x', sessionId: SESSION });
    for (let round = 0; round < 7; round++) {
      await vi.advanceTimersByTimeAsync(0);
      server.last().send(sse({ event: 'RunStarted', session_id: SESSION, run_id: server.runId }));
      server.last().close();
      await vi.advanceTimersByTimeAsync(5_000);
    }
    const resumes = server.times.filter(([kind]) => kind === 'resume').map(([, at]) => at);
    const statuses = server.times.filter(([kind]) => kind === 'status').map(([, at]) => at);
    const gaps = resumes.map((at, i) => at - statuses[i]!);
    expect(gaps).toEqual([250, 500, 1000, 2000, 4000, 5000, 5000]);
    server.last().send(sse({ event: 'RunCancelled', session_id: SESSION, run_id: server.runId }));
    expect(await outcome).toBe('cancelled');
  });

  it('makes no reconnection while the page is hidden, and resumes as soon as it shows', async () => {
    vi.useFakeTimers();
    const server = runServer((request, runId) => json({ run_id: runId, status: 'RUNNING' }));
    const outcome = streamRun({ message: 'x', sessionId: SESSION });
    await vi.advanceTimersByTimeAsync(0);
    server.last().send(sse({ event: 'RunStarted', session_id: SESSION, run_id: server.runId, event_index: 0 }));
    setVisibility('hidden');
    server.last().close();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(server.times.map(([kind]) => kind)).toEqual(['run']);
    setVisibility('visible');
    await vi.advanceTimersByTimeAsync(0);
    expect(server.times.map(([kind]) => kind)).toEqual(['run', 'status']);
    await vi.advanceTimersByTimeAsync(250);
    expect(server.times.map(([kind]) => kind)).toEqual(['run', 'status', 'resume']);
    server.last().send(sse({ event: 'RunCompleted', session_id: SESSION, run_id: server.runId, event_index: 1 }));
    expect(await outcome).toBe('completed');
  });

  it('reconnects at once when the network comes back while the page waits', async () => {
    vi.useFakeTimers();
    let online = true;
    Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => online });
    try {
      const server = runServer((request, runId) => json({ run_id: runId, status: 'RUNNING' }));
      const outcome = streamRun({ message: 'x', sessionId: SESSION });
      await vi.advanceTimersByTimeAsync(0);
      server.last().send(sse({ event: 'RunStarted', session_id: SESSION, run_id: server.runId }));
      online = false;
      server.last().close();
      await vi.advanceTimersByTimeAsync(30_000);
      expect(server.times.map(([kind]) => kind)).toEqual(['run']);
      online = true;
      window.dispatchEvent(new Event('online'));
      await vi.advanceTimersByTimeAsync(0);
      expect(server.times.map(([kind]) => kind)).toEqual(['run', 'status']);
      await vi.advanceTimersByTimeAsync(250);
      server.last().send(sse({ event: 'RunCompleted', session_id: SESSION, run_id: server.runId }));
      expect(await outcome).toBe('completed');
    } finally {
      Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => true });
    }
  });

  it('polls the status of a silent first stream with growing gaps, and resumes once the run is running', async () => {
    vi.useFakeTimers();
    let polls = 0;
    const server = runServer((request, runId) => {
      polls += 1;
      return polls < 7 ? json({}, 404) : json({ run_id: runId, status: 'RUNNING' });
    });
    const outcome = streamRun({ message: 'x', sessionId: SESSION });
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(13_250);
    // The seventh poll answers RUNNING: the silent stream is dropped, the status asked, and the run resumed.
    expect(server.times.slice(1)).toEqual([
      ...[250, 500, 1000, 2000, 4000, 8000, 13000].map((at) => ['status', at]),
      ['status', 13000],
      ['resume', 13250],
    ]);
    expect(server.streams[0]!.cancelled).toBe(true);
    server.last().send(sse({ event: 'RunCompleted', session_id: SESSION, run_id: server.runId }));
    expect(await outcome).toBe('completed');
  });

  it('gives up on a run the server no longer knows after the fourth 404 in a row', async () => {
    vi.useFakeTimers();
    let streams = 0;
    const requests = installFetch((request) => {
      if (request.path === '/api/agents/kelvo/runs' && streams++ === 0) return new Response('');
      return json({ detail: 'Run inconnu.' }, 404);
    });
    const outcome = streamRun({ message: 'x', sessionId: SESSION });
    const settled = outcome.catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(await settled).toMatchObject({ status: 404, message: 'Run inconnu.' });
    expect(requests.map((r) => r.path.split('/').pop()!.replace(/^[0-9a-f-]{36}$/, 'status'))).toEqual([
      'runs',
      'status',
      'resume',
      'status',
      'resume',
    ]);
  });

  it('ends with the outcome a status answer gives', async () => {
    const server = runServer((request, runId) =>
      json({ run_id: runId, session_id: SESSION, status: 'COMPLETED', content: 'Fait.', metrics: { duration: 2 } }),
    );
    const events: RunEvent[] = [];
    const outcome = streamRun({ message: 'x', sessionId: SESSION, onEvent: (e) => events.push(e) });
    await settle();
    server.last().send(sse({ event: 'replay', session_id: SESSION, run_id: server.runId, total_events: 0 }));
    expect(await outcome).toBe('completed');
    expect(events).toEqual([expect.objectContaining({ event: 'RunCompleted', content: 'Fait.' })]);
  });

  it.each([
    ['another run', { run_id: 'other' }, RUN_MISMATCH],
    ['another session', { session_id: 'other' }, RUN_MISMATCH],
    ['a negative index', { event_index: -1 }, 'Invalid event index'],
    ['a fractional index', { event_index: 1.5 }, 'Invalid event index'],
  ])('fails on an event of %s', async (_, members, message) => {
    const server = runServer(() => json({}, 500));
    const outcome = streamRun({ message: 'x', sessionId: SESSION });
    await settle();
    server.last().send(sse({ event: 'RunContent', session_id: SESSION, run_id: server.runId, ...members }));
    await expect(outcome).rejects.toThrow(message);
  });

  it('carries the additional data of a run error, and a default message', async () => {
    const server = runServer(() => json({}, 500));
    const outcome = streamRun({ message: 'x', sessionId: SESSION });
    await settle();
    server.last().send(
      sse({ event: 'RunError', run_id: server.runId, additional_data: { code: 'thread_busy', holder: 'Léa' } }),
    );
    const error = await outcome.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RunFailedError);
    expect(error).toMatchObject({ message: 'La réponse s’est interrompue.', data: { code: 'thread_busy', holder: 'Léa' } });
  });

  it('withdraws the run id when the server refuses to create the run', async () => {
    installFetch(() => json({ detail: { code: 'too_large', message: 'Message trop long.', retry: false } }, 413));
    const runIds: Array<string | null> = [];
    const outcome = streamRun({ message: 'x', sessionId: SESSION, onRunId: (id) => runIds.push(id) });
    await expect(outcome).rejects.toBeInstanceOf(PublicError);
    await expect(outcome).rejects.toMatchObject({ code: 'too_large' });
    expect(runIds).toEqual([expect.any(String), null]);
  });

  it('stops when the caller aborts or the session changes', async () => {
    for (const stop of ['abort', 'sign-out'] as const) {
      const server = runServer(() => json({}, 500));
      const controller = new AbortController();
      const outcome = streamRun({ message: 'x', sessionId: SESSION, signal: controller.signal });
      await settle();
      if (stop === 'abort') controller.abort();
      else setSession(null);
      await expect(outcome).rejects.toMatchObject({ name: 'AbortError' });
      expect(server.last().cancelled).toBe(true);
      setSession({ access_token: 'a', refresh_token: 'r' });
    }
  });
});

describe('cancelRun', () => {
  it.each([
    [3, 'resolves'],
    [4, 'rejects'],
  ])('with %i answers 404 before a 200 %s', async (notFound, result) => {
    vi.useFakeTimers();
    let answered = 0;
    const requests = installFetch(() => (++answered <= notFound ? json({ detail: 'Run inconnu.' }, 404) : json({})));
    const pending = cancelRun(SESSION, 'run/1').then(
      () => 'resolves',
      () => 'rejects',
    );
    await vi.advanceTimersByTimeAsync(1_100);
    expect(await pending).toBe(result);
    expect(requests[0]!.path).toBe('/api/agents/kelvo/runs/run%2F1/cancel?session_id=session-1');
    expect(requests).toHaveLength(4);
  });
});

describe('tool steps', () => {
  it.each([
    ['no id', { tool_name: 'x' }, null],
    [
      'a failed call without text',
      { tool_call_id: 't', tool_name: 'search', tool_call_error: true, created_key: 'k' },
      { id: 't', tool: 'search', args: {}, done: true, view: null, error: 'L’appel de l’outil a échoué.' },
    ],
    [
      'a created document',
      { tool_call_id: 't', tool_name: 'create_node', result: '{"key":"n1"}', metrics: { duration: 1.5 } },
      { id: 't', tool: 'create_node', args: {}, done: true, view: null, createdKey: 'n1', result: '{"key":"n1"}', duration: 1.5 },
    ],
    [
      'an existing document',
      { tool_call_id: 't', tool_name: 'create_node', result: { key: 'n1', existing: true } },
      { id: 't', tool: 'create_node', args: {}, done: true, view: null, result: '{"key":"n1","existing":true}' },
    ],
    [
      'an error inside the result',
      { tool_call_id: 't', tool_name: 'notify', result: '{"error":"Refusé","key":"n2"}' },
      { id: 't', tool: 'notify', args: {}, done: true, view: null, error: 'Refusé', result: '{"error":"Refusé","key":"n2"}' },
    ],
    [
      'a Python run',
      { tool_call_id: 't', tool_name: 'run_python', tool_args: { code: '1' }, result: '{"run":"r9"}' },
      { id: 't', tool: 'run_python', args: { code: '1' }, done: true, view: null, run: 'r9', result: '{"run":"r9"}' },
    ],
    [
      'a view',
      { tool_call_id: 't', tool_name: 'render_view', result: '{"view":{"template":"table"}}' },
      {
        id: 't',
        tool: 'render_view',
        args: {},
        done: true,
        view: { template: 'table', data: {} },
        result: '{"view":{"template":"table"}}',
      },
    ],
  ])('builds the step of %s', (_, record, step) => {
    expect(stepFromTool(record)).toEqual(step);
  });

  it('merges a finished call into its started step, keeping the view and the earlier arguments', () => {
    const started: ToolStep = { id: 't', tool: 'x', args: { a: 1, b: 1 }, done: false, view: { template: 'v', data: {} } };
    const other: ToolStep = { id: 'u', tool: 'y', args: {}, done: true, view: null };
    const merged = mergeStep([started, other], { id: 't', tool: 'x', args: { b: 2 }, done: true, view: null });
    expect(merged).toEqual([
      { id: 't', tool: 'x', args: { a: 1, b: 2 }, done: true, view: { template: 'v', data: {} } },
      other,
    ]);
    expect(mergeStep([], other)).toEqual([other]);
  });

  const option = (label: string) => ({ label });
  const question = { question: 'Quel format ?', header: 'Format', options: [option('PDF'), option('Word')] };
  const ask = (questions: unknown): ToolStep => ({ id: 'q', tool: 'ask_questions', args: { questions }, done: true, view: null });
  it.each([
    ['one valid question', [question], 1],
    ['five questions', Array(5).fill(question), 0],
    ['an option without label', [{ ...question, options: [option('PDF'), {}] }], 0],
    ['a single option', [{ ...question, options: [option('PDF')] }], 0],
    ['a blank header', [{ ...question, header: '  ' }], 0],
  ])('shows the questions of a step with %s', (_, questions, shown) => {
    expect(questionsOfStep(ask(questions))).toHaveLength(shown);
  });

  it('re-indents JSON and leaves other text alone', () => {
    expect(prettyJson('{"a":[1]}')).toBe('{\n  "a": [\n    1\n  ]\n}');
    expect(prettyJson('pas du JSON')).toBe('pas du JSON');
  });
});

describe('reads around runs', () => {
  it('fetches the tools of a run once, and again after a failure', async () => {
    let fail = true;
    const requests = installFetch(() =>
      fail
        ? json({}, 500)
        : json({ run_id: 'r', tools: [{ tool_call_id: 't1', tool_name: 'search', tool_args: { q: 'x' }, result: 'ok' }] }),
    );
    await expect(loadToolCallDetail(SESSION, 'r', 't1')).rejects.toBeInstanceOf(PublicError);
    fail = false;
    expect(await loadToolCallDetail(SESSION, 'r', 't1')).toEqual({ args: { q: 'x' }, result: 'ok', duration: undefined });
    expect(await loadToolCallDetail(SESSION, 'r', 'missing')).toBeNull();
    expect(requests).toHaveLength(2);
  });

  it('keeps only the string levels the agent declares, and an empty list on failure', async () => {
    installFetch(() => json({}, 503));
    expect(await loadAgentLevels()).toEqual([]);
    installFetch(() =>
      json({ factory_input_schema: { properties: { level: { enum: ['everyday', 3, 'in_depth'] } } } }),
    );
    expect(await loadAgentLevels()).toEqual(['everyday', 'in_depth']);
  });
});
