// The scripted assistant: runs that stream deterministic events, kept in memory so a client can resume, poll and cancel.

export type RunStatus = 'PENDING' | 'RUNNING' | 'COMPLETED' | 'CANCELLED' | 'ERROR';

/** Not finished yet: accepted (`PENDING`) or under way (`RUNNING`). */
export const isLive = (run: Run) => run.status === 'PENDING' || run.status === 'RUNNING';

export interface ToolRecord {
  tool_call_id: string;
  tool_name: string;
  tool_args: Record<string, unknown>;
  result?: string;
  error?: string;
  tool_call_error?: boolean;
  created_key?: string;
  metrics?: { duration: number };
}

export interface RunEvent {
  event: string;
  session_id: string;
  run_id: string;
  event_index: number;
  created_at: number;
  [member: string]: unknown;
}

export interface Run {
  id: string;
  sessionId: string;
  userId: string;
  userName: string;
  message: string;
  level: string;
  /** what the client sent with the message: attached files, screen */
  metadata: Record<string, unknown>;
  status: RunStatus;
  events: RunEvent[];
  content: string;
  tools: ToolRecord[];
  reason?: string;
  startedAt: number;
  finishedAt?: number;
  /** refused at once because another run held the conversation: never recorded */
  refused?: boolean;
  listeners: Set<(event: RunEvent | null) => void>;
}

/** One step of a script: an event to emit, or a tool that does real work before its event. */
type Step =
  | { kind: 'event'; event: string; data: Record<string, unknown> }
  | { kind: 'create-note'; tool: ToolRecord; title: string };

export interface RunHooks {
  /** Creates a note for the `create_node` tool; returns its key. */
  createNote(userId: string, title: string): Promise<string>;
  /** Called once when a run ends, to record it with its conversation. */
  finished(run: Run): Promise<void>;
}

const words = (text: string) => text.match(/\S+\s*/g) ?? [];

function answerFor(message: string): string {
  const topic = message.trim().replace(/\s+/g, ' ').slice(0, 80);
  return `Voici ce que j’ai trouvé à propos de « ${topic} ». ` +
    'Trois documents de l’atelier en parlent : la procédure de devis, le catalogue 2027 et la fiche de l’hôtel Bellecour. ' +
    'Je vous propose de commencer par la procédure de devis, qui résume les étapes à suivre.';
}

/**
 * The script chosen by words of the message: `erreur`, `invalide` (questions no one can answer), `vue` (a
 * `render_view` card), `question`, `note`, `long`, otherwise a search and an answer.
 */
