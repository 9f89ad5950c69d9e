// Shows the company's news page once it is due, but only while the person is idle: never over typing, a
// dialog, a document being edited, the call panel or a capture.
import { useEffect, useRef } from 'react';
import type { AppContext } from '../core/app';
import { newsPageSetting, welcomeState } from '../core/data/admin';
import { isIdle, newsPage, pendingIntro } from '../core/startPages';

const RELOAD_EVERY_MS = 5 * 60_000;
const CHECK_EVERY_MS = 30_000;
const ACTIVITY_EVENTS = ['pointerdown', 'keydown', 'wheel', 'touchstart', 'hashchange'] as const;
const QUIET_ROUTES = new Set(['call', 'capture']);

type Facts = { welcomed_at?: string | null; news_seen_at?: string | null };

function later(a: string | null | undefined, b: string | null | undefined): string | null {
  if (!a) return b ?? null;
  if (!b) return a;
  return Date.parse(b) > Date.parse(a) ? b : a;
}

/** Text being typed: in a frame, or non-blank in a field or an editable element. */
export function isTyping(focused: Element | null): boolean {
  if (!focused) return false;
  if (focused.tagName === 'IFRAME') return true;
  if (focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement) return focused.value.trim() !== '';
  const editable = focused instanceof HTMLElement && (focused.isContentEditable || (focused.getAttribute('contenteditable') ?? 'false') !== 'false');
  return editable && (focused.textContent ?? '').trim() !== '';
}

export function useNewsOnIdle(app: AppContext, disabled: boolean): void {
  const current = useRef({ app, disabled });
  current.current = { app, disabled };
  const lastInput = useRef(Date.now());
  const lastShown = useRef<string | null>(null);
  const navigating = useRef(false);
  const reloading = useRef(false);
  const reloaded = useRef<{ news?: unknown; facts?: Facts | null }>({});

  useEffect(() => {
    const onActivity = () => {
      lastInput.current = Date.now();
    };

    const check = () => {
      const { app, disabled } = current.current;
      const { route, reference, me } = app;
      if (disabled || navigating.current || QUIET_ROUTES.has(route.screen)) return;
      const settings = 'news' in reloaded.current ? { ...reference.settings, 'company.news_page': reloaded.current.news } : reference.settings;
      const news = newsPage(settings);
      if (!news || news.shownAt === lastShown.current) return;
      const facts = reloaded.current.facts;
      const person = { welcomed_at: later(me.welcomed_at, facts?.welcomed_at), news_seen_at: later(me.news_seen_at, facts?.news_seen_at) };
      if (pendingIntro(person, settings) !== 'news') return;
      const idle = isIdle({
        now: Date.now(),
        lastInputAt: lastInput.current,
        hidden: document.visibilityState === 'hidden',
        typing: isTyping(document.activeElement),
        writing: route.view === 'edit',
        modalOpen: document.querySelector('[role="dialog"][aria-modal="true"]') !== null,
        welcomeShown: route.screen === 'welcome',
      });
      if (!idle) return;
      navigating.current = true;
      lastShown.current = news.shownAt;
      app.refresh();
      app.go({ screen: 'welcome', key: 'news' });
      navigating.current = false;
    };

    const reload = () => {
      const { app } = current.current;
      if (reloading.current || app.route.screen === 'call') return;
      reloading.current = true;
      Promise.all([newsPageSetting(), welcomeState(app.me.id)])
        .then(([news, facts]) => {
          reloaded.current = { news, facts };
          check();
        })
        .catch((error: unknown) => console.warn('[Kelvo] actualité non relue', error))
        .finally(() => {
          reloading.current = false;
        });
    };

    const onVisibility = () => (document.visibilityState === 'hidden' ? check() : reload());
    for (const type of ACTIVITY_EVENTS) window.addEventListener(type, onActivity, { capture: true, passive: true });
    window.addEventListener('focus', reload);
    document.addEventListener('visibilitychange', onVisibility);
    const reloads = window.setInterval(reload, RELOAD_EVERY_MS);
    const checks = window.setInterval(check, CHECK_EVERY_MS);
    return () => {
      for (const type of ACTIVITY_EVENTS) window.removeEventListener(type, onActivity, { capture: true });
      window.removeEventListener('focus', reload);
      document.removeEventListener('visibilitychange', onVisibility);
      window.clearInterval(reloads);
      window.clearInterval(checks);
    };
  }, []);
}
