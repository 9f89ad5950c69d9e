import { afterAll, afterEach, beforeAll, describe, expect, it, onTestFinished } from 'vitest';
import { launchChromium, SANDBOXED_FRAMES_IN_PAGE_PROCESS, type LaunchedChromium } from './chromium';
import { mountFrames, recordingServer, type FrameMessage, type MountedFrames, type RecordingServer, type TreeNode } from './interactive-frames';

let chromium: LaunchedChromium;
let server: RecordingServer;
let mounted: MountedFrames | undefined;

beforeAll(async () => {
  server = await recordingServer();
  chromium = await launchChromium();
});
afterAll(async () => {
  await chromium?.close();
  await server?.close();
});
afterEach(async () => {
  await mounted?.page.close();
  mounted = undefined;
  server.requests.length = 0;
});

async function mount(options: Parameters<typeof mountFrames>[2] = {}): Promise<MountedFrames> {
  mounted = await mountFrames(chromium, server, options);
  return mounted;
}

function frame(tree: TreeNode[], seq = 0, actions: unknown[] = []): FrameMessage {
  return { tree, actions, seq };
}

const STOPPED = 'Le rendu du contenu interactif a été arrêté.';

describe('patching the page tree', () => {
  it('skips scripts and images with their children, and drops event handler attributes', async () => {
    const frames = await mount();
    await frames.send(
      frame([
        {
          id: 1,
          tag: 'div',
          attrs: [['onclick', 'parent.parent.postMessage("script-ran", "*")'], ['data-state', 'ok'], ['class', 'panel']],
          children: [
            { id: 2, tag: 'script', children: [{ id: 3, text: 'parent.parent.postMessage("script-ran", "*")' }] },
            { id: 4, tag: 'img', attrs: [['src', `${server.url}/picture.png`]], children: [{ id: 5, tag: 'span', children: [{ id: 6, text: 'dans l’image' }] }] },
            { id: 7, tag: 'p', children: [{ id: 8, text: 'Bonjour' }] },
          ],
        },
      ]),
    );
    await frames.waitForPainted(1);
    expect(await frames.rootHtml()).toBe('<div data-state="ok" class="panel"><p>Bonjour</p></div>');
    await frames.inner.locator('.panel').click();
    expect(await frames.page.evaluate(() => (window as { scriptRan?: boolean }).scriptRan)).toBeUndefined();
    expect(server.requests).toEqual([]);
  });

  it.each<[string, TreeNode, string]>([
    ['an input of type file keeps its other attributes, not its type', { id: 1, tag: 'input', attrs: [['type', 'file'], ['name', 'piece'], ['required', '']] }, '<input name="piece" required="">'],
    ['an allowed input type stays', { id: 1, tag: 'input', attrs: [['type', 'date'], ['name', 'jour']] }, '<input type="date" name="jour">'],
    ['a form never gets a name', { id: 1, tag: 'form', attrs: [['name', 'body'], ['id', 'visite']] }, '<form id="visite"></form>'],
    ['attribute names are matched in lower case', { id: 1, tag: 'DIV', attrs: [['CLASS', 'notice'], ['OnMouseOver', 'x()'], ['data-Etat', 'ok'], ['data-x_y', 'x']] }, '<div class="notice" data-etat="ok"></div>'],
    ['an element that is not allowed is skipped at any depth', { id: 1, tag: 'section', children: [{ id: 2, tag: 'iframe' }, { id: 3, tag: 'svg', children: [{ id: 4, text: 'x' }] }, { id: 5, text: 'reste' }] }, '<section>reste</section>'],
  ])('%s', async (_, node, html) => {
    const frames = await mount();
    await frames.send(frame([node]));
    await frames.waitForPainted(1);
    expect(await frames.rootHtml()).toBe(html);
  });

  it('reuses and moves the nodes of the same ids, replaces a node whose tag changed, and removes the rest', async () => {
    const frames = await mount();
    const item = (id: number, text: string): TreeNode => ({ id, tag: 'li', children: [{ id: id * 10, text }] });
    await frames.send(frame([{ id: 1, tag: 'ul', children: [item(2, 'un'), item(3, 'deux'), item(4, 'trois')] }, { id: 5, tag: 'p', children: [{ id: 6, text: 'fin' }] }]));
    await frames.waitForPainted(1);
    const renderer = await frames.renderer();
    await renderer.evaluate(() => {
      for (const element of Array.from(document.querySelectorAll('li, p'))) (element as unknown as { mark: string }).mark = element.textContent!;
    });

    await frames.send(frame([{ id: 1, tag: 'ul', children: [item(4, 'trois'), item(2, 'UN')] }, { id: 5, tag: 'div', children: [{ id: 6, text: 'fin' }] }]));
    await frames.waitForPainted(2);
    expect(await frames.rootHtml()).toBe('<ul><li>trois</li><li>UN</li></ul><div>fin</div>');
    const marks = await renderer.evaluate(() =>
      Array.from(document.querySelectorAll('li, #interactive-root > div'), (element) => (element as unknown as { mark?: string }).mark ?? null),
    );
    expect(marks).toEqual(['trois', 'un', null]);
  });

  it('sets a field’s custom validity from its attribute instead of writing it', async () => {
    const frames = await mount();
    await frames.send(frame([{ id: 1, tag: 'input', attrs: [['data-custom-validity', 'Trop long']], value: '' }]));
    await frames.waitForPainted(1);
    const renderer = await frames.renderer();
    expect(await renderer.evaluate(() => document.querySelector('input')!.validationMessage)).toBe('Trop long');
    expect(await frames.rootHtml()).toBe('<input>');
    await frames.send(frame([{ id: 1, tag: 'input', attrs: [], value: '' }]));
    await frames.waitForPainted(2);
    expect(await renderer.evaluate(() => document.querySelector('input')!.validity.valid)).toBe(true);
  });

  it('draws a frame given as the engine’s JSON text like the same frame as an object', async () => {
    const frames = await mount();
    const tree: TreeNode[] = [{ id: 1, tag: 'p', attrs: [['class', 'notice']], children: [{ id: 2, text: 'Texte' }] }];
    await frames.page.evaluate((text) => (window as unknown as { port: MessagePort }).port.postMessage({ kind: 'frame', frame: text }), JSON.stringify(frame(tree)));
    await frames.waitForPainted(1);
    expect(await frames.rootHtml()).toBe('<p class="notice">Texte</p>');
  });

  it('draws the frames sent before it was ready, in order', async () => {
    const frames = await mount({ early: [frame([{ id: 1, text: 'un' }]), frame([{ id: 1, text: 'deux' }])] });
    await frames.waitForPainted(2);
    expect(await frames.rootHtml()).toBe('deux');
  });
});

