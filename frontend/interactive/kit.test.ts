import { afterEach, describe, expect, it, vi } from 'vitest';
import { FERLOW_KIT_SCRIPT } from './kit';
import { UNTIL_SEEN } from '../../tests/support/waits';

interface FormKit {
  setState(state: string, message?: string): void;
  dirty(): void;
  save(action: () => unknown): Promise<boolean>;
  loading(message?: string): void;
  ready(message?: string): void;
  destroy(): void;
}
interface ChartKit {
  setOption(options: unknown): void;
  resize(): void;
  dispose(): void;
}
type PageWindow = Window &
  typeof globalThis & {
    Ferlow: { form(form: Element, status: Element, options?: { reload?: () => unknown }): FormKit; chart(element: Element): ChartKit };
    echarts?: unknown;
  };

const FORM = `
  <form id="form" data-saved-message="Visite enregistrée.">
    <input id="place" name="place" required>
    <input id="agree" name="agree" type="checkbox">
    <div class="actions"><button id="save">Enregistrer</button><button type="button" id="other">Annuler</button></div>
    <p id="status"></p>
  </form>`;

/** A fresh page (its own window) with the kit loaded, as the renderer frame has it. */
function page(body: string, setUp: (win: PageWindow) => void = () => {}): { win: PageWindow; doc: Document } {
  const frame = document.createElement('iframe');
  document.body.append(frame);
  const win = frame.contentWindow as PageWindow;
  const doc = frame.contentDocument!;
  doc.body.innerHTML = body;
  setUp(win);
  const script = doc.createElement('script');
  script.textContent = FERLOW_KIT_SCRIPT;
  doc.head.append(script);
  return { win, doc };
}

afterEach(() => {
  document.body.innerHTML = '';
});

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

function formPage(options?: { reload?: () => unknown }) {
  const { win, doc } = page(FORM);
  const form = doc.getElementById('form')!;
  const status = doc.getElementById('status')!;
  const place = doc.getElementById('place') as HTMLInputElement;
  place.value = 'Visite à Lyon';
  const kit = win.Ferlow.form(form, status, options);
  const type = (text: string) => {
    place.value = text;
    place.dispatchEvent(new win.Event('input', { bubbles: true }));
  };
  const reloadButton = () => Array.from(status.querySelectorAll('button')).find((b) => b.textContent === 'Recharger les données');
  return { win, doc, form, status, place, kit, type, reloadButton, save: doc.getElementById('save')!, other: doc.getElementById('other')! };
}

describe('the kit global', () => {
  it('is frozen and cannot be replaced by a page', () => {
    const { win } = page('');
    expect(Object.isFrozen(win.Ferlow)).toBe(true);
    const original = win.Ferlow;
    expect(() => {
      'use strict';
      (win as { Ferlow: unknown }).Ferlow = {};
    }).toThrow(TypeError);
    expect(win.Ferlow).toBe(original);
  });
});