export function scriptFor(message: string, runId: string): Step[] {
  const lower = message.toLowerCase();
  const call = (n: number) => `${runId.slice(0, 8)}-call-${n}`;
  const steps: Step[] = [{ kind: 'event', event: 'RunStarted', data: { model_provider: 'Anthropic', model: 'stand-in' } }];
  const say = (text: string) => {
    for (const piece of words(text)) steps.push({ kind: 'event', event: 'RunContent', data: { content: piece } });
  };
  const think = (text: string) => steps.push({ kind: 'event', event: 'RunContent', data: { content: '', reasoning_content: text } });
  if (lower.includes('erreur')) {
    think('Je prépare la réponse.');
    say('Je commence à rédiger');
    steps.push({ kind: 'event', event: 'RunError', data: { content: 'Le modèle n’a pas pu terminer la réponse.' } });
    return steps;
  }
  think('Je cherche dans les documents de l’atelier. ');
  const search: ToolRecord = { tool_call_id: call(1), tool_name: 'search_nodes', tool_args: { q: message.slice(0, 60) } };
  steps.push({ kind: 'event', event: 'ToolCallStarted', data: { tool: search } });
  steps.push({
    kind: 'event',
    event: 'ToolCallCompleted',
    data: {
      tool: {
        ...search,
        result: JSON.stringify({ hits: [{ key: 'procedure-devis', title: 'Procédure de devis' }, { key: 'catalogue-2027', title: 'Catalogue 2027' }] }),
        metrics: { duration: 0.42 },
      },
    },
  });
  if (lower.includes('invalide')) {
    // five questions, the last with a single option: no valid question set
    const questions = Array.from({ length: 5 }, (_, n) => ({
      question: `Question ${n + 1} ?`,
      header: `Q${n + 1}`,
      options: n === 4 ? [{ label: 'Seule réponse' }] : [{ label: 'Oui' }, { label: 'Non' }],
    }));
    const ask: ToolRecord = { tool_call_id: call(2), tool_name: 'ask_questions', tool_args: { questions } };
    steps.push({ kind: 'event', event: 'ToolCallStarted', data: { tool: ask } });
    steps.push({ kind: 'event', event: 'ToolCallCompleted', data: { tool: { ...ask, result: '{"asked": false}', metrics: { duration: 0.01 } } } });
    say('Je voulais vous poser quelques questions.');
    return steps;
  }
  if (/\bvue\b/.test(lower)) {
    const view = {
      template: 'card.default',
      data: { icon: 'folder-kanban', kind: 'Projet', title: 'Catalogue 2027', summary: 'Cent références retenues pour le catalogue.', href: 'kelvo://node/catalogue-2027' },
    };
    const render: ToolRecord = { tool_call_id: call(2), tool_name: 'render_view', tool_args: { template: view.template } };
    steps.push({ kind: 'event', event: 'ToolCallStarted', data: { tool: render } });
    steps.push({ kind: 'event', event: 'ToolCallCompleted', data: { tool: { ...render, result: JSON.stringify({ view }), metrics: { duration: 0.05 } } } });
    say('Voici la fiche du catalogue.');
    return steps;
  }
  if (lower.includes('question')) {
    const ask: ToolRecord = {
      tool_call_id: call(2),
      tool_name: 'ask_questions',
      tool_args: {
        questions: [{
          question: 'Pour quel client préparez-vous ce devis ?',
          header: 'Client',
          options: [{ label: 'Hôtel Bellecour' }, { label: 'Galerie Saint-Jean' }],
        }],
      },
    };
    steps.push({ kind: 'event', event: 'ToolCallStarted', data: { tool: ask } });
    steps.push({ kind: 'event', event: 'ToolCallCompleted', data: { tool: { ...ask, result: '{"asked": true}', metrics: { duration: 0.01 } } } });
    say('J’ai besoin d’une précision avant de continuer.');
    return steps;
  }
  if (lower.includes('note')) {
    const create: ToolRecord = { tool_call_id: call(2), tool_name: 'create_node', tool_args: { type: 'note', title: `Note : ${message.slice(0, 50)}` } };
    steps.push({ kind: 'event', event: 'ToolCallStarted', data: { tool: create } });
    steps.push({ kind: 'create-note', tool: create, title: `Note : ${message.slice(0, 50)}` });
    say('J’ai créé la note demandée dans votre espace commun.');
    return steps;
  }
  const answer = lower.includes('long') ? Array.from({ length: 8 }, () => answerFor(message)).join(' ') : answerFor(message);
  say(answer);
  return steps;
}

/** Seconds from start to end (or to now), to the hundredth. */
export function runDuration(run: Run): number {
  return Math.round(((run.finishedAt ?? Date.now()) - run.startedAt) / 10) / 100;
}

const FINAL = new Set(['RunCompleted', 'RunCancelled', 'RunError']);
const tick = (ms: number) => new Promise<void>((resolve) => (ms > 0 ? setTimeout(resolve, ms) : setImmediate(resolve)));

export class RunRegistry {
  readonly runs = new Map<string, Run>();
  private stopped = false;
  /** Steps that may still pass while runs are held; null when they are not held. */
  private allowance: number | null = null;
  private waiting: (() => void)[] = [];

  constructor(
    private readonly pacingMs: () => number,
    private readonly hooks: RunHooks,
  ) {}

  runningIn(sessionId: string): Run | undefined {
    return [...this.runs.values()].find((run) => run.sessionId === sessionId && isLive(run));
  }

  /** Starts a run, or records at once a run refused because the conversation is busy. */
  start(input: { runId: string; sessionId: string; userId: string; userName: string; message: string; level: string; metadata?: Record<string, unknown> }): Run {
    const holder = this.runningIn(input.sessionId);
    const run: Run = {
      id: input.runId,
      sessionId: input.sessionId,
      userId: input.userId,
      userName: input.userName,
      message: input.message,
      level: input.level,
      metadata: input.metadata ?? {},
      status: 'PENDING',
      events: [],
      content: '',
      tools: [],
      startedAt: Date.now(),
      listeners: new Set(),
    };
    this.runs.set(run.id, run);
    if (holder) {
      run.refused = true;
      this.emit(run, 'RunError', {
        content: `${holder.userName} utilise déjà cette conversation.`,
        additional_data: { code: 'thread_busy', holder: holder.userName },
      });
      return run;
    }
    void this.play(run, scriptFor(input.message, input.runId));
    return run;
  }