describe('a frame it cannot trust stops rendering for good', () => {
  const deep = (depth: number): TreeNode => (depth === 1 ? { id: depth, tag: 'div' } : { id: depth, tag: 'div', children: [deep(depth - 1)] });
  const many = (count: number): TreeNode[] => Array.from({ length: count }, (_, index) => ({ id: index + 1, text: 'x' }));
  const attributes = (count: number): [string, string][] => Array.from({ length: count }, (_, index) => [`data-a${index}`, 'x']);

  it.each<[string, unknown, string]>([
    ['frame text that is not JSON', '{"tree": [', 'Invalid DOM tree'],
    ['frame text above the engine’s limit', JSON.stringify({ tree: [{ id: 1, text: 'x'.repeat(520_001) }], actions: [], seq: 0 }), 'Render quota exceeded'],
  ])('%s', async (_, text, detail) => {
    const frames = await mount();
    await frames.page.evaluate((text) => (window as unknown as { port: MessagePort }).port.postMessage({ kind: 'frame', frame: text }), text);
    const error = await frames.waitForReport((report) => report.kind === 'error');
    expect(error).toEqual({ kind: 'error', message: STOPPED, detail });
  });

  it.each<[string, FrameMessage[], string]>([
    ['the 61st frame in a second', Array.from({ length: 61 }, () => frame([{ id: 1, text: 'x' }])), 'Render quota exceeded'],
    ['65 actions in a frame', [frame([], 0, Array.from({ length: 65 }, () => ({ kind: 'focus', id: 1 })))], 'Render quota exceeded'],
    ['actions that are not a list', [{ tree: [], actions: {}, seq: 0 }], 'Render quota exceeded'],
    ['a tree that is not a list', [{ tree: {}, actions: [], seq: 0 }], 'Invalid DOM tree'],
    ['a tree deeper than 40', [frame([deep(41)])], 'Invalid DOM tree'],
    ['an id used twice', [frame([{ id: 1, text: 'a' }, { id: 1, text: 'b' }])], 'Invalid DOM identity'],
    ['an id that is not a safe integer', [frame([{ id: 2 ** 53, text: 'a' }])], 'Invalid DOM identity'],
    ['a 4001st node', [frame(many(4001))], 'Invalid DOM identity'],
    ['41 attributes', [frame([{ id: 1, tag: 'div', attrs: attributes(41) }])], 'Invalid attributes'],
    ['an attribute value above 16 000 characters', [frame([{ id: 1, tag: 'div', attrs: [['title', 'x'.repeat(16001)]] }])], 'Invalid attribute'],
    ['an attribute value that is not text', [{ tree: [{ id: 1, tag: 'div', attrs: [['title', 5]] }], actions: [], seq: 0 }], 'Invalid attribute'],
  ])('%s', async (_, sent, detail) => {
    const frames = await mount();
    await frames.send(...sent);
    const error = await frames.waitForReport((report) => report.kind === 'error');
    expect(error).toEqual({ kind: 'error', message: STOPPED, detail });
    const painted = (await frames.reports()).filter((report) => report.kind === 'painted').length;
    await frames.send(frame([{ id: 1, text: 'encore' }]));
    await frames.page.waitForTimeout(100);
    expect((await frames.reports()).filter((report) => report.kind === 'painted')).toHaveLength(painted);
    expect((await frames.reports()).filter((report) => report.kind === 'error')).toHaveLength(1);
  });

  it('accepts a tree of 4000 nodes at depth 40', async () => {
    const frames = await mount();
    await frames.send(frame([deep(40)]), frame(many(4000)));
    await frames.waitForPainted(2);
    expect((await frames.reports()).some((report) => report.kind === 'error')).toBe(false);
  });
});

