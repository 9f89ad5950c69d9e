import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { settle } from '../../tests/support/fake-fetch';
import { PublicError, setSession } from './api';
import { RunFailedError, type RunEvent, type RunOutcome, type StreamRunOptions } from './stream';

/** A run engine the test drives by hand: one handle per streamRun call. */
const engine = vi.hoisted(() => {
  interface Handle {
    options: StreamRunOptions;
    runId: string | null;
    accept(): void;
    emit(event: Partial<RunEvent> & { event: string }): void;
    end(outcome: RunOutcome): void;
    fail(error: unknown): void;
  }
  return {
    handles: [] as Handle[],
    cancelRun: null as unknown as Mock<(sessionId: string, runId: string) => Promise<void>>,
    loadConversationTurn: null as unknown as Mock<
      (conversationId: string, withSession?: boolean) => Promise<{ busy: boolean; session: string | null }>
    >,
  };
});

vi.mock('./stream', async (original) => {
  const actual = await original<typeof import('./stream')>();
  let counter = 0;
  engine.cancelRun = vi.fn(async () => {});
  engine.loadConversationTurn = vi.fn(async () => ({ busy: false, session: null }));
  return {
    ...actual,
    cancelRun: (sessionId: string, runId: string) => engine.cancelRun(sessionId, runId),
    loadConversationTurn: (conversationId: string, withSession?: boolean) =>
      withSession === undefined
        ? engine.loadConversationTurn(conversationId)
        : engine.loadConversationTurn(conversationId, withSession),
    streamRun: (options: StreamRunOptions) =>
      new Promise<RunOutcome>((resolve, reject) => {
        const runId = `run-${++counter}`;
        options.onRunId?.(runId);
        const handle = {
          options,
          runId: runId as string | null,
          accept: () => options.onAccepted?.(),
          emit(event: Partial<RunEvent> & { event: string }) {
            try {
              options.onEvent?.({ session_id: options.sessionId, run_id: runId, ...event });
            } catch (error) {
              reject(error);
            }
          },
          end: resolve,
          fail: reject,
        };
        engine.handles.push(handle);
        options.signal?.addEventListener('abort', () => reject(new DOMException('Aborted', 'AbortError')));
      }),
  };
});

const runs = await import('./runs');
const {
  activeRunKeys,
  clearQueue,
  conversationRunState,
  getRunSummaries,
  getSessionRun,
  holdQueued,
  markProjected,
  markTurnSeen,
  releaseQueued,
  removeQueued,
  resetRuns,
  retryTurn,
  runTranscript,
  sendMessage,
  sendQueuedNow,
  settingsContext,
  stopTurn,
  subscribeRunSummaries,
  useMarkSeen,
  useReloadOnCompletion,
  useRunProjection,
  useSessionRun,
} = runs;

const handle = (i: number) => engine.handles[i]!;
const status = (sessionId: string) => getSessionRun(sessionId)?.status;
const last = (sessionId: string) => {
  const turns = getSessionRun(sessionId)!.runs;
  return turns[turns.length - 1]!;
};

