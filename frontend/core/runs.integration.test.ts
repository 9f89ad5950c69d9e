// @vitest-environment node
// The run engine and store against the stand-in's real event streams. The stand-in needs Node's own URL and
// files, so this runs in Node with the few page globals the core reads.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startServer, type StandIn } from '../../tests/server/server';
import { stubPageGlobals } from '../../tests/server/page-globals';
import { signIn } from '../../tests/server/testing';
import type { RunEvent } from './stream';
import { STAND_IN_START_MS, UNTIL_SEEN } from '../../tests/support/waits';

let server: StandIn;
const requested: string[] = [];
let core: {
  api: typeof import('./api');
  runs: typeof import('./runs');
  stream: typeof import('./stream');
};

beforeAll(async () => {
  server = await startServer({ pacingMs: 5 });
  stubPageGlobals('http://localhost:5173');
  core = { api: await import('./api'), runs: await import('./runs'), stream: await import('./stream') };
  const { setServer, setSession } = core.api;
  setServer(server.url);
  setSession(await signIn(server));
  const realFetch = globalThis.fetch;
  vi.spyOn(globalThis, 'fetch').mockImplementation((input, init) => {
    requested.push(new URL(String(input)).pathname);
    return realFetch(input, init);
  });
}, STAND_IN_START_MS);

afterEach(() => {
  requested.length = 0;
  server.settings.pacingMs = 5;
});

afterAll(async () => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  await server?.close();
});