describe('typing while the page computes', () => {
  const field = (value: string): TreeNode => ({ id: 1, tag: 'form', children: [{ id: 2, tag: 'input', attrs: [['id', 'lieu'], ['aria-label', 'Lieu']], value }] });

  it('keeps typed text against an older frame, and takes the page’s later value, even an empty one', async () => {
    const frames = await mount();
    await frames.send(frame([field('')]));
    await frames.waitForPainted(1);
    const input = frames.inner.getByRole('textbox', { name: 'Lieu' });
    await input.pressSequentially('Visite à Lyon');
    await frames.waitForReport((report) => report.event?.seq === 13);
    const events = (await frames.reports()).filter((report) => report.kind === 'event').map((report) => report.event!);
    expect(events.map((event) => event.seq)).toEqual(Array.from({ length: 13 }, (_, index) => index + 1));
    expect(events.at(-1)).toEqual({ id: 2, type: 'input', trusted: true, seq: 13, fields: [{ id: 2, value: 'Visite à Lyon', checked: false }] });

    // The page answers the fifth key: the user has typed since.
    await frames.send(frame([field('Visit')], 5));
    await frames.waitForPainted(2);
    await expect.poll(() => input.inputValue()).toBe('Visite à Lyon');

    // The page clears the field after seeing every key.
    await frames.send(frame([field('')], 13));
    await frames.waitForPainted(3);
    expect(await input.inputValue()).toBe('');

    await frames.send(frame([field('Lyon')], 13));
    await frames.waitForPainted(4);
    expect(await input.inputValue()).toBe('Lyon');
  });

  it('checks and unchecks a box from the checked attribute, unless the frame is older than the click', async () => {
    const frames = await mount();
    const box = (checked: boolean): TreeNode => ({ id: 1, tag: 'input', attrs: [['type', 'checkbox'], ['aria-label', 'Urgent'], ...(checked ? ([['checked', '']] as [string, string][]) : [])], value: 'on' });
    await frames.send(frame([box(true)]));
    await frames.waitForPainted(1);
    const checkbox = frames.inner.getByRole('checkbox', { name: 'Urgent' });
    expect(await checkbox.isChecked()).toBe(true);
    await checkbox.click();
    expect(await checkbox.isChecked()).toBe(false);
    await frames.send(frame([box(true)], 0));
    await frames.waitForPainted(2);
    expect(await checkbox.isChecked()).toBe(false);
    const seq = Math.max(...(await frames.reports()).filter((report) => report.kind === 'event').map((report) => report.event!.seq));
    await frames.send(frame([box(true)], seq));
    await frames.waitForPainted(3);
    expect(await checkbox.isChecked()).toBe(true);
  });
});

