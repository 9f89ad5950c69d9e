import { afterEach, describe, expect, it, vi } from 'vitest';
import { installPreloadReload, PRELOAD_ERROR_EVENT, PRELOAD_RELOAD_KEY } from './preloadReload';
import { installYbug, type FeedbackWidgetSettings } from './ybug';

afterEach(() => {
  vi.restoreAllMocks();
  sessionStorage.clear();
  document.head.querySelectorAll('script').forEach((script) => script.remove());
  delete window.ybug_settings;
  window.history.replaceState(null, '', '/');
});

/** A window whose reload is recorded, with the page's real session storage. */
function fakeWindow(storage: Storage = sessionStorage) {
  const target = new EventTarget();
  const reload = vi.fn();
  const win = Object.assign(target, { sessionStorage: storage, location: { reload } }) as unknown as Window;
  return { win, reload };
}

function preloadError(win: Window): boolean {
  const event = new Event(PRELOAD_ERROR_EVENT, { cancelable: true });
  win.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('reload after a failed module load', () => {
  it.each([
    ['two failures 5 s apart', 5_000, 1],
    ['two failures 11 s apart', 11_000, 2],
    ['two failures exactly 10 s apart', 10_000, 2],
  ])('%s reload %i time(s)', (_case, gap, reloads) => {
    let now = 1_000_000;
    const { win, reload } = fakeWindow();
    installPreloadReload(win, () => now);
    expect(preloadError(win)).toBe(true);
    now += gap;
    const cancelled = preloadError(win);
    expect(reload).toHaveBeenCalledTimes(reloads);
    // A failure that is not turned into a reload reaches the caller.
    expect(cancelled).toBe(reloads === 2);
    expect(sessionStorage.getItem(PRELOAD_RELOAD_KEY)).toBe(String(reloads === 2 ? now : 1_000_000));
  });

  it('reads the time of a reload made by an earlier load of the page', () => {
    sessionStorage.setItem(PRELOAD_RELOAD_KEY, '995000');
    const { win, reload } = fakeWindow();
    installPreloadReload(win, () => 1_000_000);
    expect(preloadError(win)).toBe(false);
    expect(reload).not.toHaveBeenCalled();
  });

  it('does nothing when the session storage refuses', () => {
    const refusing = { getItem: () => { throw new DOMException('denied', 'SecurityError'); } } as unknown as Storage;
    const { win, reload } = fakeWindow(refusing);
    installPreloadReload(win);
    expect(preloadError(win)).toBe(false);
    expect(reload).not.toHaveBeenCalled();
  });
});

describe('feedback widget', () => {
  const SETTINGS: FeedbackWidgetSettings = {
    project: 'abcdefghij0123456789',
    host: 'widget.ybug.io',
    integrity: 'sha384-oqVuAfXRKap7fdgcCY5uykM6+R9GqQ8K/uxy9rx7HNQlGYl1kPzQho1wx4JwY8wC',
  };

  it('loads the button script with its pinned hash, in CORS mode, without referrer', () => {
    const script = installYbug(SETTINGS);
    expect(script).not.toBeNull();
    expect(document.head.lastElementChild).toBe(script);
    expect(script!.src).toBe('https://widget.ybug.io/button/abcdefghij0123456789.js');
    expect(script!.async).toBe(true);
    expect(script!.integrity).toBe(SETTINGS.integrity);
    expect(script!.crossOrigin).toBe('anonymous');
    expect(script!.referrerPolicy).toBe('no-referrer');
    expect(window.ybug_settings).toEqual({ id: 'abcdefghij0123456789' });
  });

  it.each([
    ['no project named', { ...SETTINGS, project: '' }, '/'],
    ['a project of the wrong shape', { ...SETTINGS, project: 'abc"><script>' }, '/'],
    ['no pinned hash', { ...SETTINGS, integrity: '' }, '/'],
    ['a hash of an unknown kind', { ...SETTINGS, integrity: 'md5-abc' }, '/'],
    ['a host with a path', { ...SETTINGS, host: 'evil.example/x' }, '/'],
    ['the call window', SETTINGS, '/#call'],
    ['the call window in voice mode', SETTINGS, '/#call/voice'],
    ['a sign-in secret in the fragment', SETTINGS, '/connexion#secret=abcdefghijklmnopqrstuvwxyz'],
  ])('stays out with %s', (_case, settings, address) => {
    window.history.replaceState(null, '', address);
    expect(installYbug(settings)).toBeNull();
    expect(document.head.querySelector('script')).toBeNull();
    expect(window.ybug_settings).toBeUndefined();
  });

  it('stays out of the mobile apps', () => {
    vi.stubGlobal('Capacitor', {});
    expect(installYbug(SETTINGS)).toBeNull();
    expect(document.head.querySelector('script')).toBeNull();
    vi.unstubAllGlobals();
  });

  it('never loads with the build settings of this repository', () => {
    expect(installYbug()).toBeNull();
  });
});
