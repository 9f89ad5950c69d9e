// The agent's runs over server-sent events: start, resume, cancel, status, and whether a conversation is busy.
import type { Database } from './db/database';
import { routes, userRow, type Context } from './context';
import { ApiError, type Exchange, type Json } from './exchange';
import { isLive, runDuration, type Run, type RunEvent } from './runs';

export const AGENT_ID = 'kelvo';
const LEVELS = ['everyday', 'analysis', 'in_depth'];
const HEARTBEAT_MS = 15_000;

function findRun(context: Context, runId: string, sessionId: string | undefined): Run {
  const run = context.runs.runs.get(runId);
  if (!run || (sessionId !== undefined && run.sessionId !== sessionId)) {
    throw new ApiError(404, 'run_not_found', 'Cette réponse est introuvable.');
  }
  return run;
}

/** Streams a run's events from `fromIndex` on, then live ones until it ends; resuming starts with `replay`. */
function streamRun(context: Context, exchange: Exchange, run: Run, fromIndex: number, resuming: boolean) {
  const { response } = exchange;
  response.writeHead(200, {
    ...exchange.cors,
    'content-type': 'text/event-stream; charset=utf-8',
    'cache-control': 'no-cache',
    connection: 'keep-alive',
    'x-accel-buffering': 'no',
  });
  response.write(': stand-in run stream\n\n');
  if (context.faults.takeQuiet()) return; // open, then silent until the client gives up
  const cutAfter = context.faults.takeCut();
  let written = 0;
  let open = true;
  const write = (event: RunEvent | Json) => {
    if (!open) return;
    const text = `event: ${String(event.event)}\r\ndata: ${JSON.stringify(event)}\r\n\r\n`;
    const control = event.event === 'replay' || event.event === 'subscribed';
    if (!control) written++;
    if (!control && cutAfter !== undefined && written >= cutAfter) {
      open = false;
      response.write(text, () => response.destroy()); // cut abruptly, once this event has left
    } else response.write(text);
  };
  const backlog = run.events.filter((event) => event.event_index >= fromIndex);
  if (resuming && (backlog.length > 0 || !isLive(run))) {
    write({ event: 'replay', session_id: run.sessionId, run_id: run.id, total_events: backlog.length });
  }
  for (const event of backlog) write(event);
  if (!isLive(run)) {
    if (open) response.end();
    return;
  }
  if (resuming) write({ event: 'subscribed', session_id: run.sessionId, run_id: run.id });
  const heartbeat = setInterval(() => open && response.write(': keep-alive\n\n'), HEARTBEAT_MS);
  const unsubscribe = context.runs.subscribe(run, (event) => {
    if (event) write(event);
    else {
      clearInterval(heartbeat);
      if (open) response.end();
      open = false;
    }
  });
  response.on('close', () => {
    open = false;
    clearInterval(heartbeat);
    unsubscribe();
  });
}