describe('events sent back', () => {
  it('sends a click and a submit with every field, and never navigates', async () => {
    const frames = await mount();
    await frames.send(
      frame([
        {
          id: 1,
          tag: 'form',
          children: [
            { id: 2, tag: 'input', attrs: [['aria-label', 'Ville']], value: 'Lyon' },
            { id: 3, tag: 'select', attrs: [['aria-label', 'Type']], value: 'b', children: [{ id: 4, tag: 'option', attrs: [['value', 'a']], children: [{ id: 5, text: 'A' }] }, { id: 6, tag: 'option', attrs: [['value', 'b']], children: [{ id: 7, text: 'B' }] }] },
            { id: 8, tag: 'button', children: [{ id: 9, text: 'Enregistrer' }] },
          ],
        },
      ]),
    );
    await frames.waitForPainted(1);
    await frames.inner.getByRole('button', { name: 'Enregistrer' }).click();
    const submit = await frames.waitForReport((report) => report.event?.type === 'submit');
    const events = (await frames.reports()).filter((report) => report.kind === 'event').map((report) => report.event!);
    expect(events.map((event) => [event.type, event.id, event.seq])).toEqual([
      ['click', 8, 1],
      ['submit', 1, 2],
    ]);
    expect(submit.event!.fields).toEqual([
      { id: 2, value: 'Lyon', checked: false },
      { id: 3, value: 'b', checked: false },
    ]);
    expect(await frames.rootHtml()).toContain('Enregistrer');
    expect(server.requests).toEqual([]);
  });

  it('does not let a page take the focus or show validation before the user has touched the frame', async () => {
    const frames = await mount();
    const tree: TreeNode[] = [
      { id: 1, tag: 'input', attrs: [['aria-label', 'Nom'], ['required', '']], value: '' },
      { id: 2, tag: 'button', attrs: [['type', 'button']], children: [{ id: 3, text: 'Ailleurs' }] },
    ];
    await frames.send(frame(tree, 0, [{ kind: 'focus', id: 1 }]));
    await frames.waitForPainted(1);
    const renderer = await frames.renderer();
    expect(await renderer.evaluate(() => document.activeElement?.localName)).toBe('body');

    await frames.inner.getByRole('button', { name: 'Ailleurs' }).click();
    await frames.send(frame(tree, 1, [{ kind: 'focus', id: 1 }, { kind: 'validate', id: 1 }]));
    await frames.waitForPainted(2);
    expect(await renderer.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Nom');
    // Validation fires `invalid`, which goes back to the page.
    await frames.waitForReport((report) => report.event?.type === 'invalid' && report.event.id === 1);
  });
});

describe('height', () => {
  it.each([
    ['a small page at the least height', '<p>', 20, '80px', (height: number) => height === 80],
    ['a page of 40 000 px held at 30 000 px, its height passed on to the web client', '<div>', 40000, '30000px', (height: number) => height >= 40000],
  ])('%s', async (_, __, pixels, shown, reported) => {
    const frames = await mount();
    await frames.send(frame([{ id: 1, tag: 'div', attrs: [['style', `height:${pixels}px`]] }]));
    await frames.waitForReport((report) => report.kind === 'height' && reported(report.height!));
    await expect.poll(() => frames.rendererHeight()).toBe(shown);
  });

  it('reports its height when the handshake comes after it first measured its page', async () => {
    // The renderer frame hears the relay's handshake three frames late: it has drawn and measured its empty
    // page (the least height) by then, as on a busy machine. The delay must be in place before the renderer's
    // script runs, so its frame stays in the page's process.
    const inPageProcess = await launchChromium([SANDBOXED_FRAMES_IN_PAGE_PROCESS]);
    onTestFinished(() => inPageProcess.close());
    const frames = await mountFrames(inPageProcess, server, {
      beforeMount: async (page) => {
        await page.addInitScript(() => {
          if (window.parent === window || window.parent === window.top) return;
          const listen = window.addEventListener.bind(window);
          window.addEventListener = ((type: string, listener: EventListener, options?: AddEventListenerOptions) => {
            if (type !== 'message') return listen(type, listener, options);
            const late = (event: Event) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => listener(event))));
            return listen(type, late, options);
          }) as typeof window.addEventListener;
        });
      },
    });
    await frames.waitForReport((report) => report.kind === 'height' && report.height === 80);
  });
});

