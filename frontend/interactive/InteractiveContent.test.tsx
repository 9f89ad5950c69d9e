import { act, cleanup, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderInApp } from '../../tests/support/app';
import type { Node } from '../core/data/records';
import type { CalculatorDocument, InteractiveDocument } from '../core/interactive';
import type { PageDiagnostic } from './protocol';
import { UNTIL_SEEN } from '../../tests/support/waits';

const server = vi.hoisted(() => ({ loadInteractive: vi.fn(), interactiveCall: vi.fn() }));
vi.mock('../core/interactive', async (actual) => ({
  ...(await actual<typeof import('../core/interactive')>()),
  loadInteractive: server.loadInteractive,
  interactiveCall: server.interactiveCall,
}));
vi.mock('../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

/** The page's side as the host sees it: what it was mounted with, and its calls back. */
interface Mounted {
  iframe: HTMLIFrameElement;
  document: InteractiveDocument;
  request: (method: string, args: Record<string, unknown>) => Promise<unknown>;
  stop: (message: string, diagnostic?: PageDiagnostic) => void;
  painted: () => void;
  theme: string | undefined;
  /** the engine worker the page runs in */
  worker: Worker | undefined;
  disposed: boolean;
}
const mounts: Mounted[] = [];
vi.mock('./mount', () => ({
  mountInteractive: (iframe: HTMLIFrameElement, document: InteractiveDocument, request: Mounted['request'], stop: Mounted['stop'], painted: () => void, options: { theme?: string; createWorker?: () => Worker }) => {
    const mounted: Mounted = { iframe, document, request, stop, painted, theme: options.theme, worker: options.createWorker?.(), disposed: false };
    mounts.push(mounted);
    return () => {
      mounted.disposed = true;
    };
  },
}));

/** Engine workers as they were started, and whether each was ended. */
const workers = vi.hoisted((): { terminated: boolean; terminate(): void }[] => []);
vi.mock('./engineWorker', () => ({
  engineWorker: () => {
    const worker = {
      terminated: false,
      terminate() {
        worker.terminated = true;
      },
    };
    workers.push(worker);
    return worker;
  },
}));

const { setSession } = await import('../core/api');
const { InteractiveError } = await import('../core/interactive');
const { default: InteractiveContent, ASK_FOR_FIX } = await import('./InteractiveContent');

const NOTE: Node = {
  id: 'n-80', type: 'note', workspace: 'ventes', key: 'compte-rendu-visite', title: 'Compte rendu de visite', status: null, kind: null, origin: 'human',
  planned_at: null, cron: null, last_run_at: null, failure_count: 0, run_as: null, summary: null, properties: null, version: 2,
  created_at: '', updated_at: '', archived: false, interactive_config: { code_hash: 'h-1' },
};
const PAGE: InteractiveDocument = { kind: 'page', policy: 'quickjs-dom-2', kit: 'ferlow-1', body: '<form></form>', scripts: ['a()', 'b()', 'c()'], css: '', hash: 'h-1' };

type Handlers = Record<'onSaved' | 'onAsk' | 'onOpen' | 'onRan', ReturnType<typeof vi.fn<(value?: string) => void>>>;
let showNode: (node: Node) => void = () => {};
/** The document page around the content: it hands over the node it last read. */
function DocumentPage({ first, handlers }: { first: Node; handlers: Handlers }) {
  const [node, setNode] = useState(first);
  showNode = setNode;
  return <InteractiveContent node={node} {...handlers} />;
}

function show(node: Node = NOTE) {
  const handlers: Handlers = { onSaved: vi.fn(), onAsk: vi.fn(), onOpen: vi.fn(), onRan: vi.fn() };
  const view = renderInApp(<DocumentPage first={node} handlers={handlers} />);
  return { ...view, ...handlers, again: (next: Node) => act(() => showNode(next)) };
}

async function mounted(): Promise<Mounted> {
  await vi.waitFor(() => expect(mounts.length).toBeGreaterThan(0), UNTIL_SEEN);
  return mounts.at(-1)!;
}

beforeEach(() => {
  mounts.length = 0;
  workers.length = 0;
  server.loadInteractive.mockResolvedValue(PAGE);
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('an interactive page on a document', () => {
  it('mounts the page in a frame titled by the document, and says it loads until the first paint', async () => {
    show();
    const page = await mounted();
    expect(page.iframe.title).toBe('Compte rendu de visite');
    expect(page.iframe.getAttribute('sandbox')).toBe('allow-scripts allow-forms');
    expect(page.iframe.getAttribute('referrerpolicy')).toBe('no-referrer');
    expect(page.theme).toBe('light');
    expect(screen.getByText('Chargement du contenu interactif…')).toBeTruthy();
    act(() => page.painted());
    expect(screen.queryByText('Chargement du contenu interactif…')).toBeNull();
  });

  it('starts the page’s engine while its content loads, and hands that one to the page', async () => {
    let answer: (document: InteractiveDocument) => void = () => {};
    server.loadInteractive.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    show();
    expect(workers).toHaveLength(1);
    answer(PAGE);
    const page = await mounted();
    expect(page.worker).toBe(workers[0]);
    expect(workers).toHaveLength(1);
    expect(workers[0]!.terminated).toBe(false);
  });

  it('ends the engine it started when the content is closed before it loads', () => {
    server.loadInteractive.mockReturnValue(new Promise(() => {}));
    const { unmount } = show();
    unmount();
    expect(workers.map((worker) => worker.terminated)).toEqual([true]);
  });

  it('sends the page’s requests with its hash, and tells the document page after a save', async () => {
    server.interactiveCall.mockResolvedValue({ version: 3 });
    const { onSaved } = show();
    const page = await mounted();
    await page.request('self.read', {});
    expect(onSaved).not.toHaveBeenCalled();
    await expect(page.request('self.patch', { changes: { a: 1 }, ifVersion: 2 })).resolves.toEqual({ version: 3 });
    expect(server.interactiveCall).toHaveBeenLastCalledWith('n-80', 'h-1', 'self.patch', { changes: { a: 1 }, ifVersion: 2 });
    expect(onSaved).toHaveBeenCalledTimes(1);
  });

  it('a refused save does not tell the document page it saved', async () => {
    server.interactiveCall.mockRejectedValue(new InteractiveError('FORBIDDEN', 'Lecture seule.', false, 403));
    const { onSaved } = show();
    const page = await mounted();
    await expect(page.request('self.patch', {})).rejects.toMatchObject({ code: 'FORBIDDEN' });
    expect(onSaved).not.toHaveBeenCalled();
  });

  it('keeps the page through a reload of the same content, and starts again when its code changes', async () => {
    const { again } = show();
    const first = await mounted();
    again({ ...NOTE, version: 3 });
    expect(mounts).toHaveLength(1);
    again({ ...NOTE, version: 4, interactive_config: { code_hash: 'h-2' } });
    await vi.waitFor(() => expect(mounts).toHaveLength(2), UNTIL_SEEN);
    expect(first.disposed).toBe(true);
    expect(server.loadInteractive).toHaveBeenCalledTimes(2);
  });

  it('a session change tears the page down and asks to reopen the document', async () => {
    show();
    const page = await mounted();
    act(() => setSession(null));
    expect(screen.getByRole('alert').textContent).toBe('Votre session a changé. Rouvrez le document pour continuer.');
    expect(page.disposed).toBe(true);
  });
});

describe('a page that stops', () => {
  it('shows its message with a diagnostic to copy, to read, or to hand to the assistant', async () => {
    const user = userEvent.setup();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { onAsk } = show();
    const page = await mounted();
    act(() => page.stop('Le script ne peut pas s’exécuter.', { phase: 'initialization', stack: 'at page-script-3.js:1' }));
    expect(screen.getByRole('alert').textContent).toBe('Le script ne peut pas s’exécuter.');
    await user.click(screen.getByRole('button', { name: 'Copier le diagnostic' }));
    expect(screen.getByText('Diagnostic copié.')).toBeTruthy();
    const copied = (writeText.mock.calls[0] as unknown as [string])[0];
    expect(copied).toContain('Étape : Initialisation');
    expect(copied).toContain('Extrait de page-script-3.js:1 :\n1: c()');
    await user.click(screen.getByRole('button', { name: 'Demander une correction à l’assistant' }));
    expect(onAsk).toHaveBeenCalledWith(`${ASK_FOR_FIX}\n\n${copied}`);
    expect(screen.getByText('La demande est préparée dans la conversation ; vous choisissez de l’envoyer.')).toBeTruthy();
  });

  it('opens the diagnostic when the copy fails, so it can be selected', async () => {
    const user = userEvent.setup();
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(async () => Promise.reject(new Error('refusé'))) }, configurable: true });
    document.execCommand = vi.fn(() => false);
    show();
    const page = await mounted();
    act(() => page.stop('Le contenu interactif a été arrêté.', { phase: 'render' }));
    await user.click(screen.getByRole('button', { name: 'Copier le diagnostic' }));
    expect(screen.getByText('La copie a échoué. Sélectionnez le diagnostic ci-dessous pour le copier.')).toBeTruthy();
    expect(screen.getByText('Afficher le diagnostic').closest('details')!.open).toBe(true);
  });

  it.each([
    ['an endless loop in an input handler, once drawn', true, true, 'Le calcul de la page a été interrompu.', { phase: 'event' as const, event: 'input' }],
    ['an oversized input, once drawn', true, true, 'La saisie dépasse la taille autorisée.', { phase: 'event' as const, event: 'input' }],
    ['a refused save the page let escape, once drawn', true, true, 'Ce document a changé.', { phase: 'response' as const, code: 'CONFLICT' }],
    ['a failure of the frames themselves', false, true, 'Le rendu du contenu interactif a été arrêté.', { phase: 'render' as const }],
    ['a stop before anything was drawn', false, false, 'Le script ne peut pas s’exécuter.', { phase: 'initialization' as const }],
  ])('the message of %s, and the frame kept in view under it: %s', async (_, kept, drawn, message, diagnostic) => {
    show();
    const page = await mounted();
    if (drawn) act(() => page.painted());
    act(() => page.stop(message, diagnostic));
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(screen.queryByText('Chargement du contenu interactif…')).toBeNull();
    expect(page.iframe.isConnected).toBe(kept);
    expect(screen.queryByTitle('Compte rendu de visite') === page.iframe).toBe(kept);
  });

  it.each([
    ['an expected outcome of a request', 'Ce document a changé.', { phase: 'response' as const, code: 'CONFLICT' }],
    ['a stop without a diagnostic', 'Pas de réponse. Relisez avant de réessayer.', undefined],
  ])('shows %s without diagnostic buttons', async (_, message, diagnostic) => {
    show();
    const page = await mounted();
    act(() => page.stop(message, diagnostic));
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(screen.queryByRole('button', { name: 'Copier le diagnostic' })).toBeNull();
  });
});

