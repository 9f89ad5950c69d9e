// mountInteractive against a worker and an outer frame played by the test, with fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkedEvent, mountInteractive, type PageRequest } from './mount';
import { ENGINE_KIT, ENGINE_POLICY, type FromWorker, type InteractiveDocument, type InteractiveEvent, type InteractiveFrame, type ToWorker } from './protocol';

class FakeWorker extends EventTarget {
  readonly sent: ToWorker[] = [];
  terminated = false;
  postMessage(message: ToWorker): void {
    this.sent.push(message);
  }
  terminate(): void {
    this.terminated = true;
  }
  emit(message: FromWorker): void {
    this.dispatchEvent(new MessageEvent('message', { data: message }));
  }
}

const DOCUMENT: InteractiveDocument = { policy: ENGINE_POLICY, kit: ENGINE_KIT, body: '<form></form>', scripts: [], css: 'p{}', hash: 'h' };
const FRAME: InteractiveFrame = { tree: [], actions: [], seq: 0, timer: false };

/** Lets messages cross real MessagePorts (the timers stay fake). */
async function delivered(): Promise<void> {
  for (let round = 0; round < 10; round += 1) await new Promise((resolve) => setImmediate(resolve));
}

function mountPage(request: PageRequest = async () => ({})) {
  const worker = new FakeWorker();
  const iframe = document.createElement('iframe');
  const handshakes: MessagePort[] = [];
  Object.defineProperty(iframe, 'contentWindow', {
    value: {
      postMessage(message: unknown, origin: string, ports: MessagePort[]) {
        expect([message, origin, ports.length]).toEqual(['kelvo:interactive', '*', 1]);
        handshakes.push(ports[0]!);
      },
    },
  });
  const onError = vi.fn();
  const onPainted = vi.fn();
  const pages = vi.fn((css: string, theme: string) => ({ outer: `<!doctype html><!-- ${css} ${theme} -->`, renderer: `<!doctype html><!-- renderer ${css} ${theme} -->` }));
  const dispose = mountInteractive(iframe, DOCUMENT, request, onError, onPainted, {
    pages,
    theme: 'dark',
    createWorker: () => worker as unknown as Worker,
  });
  const framesSeen: unknown[] = [];
  const pagesSeen: unknown[] = [];
  const page = {
    worker, iframe, onError, onPainted, pages, dispose, framesSeen, pagesSeen, handshakes,
    /** the outer frame's end of the current channel */
    get outer(): MessagePort {
      const port = handshakes[handshakes.length - 1];
      if (!port) throw new Error('no handshake yet');
      return port;
    },
    async load(): Promise<void> {
      iframe.dispatchEvent(new Event('load'));
      const port = page.outer;
      port.onmessage = (message) => (message.data.kind === 'page' ? pagesSeen : framesSeen).push(message.data);
      await delivered();
    },
    async fromFrame(message: unknown): Promise<void> {
      page.outer.postMessage(message);
      await delivered();
    },
    /** the frame is up, the engine loaded and drew its first frame */
    async running(): Promise<void> {
      await page.load();
      await page.fromFrame({ kind: 'ready' });
      worker.emit({ kind: 'loaded' });
      worker.emit({ kind: 'frame', frame: FRAME });
      await delivered();
    },
    responses(): Extract<ToWorker, { kind: 'response' }>['response'][] {
      return worker.sent.flatMap((message) => (message.kind === 'response' ? [message.response] : []));
    },
  };
  return page;
}