describe('the handshakes', () => {
  it('answers only the first handshake from its parent, and loads only the first renderer page', async () => {
    const frames = await mount();
    await frames.page.evaluate(() => {
      const outer = document.querySelector('iframe')!.contentWindow!;
      const second = new MessageChannel();
      (window as unknown as { second: unknown[] }).second = [];
      second.port1.onmessage = (event) => (window as unknown as { second: unknown[] }).second.push(event.data);
      outer.postMessage('kelvo:interactive', '*', [second.port2]);
      second.port1.postMessage({ kind: 'page', page: '<!doctype html><div id="interactive-root">intrus</div>' });
      second.port1.postMessage({ kind: 'frame', frame: { tree: [{ id: 1, text: 'intrus' }], actions: [], seq: 0 } });
      (window as unknown as { port: MessagePort }).port.postMessage({ kind: 'page', page: '<!doctype html><div id="interactive-root">remplacé</div>' });
    });
    await frames.send(frame([{ id: 1, text: 'hôte' }]));
    await frames.waitForPainted(1);
    await frames.page.waitForTimeout(100);
    expect(await frames.rootHtml()).toBe('hôte');
    expect(await frames.page.evaluate(() => (window as unknown as { second: unknown[] }).second)).toEqual([]);
    expect((await frames.reports()).filter((report) => report.kind === 'ready')).toHaveLength(1);
  });
});

describe('what a page cannot make the frames do', () => {
  it('loads nothing and runs no script from its style sheet', async () => {
    const css = [
      `@import url("${server.url}/imported.css");`,
      `.visite { background-image: url("${server.url}/background.png"); }`,
      `.lieu { background: url(image://logo); list-style-image: url('${server.url}/puce.png'); }`,
      `@font-face { font-family: Distante; src: url("${server.url}/font.woff2"); } .visite { font-family: Distante; }`,
      `</style><script>parent.parent.postMessage('script-ran', '*')</script><style>`,
      `</STYLE><img src="${server.url}/escaped.png" onerror="parent.parent.postMessage('script-ran', '*')">`,
    ].join('\n');
    const frames = await mount({ css });
    await frames.send(frame([{ id: 1, tag: 'div', attrs: [['class', 'visite']], children: [{ id: 2, tag: 'ul', attrs: [['class', 'lieu']], children: [{ id: 3, tag: 'li', children: [{ id: 4, text: 'Lyon' }] }] }] }]));
    await frames.waitForPainted(1);
    await frames.page.waitForTimeout(300);
    expect(server.requests).toEqual([]);
    expect(await frames.page.evaluate(() => (window as { scriptRan?: boolean }).scriptRan)).toBeUndefined();
    const renderer = await frames.renderer();
    expect(await renderer.evaluate(() => document.querySelectorAll('script:not([nonce]), img').length)).toBe(0);
  });

  it('draws with the web client’s theme and the embedded fonts', async () => {
    const frames = await mount({ theme: 'dark' });
    await frames.send(frame([{ id: 1, tag: 'p', children: [{ id: 2, text: 'Bonsoir' }] }]));
    await frames.waitForPainted(1);
    const renderer = await frames.renderer();
    const look = await renderer.evaluate(async () => {
      await document.fonts.ready;
      const root = document.getElementById('interactive-root')!;
      await document.fonts.load('14px "IBM Plex Sans"');
      return { theme: document.documentElement.dataset.theme, colour: getComputedStyle(root).color, plex: document.fonts.check('14px "IBM Plex Sans"') };
    });
    expect(look).toEqual({ theme: 'dark', colour: 'rgb(245, 245, 244)', plex: true });
    expect(server.requests).toEqual([]);
  });
});

