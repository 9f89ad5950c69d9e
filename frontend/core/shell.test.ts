import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createElement, type MouseEvent as ReactMouseEvent } from 'react';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import bridge from '../../src/shell/scripts/bridge.json';
import {
  cancelOAuthWait,
  detectShell,
  downloadPlatform,
  dragMayHoldFiles,
  filesOfDrop,
  installExternalLinks,
  openExternal,
  openOAuthConsent,
  openUrl,
  reportCallListenerReady,
  sendFromCallWindow,
  takeDesktopSsoReturn,
  toggleMobileView,
  type ShellBridge,
} from './shell';

const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

/** A stand-in for the shell's page bridge that records calls and answers from a table. */
function installShell(answers: Record<string, () => Promise<unknown>> = {}) {
  const calls: Array<[string, Record<string, unknown> | undefined]> = [];
  const fake: ShellBridge = {
    invoke(command, args) {
      calls.push([command, args]);
      return answers[command]?.() ?? Promise.resolve(null);
    },
  };
  (window as unknown as Record<string, unknown>)[bridge.global] = fake;
  return calls;
}

const refusal = (text: string) => () => Promise.reject(new Error(text));

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[bridge.global];
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('where the page runs', () => {
  it.each([
    ['a Mac instance window', true, MAC, '#home', { shellWindow: true, desktopShell: true, backdropBlur: true }],
    ['a Mac instance window without fragment', true, MAC, '', { shellWindow: true, desktopShell: true, backdropBlur: true }],
    ['the call panel', true, MAC, '#call', { shellWindow: true, desktopShell: false, backdropBlur: true }],
    ['the call panel in voice mode', true, MAC, '#call/voice', { shellWindow: true, desktopShell: false, backdropBlur: true }],
    ['a Linux shell window, which keeps its own title bar and may draw no blur', true, LINUX, '#home',
      { shellWindow: true, desktopShell: false, backdropBlur: false }],
    ['a browser on a Mac', false, MAC, '#home', { shellWindow: false, desktopShell: false, backdropBlur: true }],
    ['a browser on Linux', false, LINUX, '#home', { shellWindow: false, desktopShell: false, backdropBlur: true }],
  ])('%s', (_, hasBridge, userAgent, hash, expected) => {
    expect(detectShell(hasBridge, userAgent, hash)).toEqual(expected);
  });
});

describe('commands inside the shell', () => {
  it('passes the shell’s refusal of an OAuth consent to the caller', async () => {
    const calls = installShell({ open_oauth: refusal('adresse refusée : seul https est autorisé') });
    await expect(openOAuthConsent('http://idp.example/consent')).rejects.toThrow('adresse refusée : seul https est autorisé');
    expect(calls).toEqual([['open_oauth', { url: 'http://idp.example/consent' }]]);
  });

  it('passes a refused call-panel text to the caller, who keeps it', async () => {
    const calls = installShell({ send_from_call: refusal('page pas prête') });
    await expect(sendFromCallWindow('Résume ma journée')).rejects.toThrow('page pas prête');
    expect(calls).toEqual([['send_from_call', { text: 'Résume ma journée' }]]);
  });

  it('tells the shell the call listener is attached, without an argument, and swallows a refusal', async () => {
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    const calls = installShell({ call_listener_ready: refusal('Command call_listener_ready not found') });
    reportCallListenerReady();
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off('unhandledRejection', unhandled);
    expect(calls).toEqual([['call_listener_ready', undefined]]);
    expect(unhandled).not.toHaveBeenCalled();
  });

  it('cancels the OAuth wait and toggles the phone layout, swallowing a refusal of the latter', async () => {
    const calls = installShell({ toggle_mobile_view: refusal('non') });
    await cancelOAuthWait();
    toggleMobileView();
    await Promise.resolve();
    expect(calls).toEqual([['cancel_oauth_wait', undefined], ['toggle_mobile_view', undefined]]);
  });

  it.each<[string, () => Promise<unknown>, string | null]>([
    ['a kept return', () => Promise.resolve('sso_code=abc'), 'sso_code=abc'],
    ['nothing kept', () => Promise.resolve(null), null],
    ['an answer that is not text', () => Promise.resolve(42), null],
    ['a failed call', refusal('oups'), null],
  ])('takes a kept single sign-on return: %s', async (_, answer, expected) => {
    installShell({ take_sso_return: answer });
    await expect(takeDesktopSsoReturn()).resolves.toBe(expected);
  });

  it('hands outside URLs to the opener facility and reports it did, even when the opener refuses', async () => {
    const calls = installShell({ [`${bridge.pluginPrefix}opener${bridge.pluginSeparator}open_url`]: refusal('Not allowed') });
    expect(openExternal('https://example.org/a')).toBe(true);
    await Promise.resolve();
    expect(calls).toEqual([['plugin:opener|open_url', { url: 'https://example.org/a' }]]);
  });
});