  cancel(run: Run, reason = 'Arrêt demandé.') {
    if (!isLive(run)) return;
    run.reason = reason;
    this.emit(run, 'RunCancelled', { content: run.content, tools: run.tools, reason, metrics: this.metrics(run) });
  }

  /** Stops every script where it stands, without further events (the server is closing). */
  stopAll() {
    this.stopped = true;
    this.release();
  }

  /**
   * Holds every run before its next step, until `release`: a test decides when a run moves on, so that it is
   * still going at the moment the test looks, however slow the machine.
   */
  hold() {
    this.allowance = 0;
  }

  /** Lets `steps` more steps of the held runs through, then holds them again; without a number, lets them all go. */
  release(steps?: number) {
    this.allowance = steps === undefined ? null : (this.allowance ?? 0) + steps;
    for (const wake of this.waiting.splice(0)) wake();
  }

  private async nextStep() {
    while (this.allowance === 0) await new Promise<void>((wake) => this.waiting.push(wake));
    if (this.allowance !== null) this.allowance -= 1;
  }

  subscribe(run: Run, listener: (event: RunEvent | null) => void) {
    run.listeners.add(listener);
    return () => run.listeners.delete(listener);
  }

  statusOf(run: Run) {
    const finished = !isLive(run);
    return {
      run_id: run.id,
      session_id: run.sessionId,
      status: run.status,
      ...(finished ? { content: run.content, tools: run.tools, metrics: this.metrics(run) } : {}),
      ...(run.reason ? { reason: run.reason, cancellation_reason: run.reason } : {}),
    };
  }

  private metrics(run: Run) {
    return { duration: runDuration(run) };
  }

  private async play(run: Run, steps: Step[]) {
    for (const step of steps) {
      // a tool takes a few beats longer than a piece of text
      const slow = step.kind === 'create-note' || (step.kind === 'event' && step.event === 'ToolCallCompleted');
      await tick(this.pacingMs() * (slow ? 5 : 1));
      await this.nextStep();
      if (!isLive(run) || this.stopped) return;
      run.status = 'RUNNING';
      if (step.kind === 'create-note') {
        const started = Date.now();
        let tool: ToolRecord;
        try {
          const key = await this.hooks.createNote(run.userId, step.title);
          tool = { ...step.tool, result: JSON.stringify({ key, title: step.title }), created_key: key };
        } catch (error) {
          tool = { ...step.tool, tool_call_error: true, error: error instanceof Error ? error.message : String(error) };
        }
        if (!isLive(run) || this.stopped) return;
        this.emit(run, 'ToolCallCompleted', { tool: { ...tool, metrics: { duration: (Date.now() - started) / 1000 } } });
      } else {
        this.emit(run, step.event, step.data);
      }
    }
    await tick(this.pacingMs());
    await this.nextStep();
    if (isLive(run) && !this.stopped) this.emit(run, 'RunCompleted', { content: run.content, tools: run.tools, metrics: this.metrics(run) });
  }

  private emit(run: Run, kind: string, data: Record<string, unknown>) {
    if (kind === 'RunContent' && typeof data.content === 'string') run.content += data.content;
    if (kind.startsWith('ToolCall') && kind !== 'ToolCallStarted') run.tools.push(data.tool as ToolRecord);
    if (FINAL.has(kind)) {
      run.status = kind === 'RunCompleted' ? 'COMPLETED' : kind === 'RunCancelled' ? 'CANCELLED' : 'ERROR';
      run.finishedAt = Date.now();
      if (kind === 'RunError') run.reason = String(data.content ?? '');
    }
    const event: RunEvent = {
      event: kind,
      session_id: run.sessionId,
      run_id: run.id,
      event_index: run.events.length,
      created_at: Math.floor(Date.now() / 1000),
      ...data,
    };
    run.events.push(event);
    for (const listener of run.listeners) listener(event);
    if (FINAL.has(kind)) {
      for (const listener of run.listeners) listener(null);
      run.listeners.clear();
      if (!run.refused) void this.hooks.finished(run).catch(() => undefined);
    }
  }
}
