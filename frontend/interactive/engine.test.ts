// @vitest-environment node
// The engine with real QuickJS-ng and linkedom, under a clock the test moves.
import { describe, expect, it, vi } from 'vitest';
import { InteractiveEngine, realTimeHost, serveEngine } from './engine';
import { DOM_SCRIPT } from 'virtual:interactive-dom';
import { FakeHost, page, quickjs, startPage } from '../../tests/support/engine';
import type { FromWorker, FrameNode, InteractiveEvent } from './protocol';
import { UNTIL_SEEN } from '../../tests/support/waits';

function textOf(nodes: FrameNode[]): string {
  return nodes.map((node) => ('text' in node ? node.text : textOf(node.children))).join('');
}

function findNode(nodes: FrameNode[], id: string): Extract<FrameNode, { tag: string }> {
  for (const node of nodes) {
    if ('text' in node) continue;
    if (node.attrs.some(([name, value]) => name === 'id' && value === id)) return node;
    try {
      return findNode(node.children, id);
    } catch {
      // not under this one
    }
  }
  throw new Error(`no element #${id}`);
}

function output(host: FakeHost): string {
  return textOf(findNode(host.lastFrame().tree, 'out').children);
}

function event(host: FakeHost, elementId: string, type: InteractiveEvent['type'], seq: number, values: Record<string, string | boolean> = {}): InteractiveEvent {
  const tree = host.lastFrame().tree;
  const fields: InteractiveEvent['fields'] = [];
  const walk = (nodes: FrameNode[]) => {
    for (const node of nodes) {
      if ('text' in node) continue;
      if (['input', 'select', 'textarea'].includes(node.tag)) {
        const name = node.attrs.find(([attribute]) => attribute === 'id')?.[1] ?? '';
        const given = values[name];
        fields.push({
          id: node.id,
          value: typeof given === 'string' ? given : node.value ?? '',
          checked: typeof given === 'boolean' ? given : node.attrs.some(([attribute]) => attribute === 'checked'),
        });
      }
      walk(node.children);
    }
  };
  walk(tree);
  return { id: findNode(tree, elementId).id, type, trusted: true, seq, fields };
}

