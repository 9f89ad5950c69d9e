// A module loaded on demand that fails to load (a new version was deployed, the network dropped) reloads the
// page once; a second failure within the window is left to the caller, so a broken build never loops.

export const PRELOAD_RELOAD_KEY = 'preload-reload-at';
export const PRELOAD_RELOAD_WINDOW_MS = 10_000;
/** The bundler's loader raises this cancellable event on the window for every failed module or dependency. */
export const PRELOAD_ERROR_EVENT = 'vite:preloadError';

export function installPreloadReload(win: Window = window, now: () => number = Date.now): () => void {
  const onPreloadError = (event: Event) => {
    try {
      const last = Number(win.sessionStorage.getItem(PRELOAD_RELOAD_KEY));
      if (Number.isFinite(last) && now() - last < PRELOAD_RELOAD_WINDOW_MS) return;
      win.sessionStorage.setItem(PRELOAD_RELOAD_KEY, String(now()));
    } catch {
      return;
    }
    event.preventDefault();
    win.location.reload();
  };
  win.addEventListener(PRELOAD_ERROR_EVENT, onPreloadError);
  return () => win.removeEventListener(PRELOAD_ERROR_EVENT, onPreloadError);
}