describe('a saving form', () => {
  it('announces its status politely', () => {
    const { status } = formPage();
    expect(status.getAttribute('role')).toBe('status');
    expect(status.getAttribute('aria-live')).toBe('polite');
  });

  it('locks while saving, runs a second quick save not at all, and reports the saved message', async () => {
    const { kit, form, status, save, other } = formPage();
    const pending = deferred();
    const action = vi.fn(() => pending.promise);

    const first = kit.save(action);
    const second = await kit.save(action);

    expect(second).toBe(false);
    expect(action).toHaveBeenCalledTimes(1);
    expect(form.hasAttribute('inert')).toBe(true);
    expect(form.getAttribute('aria-busy')).toBe('true');
    expect(save.textContent).toBe('Enregistrement…');
    expect(other.textContent).toBe('Annuler');
    expect(status.getAttribute('data-state')).toBe('saving');
    expect(status.textContent).toBe('Enregistrement en cours…');

    pending.resolve();
    expect(await first).toBe(true);
    expect(form.hasAttribute('inert')).toBe(false);
    expect(form.hasAttribute('aria-busy')).toBe(false);
    expect(save.textContent).toBe('Enregistrer');
    expect(status.getAttribute('data-state')).toBe('saved');
    expect(status.classList.contains('saved')).toBe(true);
    expect(status.textContent).toBe('Visite enregistrée.');
  });

  it('says "Enregistré." when the form gives no saved message', async () => {
    const { kit, form, status } = formPage();
    form.removeAttribute('data-saved-message');
    expect(await kit.save(async () => {})).toBe(true);
    expect(status.textContent).toBe('Enregistré.');
  });

  it('keeps a label the action gave the submit button', async () => {
    const { kit, save } = formPage();
    await kit.save(async () => {
      save.textContent = 'Mettre à jour';
    });
    expect(save.textContent).toBe('Mettre à jour');
  });

  it.each([
    [
      'a conflict',
      Object.assign(new Error('409'), { code: 'CONFLICT' }),
      'conflict',
      'Ce document a changé depuis votre lecture. Vos saisies sont conservées ; aucune donnée n’a été écrasée.',
    ],
    [
      'a refusal with its message',
      Object.assign(new Error('Vous ne pouvez pas modifier ce document.'), { code: 'FORBIDDEN' }),
      'error',
      'Vous ne pouvez pas modifier ce document. Vos saisies sont conservées.',
    ],
    ['a failure without a message', { code: 'NETWORK' }, 'error', 'L’enregistrement n’est pas disponible. Vos saisies sont conservées.'],
    ['a thrown value that is not an error', 'oops', 'error', 'L’enregistrement n’est pas disponible. Vos saisies sont conservées.'],
  ])('reports %s, unlocks and gives back the button label', async (_, error, state, text) => {
    const { kit, form, status, save, reloadButton } = formPage();
    expect(await kit.save(() => Promise.reject(error))).toBe(false);
    expect(status.getAttribute('data-state')).toBe(state);
    expect(status.classList.contains('error')).toBe(true);
    expect(status.classList.contains('saved')).toBe(false);
    expect(status.textContent).toBe(text);
    expect(form.hasAttribute('inert')).toBe(false);
    expect(save.textContent).toBe('Enregistrer');
    // Without a reload function a conflict offers nothing to press.
    expect(reloadButton()).toBeUndefined();
  });

  it('offers a reload after a conflict, keeps the conflict while the user types, and reloads on demand', async () => {
    const loaded = deferred();
    const reload = vi.fn(() => loaded.promise);
    const { kit, form, status, type, reloadButton } = formPage({ reload });
    await kit.save(() => Promise.reject(Object.assign(new Error('409'), { code: 'CONFLICT' })));

    const button = reloadButton();
    expect(button).toBeDefined();
    expect(button!.getAttribute('type')).toBe('button');
    expect(button!.classList.contains('button')).toBe(true);

    type('Visite à Lille');
    expect(status.getAttribute('data-state')).toBe('conflict');
    expect(reloadButton()).toBeDefined();
    expect(reload).not.toHaveBeenCalled();

    button!.click();
    expect(reload).toHaveBeenCalledTimes(1);
    expect(status.getAttribute('data-state')).toBe('loading');
    expect(status.textContent).toBe('Lecture des données…');
    expect(form.hasAttribute('inert')).toBe(true);

    loaded.resolve();
    await vi.waitFor(() => expect(status.getAttribute('data-state')).toBe('ready'), UNTIL_SEEN);
    expect(status.textContent).toBe('Données rechargées.');
    expect(form.hasAttribute('inert')).toBe(false);
  });

  it.each([
    ['its message', new Error('Le document est archivé.'), 'Le document est archivé. Vos saisies sont conservées.'],
    ['the default text', {}, 'La lecture n’est pas disponible. Vos saisies sont conservées.'],
  ])('stays in conflict with %s when the reload fails', async (_, error, text) => {
    const { kit, form, status, reloadButton } = formPage({ reload: () => Promise.reject(error) });
    kit.setState('conflict', 'Ce document a changé.');
    reloadButton()!.click();
    // The status reads the message, then offers the reload button again.
    await vi.waitFor(() => expect(status.firstChild?.textContent).toBe(text), UNTIL_SEEN);
    expect(status.getAttribute('data-state')).toBe('conflict');
    expect(form.hasAttribute('inert')).toBe(false);
    expect(reloadButton()).toBeDefined();
  });

  it('turns a conflict into pending changes when the page cannot reload', async () => {
    const { kit, status, type } = formPage();
    await kit.save(() => Promise.reject(Object.assign(new Error('409'), { code: 'CONFLICT' })));
    type('Visite à Lille');
    expect(status.getAttribute('data-state')).toBe('pending');
    expect(status.textContent).toBe('Des modifications restent à enregistrer.');
    expect(status.classList.contains('error')).toBe(false);
  });

  it('refuses to save an invalid form, marks the field, and clears the mark once it is valid', async () => {
    const { kit, status, place, type } = formPage();
    place.value = '';
    const action = vi.fn(async () => {});
    expect(await kit.save(action)).toBe(false);
    expect(action).not.toHaveBeenCalled();
    expect(place.getAttribute('aria-invalid')).toBe('true');
    expect(status.getAttribute('data-state')).toBe('error');
    expect(status.textContent).toBe('Vérifiez les champs avant d’enregistrer. Vos saisies sont conservées.');

    type('Visite à Lyon');
    expect(place.hasAttribute('aria-invalid')).toBe(false);
    expect(status.getAttribute('data-state')).toBe('pending');
  });

  it('keeps a field marked while it is still invalid', () => {
    const { status, place, type } = formPage();
    place.setAttribute('aria-invalid', 'true');
    type('');
    expect(place.getAttribute('aria-invalid')).toBe('true');
    expect(status.getAttribute('data-state')).toBe('pending');
  });

  it('locks while loading, refuses to save then, and unlocks when ready', async () => {
    const { kit, form, status, type } = formPage();
    kit.loading();
    expect(status.getAttribute('data-state')).toBe('loading');
    expect(status.textContent).toBe('Lecture des données…');
    expect(form.hasAttribute('inert')).toBe(true);
    expect(await kit.save(async () => {})).toBe(false);
    type('x');
    expect(status.getAttribute('data-state')).toBe('loading');

    kit.ready();
    expect(status.getAttribute('data-state')).toBe('ready');
    expect(status.textContent).toBe('Prêt à être enregistré.');
    expect(form.hasAttribute('inert')).toBe(false);
    expect(form.hasAttribute('aria-busy')).toBe(false);
  });

  it('leaves fields the page disabled as they are', async () => {
    const { kit, place } = formPage();
    place.disabled = true;
    await kit.save(async () => {});
    expect(place.disabled).toBe(true);
    place.disabled = false;
    await kit.save(async () => {});
    expect(place.disabled).toBe(false);
  });

  it('never lets a submit navigate', () => {
    const { win, form } = formPage();
    const submit = new win.Event('submit', { bubbles: true, cancelable: true });
    form.dispatchEvent(submit);
    expect(submit.defaultPrevented).toBe(true);
  });

  it('does nothing once destroyed', async () => {
    const { kit, form, status, type } = formPage();
    kit.loading();
    kit.destroy();
    expect(form.hasAttribute('inert')).toBe(false);
    const action = vi.fn(async () => {});
    expect(await kit.save(action)).toBe(false);
    expect(action).not.toHaveBeenCalled();
    kit.setState('saved', 'Enregistré.');
    type('x');
    expect(status.getAttribute('data-state')).toBe('loading');
  });

  it('rejects a state it does not know', () => {
    const { kit } = formPage();
    expect(() => kit.setState('done')).toThrow('Unknown form state: done');
  });
});