beforeEach(() => {
  resetRuns();
  engine.handles.length = 0;
  engine.cancelRun.mockReset().mockResolvedValue(undefined);
  engine.loadConversationTurn.mockReset().mockResolvedValue({ busy: false, session: null });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('streaming slots', () => {
  it('streams at most three turns at once; the fourth waits and starts when one ends', async () => {
    for (const id of ['a', 'b', 'c', 'd']) void sendMessage(id, `Question ${id}`);
    expect(['a', 'b', 'c', 'd'].map(status)).toEqual(['streaming', 'streaming', 'streaming', 'pending']);
    expect(engine.handles).toHaveLength(3);
    handle(1).end('completed');
    await settle();
    expect(status('b')).toBe('completed');
    expect(status('d')).toBe('streaming');
    expect(engine.handles[3]!.options.message).toBe('Question d');
  });

  it('gives a freed slot to the next queued message of the same session first', async () => {
    void sendMessage('a', 'un');
    void sendMessage('a', 'deux');
    void sendMessage('b', 'b');
    void sendMessage('c', 'c');
    void sendMessage('d', 'd');
    expect(status('d')).toBe('pending');
    handle(0).end('completed');
    await settle();
    expect(engine.handles[3]!.options.message).toBe('deux');
    expect(status('d')).toBe('pending');
  });
});

describe('the queue', () => {
  it('queues a message typed while a turn streams and sends it once the first completes', async () => {
    const completed = vi.fn();
    void sendMessage('s', 'Premier', { key: 'conv-1' }, completed);
    const second = sendMessage('s', 'Second');
    expect(getSessionRun('s')!.queue.map((q) => q.prompt)).toEqual(['Second']);
    expect(engine.handles).toHaveLength(1);
    handle(0).emit({ event: 'RunContent', content: 'Bon' });
    handle(0).emit({ event: 'RunCompleted', content: 'Bonjour.' });
    handle(0).end('completed');
    await settle();
    expect(completed).toHaveBeenCalledWith(expect.objectContaining({ prompt: 'Premier', text: 'Bonjour.' }));
    expect(engine.handles).toHaveLength(2);
    expect(handle(1).options.message).toBe('Second');
    expect(getSessionRun('s')!.queue).toEqual([]);
    let ended = false;
    void second.then(() => (ended = true));
    await settle();
    expect(ended).toBe(false);
    handle(1).end('completed');
    await settle();
    expect(ended).toBe(true);
    expect(completed).toHaveBeenCalledTimes(2);
  });

  it('holds the queue after a failure until the user sends, retries or releases', async () => {
    void sendMessage('s', 'Premier');
    void sendMessage('s', 'Second');
    handle(0).fail(new Error('HTTP 502'));
    await settle();
    expect(last('s')).toMatchObject({ status: 'error', failed: { message: 'Le serveur ne répond pas.', retry: true } });
    expect(engine.handles).toHaveLength(1);
    expect(getSessionRun('s')!.queue.map((q) => q.prompt)).toEqual(['Second']);
    void retryTurn('s');
    expect(engine.handles).toHaveLength(2);
    expect(handle(1).options.message).toBe('Premier');
    handle(1).end('completed');
    await settle();
    expect(handle(2).options.message).toBe('Second');
  });

  it('lets a queued message be edited, sent first, removed or cleared', async () => {
    void sendMessage('s', 'En cours');
    handle(0).accept();
    void sendMessage('s', 'A');
    void sendMessage('s', 'B');
    void sendMessage('s', 'C');
    const [a, b, c] = getSessionRun('s')!.queue;
    expect(holdQueued('s', a!.id)).toBe('A');
    expect(holdQueued('s', a!.id)).toBeNull();
    expect(getSessionRun('s')!.queue.map((q) => q.prompt)).toEqual(['B', 'C']);
    releaseQueued('s', a!.id, '  A modifié  ');
    removeQueued('s', b!.id);
    expect(getSessionRun('s')!.queue.map((q) => q.prompt)).toEqual(['A modifié', 'C']);
    sendQueuedNow('s', c!.id);
    expect(last('s').status).toBe('cancelling');
    handle(0).end('cancelled');
    await settle();
    expect(handle(1).options.message).toBe('C');
    expect(clearQueue('s')).toEqual(['A modifié']);
    expect(getSessionRun('s')!.queue).toEqual([]);
  });
});

describe('a busy conversation', () => {
  it('waits with the holder’s name and sends by itself once the conversation is free', async () => {
    vi.useFakeTimers();
    engine.loadConversationTurn.mockResolvedValueOnce({ busy: true, session: 'x' });
    const sent = sendMessage('s', 'Bonjour', { conversationId: 'c1', level: 'analysis' });
    handle(0).fail(new RunFailedError('busy', { code: 'thread_busy', holder: 'Léa Martin' }));
    await vi.advanceTimersByTimeAsync(0);
    const record = getSessionRun('s')!;
    expect(record.status).toBe('pending');
    expect(record.waiting).toMatchObject({ holder: 'Léa Martin', unavailable: false });
    expect(record.runs).toEqual([]);
    expect(record.queue).toEqual([]);
    expect(runTranscript(record).streaming).toBe(false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(engine.loadConversationTurn).toHaveBeenCalledWith('c1');
    expect(engine.handles).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(engine.handles).toHaveLength(2);
    expect(handle(1).options).toMatchObject({ message: 'Bonjour', level: 'analysis' });
    expect(getSessionRun('s')!.waiting).toBeNull();
    handle(1).end('completed');
    await expect(sent).resolves.toBeUndefined();
  });

  it('names nobody when the server does not, and marks the wait unavailable on a 404', async () => {
    vi.useFakeTimers();
    engine.loadConversationTurn.mockRejectedValue(new PublicError('not_found', 'Introuvable.', false, 'error', 404));
    void sendMessage('s', 'Bonjour', { conversationId: 'c1' });
    handle(0).fail(new RunFailedError('busy', { code: 'thread_busy' }));
    await vi.advanceTimersByTimeAsync(5_000);
    expect(getSessionRun('s')!.waiting).toMatchObject({ holder: 'Une autre personne', unavailable: true });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(engine.loadConversationTurn).toHaveBeenCalledOnce();
  });
});

describe('stop and retry', () => {
  it('sends the cancel of an accepted run, and reports an unconfirmed stop after 15 s', async () => {
    vi.useFakeTimers();
    void sendMessage('s', 'Long travail');
    handle(0).accept();
    void stopTurn('s');
    expect(last('s')).toMatchObject({ status: 'cancelling', cancelRequested: true });
    expect(engine.cancelRun).toHaveBeenCalledWith('s', handle(0).runId);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(last('s').cancelFailed).toEqual({
      message: 'L’arrêt a été demandé mais n’est pas encore confirmé.',
      retry: false,
    });
    handle(0).emit({ event: 'RunContent', content: '…' });
    expect(engine.cancelRun).toHaveBeenCalledTimes(2);
  });

  it('ends a run the server has not accepted at once, freeing its slot for a waiting conversation', async () => {
    for (const id of ['a', 'b', 'c', 'd']) void sendMessage(id, id);
    expect(status('d')).toBe('pending');
    await stopTurn('a');
    expect(last('a')).toMatchObject({ status: 'cancelled', cancelRequested: true });
    expect(handle(0).options.signal?.aborted).toBe(true);
    expect(status('d')).toBe('streaming');
    expect(engine.handles).toHaveLength(4);
    // In case the run was created after all, the server is still asked to stop it.
    expect(engine.cancelRun).toHaveBeenCalledWith('a', handle(0).runId);

    handle(0).accept();
    handle(0).emit({ event: 'RunContent', content: 'trop tard' });
    await settle();
    expect(last('a')).toMatchObject({ status: 'cancelled', text: '' });
    expect(engine.cancelRun).toHaveBeenCalledTimes(1);
  });

  it('goes back to streaming when the server refuses the stop', async () => {
    engine.cancelRun.mockRejectedValue(new PublicError('forbidden', 'Arrêt refusé.', false, 'error', 403));
    void sendMessage('s', 'Travail');
    handle(0).accept();
    void stopTurn('s');
    await settle();
    expect(last('s')).toMatchObject({
      status: 'streaming',
      cancelRequested: false,
      cancelFailed: { message: 'Arrêt refusé.', retry: false, code: 'forbidden' },
    });
  });

  it('cancels a pending turn at once without a request', async () => {
    for (const id of ['a', 'b', 'c', 'd']) void sendMessage(id, id);
    await stopTurn('d');
    expect(last('d')).toMatchObject({ status: 'cancelled', cancelRequested: true });
    expect(engine.cancelRun).not.toHaveBeenCalled();
    handle(0).end('completed');
    await settle();
    expect(engine.handles).toHaveLength(3);
  });

  it('replaces a turn that never reached the server when retried', async () => {
    void sendMessage('s', 'Bonjour', { level: 'in_depth', files: [{ id: 'f' }] });
    handle(0).options.onRunId?.(null);
    handle(0).fail(new PublicError('too_large', 'Trop long.', false, 'error', 413));
    await settle();
    expect(last('s').failed).toEqual({ message: 'Trop long.', retry: false, code: 'too_large' });
    void retryTurn('s');
    expect(getSessionRun('s')!.runs).toHaveLength(1);
    expect(handle(1).options).toMatchObject({ message: 'Bonjour', level: 'in_depth', files: [{ id: 'f' }] });
  });

  it('keeps a turn that had started answering and adds the retry after it', async () => {
    void sendMessage('s', 'Bonjour');
    handle(0).emit({ event: 'RunContent', content: 'Début' });
    handle(0).end('cancelled');
    await settle();
    void retryTurn('s');
    expect(getSessionRun('s')!.runs.map((t) => t.status)).toEqual(['cancelled', 'streaming']);
  });
});

describe('folding events into the turn', () => {
  it('builds text, reasoning and steps, and replaces the text with the final one', async () => {
    void sendMessage('s', 'Cherche');
    const h = handle(0);
    h.emit({ event: 'RunStarted', model_provider: 'Anthropic' });
    h.emit({ event: 'RunContent', reasoning_content: 'Je réfléchis' });
    expect(last('s').reasoning).toBe('Je réfléchis');
    h.emit({ event: 'ToolCallStarted', tool: { tool_call_id: 't1', tool_name: 'search', tool_args: { q: 'a' } } });
    expect(last('s').reasoning).toBeNull();
    expect(last('s').steps).toEqual([expect.objectContaining({ id: 't1', done: false })]);
    h.emit({ event: 'RunContent', content: 'Voici' });
    h.emit({ event: 'RunContent', content: ' la réponse' });
    expect(last('s').text).toBe('Voici la réponse');
    h.emit({
      event: 'RunCompleted',
      content: 'Voici la réponse.',
      metrics: { duration: 3 },
      tools: [{ tool_call_id: 't1', tool_name: 'search', result: 'ok' }],
    });
    h.end('completed');
    await settle();
    expect(last('s')).toMatchObject({
      status: 'completed',
      text: 'Voici la réponse.',
      duration: 3,
      steps: [expect.objectContaining({ id: 't1', done: true, args: { q: 'a' }, result: 'ok' })],
    });
  });

  it('ignores reasoning from other providers, and fails on an event of another conversation', async () => {
    void sendMessage('s', 'x');
    handle(0).emit({ event: 'RunStarted', model_provider: 'Other' });
    handle(0).emit({ event: 'RunContent', reasoning_content: 'caché' });
    expect(last('s').reasoning).toBeNull();
    handle(0).emit({ event: 'RunContent', session_id: 'other', content: 'x' });
    await settle();
    expect(last('s')).toMatchObject({
      status: 'error',
      failed: { message: 'La réponse appartient à une autre conversation.', retry: false },
    });
  });

  it('follows a conversation that moved to another session, once', async () => {
    engine.loadConversationTurn.mockResolvedValue({ busy: false, session: 's2' });
    const summaries = vi.fn();
    const unsubscribe = subscribeRunSummaries(summaries);
    void sendMessage('s1', 'Bonjour', { conversationId: 'c1', key: 'k1' });
    handle(0).options.onRunId?.(null);
    handle(0).fail(new PublicError('not_found', 'Session inconnue.', false, 'error', 404));
    await settle();
    expect(engine.loadConversationTurn).toHaveBeenCalledWith('c1', true);
    expect(getSessionRun('s1')).toBeUndefined();
    expect(getSessionRun('s2')).toMatchObject({ key: 'k1', status: 'streaming' });
    expect(handle(1).options.sessionId).toBe('s2');
    expect(getRunSummaries().map((s) => s.sessionId)).toEqual(['s2']);
    expect(summaries).toHaveBeenCalled();
    unsubscribe();
  });
});

describe('forgetting and resetting', () => {
  async function finishSeen(sessionId: string, at: number, context?: string) {
    vi.setSystemTime(at);
    void sendMessage(sessionId, 'q', { key: `k-${sessionId}`, context });
    const h = engine.handles[engine.handles.length - 1]!;
    h.end('completed');
    await settle();
    markTurnSeen(sessionId, last(sessionId).id);
    markProjected(sessionId, [h.runId!]);
  }

  it('keeps ten seen answers already in their documents, and the open document’s current one', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    await finishSeen('doc', 1_000, 'document:n1');
    await finishSeen('old', 2_000);
    for (let i = 0; i < 9; i++) await finishSeen(`s${i}`, 10_000 + i);
    expect(getSessionRun('old')).toBeDefined();
    await finishSeen('s9', 10_009);
    expect(getSessionRun('old')).toBeUndefined();
    expect(getSessionRun('doc')!.runs).toHaveLength(1);
    expect(getSessionRun('s0')!.runs).toHaveLength(1);
  });

  it('cancels every running turn on the server and empties everything on a session reset', async () => {
    const listener = vi.fn();
    subscribeRunSummaries(listener);
    void sendMessage('a', 'x');
    void sendMessage('b', 'y');
    void sendMessage('b', 'queued');
    handle(0).accept();
    setSession(null);
    await settle();
    expect(engine.cancelRun.mock.calls).toEqual([
      ['a', handle(0).runId],
      ['b', handle(1).runId],
    ]);
    expect(getSessionRun('a')).toBeUndefined();
    expect(getRunSummaries()).toEqual([]);
    expect(listener).toHaveBeenCalled();
  });
});

describe('derived views', () => {
  it('lists active, unseen or failed conversations, never those of a ~ session', async () => {
    void sendMessage('a', 'x', { key: 'ka' });
    void sendMessage('b~call', 'x', { key: 'kb' });
    void sendMessage('c', 'x', { key: 'kc' });
    void sendMessage('d', 'x');
    handle(2).end('completed');
    await settle();
    expect(activeRunKeys(getRunSummaries())).toEqual(['ka', 'kc']);
    markTurnSeen('c', last('c').id);
    expect(activeRunKeys(getRunSummaries())).toEqual(['ka']);
  });

  it('hides turns the document already holds, unless still active', async () => {
    void sendMessage('s', 'Un');
    handle(0).emit({ event: 'RunContent', content: 'Réponse un' });
    handle(0).end('completed');
    await settle();
    void sendMessage('s', 'Deux');
    const transcript = runTranscript(getSessionRun('s')!, [handle(0).runId!, handle(1).runId!]);
    expect(transcript.messages.map((m) => [m.role, m.text])).toEqual([['user', 'Deux']]);
    expect(transcript.streaming).toBe(true);
    expect(runTranscript(getSessionRun('s')!).messages).toHaveLength(3);
  });

  const now = Date.parse('2026-12-17T10:00:00Z');
  const node = { updated_at: '2026-12-17T09:00:00Z' };
  it.each([
    ['a running summary', { status: 'streaming', seen: false }, {}, 'streaming'],
    ['an unseen answer', { status: 'completed', seen: false }, {}, 'ready'],
    ['a server run still open', null, { lastRun: { started_at: '2026-12-17T09:30:00Z', finished_at: null } }, 'streaming'],
    ['an open run started before the last edit', null, { lastRun: { started_at: '2026-12-17T08:30:00Z' } }, null],
    ['an open run from over an hour ago', null, { lastRun: { started_at: '2026-12-17T08:59:59Z' }, node: { updated_at: '2026-12-17T08:00:00Z' } }, null],
    ['an open run the user stopped', { status: 'cancelled', seen: true }, { lastRun: { started_at: '2026-12-17T09:30:00Z' } }, null],
    ['a pending question', null, { lastTool: 'ask_questions' }, 'question'],
    ['a failed server run', null, { lastRun: { status: 'error', started_at: '2026-12-17T08:00:00Z', finished_at: '2026-12-17T08:01:00Z' } }, 'error'],
  ])('gives the state of a conversation with %s', (_, summary, row, expected) => {
    const full = { node, ...row };
    const summaryRecord = summary
      ? ({ sessionId: 's', conversationId: null, key: null, context: null, turnId: 't', finishedAt: null, waiting: null, ...summary } as const)
      : null;
    expect(conversationRunState(full, summaryRecord as never, now)).toBe(expected);
  });

  it.each([
    [{ screen: 'types' }, 'settings:types'],
    [{ screen: 'workspaces' }, 'settings:workspaces'],
    [{ screen: 'type', key: 'task' }, 'settings:type:task'],
    [{ screen: 'home' }, null],
  ])('names the settings context of %j', (route, context) => {
    expect(settingsContext(route)).toBe(context);
  });
});

describe('hooks', () => {
  it('marks the answer seen only while the page is visible', async () => {
    let visibility = 'hidden';
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility });
    void sendMessage('s', 'x');
    const { result } = renderHook(() => {
      const record = useSessionRun('s');
      useMarkSeen(record);
      return record;
    });
    act(() => handle(0).emit({ event: 'RunContent', content: 'Réponse' }));
    expect(result.current!.runs[0]!.seen).toBe(false);
    visibility = 'visible';
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    expect(result.current!.seen).toBe(true);
  });

  it('reloads the document after 0, 1 and 3 s while a completed answer is missing from it', async () => {
    vi.useFakeTimers();
    void sendMessage('s', 'x');
    handle(0).end('completed');
    await vi.advanceTimersByTimeAsync(0);
    const reload = vi.fn();
    const { rerender } = renderHook(({ content }) => useRunProjection(getSessionRun('s'), content, reload), {
      initialProps: { content: { runs: [] as Array<{ run_id: string }> } },
    });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(reload).toHaveBeenCalledTimes(2);
    rerender({ content: { runs: [{ run_id: handle(0).runId! }] } });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(reload).toHaveBeenCalledTimes(2);
    expect(last('s').projected).toBe(true);
  });

  it('reloads once for each turn that completes', async () => {
    const reload = vi.fn();
    void sendMessage('s', 'un');
    renderHook(() => useReloadOnCompletion(useSessionRun('s'), reload));
    await act(async () => {
      handle(0).emit({ event: 'RunContent', content: 'a' });
      handle(0).end('completed');
      await settle();
    });
    await act(async () => {
      void sendMessage('s', 'deux');
      handle(1).end('completed');
      await settle();
    });
    expect(reload).toHaveBeenCalledTimes(2);
  });
});