describe('charts', () => {
  const host: TreeNode = { id: 1, tag: 'div', attrs: [['class', 'chart']] };
  const init = { kind: 'chart', id: 1, op: 'init' };
  const bars = { xAxis: { type: 'category', data: ['janv.', 'févr.'] }, yAxis: { type: 'value' }, series: [{ type: 'bar', data: [12, 30] }] };

  it('draws a chart on a canvas, drops option keys it does not allow, and keeps the chart across frames', async () => {
    const frames = await mount();
    await frames.send(frame([host], 0, [init, { kind: 'chart', id: 1, op: 'option', options: { ...bars, toolbox: { feature: { saveAsImage: {} } } } }]));
    await frames.waitForPainted(1);
    const renderer = await frames.renderer();
    await renderer.waitForFunction(() => document.querySelector('.chart canvas') !== null);
    await frames.send(frame([host], 0, [{ kind: 'chart', id: 1, op: 'resize' }]));
    await frames.waitForPainted(2);
    expect(await renderer.evaluate(() => document.querySelectorAll('.chart canvas').length)).toBe(1);
    expect((await frames.reports()).some((report) => report.kind === 'error')).toBe(false);

    // What the chart library draws has no id: a click on it is not the page's event.
    await frames.inner.locator('.chart canvas').click();
    await frames.page.waitForTimeout(100);
    expect((await frames.reports()).some((report) => report.kind === 'event')).toBe(false);

    await frames.send(frame([], 0));
    await frames.waitForPainted(3);
    expect(await frames.rootHtml()).toBe('');
  });

  it.each([
    ['animates', 'no-preference', true],
    ['never animates when the user asked for reduced motion', 'reduce', false],
  ] as const)('themes the chart with the series colours and %s', async (_, reducedMotion, animation) => {
    const frames = await mount({ beforeMount: (page) => page.emulateMedia({ reducedMotion }) });
    await frames.send(frame([host], 0, [init, { kind: 'chart', id: 1, op: 'option', options: bars }]));
    await frames.waitForPainted(1);
    const renderer = await frames.renderer();
    const option = await renderer.evaluate(() => {
      const chart = (window as unknown as { echarts: { getInstanceByDom(element: Element): { getOption(): any } } }).echarts.getInstanceByDom(document.querySelector('.chart')!);
      const option = chart.getOption();
      return { colours: option.color.slice(0, 3), animation: option.animation, tooltip: option.tooltip[0], aria: option.aria.enabled, french: option.aria.label.general.withoutTitle };
    });
    // --serie-01, --serie-09 and --serie-05 of the light theme.
    expect(option.colours).toEqual(['rgb(224, 92, 75)', 'rgb(42, 156, 178)', 'rgb(155, 177, 62)']);
    expect(option.animation).toBe(animation);
    expect(option.tooltip).toMatchObject({ renderMode: 'richText', confine: true });
    expect(option.aria).toBe(true);
    // The chart describes itself in French.
    expect(option.french).toBe("C'est une carte");
  });

  it.each<[string, unknown, string]>([
    ['a series of a type not allowed', { series: [{ type: 'scatter', data: [[1, 2]] }] }, 'Chart type is not allowed'],
    ['a single series of a type not allowed', { series: { type: 'map' } }, 'Chart type is not allowed'],
    ['a picture as a symbol', { series: [{ type: 'line', symbol: 'IMAGE://logo', data: [1] }] }, 'Chart image is not allowed'],
    ['a link in a title', { title: { text: 'Ventes', link: 'https://example.org' }, series: [] }, 'Chart resource is not allowed'],
    ['a background picture', { series: [{ type: 'bar', data: [1], itemStyle: { color: { image: 'x' } } }] }, 'Chart resource is not allowed'],
    ['a list of tooltips', { tooltip: [{}], series: [] }, 'Chart tooltip must be an object'],
    ['more than 2000 values in a list', { series: [{ type: 'bar', data: Array.from({ length: 2001 }, () => 1) }] }, 'Chart data too large'],
    ['options nested deeper than 24', { series: [{ type: 'bar', data: [1] }], grid: JSON.parse(`${'{"a":'.repeat(25)}1${'}'.repeat(25)}`) }, 'Chart options too deep'],
    ['options above 128 000 characters', { series: [{ type: 'bar', data: [1], name: 'x'.repeat(128001) }] }, 'Chart options too large'],
    ['a series not allowed in a media option', { media: [{ option: { series: [{ type: 'scatter' }] } }] }, 'Chart type is not allowed'],
  ])('stops on %s', async (_, options, detail) => {
    const frames = await mount();
    await frames.send(frame([host], 0, [init, { kind: 'chart', id: 1, op: 'option', options }]));
    const error = await frames.waitForReport((report) => report.kind === 'error');
    expect(error).toEqual({ kind: 'error', message: STOPPED, detail });
  });

  it('stops at the 13th chart', async () => {
    const frames = await mount();
    const hosts: TreeNode[] = Array.from({ length: 13 }, (_, index) => ({ id: index + 1, tag: 'div', attrs: [['class', 'chart']] }));
    await frames.send(frame(hosts.slice(0, 12), 0, hosts.slice(0, 12).map((node) => ({ kind: 'chart', id: node.id, op: 'init' }))));
    await frames.waitForPainted(1);
    await frames.send(frame(hosts, 0, [{ kind: 'chart', id: 13, op: 'init' }]));
    const error = await frames.waitForReport((report) => report.kind === 'error');
    expect(error.detail).toBe('Too many charts');
  });
});
