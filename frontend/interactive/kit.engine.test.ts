// @vitest-environment node
// The page kit where pages call it: in the real engine (QuickJS-ng over linkedom), saving through the page's
// requests and recording chart options for the renderer.
import { describe, expect, it } from 'vitest';
import { FERLOW_KIT_SCRIPT } from './kit';
import { FakeHost, page, startPage } from '../../tests/support/engine';
import type { FrameNode } from './protocol';

type Element = Extract<FrameNode, { tag: string }>;

function find(nodes: FrameNode[], test: (node: Element) => boolean): Element | null {
  for (const node of nodes) {
    if ('text' in node) continue;
    if (test(node)) return node;
    const found = find(node.children, test);
    if (found) return found;
  }
  return null;
}

function byId(host: FakeHost, id: string): Element {
  const found = find(host.lastFrame().tree, (node) => node.attrs.some(([name, value]) => name === 'id' && value === id));
  if (!found) throw new Error(`no element #${id}`);
  return found;
}

function textOf(nodes: FrameNode[]): string {
  return nodes.map((node) => ('text' in node ? node.text : textOf(node.children))).join('');
}

const attribute = (node: Element, name: string) => node.attrs.find(([attribute]) => attribute === name)?.[1] ?? null;

const VISIT_FORM = page(
  `<form id="visite">
     <input id="lieu" name="lieu" required>
     <button id="enregistrer">Enregistrer</button>
     <p id="etat" class="status"></p>
   </form>`,
  [
    `const form = document.getElementById('visite');
     let version = 3;
     const saving = Ferlow.form(form, document.getElementById('etat'), {
       reload: () => kelvo.self.read().then((note) => { version = note.version; form.elements.lieu.value = note.lieu; }),
     });
     form.addEventListener('submit', () => {
       saving.save(() => kelvo.self.patch({ lieu: form.elements.lieu.value }, { ifVersion: version }).then((saved) => { version = saved.version; }));
     });`,
  ],
);

async function visitForm() {
  const started = await startPage(VISIT_FORM, { kit: FERLOW_KIT_SCRIPT });
  const { engine, host } = started;
  let seq = 0;
  /** A person's event on the element of that id (or frame node id), with the field as typed. */
  const act = (target: string | number, type: 'input' | 'click' | 'submit', lieu?: string) => {
    const field = byId(host, 'lieu');
    seq += 1;
    const id = typeof target === 'number' ? target : byId(host, target).id;
    engine.event({ id, type, trusted: true, seq, fields: [{ id: field.id, value: lieu ?? field.value ?? '', checked: false }] });
  };
  const status = () => byId(host, 'etat');
  return { ...started, act, status, statusText: () => textOf(status().children) };
}

describe('a saving form in the engine', () => {
  it('saves once from the submit, locks the form meanwhile, and says it is saved', async () => {
    const { engine, host, act, status, statusText } = await visitForm();
    expect(attribute(status(), 'role')).toBe('status');

    act('lieu', 'input', 'Visite à Lyon');
    expect(statusText()).toBe('Des modifications restent à enregistrer.');
    act('visite', 'submit');
    const [patch] = host.requests();
    expect(patch).toMatchObject({ method: 'self.patch', args: { changes: { lieu: 'Visite à Lyon' }, ifVersion: 3 }, seq: 2 });
    expect(attribute(byId(host, 'visite'), 'inert')).toBe('');
    expect(attribute(byId(host, 'visite'), 'aria-busy')).toBe('true');
    expect(textOf(byId(host, 'enregistrer').children)).toBe('Enregistrement…');
    expect(statusText()).toBe('Enregistrement en cours…');

    engine.response({ id: patch!.id, result: { version: 4 } });
    expect(statusText()).toBe('Enregistré.');
    expect(attribute(status(), 'data-state')).toBe('saved');
    expect(attribute(byId(host, 'visite'), 'inert')).toBeNull();
    expect(textOf(byId(host, 'enregistrer').children)).toBe('Enregistrer');
    expect(host.errors()).toEqual([]);
  });

  it('keeps a conflict while the person types, and reloads when asked', async () => {
    const { engine, host, act, status, statusText } = await visitForm();
    act('lieu', 'input', 'Visite à Lyon');
    act('visite', 'submit');
    engine.response({ id: host.requests()[0]!.id, error: { code: 'CONFLICT', message: 'Version périmée.' } });
    expect(attribute(status(), 'data-state')).toBe('conflict');
    const reload = find(status().children, (node) => node.tag === 'button')!;
    expect(textOf(reload.children)).toBe('Recharger les données');

    act('lieu', 'input', 'Visite à Lyon nord');
    expect(attribute(status(), 'data-state')).toBe('conflict');

    act(reload.id, 'click');
    const read = host.requests().at(-1)!;
    expect(read.method).toBe('self.read');
    engine.response({ id: read.id, result: { version: 5, lieu: 'Lyon' } });
    expect(statusText()).toBe('Données rechargées.');
    expect(byId(host, 'lieu').value).toBe('Lyon');
    expect(host.errors()).toEqual([]);
  });
});

describe('a chart in the engine', () => {
  it.each([
    ['animates', false, true],
    ['does not animate when the person asked for reduced motion', true, false],
  ])('records themed options for the renderer and %s', async (_, reducedMotion, animation) => {
    const { host } = await startPage(
      page('<div id="ventes" class="chart"></div>', [
        `Ferlow.chart(document.getElementById('ventes')).setOption({ series: [{ type: 'bar', data: [1200, 3000] }], tooltip: { trigger: 'axis' } });`,
      ]),
      { kit: FERLOW_KIT_SCRIPT, reducedMotion },
    );
    const id = byId(host, 'ventes').id;
    expect(host.errors()).toEqual([]);
    expect(host.lastFrame().actions).toEqual([
      { kind: 'chart', id, op: 'init' },
      {
        kind: 'chart',
        id,
        op: 'option',
        options: {
          series: [{ type: 'bar', data: [1200, 3000] }],
          tooltip: { trigger: 'axis', renderMode: 'richText', confine: true },
          animation,
          aria: { enabled: true },
        },
      },
      // Once the fonts are ready (at once here), the chart fits its box again.
      { kind: 'chart', id, op: 'resize' },
    ]);
    // The colour probe leaves nothing behind.
    expect(byId(host, 'ventes').children).toEqual([]);
  });

  it('stops on a formatter function, naming its option', async () => {
    const { host } = await startPage(
      page('<div id="ventes" class="chart"></div>', [
        `Ferlow.chart(document.getElementById('ventes')).setOption({ series: [{ type: 'bar', data: [1] }], tooltip: { formatter: (value) => value + ' €' } });`,
      ]),
      { kit: FERLOW_KIT_SCRIPT },
    );
    expect(host.errors()).toMatchObject([
      { message: 'Les options graphiques doivent être des valeurs JSON.', diagnostic: { code: 'INVALID_CHART_OPTIONS', optionPath: 'tooltip.formatter' } },
    ]);
  });
});