describe('commands outside the shell', () => {
  it('degrade to doing nothing, and report that no outside program was asked', async () => {
    expect(openExternal('https://example.org/')).toBe(false);
    await expect(openOAuthConsent('https://idp.example/')).resolves.toBeUndefined();
    await expect(cancelOAuthWait()).resolves.toBeUndefined();
    await expect(sendFromCallWindow('bonjour')).resolves.toBeUndefined();
    await expect(takeDesktopSsoReturn()).resolves.toBeNull();
    expect(() => toggleMobileView()).not.toThrow();
    expect(() => reportCallListenerReady()).not.toThrow();
  });
});

describe('openUrl', () => {
  it.each([
    ['https://example.org/a b', 'https://example.org/a%20b'],
    ['HTTPS://Example.org/', 'https://example.org/'],
    ['mailto:ana@example.org', 'mailto:ana@example.org'],
    ['tel:+33123456789', 'tel:+33123456789'],
    ['sms:+33612345678', 'sms:+33612345678'],
    ['geo:48.85,2.35', 'geo:48.85,2.35'],
    ['maps:?q=Paris', 'maps:?q=Paris'],
  ])('inside the shell hands %s to the opener as %s', (url, opened) => {
    const calls = installShell();
    openUrl(url);
    expect(calls).toEqual([['plugin:opener|open_url', { url: opened }]]);
  });

  it.each(['javascript:alert(1)', 'JavaScript:alert(1)', 'file:///etc/passwd', 'data:text/html,<b>x</b>', 'ftp://example.org/', 'kelvo://node/k', '/relative', 'pas une adresse'])(
    'drops %s inside and outside the shell',
    (url) => {
      const calls = installShell();
      const open = vi.spyOn(window, 'open').mockReturnValue(null);
      const assign = vi.fn();
      openUrl(url);
      delete (window as unknown as Record<string, unknown>)[bridge.global];
      vi.stubGlobal('location', { ...window.location, assign });
      openUrl(url);
      expect(calls).toEqual([]);
      expect(open).not.toHaveBeenCalled();
      expect(assign).not.toHaveBeenCalled();
    },
  );

  it('outside the shell opens web pages in a new tab without opener and moves the page for other schemes', () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const assign = vi.fn();
    vi.stubGlobal('location', { ...window.location, assign });
    openUrl('https://example.org/');
    openUrl('mailto:ana@example.org');
    expect(open).toHaveBeenCalledExactlyOnceWith('https://example.org/', '_blank', 'noopener,noreferrer');
    expect(assign).toHaveBeenCalledExactlyOnceWith('mailto:ana@example.org');
  });
});

describe('downloadPlatform', () => {
  it.each<[string, number, string | null]>([
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 5, 'android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', 5, 'ios'],
    ['Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', 5, 'ios'],
    [MAC, 5, 'ios'],
    [MAC, 0, 'mac'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 0, 'windows'],
    [LINUX, 0, null],
  ])('%s with %i touch points gives %s', (userAgent, touchPoints, expected) => {
    expect(downloadPlatform(userAgent, touchPoints)).toBe(expected);
  });
});

describe('links to other sites', () => {
  let remove: () => void;
  let defaultPrevented: boolean | undefined;
  let open: ReturnType<typeof vi.spyOn>;

  function leftToBrowser(event: Event) {
    defaultPrevented = event.defaultPrevented;
    event.preventDefault(); // jsdom cannot navigate
  }

  beforeEach(() => {
    remove = installExternalLinks();
    defaultPrevented = undefined;
    open = vi.spyOn(window, 'open').mockReturnValue(null);
    document.addEventListener('click', leftToBrowser);
  });
  afterEach(() => {
    cleanup();
    remove();
    document.removeEventListener('click', leftToBrowser);
    document.body.innerHTML = '';
  });

  function click(html: string, init: MouseEventInit = {}) {
    document.body.innerHTML = html;
    const target = document.querySelector('[data-target]') ?? document.querySelector('a')!;
    target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ...init }));
  }

  it.each<[string, string, MouseEventInit, boolean]>([
    ['a plain click on a web link', '<a href="https://example.org/">x</a>', {}, true],
    ['a click on a child of the link', '<a href="https://example.org/"><span data-target>x</span></a>', {}, true],
    ['a shift-click', '<a href="https://example.org/">x</a>', { shiftKey: true }, false],
    ['a command-click', '<a href="https://example.org/">x</a>', { metaKey: true }, false],
    ['an option-click on a mail link', '<a href="mailto:ana@example.org">x</a>', { altKey: true }, false],
    ['a link of the page’s own origin', `<a href="${location.origin}/#tasks">x</a>`, {}, false],
    ['a fragment link', '<a href="#tasks">x</a>', {}, false],
    ['a link in an editable region', '<div contenteditable="true"><a href="https://example.org/">x</a></div>', {}, false],
    ['a link of another scheme', '<a href="ftp://example.org/">x</a>', {}, false],
  ])('in a browser, %s leaves the page through openUrl: %s', (_, html, init, handled) => {
    click(html, init);
    expect(defaultPrevented).toBe(handled);
    expect(open).toHaveBeenCalledTimes(handled ? 1 : 0);
  });

  it.each<[string, string, MouseEventInit, boolean]>([
    ['a plain click', '<a href="https://example.org/">x</a>', {}, true],
    ['a shift-click', '<a href="https://example.org/">x</a>', { shiftKey: true }, true],
    ['a control-click on a phone link', '<a href="tel:+33123">x</a>', { ctrlKey: true }, true],
    ['a link in an editable region', '<div contenteditable="true"><a href="https://example.org/">x</a></div>', {}, false],
  ])('inside the shell, %s goes to the system browser: %s', (_, html, init, handled) => {
    const calls = installShell();
    click(html, init);
    expect(defaultPrevented).toBe(handled);
    expect(calls.length).toBe(handled ? 1 : 0);
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    ['in a browser', false],
    ['inside the shell', true],
  ])('%s, a component that opens its outside link itself opens it once', async (_, inShell) => {
    const calls = inShell ? installShell() : [];
    const user = userEvent.setup();
    const onClick = (event: ReactMouseEvent) => {
      event.preventDefault();
      openUrl('https://example.org/aide');
    };
    render(createElement('a', { href: 'https://example.org/aide', onClick }, 'Aide'));
    await user.click(screen.getByRole('link', { name: 'Aide' }));
    expect(calls.length + open.mock.calls.length).toBe(1);
  });
});