export const runRoutes = routes(
  {
    method: 'GET', path: new RegExp(`^/agents/${AGENT_ID}$`), signedIn: true,
    handle(_context, exchange) {
      exchange.json(200, {
        id: AGENT_ID,
        name: 'Kelvo',
        factory_input_schema: { type: 'object', properties: { level: { type: 'string', enum: LEVELS, default: 'everyday' } } },
      });
    },
  },
  {
    method: 'POST', path: new RegExp(`^/agents/${AGENT_ID}/runs$`), signedIn: true,
    async handle(context, exchange, _match, caller) {
      const fields = await exchange.formFields();
      const message = fields.message ?? '';
      const sessionId = fields.session_id ?? '';
      const runId = fields.run_id ?? '';
      let level: string;
      let metadata: Json;
      try {
        level = String((JSON.parse(fields.factory_input ?? '{}') as { level?: unknown }).level ?? 'everyday');
        metadata = JSON.parse(fields.metadata ?? '{}') as Json;
      } catch {
        throw new ApiError(422, 'invalid_request', 'Les paramètres de la demande sont illisibles.');
      }
      if (!metadata || typeof metadata !== 'object' || Array.isArray(metadata)) throw new ApiError(422, 'invalid_request', 'Les paramètres de la demande sont illisibles.');
      if (!message.trim() || !sessionId || !/^[A-Za-z0-9-]{8,64}$/.test(runId) || !LEVELS.includes(level)) {
        throw new ApiError(422, 'invalid_request', 'La demande est incomplète.');
      }
      if (context.runs.runs.has(runId)) throw new ApiError(409, 'run_exists', 'Cette réponse a déjà été demandée.');
      const user = await userRow(context, caller!.sub);
      const run = context.runs.start({ runId, sessionId, userId: caller!.sub, userName: String(user?.name ?? 'Une autre personne'), message, level, metadata });
      if (!run.refused) await recordRunStart(context.db, run);
      streamRun(context, exchange, run, 0, false);
    },
  },
  {
    method: 'POST', path: new RegExp(`^/agents/${AGENT_ID}/runs/([^/]+)/resume$`), signedIn: true,
    async handle(context, exchange, match) {
      const fields = await exchange.formFields();
      const run = findRun(context, decodeURIComponent(match[1]!), fields.session_id);
      const last = Number(fields.last_event_index ?? '-1');
      if (!Number.isInteger(last) || last < -1) throw new ApiError(422, 'invalid_request', 'Index d’événement invalide.');
      streamRun(context, exchange, run, last + 1, true);
    },
  },
  {
    method: 'POST', path: new RegExp(`^/agents/${AGENT_ID}/runs/([^/]+)/cancel$`), signedIn: true,
    handle(context, exchange, match) {
      const run = findRun(context, decodeURIComponent(match[1]!), exchange.url.searchParams.get('session_id') ?? undefined);
      context.runs.cancel(run);
      exchange.json(200, { run_id: run.id, status: run.status });
    },
  },
  {
    method: 'GET', path: /^\/sessions\/([^/]+)\/runs\/([^/]+)$/, signedIn: true,
    handle(context, exchange, match) {
      const run = findRun(context, decodeURIComponent(match[2]!), decodeURIComponent(match[1]!));
      exchange.json(200, context.runs.statusOf(run));
    },
  },
  {
    method: 'GET', path: /^\/conversations\/([^/]+)\/turn$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const found = await context.db.asUser(caller!.sub, (tx) =>
        tx.query<{ session: string | null; owner: string | null }>(
          `select properties->>'session_id' as session,
                  (select r.actor from node_revisions r where r.node_id = n.id and r.version = 1 and r.actor_kind = 'human' limit 1) as owner
             from nodes n where id::text = $1 and type = 'conversation'`,
          [decodeURIComponent(match[1]!)],
        ),
      );
      const row = found.rows[0];
      if (!row) throw new ApiError(404, 'not_found', 'Cette conversation est introuvable.');
      const busy = row.session ? Boolean(context.runs.runningIn(row.session)) : false;
      const turn = { busy, owner: row.owner };
      exchange.json(200, exchange.url.searchParams.get('session') === '1' ? { ...turn, session: row.session } : turn);
    },
  },
);

/** A finished run as its conversation document keeps it. */
export function storedRun(run: Run) {
  return {
    run_id: run.id,
    status: run.status,
    user_id: run.userId,
    input: { input_content: run.message },
    content: run.content,
    tools: run.tools,
    metrics: { duration: runDuration(run) },
    metadata: { ...run.metadata, level: run.level },
  };
}

async function conversationOfSession(db: Database, sessionId: string): Promise<string | null> {
  const conversation = await db.pg.query<{ id: string }>(
    `select id from nodes where type = 'conversation' and properties->>'session_id' = $1`, [sessionId],
  );
  return conversation.rows[0]?.id ?? null;
}

/** A run going on has its `runs` row, without an end, as a server shows it while it runs. */
async function recordRunStart(db: Database, run: Run) {
  const nodeId = await conversationOfSession(db, run.sessionId);
  await db.pg.query(
    `insert into runs (id, session_id, started_at, actor, status, via, capability, source_node_id, origin_node_id, metadata)
     values ($1, $2, to_timestamp($3 / 1000.0), $4, 'running', 'chat', 'assistant.chat', $5, $5, $6)
     on conflict (id) do nothing`,
    [run.id, run.sessionId, run.startedAt, run.userId, nodeId, JSON.stringify(run.metadata)],
  ).catch(() => undefined); // a run id that is not a UUID gets no row
}

/** Keeps a finished run with its conversation: its `runs` row ends, and an entry joins the conversation's `content_json.runs`. */
export async function recordRun(db: Database, run: Run) {
  const nodeId = await conversationOfSession(db, run.sessionId);
  await db.pg.query(
    `insert into runs (id, session_id, started_at, finished_at, actor, status, via, capability, source_node_id, origin_node_id, metadata)
     values ($1, $2, to_timestamp($3 / 1000.0), to_timestamp($4 / 1000.0), $5, $6, 'chat', 'assistant.chat', $7, $7, $8)
     on conflict (id) do update set finished_at = excluded.finished_at, status = excluded.status`,
    [run.id, run.sessionId, run.startedAt, run.finishedAt ?? Date.now(), run.userId, run.status.toLowerCase(), nodeId, JSON.stringify(run.metadata)],
  );
  if (!nodeId) return;
  await db.pg.query(
    `update nodes set content_json = jsonb_set(content_json, '{runs}', coalesce(content_json->'runs', '[]'::jsonb) || jsonb_build_array($2::jsonb))
      where id = $1`,
    [nodeId, JSON.stringify(storedRun(run))],
  );
}