describe('start-up', () => {
  it('mounts the body, runs the scripts in order and sends the first frame', async () => {
    const { host } = await startPage(
      page('<p id="out"></p>', [
        'var order = ["un"];',
        'order.push("deux"); document.addEventListener("DOMContentLoaded", () => order.push("prêt"));',
        'window.addEventListener("load", () => { order.push("chargé"); document.getElementById("out").textContent = order.join(","); });',
      ]),
    );
    expect(host.errors()).toEqual([]);
    expect(output(host)).toBe('un,deux,prêt,chargé');
    expect(host.lastFrame()).toMatchObject({ seq: 0, timer: false, actions: [] });
  });

  it.each([
    ['policy', { policy: 'quickjs-dom-1' }],
    ['kit', { kit: 'ferlow-1-echarts-5.5.0' }],
  ])('refuses a document of another %s', async (_, extra) => {
    const { host } = await startPage(page('<p>x</p>', ['document.body.textContent = "ran";'], extra));
    expect(host.frames()).toEqual([]);
    expect(host.errors()).toEqual([
      { kind: 'error', message: 'Le runtime de cette page n’est pas compatible.', diagnostic: { phase: 'initialization' } },
    ]);
  });

  it('stops an endless loop at start-up once the 1500 ms budget is spent', async () => {
    const { host } = await startPage(page('<p>x</p>', ['while (true) {}']));
    expect(host.errors()).toEqual([
      { kind: 'error', message: 'Le calcul de la page a été interrompu.', diagnostic: expect.objectContaining({ phase: 'initialization' }) },
    ]);
    expect(host.time).toBeGreaterThan(1500);
    expect(host.time).toBeLessThan(1700);
    expect(host.frames()).toEqual([]);
  });

  it('gives the page’s kit and scripts one 1500 ms budget, the document model being set up before', async () => {
    // How far the clock moves for a spin of a million rounds (the engine reads it at a steady instruction pace).
    const calibration = await startPage(page('', ['for (let spin = 0; spin < 1e6; spin += 1) {}']));
    const spin = (ms: number) => `\nfor (let spin = 0; spin < ${Math.round(1e6 * (ms / calibration.host.time))}; spin += 1) {}\n`;
    const run = async (modelMs: number, kitMs: number, pageMs: number) => {
      const host = new FakeHost();
      const engine = new InteractiveEngine(await quickjs(), host, { dom: DOM_SCRIPT + spin(modelMs), kit: spin(kitMs) });
      engine.prepare();
      engine.start(page('<p id="out"></p>', [`${spin(pageMs)}document.getElementById('out').textContent = 'prête';`]), false);
      return host;
    };
    const afterSlowModel = await run(900, 0, 900);
    expect(afterSlowModel.errors()).toEqual([]);
    expect(output(afterSlowModel)).toBe('prête');
    const slowKitAndPage = await run(0, 900, 900);
    expect(slowKitAndPage.errors()).toEqual([
      { kind: 'error', message: 'Le calcul de la page a été interrompu.', diagnostic: expect.objectContaining({ phase: 'initialization' }) },
    ]);
  });

  it('keeps a failing script’s message and names the script and line in its stack', async () => {
    const { host } = await startPage(page('<p>x</p>', ['var a = 1;', 'var b = 2;\nvar c = 3;\nnull.boom;']));
    const [error] = host.errors();
    expect(error?.message).toMatch(/null/);
    expect(error?.diagnostic?.phase).toBe('initialization');
    expect(error?.diagnostic?.stack).toContain('page-script-2.js:3');
  });

  it.each([
    ['more than 32 MiB, in one buffer after another', 'const kept = []; for (;;) kept.push(new Uint8Array(1 << 20));', 'InternalError: out of memory'],
    ['a text that keeps doubling', 'let text = "x"; for (;;) text += text;', 'InternalError: string too long'],
    ['a recursion it does not catch', 'function deeper() { return deeper() + 1; } deeper();', 'RangeError: Maximum call stack size exceeded'],
  ])('stops a page that takes %s in one French message, the engine’s own words in the diagnostic', async (_, script, reason) => {
    const module = await quickjs();
    const { host } = await startPage(page('<p>x</p>', [script]), { module });
    expect(host.errors()).toEqual([
      { kind: 'error', message: 'Le calcul de la page a été interrompu.', diagnostic: { phase: 'initialization', stack: expect.stringMatching(new RegExp(`^${reason}\n    at `)) } },
    ]);
    // Its memory was given back: the next page on the same engine module runs.
    const next = await startPage(page('<p id="out"></p>', ['document.getElementById("out").textContent = "encore";']), { module });
    expect(output(next.host)).toBe('encore');
  });

  it.each([
    ['at start-up', '<p>x</p>', 'const kept = []; for (;;) kept.push(new Array(1e6).fill(1));'],
    ['in an input handler', '<input id="q">', 'const kept = []; document.getElementById("q").addEventListener("input", () => { for (;;) kept.push(new Array(1e6).fill(1)); });'],
  ])('stops a page that keeps filling arrays %s at its memory cap, on the real clock', async (_, body, script) => {
    const posted: FromWorker[] = [];
    const engine = new InteractiveEngine(await quickjs(), realTimeHost((message) => posted.push(message)), { dom: DOM_SCRIPT, kit: null });
    engine.start(page(body, [script]), false);
    const input = posted.find((message) => message.kind === 'frame');
    if (input?.kind === 'frame') engine.event({ id: input.frame.tree[0]!.id, type: 'input', trusted: true, seq: 1, fields: [] });
    // The engine cannot see its deadline while an array fills: its memory cap is what stops the page, after
    // a few arrays rather than gigabytes.
    expect(posted.filter((message) => message.kind === 'error')).toEqual([
      { kind: 'error', message: 'Le calcul de la page a été interrompu.', diagnostic: expect.objectContaining({ stack: expect.stringMatching(/^InternalError: out of memory/) }) },
    ]);
  }, 60_000);

  it('lets a page catch its own endless recursion', async () => {
    const { host } = await startPage(
      page('<p id="out"></p>', [
        `function deeper(n) { return [n].map((m) => deeper(m + 1))[0] + 1; }
         try { deeper(0); } catch (error) { document.getElementById('out').textContent = error.message; }`,
      ]),
    );
    expect(host.errors()).toEqual([]);
    expect(output(host)).toBe('Maximum call stack size exceeded');
  });

  it.each([
    ['a script', ['throw new Error("");'], null, 'Le script ne peut pas s’exécuter.'],
    ['an event handler', ['document.getElementById("go").addEventListener("click", () => { throw new Error(""); });'], 'go', 'La page ne peut pas traiter cette action.'],
  ])('gives a message of its own to an error without one, from %s', async (_, scripts, clicked, message) => {
    const { engine, host } = await startPage(page('<button id="go">go</button>', scripts));
    if (clicked) engine.event(event(host, clicked, 'click', 1));
    expect(host.errors().map((error) => error.message)).toEqual([message]);
  });

  it('stops with its own words on a thrown value that is not an error', async () => {
    const { host } = await startPage(page('<p>x</p>', ['throw 42;']));
    expect(host.errors().map((error) => error.message)).toEqual(['Le contenu interactif a été arrêté.']);
  });

  it('refuses imports', async () => {
    const { host } = await startPage(page('<p>x</p>', ['import("https://example.org/x.js").catch((e) => { document.body.textContent = String(e.message); });']));
    expect(textOf(host.lastFrame().tree)).toContain('External imports are disabled');
  });
});