describe('content that does not load', () => {
  it.each([
    ['a network failure', new InteractiveError('NETWORK', 'Pas de réponse. Relisez avant de réessayer.', false), false],
    ['an expected refusal', new InteractiveError('FORBIDDEN', 'Accès refusé.', false, 403), false],
    ['a server fault', new InteractiveError('ERROR', 'Panne du serveur.', true, 500), true],
    ['an unexpected fault', new TypeError('boom'), true],
  ])('%s shows its message, with a diagnostic only for a fault', async (_, error, diagnosed) => {
    server.loadInteractive.mockRejectedValue(error);
    show();
    expect((await screen.findByRole('alert')).textContent).toBe(error.message);
    expect(Boolean(screen.queryByRole('button', { name: 'Copier le diagnostic' }))).toBe(diagnosed);
    expect(workers.map((worker) => worker.terminated)).toEqual([true]);
  });
});

describe('a calculator', () => {
  it('is drawn with its forms, never mounting a page, the engine started for a page ended', async () => {
    const calculator: CalculatorDocument = {
      kind: 'calculator', version: 1, revision: 1, published: true, status: 'active', archived: false, source_version: 1, draft_changed: false, writes: false,
      params_schema: { properties: {} }, params: {}, choices_schema: { properties: {} }, result_schema: { properties: {} }, code: null,
    };
    server.loadInteractive.mockResolvedValue(calculator);
    show({ ...NOTE, type: 'calculator', interactive_config: null });
    expect(await screen.findByRole('region', { name: 'Paramètres' })).toBeTruthy();
    expect(screen.getByText('Aucun paramètre.')).toBeTruthy();
    expect(mounts).toHaveLength(0);
    expect(document.querySelector('iframe')).toBeNull();
    expect(workers.map((worker) => worker.terminated)).toEqual([true]);
  });
});