describe('a themed chart', () => {
  // jsdom does not resolve custom properties: each token reads as a colour named after it.
  const TOKEN_COLOURS: Record<string, string> = {
    '--serie-01': 'rgb(1, 0, 0)',
    '--serie-09': 'rgb(9, 0, 0)',
    '--serie-05': 'rgb(5, 0, 0)',
    '--serie-13': 'rgb(13, 0, 0)',
    '--serie-03': 'rgb(3, 0, 0)',
    '--serie-11': 'rgb(11, 0, 0)',
    '--serie-07': 'rgb(7, 0, 0)',
    '--serie-15': 'rgb(15, 0, 0)',
    '--text-secondary': 'rgb(92, 92, 87)',
    '--chart-axis': 'rgb(195, 194, 183)',
    '--chart-grid': 'rgb(225, 224, 217)',
    '--text-primary': 'rgb(28, 28, 26)',
    '--surface-card': 'rgb(255, 255, 255)',
  };

  function chartPage({ reducedMotion = false } = {}) {
    const instance = { setOption: vi.fn(), resize: vi.fn(), dispose: vi.fn() };
    const init = vi.fn((..._args: unknown[]) => instance);
    const { win, doc } = page('<div id="chart" class="chart" style="font-family: Plex"></div>', (win) => {
      win.echarts = { init };
      win.matchMedia = ((query: string) => ({ matches: reducedMotion && query === '(prefers-reduced-motion: reduce)' })) as never;
      const computed = win.getComputedStyle.bind(win);
      win.getComputedStyle = ((element: Element) => {
        const token = /var\((--[a-z0-9-]+)\)/.exec(element.getAttribute('style') ?? '')?.[1];
        if (token) return { color: TOKEN_COLOURS[token] ?? '' };
        return computed(element);
      }) as never;
    });
    const container = doc.getElementById('chart')!;
    const chart = win.Ferlow.chart(container);
    return { win, container, chart, init, instance };
  }

  it('draws on the canvas in French with the themed palette, and leaves no probe behind', () => {
    const { container, init } = chartPage();
    expect(init).toHaveBeenCalledTimes(1);
    const [element, theme, options] = init.mock.calls[0]! as [Element, Record<string, any>, unknown];
    expect(element).toBe(container);
    expect(options).toEqual({ renderer: 'canvas', locale: 'FR' });
    expect(theme.color).toEqual(['rgb(1, 0, 0)', 'rgb(9, 0, 0)', 'rgb(5, 0, 0)', 'rgb(13, 0, 0)', 'rgb(3, 0, 0)', 'rgb(11, 0, 0)', 'rgb(7, 0, 0)', 'rgb(15, 0, 0)']);
    expect(theme.backgroundColor).toBe('transparent');
    expect(theme.textStyle).toEqual({ color: 'rgb(28, 28, 26)', fontFamily: 'Plex' });
    expect(theme.valueAxis.splitLine.lineStyle.color).toBe('rgb(225, 224, 217)');
    expect(theme.valueAxis.axisTick.show).toBe(false);
    expect(theme.categoryAxis.splitLine.show).toBe(false);
    expect(theme.categoryAxis.axisLine.lineStyle.color).toBe('rgb(195, 194, 183)');
    expect(theme.legend.textStyle.color).toBe('rgb(92, 92, 87)');
    expect(theme.tooltip.backgroundColor).toBe('rgb(255, 255, 255)');
    expect(container.children).toHaveLength(0);
  });

  it.each([
    [3000, '3\u202f000'],
    [1234.5, '1\u202f234,5'],
    [-0.25, '-0,25'],
    ['mars', 'mars'],
    [Number.NaN, Number.NaN],
  ])('writes the value %s on value axes and in tooltips as %s', (value, written) => {
    const { init } = chartPage();
    const theme = init.mock.calls[0]![1] as Record<string, any>;
    expect(theme.valueAxis.axisLabel.formatter(value)).toEqual(written);
    expect(theme.tooltip.valueFormatter(value)).toEqual(written);
  });

  it.each([
    ['animates by default', false, {}, true],
    ['keeps an animation the page turned off', false, { animation: false }, false],
    ['never animates when the user asked for reduced motion', true, { animation: true }, false],
  ])('%s', (_, reducedMotion, options, animation) => {
    const { chart, instance } = chartPage({ reducedMotion });
    chart.setOption(options);
    expect(instance.setOption).toHaveBeenCalledWith(expect.objectContaining({ animation }), { notMerge: true });
  });

  it('keeps tooltips inside the chart as text and turns on the chart description', () => {
    const { chart, instance } = chartPage();
    const series = [{ type: 'bar', data: [1, 2] }];
    chart.setOption({ series, tooltip: { trigger: 'axis', renderMode: 'html' }, aria: { enabled: false, label: { description: 'Ventes' } } });
    const given = instance.setOption.mock.calls[0]![0];
    expect(given.series).toEqual(series);
    expect(given.tooltip).toEqual({ trigger: 'axis', renderMode: 'richText', confine: true });
    expect(given.aria).toEqual({ enabled: true, label: { description: 'Ventes' } });

    chart.setOption({ series });
    expect(instance.setOption.mock.calls[1]![0].tooltip).toEqual({ renderMode: 'richText', confine: true });
  });

  it('disposes once, on demand or when the page goes away, and then ignores options', () => {
    const first = chartPage();
    first.chart.dispose();
    first.chart.dispose();
    first.chart.setOption({ series: [] });
    first.chart.resize();
    expect(first.instance.dispose).toHaveBeenCalledTimes(1);
    expect(first.instance.setOption).not.toHaveBeenCalled();
    expect(first.instance.resize).not.toHaveBeenCalled();

    const second = chartPage();
    second.win.dispatchEvent(new second.win.Event('pagehide'));
    second.win.dispatchEvent(new second.win.Event('pagehide'));
    expect(second.instance.dispose).toHaveBeenCalledTimes(1);
  });

  it('resizes on demand while alive', () => {
    const { chart, instance } = chartPage();
    chart.resize();
    expect(instance.resize).toHaveBeenCalled();
  });
});
