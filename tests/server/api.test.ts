// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import { startServer, type StandIn } from './server';
import { RunRegistry } from './runs';
import { CHAT_FILES, PEOPLE, NODES } from './fixtures';
import { readEvents, runForm, signIn, type Tokens } from './testing';

let server: StandIn;
let tokens: Tokens;
let seededBefore: Date;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  seededBefore = new Date();
  tokens = await signIn(server);
}, 60_000);
afterAll(() => server.close());
beforeEach(() => server.faults.reset());

const api = (path: string, init: RequestInit = {}, access = tokens.access_token) =>
  fetch(`${server.url}/api${path}`, { ...init, headers: { authorization: `Bearer ${access}`, ...(init.headers ?? {}) } });

const claimsOf = (jwt: string) => JSON.parse(Buffer.from(jwt.split('.')[1]!, 'base64url').toString('utf8')) as Record<string, unknown>;

describe('sign-in and tokens', () => {
  it('signs in with the seeded password and gives an HS256 token with exp and sid', async () => {
    const claims = claimsOf(tokens.access_token);
    expect(JSON.parse(Buffer.from(tokens.access_token.split('.')[0]!, 'base64url').toString())).toMatchObject({ alg: 'HS256' });
    expect(claims).toMatchObject({ sub: PEOPLE.camille.id, sid: expect.any(String), exp: expect.any(Number) });
    const me = await (await api('/auth/me')).json();
    expect(me).toMatchObject({ id: PEOPLE.camille.id, email: PEOPLE.camille.email });
  });

  it.each([
    ['a wrong password', PEOPLE.camille.email, 'nope'],
    ['an unknown address', 'personne@exemple.fr', 'lumiere-2026'],
    ['a deactivated account', PEOPLE.antoine.email, 'lumiere-2026'],
  ])('refuses %s in the application error shape', async (_case, email, password) => {
    const response = await fetch(`${server.url}/api/auth/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email, password }),
    });
    expect(response.status).toBe(401);
    expect(await response.json()).toEqual({ detail: { code: 'login_refused', message: 'Adresse ou mot de passe incorrect.', retry: false, tone: 'error' } });
  });

  it('rotates refresh tokens: the new pair works, the used token is refused', async () => {
    const first = await signIn(server, PEOPLE.sophie.email);
    const refresh = (token: string) => fetch(`${server.url}/api/auth/refresh`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ refresh_token: token }),
    });
    const rotated = await refresh(first.refresh_token);
    expect(rotated.status).toBe(200);
    const second = (await rotated.json()) as Tokens;
    expect(second.refresh_token).not.toBe(first.refresh_token);
    expect(claimsOf(second.access_token).sid).toBe(claimsOf(first.access_token).sid);

    const reused = await refresh(first.refresh_token);
    expect(reused.status).toBe(401);
    expect(await reused.json()).toMatchObject({ code: 'session_expired', retry: false });
    expect((await refresh(second.refresh_token)).status).toBe(200);
  });

  it('refuses an expired access token, and every token of a device after sign-out', async () => {
    server.settings.accessTtlSeconds = -1;
    try {
      const expired = await signIn(server);
      const answer = await fetch(`${server.url}/db/users?select=id`, { headers: { authorization: `Bearer ${expired.access_token}` } });
      expect(answer.status).toBe(401);
      expect(await answer.json()).toMatchObject({ code: 'PGRST303', message: 'JWT expired' });
    } finally {
      server.settings.accessTtlSeconds = 900;
    }
    const device = await signIn(server, PEOPLE.julien.email);
    await api('/auth/logout', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ refresh_token: device.refresh_token }) }, device.access_token);
    expect((await api('/auth/me', {}, device.access_token)).status).toBe(401);
  });

  it('signs in once with an e-mailed link, for the intent it was sent with', async () => {
    const send = (email: string) => fetch(`${server.url}/api/auth/magic-link`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email, intent: 'reset', destination: 'desktop' }),
    });
    expect(await (await send(PEOPLE.sophie.email)).json()).toEqual(await (await send('inconnu@exemple.fr')).json());
    const link = await (await fetch(`${server.url}/__test__/magic-link?email=${encodeURIComponent(PEOPLE.sophie.email)}`)).json();
    expect(link).toMatchObject({ intent: 'reset', destination: 'desktop' });
    const validate = () => fetch(`${server.url}/api/auth/magic-link/validate`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ secret: link.secret }),
    });
    const first = await validate();
    expect(await first.json()).toMatchObject({ intent: 'reset', access_token: expect.any(String), refresh_token: expect.any(String) });
    const second = await validate();
    expect(second.status).toBe(401);
    expect(await second.json()).toMatchObject({ detail: { code: 'expired' } });
  });

  it('describes a database error in French', async () => {
    const response = await fetch(`${server.url}/api/errors/describe`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ status: 409, code: '23505', message: 'duplicate key', details: '' }),
    });
    expect(await response.json()).toEqual({ code: 'already_exists', message: 'Cet élément existe déjà.', retry: false, tone: 'warning' });
  });
});

describe('CORS', () => {
  it.each([
    ['kelvo-app://localhost', true],
    ['http://localhost:5173', true],
    ['https://evil.example', false],
  ])('answers the origin %s: allowed %s', async (origin, allowed) => {
    const preflight = await fetch(`${server.url}/db/nodes`, {
      method: 'OPTIONS', headers: { origin, 'access-control-request-method': 'GET', 'access-control-request-headers': 'authorization,prefer' },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get('access-control-allow-origin')).toBe(allowed ? origin : null);
    const answer = await fetch(`${server.url}/db/nodes?select=id&limit=1`, { headers: { origin, authorization: `Bearer ${tokens.access_token}` } });
    expect(answer.headers.get('access-control-expose-headers')).toBe(allowed ? 'content-range, retry-after, preference-applied' : null);
  });
});

it('accepts any port of an origin written with a * port', async () => {
  server.settings.allowedOrigins = [...server.settings.allowedOrigins, 'http://127.0.0.1:*'];
  try {
    const ask = (origin: string) => fetch(`${server.url}/api/auth/sso`, { headers: { origin } });
    expect((await ask('http://127.0.0.1:41234')).headers.get('access-control-allow-origin')).toBe('http://127.0.0.1:41234');
    expect((await ask('http://127.0.0.1.evil.example:80')).headers.get('access-control-allow-origin')).toBeNull();
  } finally {
    server.settings.allowedOrigins = server.settings.allowedOrigins.slice(0, -1);
  }
});

describe('run streams', () => {
  const start = (fields: Record<string, string>, access = tokens.access_token) =>
    api('/agents/kelvo/runs', { method: 'POST', body: runForm({ stream: 'true', background: 'true', factory_input: '{"level":"everyday"}', metadata: '{}', ...fields }) }, access);

  it('streams a scripted answer with strictly increasing indexes, then reports it and keeps it with the conversation', async () => {
    const runId = randomUUID();
    const files = [{ filename: 'plan.pdf', size: 12, mime_type: 'application/pdf', handle: 'tmp_00000000000000aa' }];
    const response = await start({
      message: 'Où en est le devis ?', session_id: NODES.conversation.session, run_id: runId,
      factory_input: '{"level":"analysis"}', metadata: JSON.stringify({ files }),
    });
    expect(response.headers.get('content-type')).toContain('text/event-stream');
    const { events } = await readEvents(response);
    expect(events[0]!.name).toBe('RunStarted');
    expect(events.at(-1)!.name).toBe('RunCompleted');
    expect(events.map((event) => event.data.event_index)).toEqual(events.map((_, index) => index));
    expect(events.every((event) => event.data.run_id === runId && event.data.session_id === NODES.conversation.session)).toBe(true);
    const text = events.filter((event) => event.name === 'RunContent').map((event) => event.data.content).join('');
    expect(events.at(-1)!.data).toMatchObject({ content: text, tools: [expect.objectContaining({ tool_name: 'search_nodes' })] });

    const status = await (await api(`/sessions/${NODES.conversation.session}/runs/${runId}`)).json();
    expect(status).toMatchObject({ run_id: runId, status: 'COMPLETED', content: text });
    await expect.poll(async () => {
      const found = await server.db.pg.query<{ entry: unknown }>(
        `select r as entry from nodes, jsonb_array_elements(content_json->'runs') r where key = $1 and r->>'run_id' = $2`, [NODES.conversation.key, runId],
      );
      return found.rows[0]?.entry;
    }).toEqual({
      run_id: runId,
      status: 'COMPLETED',
      user_id: PEOPLE.camille.id,
      input: { input_content: 'Où en est le devis ?' },
      content: text,
      tools: [expect.objectContaining({ tool_name: 'search_nodes' })],
      metrics: { duration: expect.any(Number) },
      metadata: { level: 'analysis', files },
    });
    const kept = await server.db.pg.query<{ metadata: unknown }>('select metadata from runs where id = $1', [runId]);
    expect(kept.rows[0]!.metadata).toEqual({ files });
  });

  it('resumes after a cut from the last index received, without repeating events', async () => {
    server.settings.pacingMs = 5;
    server.faults.cutStream(3);
    const runId = randomUUID();
    const session = `sess-${randomUUID()}`;
    const first = await readEvents(await start({ message: 'Résume le catalogue', session_id: session, run_id: runId }));
    expect(first).toMatchObject({ cut: true, events: { length: 3 } });
    const last = first.events.at(-1)!.data.event_index as number;
    const resumed = await readEvents(await api(`/agents/kelvo/runs/${runId}/resume`, {
      method: 'POST', body: runForm({ session_id: session, last_event_index: String(last) }),
    }));
    server.settings.pacingMs = 1;
    const delivered = resumed.events.filter((event) => !['replay', 'subscribed'].includes(event.name));
    expect(delivered[0]!.data.event_index).toBe(last + 1);
    expect(delivered.at(-1)!.name).toBe('RunCompleted');
    const indexes = [...first.events, ...delivered].map((event) => event.data.event_index);
    expect(indexes).toEqual(indexes.map((_, index) => index));
  });

  it('keeps a quiet stream open without events while the run goes on', async () => {
    server.faults.quietStream(1);
    const runId = randomUUID();
    const session = `sess-${randomUUID()}`;
    const response = await start({ message: 'Bonjour', session_id: session, run_id: runId });
    const reader = response.body!.getReader();
    const first = await reader.read();
    expect(new TextDecoder().decode(first.value)).toMatch(/^:/);
    const next = await Promise.race([reader.read(), new Promise((resolve) => setTimeout(() => resolve('silent'), 200))]);
    expect(next).toBe('silent');
    await reader.cancel();
    await expect.poll(async () => (await (await api(`/sessions/${session}/runs/${runId}`)).json()).status).toBe('COMPLETED');
    const replayed = await readEvents(await api(`/agents/kelvo/runs/${runId}/resume`, { method: 'POST', body: runForm({ session_id: session, last_event_index: '-1' }) }));
    expect(replayed.events[0]).toMatchObject({ name: 'replay', data: { total_events: replayed.events.length - 1 } });
    expect(replayed.events.at(-1)!.name).toBe('RunCompleted');
  });

  it('cancels a running run: the stream ends with RunCancelled and the status says so', async () => {
    server.settings.pacingMs = 20;
    const runId = randomUUID();
    const session = `sess-${randomUUID()}`;
    const response = await start({ message: 'Une réponse long à écrire', session_id: session, run_id: runId });
    const reading = readEvents(response);
    await new Promise((resolve) => setTimeout(resolve, 120));
    const cancel = await api(`/agents/kelvo/runs/${runId}/cancel?session_id=${encodeURIComponent(session)}`, { method: 'POST' });
    server.settings.pacingMs = 1;
    expect(cancel.status).toBe(200);
    const { events } = await reading;
    expect(events.at(-1)!.name).toBe('RunCancelled');
    expect((await (await api(`/sessions/${session}/runs/${runId}`)).json()).status).toBe('CANCELLED');
  });

  it('answers a second run in a busy conversation with thread_busy naming the holder', async () => {
    server.settings.pacingMs = 20;
    const session = `sess-${randomUUID()}`;
    const holder = start({ message: 'Un long travail', session_id: session, run_id: randomUUID() });
    await holder;
    const julien = await signIn(server, PEOPLE.julien.email);
    const { events } = await readEvents(await start({ message: 'Et moi ?', session_id: session, run_id: randomUUID() }, julien.access_token));
    server.settings.pacingMs = 1;
    expect(events).toHaveLength(1);
    expect(events[0]).toMatchObject({ name: 'RunError', data: { additional_data: { code: 'thread_busy', holder: PEOPLE.camille.name } } });
  });

  it.each([
    ['resume of an unknown run', () => api(`/agents/kelvo/runs/${randomUUID()}/resume`, { method: 'POST', body: runForm({ session_id: 's', last_event_index: '-1' }) }), 404],
    ['cancel of an unknown run', () => api(`/agents/kelvo/runs/${randomUUID()}/cancel?session_id=s`, { method: 'POST' }), 404],
    ['status of an unknown run', () => api(`/sessions/s/runs/${randomUUID()}`), 404],
    ['a run without a message', () => start({ message: ' ', session_id: 's', run_id: randomUUID() }), 422],
  ])('refuses %s', async (_case, send, status) => {
    const response = await send();
    expect(response.status).toBe(status);
    expect(await response.json()).toMatchObject({ detail: { code: expect.any(String), message: expect.any(String), retry: false } });
  });

  it('reports a run PENDING until its first event, then RUNNING', async () => {
    const registry = new RunRegistry(() => 40, { createNote: async () => 'unused', finished: async () => undefined });
    const run = registry.start({ runId: randomUUID(), sessionId: 's', userId: PEOPLE.camille.id, userName: 'Camille', message: 'Bonjour', level: 'everyday' });
    expect(registry.statusOf(run)).toEqual({ run_id: run.id, session_id: 's', status: 'PENDING' });
    await expect.poll(() => run.status).toBe('RUNNING');
    registry.cancel(run);
    expect(registry.statusOf(run)).toMatchObject({ status: 'CANCELLED', reason: expect.any(String), tools: [], metrics: { duration: expect.any(Number) } });
  });

  it('holds runs before their next event: released a number of events, they stop again; released, they end', async () => {
    const registry = new RunRegistry(() => 0, { createNote: async () => 'unused', finished: async () => undefined });
    // Without pacing, a free run emits one event at each turn of the event loop.
    const turns = async (count: number) => {
      for (let turn = 0; turn < count; turn += 1) await new Promise((resolve) => setImmediate(resolve));
    };
    registry.hold();
    const run = registry.start({ runId: randomUUID(), sessionId: 's', userId: PEOPLE.camille.id, userName: 'Camille', message: 'Bonjour', level: 'everyday' });
    await turns(5);
    expect(run.events).toHaveLength(0);
    registry.release(3);
    await expect.poll(() => run.events.length).toBe(3);
    await turns(5);
    expect(run.events.map((event) => event.event)).toEqual(['RunStarted', 'RunContent', 'ToolCallStarted']);
    expect(run.status).toBe('RUNNING');
    registry.release();
    await expect.poll(() => run.status).toBe('COMPLETED');
  });

  it.each([
    ['invalid questions', 'Pose-moi des questions invalides', 'ask_questions', (args: Record<string, unknown>) =>
      expect(args.questions).toHaveLength(5)],
    ['a view', 'Montre la vue du catalogue', 'render_view', (_args: Record<string, unknown>, result: string) =>
      expect(JSON.parse(result)).toMatchObject({ view: { template: 'card.default', data: { title: 'Catalogue 2027' } } })],
  ])('scripts %s', async (_case, message, tool, check) => {
    const { events } = await readEvents(await start({ message, session_id: `sess-${randomUUID()}`, run_id: randomUUID() }));
    const done = events.find((event) => event.name === 'ToolCallCompleted' && (event.data.tool as { tool_name: string }).tool_name === tool);
    const record = done!.data.tool as { tool_args: Record<string, unknown>; result: string };
    check(record.tool_args, record.result);
    expect(events.at(-1)!.name).toBe('RunCompleted');
  });

  it('tells a conversation’s turn state with its owner, and its session only when asked', async () => {
    expect(await (await api(`/conversations/${NODES.conversation.id}/turn`)).json()).toEqual({ busy: false, owner: PEOPLE.camille.id });
    expect(await (await api(`/conversations/${NODES.conversation.id}/turn?session=1`)).json())
      .toEqual({ busy: false, owner: PEOPLE.camille.id, session: NODES.conversation.session });
    const julien = await signIn(server, PEOPLE.julien.email);
    const hidden = await api(`/conversations/10000000-0000-4000-8000-000000000041/turn`, {}, julien.access_token);
    expect(hidden.status).toBe(404);
  });

  describe('the seed’s conversations, as the server would have left them', () => {
    // Rows this file writes come after the stand-in started; the seed's are older.
    const seeded = `n.type = 'conversation' and n.created_at < $1`;

    it('each hold the exchange that started them', async () => {
      const empty = await server.db.pg.query<{ key: string }>(
        `select n.key from nodes n
          where ${seeded} and jsonb_array_length(coalesce(n.content_json->'runs', n.content_json->'messages', '[]')) = 0`,
        [seededBefore],
      );
      expect(empty.rows).toEqual([]);
    });

    it('keep every finished chat run in the document, with its status', async () => {
      const missing = await server.db.pg.query<{ key: string; id: string }>(
        `select n.key, r.id from runs r join nodes n on n.id = r.origin_node_id
          where ${seeded} and r.capability = 'assistant.chat' and r.finished_at is not null
            and not exists (select 1 from jsonb_array_elements(coalesce(n.content_json->'runs', '[]')) kept
                             where kept->>'run_id' = r.id::text and kept->>'status' = upper(r.status))`,
        [seededBefore],
      );
      expect(missing.rows).toEqual([]);
    });
  });

  it('lists the agent levels', async () => {
    const agent = await (await api('/agents/kelvo')).json();
    expect(agent.factory_input_schema.properties.level.enum).toEqual(['everyday', 'analysis', 'in_depth']);
  });
});

describe('storage', () => {
  const grant = async () => {
    const answer = await (await api('/files/upload-url', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ filename: 'devis.bin', mime_type: 'application/octet-stream', size: 3, checksum: 'ab'.repeat(32), workspace: 'common' }),
    })).json();
    return answer as { upload_url: string; storage_key: string };
  };

  it('takes bytes on a signed URL from an allowed origin, and gives them back', async () => {
    const { upload_url, storage_key } = await grant();
    const origin = 'http://localhost:5173';
    const preflight = await fetch(upload_url, { method: 'OPTIONS', headers: { origin, 'access-control-request-method': 'PUT', 'access-control-request-headers': 'content-type' } });
    expect(preflight.headers.get('access-control-allow-origin')).toBe(origin);
    const put = await fetch(upload_url, { method: 'PUT', headers: { origin, 'content-type': 'application/octet-stream' }, body: new Uint8Array([1, 2, 3]) });
    expect(put.status).toBe(200);
    expect(put.headers.get('access-control-allow-origin')).toBe(origin);
    expect([...server.storage.get(storage_key)!.bytes]).toEqual([1, 2, 3]);
    expect([...new Uint8Array(await (await fetch(upload_url)).arrayBuffer())]).toEqual([1, 2, 3]);
  });

  it.each([
    ['a forged signature', (url: string) => url.replace(/sig=[^&]+/, 'sig=forged')],
    ['no signature', (url: string) => url.replace(/\?.*$/, '')],
  ])('refuses %s with 403', async (_case, alter) => {
    const { upload_url, storage_key } = await grant();
    const put = await fetch(alter(upload_url), { method: 'PUT', body: new Uint8Array([1]) });
    expect(put.status).toBe(403);
    expect(server.storage.has(storage_key)).toBe(false);
  });
});

describe('files', () => {
  const post = (path: string, body: unknown, access = tokens.access_token) =>
    api(path, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }, access);

  it.each([
    ['a note in a workspace read only', '/files/content', { filename: 'a.md', format: 'markdown', content: '#', workspace: 'ventes' }],
    ['files confirmed into a conversation read only', `/files/chat/${NODES.conversation.id}`, { handles: [] }],
    ['a chat file kept into a workspace read only', `/files/chat/${NODES.conversation.id}/${CHAT_FILES.threeDaysLeft.id}/keep`, { workspace: 'ventes', link: null }],
  ])('refuses %s', async (_case, path, body) => {
    const sophie = await signIn(server, PEOPLE.sophie.email);
    const response = await post(path, body, sophie.access_token);
    expect(response.status).toBe(403);
    expect(await response.json()).toMatchObject({ detail: { code: 'forbidden' } });
  });

  it.each([
    ['an empty file', { size: 0 }, 422],
    ['a file above 50 MiB', { size: 52_428_801 }, 413],
    ['a checksum that is not SHA-256', { checksum: 'abc' }, 422],
  ])('refuses to grant an upload for %s', async (_case, change, status) => {
    const body = { filename: 'plan.pdf', mime_type: 'application/pdf', size: 10, checksum: 'cd'.repeat(32), ...change };
    expect((await post('/files/chat/upload-url', body)).status).toBe(status);
  });

  it('lists a conversation’s live and kept files, not those gone, and hides them from who cannot read it', async () => {
    const listed = await (await api(`/files/chat/${NODES.conversation.id}`)).json();
    expect(listed.files.map((file: { id: string }) => file.id).sort()).toEqual(
      [CHAT_FILES.threeDaysLeft.id, CHAT_FILES.oneDayLeft.id, CHAT_FILES.kept.id].sort(),
    );
    expect(listed.files.find((file: { id: string }) => file.id === CHAT_FILES.kept.id).kept).toMatchObject({ key: NODES.keptFile.key });
    const gone = await api(`/files/chat/${NODES.conversation.id}/${CHAT_FILES.goneYesterday.id}`);
    expect(gone.status).toBe(404);
    const julien = await signIn(server, PEOPLE.julien.email);
    expect((await api(`/files/chat/10000000-0000-4000-8000-000000000041`, {}, julien.access_token)).status).toBe(404);
  });
});

describe('fault switches', () => {
  const rows = () => fetch(`${server.url}/db/nodes?select=id&limit=1`, { headers: { authorization: `Bearer ${tokens.access_token}` } });

  it('answers 401 on the next calls in the shape of the interface called, and leaves refresh alone', async () => {
    server.faults.unauthorized(2);
    const database = await rows();
    const json = await api('/auth/me');
    expect([database.status, json.status]).toEqual([401, 401]);
    expect(await database.json()).toMatchObject({ code: 'PGRST303' });
    expect(await json.json()).toMatchObject({ detail: { code: 'unauthorized' } });
    server.faults.unauthorized(1);
    const device = await signIn(server, PEOPLE.chloe.email);
    const refreshed = await fetch(`${server.url}/api/auth/refresh`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ refresh_token: device.refresh_token }),
    });
    expect(refreshed.status).toBe(200);
    expect((await rows()).status).toBe(401);
    expect((await rows()).status).toBe(200);
  });

  it('answers a bare 5xx with retry-after visible to pages', async () => {
    server.faults.serverError(1, { status: 503, retryAfter: '7' });
    const answer = await fetch(`${server.url}/db/nodes?select=id`, { headers: { origin: 'kelvo-app://localhost', authorization: `Bearer ${tokens.access_token}` } });
    expect(answer.status).toBe(503);
    expect(await answer.text()).toBe('');
    expect(answer.headers.get('retry-after')).toBe('7');
    expect(answer.headers.get('access-control-expose-headers')).toContain('retry-after');
    expect((await rows()).status).toBe(200);
  });

  it('delays calls and stays silent when told', async () => {
    server.faults.delay(150, 1);
    const started = Date.now();
    expect((await rows()).status).toBe(200);
    expect(Date.now() - started).toBeGreaterThanOrEqual(140);

    server.faults.silence(1, '/db/');
    await expect(fetch(`${server.url}/db/nodes?select=id`, {
      headers: { authorization: `Bearer ${tokens.access_token}` }, signal: AbortSignal.timeout(300),
    })).rejects.toThrow();
    expect((await rows()).status).toBe(200);
  });

  it('takes its switches over HTTP for browser tests', async () => {
    const set = await fetch(`${server.url}/__test__/faults`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ unauthorized: { count: 1, match: '/db/' } }),
    });
    expect(await set.json()).toMatchObject({ rules: [{ kind: 'respond', status: 401, remaining: 1, match: '/db/' }] });
    expect((await api('/auth/me')).status).toBe(200);
    expect((await rows()).status).toBe(401);
    await fetch(`${server.url}/__test__/faults`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ serverError: { count: 5 } }) });
    await fetch(`${server.url}/__test__/faults`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ reset: true }) });
    expect((await rows()).status).toBe(200);
  });
});

describe('invitations and publications', () => {
  const post = (path: string, body: unknown, method = 'POST', access = tokens.access_token) =>
    api(path, { method, headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }, access);

  const createAccount = async (email: string) => {
    const created = await fetch(`${server.url}/db/users`, {
      method: 'POST', headers: { authorization: `Bearer ${tokens.access_token}`, 'content-type': 'application/json' },
      body: JSON.stringify({ email, name: 'Apprentie', role: 'member' }),
    });
    expect(created.status).toBe(201);
  };

  it('invites an account an administrator created, again each time asked; never an unknown one, never by a member', async () => {
    await createAccount('nouvelle@atelier-lumiere.fr');
    expect((await post('/auth/invitations', { email: 'nouvelle@atelier-lumiere.fr', via: 'link' })).status).toBe(204);
    expect((await post('/auth/invitations', { email: 'Nouvelle@atelier-lumiere.fr' })).status).toBe(204);
    const invited = await server.db.pg.query<{ type: string }>(
      `select e.type from events e join users u on u.id::text = e.subject where u.email = 'nouvelle@atelier-lumiere.fr' and e.type = 'admin.user.invited'`,
    );
    expect(invited.rows).toHaveLength(2);
    const unknown = await post('/auth/invitations', { email: 'personne@exemple.fr' });
    expect(unknown.status).toBe(404);
    expect(await unknown.json()).toMatchObject({ detail: { code: 'account_not_found' } });
    const member = await signIn(server, PEOPLE.julien.email);
    expect((await post('/auth/invitations', { email: 'nouvelle@atelier-lumiere.fr' }, 'POST', member.access_token)).status).toBe(403);
  });

  it('gives a created account a private workspace of its own and no password until its person sets one', async () => {
    await createAccount('apprentie@atelier-lumiere.fr');
    const found = await server.db.pg.query<{ private_to: string; member: boolean; has_password: boolean }>(
      `select w.private_to, u.has_password, exists (select 1 from user_workspaces uw where uw.workspace = w.code and uw.user_id = u.id) as member
         from users u join workspaces w on w.private_to = u.id where u.email = 'apprentie@atelier-lumiere.fr'`,
    );
    expect(found.rows).toEqual([{ private_to: expect.any(String), member: true, has_password: false }]);
    const refused = await fetch(`${server.url}/api/auth/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email: 'apprentie@atelier-lumiere.fr', password: server.settings.password }),
    });
    expect(refused.status).toBe(401);
    expect(await (await api('/auth/me')).json()).toMatchObject({ sign_in: { password: true } });
  });

  it('publishes, proves and unpublishes a document, recording both events', async () => {
    const published = await post('/publications', { node: NODES.quoteProcedure.id, folder: 'Procédures', days: 30 });
    expect(published.status).toBe(201);
    const { path } = (await published.json()) as { path: string };
    expect(path).toBe('procedures/procedure-devis');
    expect(await (await post('/publications/proof', { path })).json()).toEqual({ proof: expect.any(String) });
    expect((await api(`/publications/${encodeURIComponent(path)}`, { method: 'DELETE' })).status).toBe(204);
    expect((await api(`/publications/${encodeURIComponent(path)}`, { method: 'DELETE' })).status).toBe(404);
    const events = await server.db.pg.query<{ type: string }>(
      `select type from events where payload->>'path' = $1 order by id`, [path],
    );
    expect(events.rows.map((row) => row.type)).toEqual(['publication.created', 'publication.removed']);
    expect((await post('/publications/public-links', { on: false }, 'PUT')).status).toBe(204);
  });
});

describe('serving a built web client', () => {
  it('serves its files with index.html for page routes, and a config.json naming this server', async () => {
    const { mkdtemp, writeFile, rm } = await import('node:fs/promises');
    const { join } = await import('node:path');
    const { tmpdir } = await import('node:os');
    const folder = await mkdtemp(join(tmpdir(), 'www-'));
    await writeFile(join(folder, 'index.html'), '<!doctype html><title>Kelvo</title>');
    await writeFile(join(folder, 'app.js'), 'export {}');
    server.settings.staticDir = folder;
    try {
      expect(await (await fetch(`${server.url}/`)).text()).toContain('<title>Kelvo</title>');
      expect(await (await fetch(`${server.url}/reglages/profil`)).text()).toContain('<title>Kelvo</title>');
      expect((await fetch(`${server.url}/app.js`)).headers.get('content-type')).toContain('text/javascript');
      expect(await (await fetch(`${server.url}/config.json`)).json()).toEqual({ apiUrl: server.url });
      expect((await fetch(`${server.url}/%2e%2e/%2e%2e/etc/passwd`)).headers.get('content-type')).toContain('text/html');
    } finally {
      server.settings.staticDir = undefined;
      await rm(folder, { recursive: true });
    }
  });
});