describe('turns of events and responses', () => {
  const FORM = `
    <form id="form">
      <input id="name" name="name" required>
      <select id="city" name="city"><option>Lyon</option><option value="ann">Annecy</option></select>
      <input id="pro" name="pro" type="checkbox">
      <input id="qty" name="qty" type="number" min="1" max="9">
      <button id="save">Enregistrer</button>
    </form>
    <p id="out"></p>`;
  const SCRIPT = `
    const form = document.getElementById('form');
    const out = document.getElementById('out');
    const seen = [];
    form.addEventListener('invalid', (event) => seen.push('invalid:' + event.target.id), true);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const valid = form.reportValidity();
      const data = new FormData(form);
      out.textContent = JSON.stringify({ valid, seen, entries: [...data], city: form.elements.city.value, qty: form.elements.namedItem('qty').valueAsNumber });
    });`;

  it('writes the fields of the event before dispatching it, and validates as a browser would', async () => {
    const { engine, host } = await startPage(page(FORM, [SCRIPT]));
    engine.event(event(host, 'form', 'submit', 1, { name: '', city: 'ann', pro: true, qty: '12' }));
    expect(JSON.parse(output(host))).toEqual({
      valid: false,
      seen: ['invalid:name', 'invalid:qty'],
      entries: [['name', ''], ['city', 'ann'], ['pro', 'on'], ['qty', '12']],
      city: 'ann',
      qty: 12,
    });
    expect(host.lastFrame().actions).toEqual([{ kind: 'validate', id: findNode(host.lastFrame().tree, 'form').id }]);
    expect(host.lastFrame().seq).toBe(1);

    engine.event(event(host, 'form', 'submit', 2, { name: 'Visite à Lyon', pro: false, qty: '3' }));
    expect(JSON.parse(output(host))).toMatchObject({ valid: true, entries: [['name', 'Visite à Lyon'], ['city', 'ann'], ['qty', '3']] });
  });

  it('stops an endless loop in an event after its 250 ms budget, saying where it was', async () => {
    const { engine, host } = await startPage(page('<button id="go">Go</button>', ['document.getElementById("go").addEventListener("click", () => { for (;;) {} });']));
    const before = host.time;
    engine.event(event(host, 'go', 'click', 1));
    expect(host.errors()).toEqual([
      {
        kind: 'error',
        message: 'Le calcul de la page a été interrompu.',
        diagnostic: { phase: 'event', event: 'click', stack: expect.stringMatching(/^InternalError: interrupted\n    at .*\(page-script-1\.js:1:/) },
      },
    ]);
    expect(host.time - before).toBeGreaterThan(250);
    expect(host.time - before).toBeLessThan(400);
    engine.event(event(host, 'go', 'click', 2));
    expect(host.errors()).toHaveLength(1);
  });

  it('sends requests with the sequence of the event that made them and settles them in a response turn', async () => {
    const { engine, host } = await startPage(
      page('<button id="go">Lire</button><p id="out"></p>', [
        `document.getElementById('go').addEventListener('click', async () => {
           const data = await kelvo.self.read();
           document.getElementById('out').textContent = data.title;
           await kelvo.nodes.read(['a']);
         });`,
      ]),
    );
    engine.event(event(host, 'go', 'click', 7));
    expect(host.requests()).toEqual([{ kind: 'request', id: 1, method: 'self.read', args: {}, seq: 7 }]);
    engine.response({ id: 1, result: { title: 'Visite à Lyon' } });
    expect(output(host)).toBe('Visite à Lyon');
    expect(host.requests()[1]).toEqual({ kind: 'request', id: 2, method: 'nodes.read', args: { ids: ['a'] }, seq: 0 });
    expect(host.lastFrame().seq).toBe(7);
  });

  it('refuses a seventeenth pending request inside the page', async () => {
    const { host } = await startPage(
      page('<p id="out"></p>', ['for (let i = 0; i < 17; i += 1) kelvo.self.read().catch((e) => { document.getElementById("out").textContent = e.message; });']),
    );
    expect(host.requests()).toHaveLength(16);
    expect(output(host)).toBe('Trop de lectures simultanées.');
  });

  it.each([
    ['CONFLICT', 'Ce document a changé.', undefined],
    ['FORBIDDEN', 'Lecture seule.', undefined],
    ['BOOM', 'Erreur du serveur.', { phase: 'response', code: 'BOOM' }],
  ])('a request error %s the page lets escape stops it; only other codes get a diagnostic', async (code, message, diagnostic) => {
    const { engine, host } = await startPage(
      page('<form id="form"><button>OK</button></form>', [
        `document.getElementById('form').addEventListener('submit', async (event) => {
           event.preventDefault();
           await kelvo.self.patch({ note: 'x' }, { ifVersion: 3 });
         });`,
      ]),
    );
    engine.event(event(host, 'form', 'submit', 1));
    expect(host.requests()).toEqual([{ kind: 'request', id: 1, method: 'self.patch', args: { changes: { note: 'x' }, ifVersion: 3 }, seq: 1 }]);
    engine.response({ id: 1, error: { code, message } });
    const [error] = host.errors();
    expect(error?.message).toBe(message);
    if (diagnostic) expect(error?.diagnostic).toMatchObject(diagnostic);
    else expect(error).not.toHaveProperty('diagnostic');
  });

  it('cuts a megabyte-long error message to 500 characters and still stops at once', async () => {
    const { engine, host } = await startPage(
      page('<button id="go">Go</button>', ['document.getElementById("go").addEventListener("click", () => { throw new Error("x".repeat(1 << 20)); });']),
    );
    engine.event(event(host, 'go', 'click', 1));
    expect(host.errors()).toEqual([{ kind: 'error', message: 'x'.repeat(500), diagnostic: expect.objectContaining({ phase: 'event' }) }]);
  });

  it('tells the web client when each turn begins, and what it is', async () => {
    const { engine, host } = await startPage(
      page('<button id="go">Lire</button>', [
        'document.getElementById("go").addEventListener("click", async () => { await kelvo.self.read(); setTimeout(() => {}, 40); });',
      ]),
      { step: 0 },
    );
    engine.event(event(host, 'go', 'click', 1));
    engine.response({ id: 1, result: {} });
    host.advance(40);
    const told = host.posted.flatMap((message) => (message.kind === 'turn' || message.kind === 'frame' ? [message.kind === 'turn' ? message : 'frame'] : []));
    expect(told).toEqual([
      { kind: 'turn', phase: 'initialization' }, 'frame',
      { kind: 'turn', phase: 'event', event: 'click' }, 'frame',
      { kind: 'turn', phase: 'response' }, 'frame',
      { kind: 'turn', phase: 'timer' }, 'frame',
    ]);
  });
});

describe('timers', () => {
  it.each([
    [0, 32],
    [-5, 32],
    ['"abc"', 32],
    [60000, 5000],
    [120, 120],
  ])('a delay of %s runs after %i ms, in a timer frame', async (delay, ms) => {
    const { host } = await startPage(
      page('<p id="out">avant</p>', [`setTimeout(() => { document.getElementById('out').textContent = 'après'; }, ${delay});`]),
      { step: 0 },
    );
    expect([...host.timers.values()].map((timer) => timer.ms)).toEqual([ms]);
    host.advance(ms - 1);
    expect(host.frames()).toHaveLength(1);
    host.advance(1);
    expect(output(host)).toBe('après');
    expect(host.lastFrame().timer).toBe(true);
  });

  it('refuses a seventeenth active timer inside the page', async () => {
    const { host } = await startPage(
      page('<p id="out"></p>', [
        `for (let i = 0; i < 16; i += 1) setTimeout(() => {}, 1000);
         try { setTimeout(() => {}, 1000); } catch (error) { document.getElementById('out').textContent = error.message; }`,
      ]),
    );
    expect(output(host)).toBe('Minuterie non autorisée.');
    expect(host.timers.size).toBe(16);
  });

  it('runs timers fired close together as one turn, no sooner than 50 ms after the last one began', async () => {
    const { host } = await startPage(
      page('<p id="out"></p>', [
        `const out = document.getElementById('out');
         setTimeout(() => { out.textContent += 'a'; }, 32);
         setTimeout(() => { out.textContent += 'b'; }, 40);
         setTimeout(() => { out.textContent += 'c'; }, 60);
         const dropped = setTimeout(() => { out.textContent += 'x'; }, 45);
         setTimeout(() => clearTimeout(dropped), 33);`,
      ]),
      { step: 0 },
    );
    const start = host.time;
    host.advance(32);
    expect(output(host)).toBe('a');
    host.advance(49);
    expect(output(host)).toBe('a');
    host.advance(1);
    expect(output(host)).toBe('abc');
    expect(host.time - start).toBe(82);
    expect(host.frames().filter((frame) => frame.timer)).toHaveLength(2);
  });
});

describe('the way out of the page', () => {
  it.each([
    ['the 65th host call of a turn', 'for (let i = 0; i < 65; i += 1) __hostSend(JSON.stringify({ kind: "clear", id: 999 + i }));', /Bridge (quota exceeded|operation is not allowed)/],
    ['a payload that is not text', '__hostSend(42);', /Bridge quota exceeded/],
    ['a payload above 128 000 characters', '__hostSend(" ".repeat(128001));', /Bridge payload too large/],
    ['an unknown method', '__hostSend(JSON.stringify({ kind: "request", id: 1, method: "nodes.delete", args: {} }));', /Bridge operation is not allowed/],
    ['arguments that are not an object', '__hostSend(JSON.stringify({ kind: "request", id: 1, method: "self.read", args: [] }));', /Bridge operation is not allowed/],
    ['an atob input above 512 000 characters', 'atob("A".repeat(512004));', /Base64 payload too large/],
    ['format options above 2000 characters', 'new Intl.NumberFormat("fr", { currency: "x".repeat(2000) }).format(1);', /Format options too large/],
  ])('refuses %s', async (_, script, message) => {
    const { host } = await startPage(page('<p>x</p>', [script]));
    expect(host.errors()[0]?.message).toMatch(message);
    expect(host.requests()).toEqual([]);
  });

  it('stops at the 65th call even when the page catches the refusals', async () => {
    const { host } = await startPage(
      page('<p id="out"></p>', [
        `let refused = '';
         for (let i = 0; i < 65; i += 1) { try { kelvo.self.read(); } catch (e) { refused = e.message; } }
         document.getElementById('out').textContent = refused;`,
      ]),
    );
    expect(output(host)).toBe('');
    expect(host.requests()).toHaveLength(16);
  });
});

describe('what a page draws', () => {
  it.each([
    [4000, null],
    [4001, 'La page dépasse la taille autorisée.'],
  ])('a page of %i nodes', async (count, message) => {
    const { host } = await startPage(
      page('', [`for (let i = 0; i < ${count}; i += 1) document.body.appendChild(document.createElement('span'));`]),
    );
    if (message === null) {
      expect(host.lastFrame().tree).toHaveLength(count);
    } else {
      expect(host.frames()).toEqual([]);
      expect(host.errors()).toEqual([{ kind: 'error', message, diagnostic: expect.objectContaining({ phase: 'initialization' }) }]);
    }
  });

  it.each([
    [40, null],
    [41, 'La page dépasse la taille autorisée.'],
  ])('a tree %i elements deep', async (depth, message) => {
    const { host } = await startPage(page('', [`let at = document.body; for (let i = 0; i < ${depth}; i += 1) { const div = document.createElement("div"); at.appendChild(div); at = div; }`]));
    expect(host.errors()[0]?.message ?? null).toBe(message);
  });

  it('stops a frame above 512 000 characters', async () => {
    const { host } = await startPage(page('<p id="out"></p>', ['document.getElementById("out").textContent = "x".repeat(512001);']));
    expect(host.errors()[0]?.message).toBe('Le rendu de la page est trop volumineux.');
  });

  it('keeps node ids for the life of a node and forgets removed ones', async () => {
    const { engine, host } = await startPage(
      page('<ul id="list"><li id="a">a</li><li id="b">b</li></ul><button id="go">go</button>', [
        `document.getElementById('go').addEventListener('click', () => {
           const list = document.getElementById('list');
           list.removeChild(document.getElementById('a'));
           const c = document.createElement('li'); c.id = 'c'; list.appendChild(c);
         });`,
      ]),
    );
    const first = host.lastFrame().tree;
    const aId = findNode(first, 'a').id;
    const bId = findNode(first, 'b').id;
    engine.event(event(host, 'go', 'click', 1));
    const second = host.lastFrame().tree;
    expect(findNode(second, 'b').id).toBe(bId);
    expect(findNode(second, 'c').id).not.toBe(aId);
    expect(() => findNode(second, 'a')).toThrow();
  });

  it('records chart options and names the path of a function in them', async () => {
    const { host } = await startPage(
      page('<div id="chart"></div>', [
        `const chart = echarts.init(document.getElementById('chart'));
         chart.setOption({ series: [{ type: 'bar', data: [1, 2] }] });
         chart.setOption({ series: [{ type: 'bar', label: { formatter: (p) => p.value } }] });`,
      ]),
    );
    expect(host.errors()).toEqual([
      {
        kind: 'error',
        message: 'Les options graphiques doivent être des valeurs JSON.',
        diagnostic: { phase: 'initialization', code: 'INVALID_CHART_OPTIONS', optionPath: 'series.0.label.formatter', stack: expect.any(String) },
      },
    ]);
  });

  it('queues chart and focus actions and empties the queue with each frame', async () => {
    const { engine, host } = await startPage(
      page('<div id="chart"></div><input id="name"><button id="go">go</button>', [
        `const chart = echarts.init(document.getElementById('chart'));
         chart.setOption({ series: [{ type: 'pie', data: [1] }] });
         document.getElementById('name').focus();
         document.getElementById('go').addEventListener('click', () => chart.dispose());`,
      ]),
    );
    const tree = host.lastFrame().tree;
    const chartId = findNode(tree, 'chart').id;
    expect(host.lastFrame().actions).toEqual([
      { kind: 'chart', id: chartId, op: 'init' },
      { kind: 'chart', id: chartId, op: 'option', options: { series: [{ type: 'pie', data: [1] }] } },
      { kind: 'focus', id: findNode(tree, 'name').id },
    ]);
    engine.event(event(host, 'go', 'click', 1));
    expect(host.lastFrame().actions).toEqual([{ kind: 'chart', id: chartId, op: 'dispose' }]);
  });

  it('formats numbers and dates in French whatever locale the page asks for', async () => {
    const { host } = await startPage(
      page('<p id="out"></p>', [
        `const at = Date.UTC(2026, 11, 17, 9, 30);
         document.getElementById('out').textContent = [
           new Intl.NumberFormat('en-US', { style: 'currency', currency: 'EUR' }).format(1234.5),
           (0.5).toLocaleString('en', { style: 'percent' }),
           new Date(at).toLocaleDateString('en-US', { timeZone: 'UTC' }),
           new Date(at).toLocaleDateString('en-US', { month: 'long', timeZone: 'UTC' }),
           new Date(NaN).toLocaleString(),
           matchMedia('(prefers-reduced-motion: reduce)').matches,
         ].join('|');`,
      ]),
      { reducedMotion: true },
    );
    expect(output(host)).toBe('1\u202f234,50\u00a0€|50\u00a0%|17/12/2026|décembre|Invalid Date|true');
  });

  it('freezes the request interface', async () => {
    const { host } = await startPage(
      page('<p id="out"></p>', [
        `kelvo.self.patch = () => 'pris';
         try { kelvo = {}; } catch (e) {}
         document.getElementById('out').textContent = [Object.isFrozen(kelvo), Object.isFrozen(kelvo.self), typeof kelvo.self.patch({}).then].join(',');`,
      ]),
    );
    expect(output(host)).toBe('true,true,function');
  });
});

describe('the worker’s messages', () => {
  it('loads and sets up the engine before any start, once, and hands it what came while it loaded', async () => {
    const host = new FakeHost();
    let loads = 0;
    const handle = serveEngine(
      async () => {
        loads += 1;
        return quickjs();
      },
      host,
      () => ({ dom: DOM_SCRIPT, kit: null }),
    );
    const document = page('<button id="go">go</button><p id="out"></p>', [
      'document.getElementById("go").addEventListener("click", () => { document.getElementById("out").textContent = "cliqué"; });',
    ]);
    expect(loads).toBe(1);
    expect(host.posted).toEqual([]);
    handle({ kind: 'start', document, reducedMotion: false });
    handle({ kind: 'start', document, reducedMotion: false });
    handle({ kind: 'event', event: { id: 1, type: 'click', trusted: true, seq: 1, fields: [] } });
    await vi.waitFor(() => expect(host.frames()).toHaveLength(2), UNTIL_SEEN);
    expect(loads).toBe(1);
    expect(host.posted[0]).toEqual({ kind: 'loaded' });
    expect(output(host)).toBe('cliqué');
  });

  it('says so when the engine cannot load', async () => {
    const host = new FakeHost();
    const handle = serveEngine(() => Promise.reject(new Error('404')), host, () => ({ dom: '', kit: null }));
    handle({ kind: 'start', document: page(''), reducedMotion: false });
    await vi.waitFor(() =>
      expect(host.posted).toEqual([
        { kind: 'error', message: 'Le moteur du contenu interactif ne peut pas démarrer.', diagnostic: { phase: 'initialization' } },
      ]),
      UNTIL_SEEN,
    );
  });
});