describe('against the stand-in', () => {
  it('streams a scripted answer into a completed turn', async () => {
    const { getSessionRun, sendMessage } = core.runs;
    const sessionId = crypto.randomUUID();
    await sendMessage(sessionId, 'Bonjour, peux-tu résumer nos projets ?', { key: 'conv-int' });
    const turn = getSessionRun(sessionId)!.runs[0]!;
    expect(turn.status).toBe('completed');
    expect(turn.failed ?? null).toBeNull();
    expect(turn.runId).toMatch(/[0-9a-f-]{36}/);
    expect(turn.text.length).toBeGreaterThan(20);
    expect(turn.duration).toEqual(expect.any(Number));
    expect(requested.filter((path) => path.endsWith('/resume'))).toEqual([]);
  });

  it('resumes a cut stream from its last event, without losing or repeating one', async () => {
    const { streamRun } = core.stream;
    server.faults.cutStream(3);
    const events: RunEvent[] = [];
    const outcome = await streamRun({
      message: 'Raconte-moi la semaine de l’équipe.',
      sessionId: crypto.randomUUID(),
      onEvent: (event) => events.push(event),
    });
    expect(outcome).toBe('completed');
    expect(requested.some((path) => path.endsWith('/resume'))).toBe(true);
    const indices = events.map((event) => event.event_index).filter((index) => index !== undefined);
    expect(indices).toEqual([...indices].sort((a, b) => a! - b!));
    expect(new Set(indices).size).toBe(indices.length);
    const streamed = events
      .filter((event) => event.event === 'RunContent')
      .map((event) => event.content ?? '')
      .join('');
    expect(streamed).toBe(events[events.length - 1]!.content);
  });

  it('follows a run an earlier page started, from its first event to its end, once', async () => {
    const { streamRun } = core.stream;
    const { followRun, getSessionRun, runTranscript, sendMessage } = core.runs;
    server.settings.pacingMs = 15;
    const sessionId = crypto.randomUUID();
    // The earlier page: it gets a few events, then goes away while the server runs on.
    const gone = new AbortController();
    let runId = '';
    let seen = 0;
    const earlier = streamRun({
      message: 'Un long point sur la semaine',
      sessionId,
      signal: gone.signal,
      onRunId: (id) => (runId = id ?? ''),
      onEvent: () => ++seen === 3 && gone.abort(),
    }).catch(() => 'left');
    expect(await earlier).toBe('left');
    const run = server.runs.runs.get(runId)!;
    expect(run.status).toBe('RUNNING');
    requested.length = 0;

    followRun(sessionId, runId, { key: 'conv-suivie', conversationId: null });
    followRun(sessionId, runId, { key: 'conv-suivie' });
    // A message typed meanwhile waits for the followed run, as it would behind a turn of this page.
    const next = sendMessage(sessionId, 'Et ensuite ?');
    expect(getSessionRun(sessionId)!.queue.map((entry) => entry.prompt)).toEqual(['Et ensuite ?']);
    await next;

    const [followed, after] = getSessionRun(sessionId)!.runs;
    expect(followed).toMatchObject({ runId, status: 'completed', prompt: '', text: run.content });
    expect(after).toMatchObject({ prompt: 'Et ensuite ?', status: 'completed' });
    expect(requested.filter((path) => path.endsWith(`/runs/${runId}/resume`)).length).toBeGreaterThanOrEqual(1);
    expect(requested.filter((path) => path.endsWith('/agents/kelvo/runs'))).toHaveLength(1); // the next message only
    // Its message is the stored document's to show: the transcript has its answer alone.
    expect(runTranscript(getSessionRun(sessionId)!).messages.map((message) => message.role)).toEqual(['assistant', 'user', 'assistant']);
  });

  it('shows who holds a busy conversation', async () => {
    const { streamRun } = core.stream;
    const { getSessionRun, sendMessage } = core.runs;
    server.settings.pacingMs = 200; // the first run must still hold the conversation when the second comes
    const sessionId = crypto.randomUUID();
    const controller = new AbortController();
    const other = streamRun({ message: 'Une longue analyse, s’il te plaît.', sessionId, signal: controller.signal });
    other.catch(() => {});
    await vi.waitFor(() => expect(requested).toContain('/api/agents/kelvo/runs'), UNTIL_SEEN);
    void sendMessage(sessionId, 'Et moi ?');
    await vi.waitFor(() => expect(getSessionRun(sessionId)?.waiting).not.toBeNull(), UNTIL_SEEN);
    expect(getSessionRun(sessionId)).toMatchObject({ status: 'pending', waiting: { holder: 'Camille Martin' } });
    controller.abort();
  });

  it('a stop ends at once a run the server keeps failing with 5xx, and its slot goes to a waiting conversation', async () => {
    const { getSessionRun, sendMessage, stopTurn } = core.runs;
    server.faults.serverError(Number.POSITIVE_INFINITY, { match: '/runs' });
    const failing = [crypto.randomUUID(), crypto.randomUUID(), crypto.randomUUID()];
    for (const id of failing) void sendMessage(id, 'Tu es là ?');
    const waiting = crypto.randomUUID();
    const answered = sendMessage(waiting, 'Et maintenant ?');
    expect(getSessionRun(waiting)!.status).toBe('pending');
    // Each failing run asked to start and then for its status, and was refused both times.
    await vi.waitFor(() => expect(requested.filter((path) => path.includes('/runs')).length).toBeGreaterThanOrEqual(6), UNTIL_SEEN);
    server.faults.reset();

    await stopTurn(failing[0]!);
    expect(getSessionRun(failing[0]!)!.runs[0]!.status).toBe('cancelled');
    expect(getSessionRun(waiting)!.status).toBe('streaming');
    for (const id of failing.slice(1)) await stopTurn(id);
    await answered;
    expect(getSessionRun(waiting)!.runs[0]!.status).toBe('completed');
  }, 20_000);

  it('refreshes once when ten requests are refused with 401', async () => {
    // An access token the server no longer takes: the ten calls are refused however they interleave with the
    // refresh, and each is retried once on its token.
    const session = await import('./session');
    session.storeSession({ access_token: 'a-token-the-server-no-longer-takes', refresh_token: session.refreshToken()! });
    const responses = await Promise.all(Array.from({ length: 10 }, () => core.api.call('/agents/kelvo')));
    expect(responses.map((response) => response.status)).toEqual(Array(10).fill(200));
    expect(requested.filter((path) => path === '/api/auth/refresh')).toHaveLength(1);
  });
});