function submitEvent(seq: number, fields = 1): InteractiveEvent {
  return { id: 1, type: 'submit', trusted: true, seq, fields: Array.from({ length: fields }, (_, index) => ({ id: index + 2, value: 'x', checked: false })) };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('mounting', () => {
  it('sandboxes the frame, gives it the outer page for the document’s style and theme, and starts the engine at once', async () => {
    const page = mountPage();
    expect(page.iframe.getAttribute('sandbox')).toBe('allow-scripts allow-forms');
    expect(page.iframe.getAttribute('referrerpolicy')).toBe('no-referrer');
    expect(page.iframe.getAttribute('scrolling')).toBe('no');
    expect(page.pages).toHaveBeenCalledWith('p{}', 'dark');
    expect(page.iframe.srcdoc).toBe('<!doctype html><!-- p{} dark -->');
    expect(page.worker.sent).toEqual([{ kind: 'start', document: DOCUMENT, reducedMotion: false }]);
    await page.load();
    expect(page.pagesSeen).toEqual([{ kind: 'page', page: '<!doctype html><!-- renderer p{} dark -->' }]);
    await page.fromFrame({ kind: 'ready' });
    await page.fromFrame({ kind: 'ready' });
    expect(page.worker.sent).toEqual([{ kind: 'start', document: DOCUMENT, reducedMotion: false }]);
  });

  it('keeps the frames drawn before the frame answers, in order, for the channel that answers after two loads', async () => {
    const page = mountPage();
    const later: InteractiveFrame = { ...FRAME, seq: 1 };
    page.worker.emit({ kind: 'loaded' });
    page.worker.emit({ kind: 'frame', frame: FRAME });
    await page.load();
    const first = page.outer;
    const firstSeen: unknown[] = [];
    first.onmessage = (message) => firstSeen.push(message.data);
    page.worker.emit({ kind: 'frame', frame: later });
    await page.load();
    expect(page.handshakes).toHaveLength(2);
    first.postMessage({ kind: 'ready' });
    await delivered();
    expect(firstSeen).toEqual([]);
    // Each channel is given the renderer page: the outer page takes the first it is handed after its handshake.
    expect(page.pagesSeen).toHaveLength(2);
    await page.fromFrame({ kind: 'ready' });
    expect(page.framesSeen).toEqual([
      { kind: 'frame', frame: FRAME },
      { kind: 'frame', frame: later },
    ]);
    page.worker.emit({ kind: 'frame', frame: FRAME });
    await delivered();
    expect(page.framesSeen).toHaveLength(3);
    expect(page.onError).not.toHaveBeenCalled();
  });

  it('stops when the frame loads again after it answered', async () => {
    const page = mountPage();
    await page.running();
    page.iframe.dispatchEvent(new Event('load'));
    expect(page.onError).toHaveBeenCalledWith('Le contexte de la page a changé. Rouvrez la note.', { phase: 'render' });
    expect(page.worker.terminated).toBe(true);
  });

  it('passes frames to the outer frame and reports painting', async () => {
    const page = mountPage();
    await page.running();
    expect(page.framesSeen).toEqual([{ kind: 'frame', frame: FRAME }]);
    await page.fromFrame({ kind: 'painted' });
    expect(page.onPainted).toHaveBeenCalledTimes(1);
  });

  it.each([
    [12, '80px'],
    [640.2, '641px'],
    [30_000, '30000px'],
  ])('sizes the frame for a reported height of %d', async (height, shown) => {
    const page = mountPage();
    await page.running();
    await page.fromFrame({ kind: 'height', height });
    expect(page.iframe.style.height).toBe(shown);
    expect(page.onError).not.toHaveBeenCalled();
  });

  it('stops a page taller than 30 000 px', async () => {
    const page = mountPage();
    await page.running();
    await page.fromFrame({ kind: 'height', height: 40_000 });
    expect(page.onError).toHaveBeenCalledWith('Le contenu interactif dépasse la hauteur autorisée.', { phase: 'render' });
  });
});

describe('stopping', () => {
  it('stops once, with the worker’s message and diagnostic', async () => {
    const page = mountPage();
    await page.running();
    page.worker.emit({ kind: 'error', message: 'Boom', diagnostic: { phase: 'event', event: 'click' } });
    page.worker.emit({ kind: 'error', message: 'Encore' });
    expect(page.onError.mock.calls).toEqual([['Boom', { phase: 'event', event: 'click' }]]);
    expect(page.worker.terminated).toBe(true);
  });

  it('stops on a renderer failure and on a worker that fails', async () => {
    const rendered = mountPage();
    await rendered.running();
    await rendered.fromFrame({ kind: 'error', message: 'Le rendu du contenu interactif a été arrêté.', detail: 'Render quota exceeded' });
    expect(rendered.onError).toHaveBeenCalledWith('Le rendu du contenu interactif a été arrêté.', { phase: 'render', stack: 'Render quota exceeded' });

    const broken = mountPage();
    await broken.running();
    broken.worker.dispatchEvent(new Event('error'));
    expect(broken.onError).toHaveBeenCalledWith('Le contenu interactif ne peut pas s’exécuter.', expect.any(Object));
  });

  it('lets go silently through the dispose function', async () => {
    const page = mountPage();
    await page.running();
    page.dispose();
    expect(page.worker.terminated).toBe(true);
    vi.advanceTimersByTime(10_000);
    page.worker.emit({ kind: 'error', message: 'trop tard' });
    expect(page.onError).not.toHaveBeenCalled();
  });
});

describe('the watchdog', () => {
  it('stops a silent worker after 5000 ms, in the phase it was waiting for', async () => {
    const page = mountPage();
    await page.load();
    await page.fromFrame({ kind: 'ready' });
    page.worker.emit({ kind: 'loaded' });
    vi.advanceTimersByTime(4999);
    expect(page.onError).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(page.onError).toHaveBeenCalledWith(
      'Le calcul de cette page a été interrompu. Rouvrez la note pour vérifier les données enregistrées.',
      { phase: 'initialization' },
    );
  });

  it('rests once every expected frame came, and timer frames do not count', async () => {
    const page = mountPage();
    await page.running();
    await page.fromFrame({ kind: 'event', event: { ...submitEvent(1), type: 'click' } });
    page.worker.emit({ kind: 'frame', frame: { ...FRAME, timer: true } });
    vi.advanceTimersByTime(5000);
    expect(page.onError).toHaveBeenCalledWith(expect.stringContaining('interrompu'), { phase: 'event', event: 'click' });

    const calm = mountPage();
    await calm.running();
    await calm.fromFrame({ kind: 'event', event: { ...submitEvent(1), type: 'click' } });
    calm.worker.emit({ kind: 'frame', frame: { ...FRAME, seq: 1 } });
    vi.advanceTimersByTime(60_000);
    expect(calm.onError).not.toHaveBeenCalled();
  });
});

describe('a turn past its budget', () => {
  it.each([
    ['start-up', { phase: 'initialization' } as const, 1500],
    ['input', { phase: 'event', event: 'input' } as const, 250],
    ['response', { phase: 'response' } as const, 250],
    ['timer', { phase: 'timer' } as const, 250],
  ])('a %s turn ends the worker 250 ms after its budget, whatever the worker is doing', async (_, diagnostic, budget) => {
    const page = mountPage();
    await page.running();
    page.worker.emit({ kind: 'turn', ...diagnostic });
    vi.advanceTimersByTime(budget + 249);
    expect(page.onError).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(page.onError.mock.calls).toEqual([['Le calcul de la page a été interrompu.', diagnostic]]);
    expect(page.worker.terminated).toBe(true);
  });

  it('lets a turn that comes back in time go on to the next one', async () => {
    const page = mountPage();
    await page.running();
    page.worker.emit({ kind: 'turn', phase: 'timer' });
    vi.advanceTimersByTime(400);
    page.worker.emit({ kind: 'frame', frame: { ...FRAME, timer: true } });
    page.worker.emit({ kind: 'turn', phase: 'timer' });
    vi.advanceTimersByTime(400);
    page.worker.emit({ kind: 'error', message: 'Boom' });
    vi.advanceTimersByTime(10_000);
    expect(page.onError.mock.calls).toEqual([['Boom', undefined]]);
  });
});

describe('requests', () => {
  it('refuses self.patch from an input event and lets one through per submit', async () => {
    const request = vi.fn(async () => ({ version: 4 }));
    const page = mountPage(request);
    await page.running();
    await page.fromFrame({ kind: 'event', event: { ...submitEvent(1), type: 'input' } });
    page.worker.emit({ kind: 'request', request: { kind: 'request', id: 1, method: 'self.patch', args: { changes: {} }, seq: 1 } });
    await delivered();
    expect(page.responses()).toEqual([
      { id: 1, error: { code: 'USER_ACTION_REQUIRED', message: 'Utilisez le bouton d’enregistrement du formulaire.' } },
    ]);
    expect(request).not.toHaveBeenCalled();

    await page.fromFrame({ kind: 'event', event: submitEvent(2) });
    for (const id of [2, 3]) {
      page.worker.emit({ kind: 'request', request: { kind: 'request', id, method: 'self.patch', args: { changes: { a: 1 }, ifVersion: 3 }, seq: 2 } });
    }
    await delivered();
    expect(request).toHaveBeenCalledTimes(1);
    expect(request).toHaveBeenCalledWith('self.patch', { changes: { a: 1 }, ifVersion: 3 });
    expect(page.responses().slice(1)).toEqual([
      { id: 3, error: { code: 'USER_ACTION_REQUIRED', message: 'Utilisez le bouton d’enregistrement du formulaire.' } },
      { id: 2, result: { version: 4 } },
    ]);
  });

  it('hands the page the server’s error, or a default one', async () => {
    const errors = [Object.assign(new Error('Ce document a changé.'), { code: 'CONFLICT' }), 'rien'];
    const request = vi.fn(async () => {
      throw errors.shift();
    });
    const page = mountPage(request);
    await page.running();
    page.worker.emit({ kind: 'request', request: { kind: 'request', id: 1, method: 'self.read', args: {}, seq: 0 } });
    page.worker.emit({ kind: 'request', request: { kind: 'request', id: 2, method: 'nodes.read', args: { ids: [] }, seq: 0 } });
    await delivered();
    expect(page.responses()).toEqual([
      { id: 1, error: { code: 'CONFLICT', message: 'Ce document a changé.' } },
      { id: 2, error: { code: 'ERROR', message: 'La demande a échoué.' } },
    ]);
  });

  it('stops the page at the 121st request of a minute', async () => {
    const page = mountPage(async () => ({}));
    await page.running();
    for (let id = 1; id <= 120; id += 1) {
      page.worker.emit({ kind: 'request', request: { kind: 'request', id, method: 'self.read', args: {}, seq: 0 } });
      await delivered();
    }
    expect(page.onError).not.toHaveBeenCalled();
    page.worker.emit({ kind: 'request', request: { kind: 'request', id: 121, method: 'self.read', args: {}, seq: 0 } });
    expect(page.onError).toHaveBeenCalledWith('La page effectue trop de demandes.', { phase: 'response' });
  });

  it('counts requests per minute, not for ever', async () => {
    const page = mountPage(async () => ({}));
    await page.running();
    for (let id = 1; id <= 200; id += 1) {
      if (id === 101) vi.advanceTimersByTime(60_000);
      page.worker.emit({ kind: 'request', request: { kind: 'request', id, method: 'self.read', args: {}, seq: 0 } });
      await delivered();
      page.worker.emit({ kind: 'frame', frame: FRAME });
    }
    expect(page.onError).not.toHaveBeenCalled();
  });

  it.each([
    ['a 17th in flight', Array.from({ length: 17 }, (_, index) => index + 1)],
    ['an id already in flight', [1, 1]],
  ])('stops the page for %s', async (_, ids) => {
    const page = mountPage(() => new Promise(() => {}));
    await page.running();
    for (const id of ids) page.worker.emit({ kind: 'request', request: { kind: 'request', id, method: 'self.read', args: {}, seq: 0 } });
    expect(page.onError).toHaveBeenCalledWith('La page effectue trop de demandes.', { phase: 'response' });
  });
});

describe('events from the frames', () => {
  it('stops the page on a trusted event of 501 fields rather than lose the typing', async () => {
    const page = mountPage();
    await page.running();
    await page.fromFrame({ kind: 'event', event: submitEvent(1, 500) });
    expect(page.worker.sent.at(-1)).toMatchObject({ kind: 'event', event: { seq: 1 } });
    await page.fromFrame({ kind: 'event', event: submitEvent(2, 501) });
    expect(page.onError).toHaveBeenCalledWith('La saisie dépasse la taille autorisée.', { phase: 'event', event: 'submit' });
    expect(page.worker.sent.filter((message) => message.kind === 'event')).toHaveLength(1);
  });

  it('stops the page on values above 500 000 characters in all', async () => {
    const page = mountPage();
    await page.running();
    const event = submitEvent(1, 2);
    event.fields[0]!.value = 'x'.repeat(250_000);
    event.fields[1]!.value = 'y'.repeat(250_001);
    await page.fromFrame({ kind: 'event', event });
    expect(page.onError).toHaveBeenCalledWith('La saisie dépasse la taille autorisée.', { phase: 'event', event: 'submit' });
  });
});

describe('checkedEvent', () => {
  const good = { id: 3, type: 'change', trusted: true, seq: 2, fields: [{ id: 4, value: 'a', checked: true }] };

  it('rebuilds a good event from its known fields alone', () => {
    expect(checkedEvent({ ...good, extra: 'x', fields: [{ ...good.fields[0], extra: 1 }] })).toEqual(good);
  });

  it.each([
    ['another type', { ...good, type: 'keydown' }],
    ['an untrusted event', { ...good, trusted: false }],
    ['an id that is not a safe integer', { ...good, id: 1.5 }],
    ['a sequence that is not a safe integer', { ...good, seq: '2' }],
    ['fields that are not a list', { ...good, fields: {} }],
    ['a field value that is not text', { ...good, fields: [{ id: 4, value: 1, checked: false }] }],
    ['a field without checked', { ...good, fields: [{ id: 4, value: 'a' }] }],
    ['501 fields', { ...good, fields: Array.from({ length: 501 }, (_, id) => ({ id, value: '', checked: false })) }],
    ['more than 500 000 characters', { ...good, fields: [{ id: 4, value: 'x'.repeat(500_001), checked: false }] }],
    ['nothing', null],
  ])('drops %s', (_, value) => {
    expect(checkedEvent(value)).toBeNull();
  });
});
