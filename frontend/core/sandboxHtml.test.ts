import { afterEach, describe, expect, it, vi } from 'vitest';
import { sandboxHtml, type SandboxOptions } from './sandboxHtml';

const NARROW = '<style>@media(max-width:1179px){main{min-width:0}}</style>';
const MARGIN = '<style>@page{margin:16mm}</style>';

describe('styles added to the page', () => {
  it.each<[string, string, SandboxOptions, string[], string[]]>([
    ['a page shown on screen', '<p>x</p>', {}, [NARROW], [MARGIN, '@layer kelvo-print']],
    ['a printable page', '<p>x</p>', { print: true }, [NARROW, MARGIN, '@layer kelvo-print{@media print{body *{max-width:100%}}}'], []],
    ['a printable page with its own margins', '<style>@PAGE { margin: 0 }</style>', { print: true }, [NARROW, '@layer kelvo-print'], [MARGIN]],
  ])('%s', (_, html, options, present, absent) => {
    const page = sandboxHtml(html, options);
    expect(page.startsWith(html)).toBe(true);
    for (const text of present) expect(page).toContain(text);
    for (const text of absent) expect(page).not.toContain(text);
    expect(page).not.toContain('__KELVO_ARGS__');
  });
});

interface Page {
  win: Window & typeof globalThis;
  doc: Document;
  messages: unknown[];
  /** Whether the last click reached the end of its path with its default action prevented. */
  prevented(): boolean | undefined;
}

/** Loads the page with its kit into a frame of the test document; the kit posts to this document. */
function mount(body: string, options: SandboxOptions = {}): Page {
  const frame = document.createElement('iframe');
  document.body.append(frame);
  const win = frame.contentWindow as Window & typeof globalThis;
  const doc = frame.contentDocument!;
  const page = sandboxHtml(body, options);
  const script = /<script>([\s\S]*)<\/script>$/.exec(page)![1]!;
  doc.body.innerHTML = body;
  const element = doc.createElement('script');
  element.textContent = script;
  doc.head.append(element);
  const messages: unknown[] = [];
  window.addEventListener('message', (event) => messages.push(event.data));
  let prevented: boolean | undefined;
  win.addEventListener('click', (event) => {
    prevented = event.defaultPrevented;
    event.preventDefault(); // jsdom cannot navigate
  });
  return { win, doc, messages, prevented: () => prevented };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('links in the page', () => {
  const open = (href: string) => [{ type: 'kelvo:open-link', href }];
  // The last column: whether the click's default action ends up prevented (by the kit or the page);
  // links left alone are stopped by the frame's sandbox.
  it.each<[string, string, unknown[], boolean]>([
    ['a web link', '<a href="https://example.org/a">x</a>', open('https://example.org/a'), true],
    ['a web link written in capitals with blanks', '<a href="  HTTP://Example.org/  ">x</a>', open('HTTP://Example.org/'), true],
    ['a click inside a link', '<a href="mailto:ana@example.org"><b id="inner">x</b></a>', open('mailto:ana@example.org'), true],
    ['a document link', '<a href="kelvo://node/conversation/k1">x</a>', open('kelvo://node/conversation/k1'), true],
    ['a phone link', '<a href="tel:+33123">x</a>', open('tel:+33123'), true],
    ['a link of another scheme', '<a href="ftp://example.org/">x</a>', [], false],
    ['a relative link', '<a href="autre.html">x</a>', [], false],
    ['a link the page handles itself', '<a href="https://example.org/" onclick="event.preventDefault()">x</a>', [], true],
  ])('%s', async (_, body, expected, prevented) => {
    const page = mount(body);
    (page.doc.getElementById('inner') ?? page.doc.querySelector('a')!).dispatchEvent(
      new page.win.MouseEvent('click', { bubbles: true, cancelable: true }),
    );
    await settle();
    expect(page.messages).toEqual(expected);
    expect(page.prevented()).toBe(prevented);
  });
});

describe('anchors in the page', () => {
  function anchors(options: SandboxOptions) {
    const page = mount(
      '<a href="#r%C3%A9sum%C3%A9">1</a><a href="#plan">2</a><a href="#">3</a><a href="#%E0%A4%A">4</a>' +
        '<h2 id="résumé">R</h2><a name="plan">P</a><h2 id="%E0%A4%A">Q</h2>',
      options,
    );
    const scrolled: string[] = [];
    page.win.Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this.id || this.getAttribute('name')!);
    };
    page.win.scrollTo = (() => scrolled.push('top')) as typeof window.scrollTo;
    for (const link of page.doc.querySelectorAll('a[href]')) {
      link.dispatchEvent(new page.win.MouseEvent('click', { bubbles: true, cancelable: true }));
      expect(page.prevented()).toBe(true);
    }
    return { page, scrolled };
  }

  it('scroll to the element named by the decoded anchor, by id, then by name, or to the top', async () => {
    const { page, scrolled } = anchors({});
    await settle();
    expect(scrolled).toEqual(['résumé', 'plan', 'top', '%E0%A4%A']);
    expect(page.messages).toEqual([]);
  });

  it('do nothing when scrolling is off, and the frame stays on its page', () => {
    const { scrolled } = anchors({ scroll: false });
    expect(scrolled).toEqual([]);
  });
});

describe('keyboard shortcuts', () => {
  it.each<[string, KeyboardEventInit, unknown[]]>([
    ['Ctrl + k', { key: 'k', ctrlKey: true }, [{ type: 'kelvo:shortcut', mode: 'search' }]],
    ['Cmd + K', { key: 'K', metaKey: true }, [{ type: 'kelvo:shortcut', mode: 'search' }]],
    ['Cmd + n', { key: 'n', metaKey: true }, [{ type: 'kelvo:shortcut', mode: 'discuss' }]],
    ['Cmd + Ctrl + K', { key: 'k', metaKey: true, ctrlKey: true }, []],
    ['K alone', { key: 'k' }, []],
    ['Ctrl + J', { key: 'j', ctrlKey: true }, []],
  ])('%s', async (_, init, expected) => {
    const page = mount('<p>x</p>');
    const event = new page.win.KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    page.doc.body.dispatchEvent(event);
    await settle();
    expect(page.messages).toEqual(expected);
    expect(event.defaultPrevented).toBe(expected.length > 0);
  });
});

describe('printing', () => {
  it.each([
    [true, 1],
    [false, 0],
  ])('with print %s, the parent’s kelvo:print prints %i time', async (print, times) => {
    const page = mount('<p>x</p>', { print });
    const printed = vi.fn();
    page.win.print = printed;
    page.win.postMessage('kelvo:print', '*');
    page.win.postMessage({ type: 'kelvo:print' }, '*');
    await settle();
    expect(printed).toHaveBeenCalledTimes(times);
  });
});