describe('files of a drop', () => {
  const transfer = (types: string[], files: File[] = []) => ({ types, files: files as unknown as FileList });
  // The shell's local origin: each handed address serves its file once.
  const serve = (files: Record<string, BlobPart>) =>
    vi.spyOn(globalThis, 'fetch').mockImplementation(async (input) => {
      const content = files[String(input)];
      delete files[String(input)];
      if (content === undefined) throw new TypeError('Load failed');
      return { ok: true, blob: async () => new Blob([content]) } as unknown as Response;
    });

  it.each([
    ['a browser drag of files', false, ['Files'], true],
    ['a browser drag of a link', false, ['text/uri-list', 'text/html'], false],
    ['a file manager’s drag in the shell', true, ['text/uri-list', 'text/html'], true],
    ['a text drag in the shell', true, ['text/plain'], false],
  ])('%s may hold files: %s', (_, inShell, types, expected) => {
    if (inShell) installShell();
    expect(dragMayHoldFiles(transfer(types))).toBe(expected);
  });

  it('reads the files the shell hands for a drop that brought none, part after part, with their type and refusals', async () => {
    const part = (id: string) => `kelvo-app://localhost/.dropped/${id}`;
    const read = serve({ [part('a1')]: new Uint8Array([0x25, 0x50, 0x44, 0x46]), [part('a2')]: new Uint8Array([0x00, 0xff, 0x0a]) });
    const calls = installShell({
      take_dropped_files: async () => [
        { name: 'devis laiton.pdf', type: 'application/pdf', size: 7, parts: [part('a1'), part('a2')] },
        { name: 'photos', error: 'Un dossier ne se dépose pas : déposez les fichiers qu’il contient.' },
        { name: 'vide', type: '', size: 0, parts: [] },
        { name: 'déplacé.txt', type: 'text/plain', size: 3, parts: [part('c1')] },
        { name: 42, parts: [part('d1')] },
        { name: 'ancien', data: 'AA==' },
      ],
    });
    const { files, refused } = await filesOfDrop(transfer(['text/uri-list', 'text/html']));
    expect(calls).toEqual([['take_dropped_files', undefined]]);
    // One part at a time: each asked for once the one before has come.
    expect(read.mock.calls.map(([url]) => url)).toEqual([part('a1'), part('a2'), part('c1')]);
    expect(files.map((file) => [file.name, file.type, file.size])).toEqual([
      ['devis laiton.pdf', 'application/pdf', 7],
      ['vide', '', 0],
    ]);
    expect([...new Uint8Array(await files[0]!.arrayBuffer())]).toEqual([0x25, 0x50, 0x44, 0x46, 0x00, 0xff, 0x0a]);
    expect(refused).toEqual([
      { name: 'photos', message: '« photos » : Un dossier ne se dépose pas : déposez les fichiers qu’il contient.' },
      // Gone since the shell handed it: read as the shell reads a file it cannot.
      { name: 'déplacé.txt', message: '« déplacé.txt » : Le fichier n’a pas pu être lu.' },
    ]);
  });

  it('asks the shell nothing when the drop brought its files, outside the shell, or for a drag of no URIs', async () => {
    const own = new File(['a'], 'a.txt');
    expect(await filesOfDrop(transfer(['text/uri-list'], []))).toEqual({ files: [], refused: [] });
    const calls = installShell({ take_dropped_files: async () => [{ name: 'x', size: 1, parts: ['kelvo-app://localhost/.dropped/01'] }] });
    expect((await filesOfDrop(transfer(['Files', 'text/uri-list'], [own]))).files).toEqual([own]);
    expect(await filesOfDrop(transfer(['text/plain']))).toEqual({ files: [], refused: [] });
    expect(calls).toEqual([]);
  });

  it('a refusal of the shell deposits nothing', async () => {
    installShell({ take_dropped_files: refusal('Command take_dropped_files not found') });
    expect(await filesOfDrop(transfer(['text/uri-list']))).toEqual({ files: [], refused: [] });
  });
});
