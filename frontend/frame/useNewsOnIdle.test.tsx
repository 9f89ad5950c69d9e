import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProvider, useApp } from '../core/app';
import { newsPageSetting, welcomeState } from '../core/data/admin';
import type { User } from '../core/data/records';
import { camille, reference } from '../../tests/support/company';
import { TEST_APP_PARTS } from '../../tests/support/app-parts';
import { useNewsOnIdle } from './useNewsOnIdle';

vi.mock('../core/data/admin', async (original) => ({
  ...(await original<typeof import('../core/data/admin')>()),
  newsPageSetting: vi.fn(),
  welcomeState: vi.fn(),
}));
vi.mock('../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

const news = vi.mocked(newsPageSetting);
const facts = vi.mocked(welcomeState);
const SEEN: User = { ...camille, welcomed_at: '2026-11-02T09:00:00+01:00', news_seen_at: '2026-12-01T09:00:00+01:00' };
const PUBLISHED = { node: 'n-news', shown_at: '2026-12-15T09:00:00+01:00' };

function Frame({ disabled }: { disabled: boolean }) {
  useNewsOnIdle(useApp(), disabled);
  return null;
}

function mount({ hash = '#home', settings = { 'company.news_page': PUBLISHED } as Record<string, unknown>, me = SEEN, disabled = false } = {}) {
  window.location.hash = hash;
  const refresh = vi.fn();
  render(
    <AppProvider reference={{ ...reference, me, settings }} me={me} refresh={refresh} parts={TEST_APP_PARTS}>
      <Frame disabled={disabled} />
    </AppProvider>,
  );
  return refresh;
}

/** Lets the clock run with no input from the person. */
async function wait(ms: number) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

const showsNews = () => window.location.hash === '#welcome:news';

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-12-17T10:00:00+01:00') });
  news.mockReset().mockResolvedValue(PUBLISHED);
  facts.mockReset().mockResolvedValue({ welcomed_at: SEEN.welcomed_at!, news_seen_at: SEEN.news_seen_at! });
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
  window.location.hash = '';
});

describe('news shown when idle', () => {
  it('shows unseen news once the person has been idle two minutes, and only once', async () => {
    const refresh = mount();
    await wait(90_000);
    expect(showsNews()).toBe(false);
    await wait(60_000);
    expect(showsNews()).toBe(true);
    expect(refresh).toHaveBeenCalledOnce();

    window.location.hash = '#home';
    await wait(15 * 60_000);
    expect(window.location.hash).toBe('#home');
  });

  it('keeps waiting while the person works', async () => {
    mount();
    for (let minute = 0; minute < 6; minute += 1) {
      await wait(60_000);
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    }
    expect(showsNews()).toBe(false);
  });

  it.each([
    ['text typed in a field', () => field('Bonjour')],
    ['text typed in an editable element', () => editable('Compte rendu')],
    ['a modal dialog open', () => dialog()],
  ])('never interrupts %s', async (_case, arrange) => {
    mount();
    arrange();
    await wait(10 * 60_000);
    expect(showsNews()).toBe(false);
  });

  it.each([
    ['a field of spaces', () => field('   ')],
    ['an editable element with only a line break', () => editable('\n')],
  ])('blanks are not typing: %s', async (_case, arrange) => {
    mount();
    arrange();
    await wait(3 * 60_000);
    expect(showsNews()).toBe(true);
  });

  it.each([
    ['a document being edited', '#fiche:journal/edit'],
    ['the welcome page', '#welcome:welcome'],
    ['the call panel', '#call'],
    ['a capture', '#capture:photo-1'],
  ])('never over %s', async (_case, hash) => {
    mount({ hash });
    await wait(10 * 60_000);
    expect(window.location.hash).toBe(hash);
  });

  it('stays off while the first-run presentation plays', async () => {
    mount({ disabled: true });
    await wait(10 * 60_000);
    expect(showsNews()).toBe(false);
  });

  it('shows nothing to someone who saw the news elsewhere since sign-in, as the server says when the window gets focus', async () => {
    facts.mockResolvedValue({ welcomed_at: SEEN.welcomed_at!, news_seen_at: '2026-12-16T09:00:00+01:00' });
    mount();
    window.dispatchEvent(new Event('focus'));
    await wait(5 * 60_000);
    expect(showsNews()).toBe(false);
  });

  it('shows news published after sign-in, found by the periodic reload', async () => {
    news.mockResolvedValue({});
    mount({ settings: {} });
    await wait(6 * 60_000);
    expect(showsNews()).toBe(false);
    news.mockResolvedValue(PUBLISHED);
    await wait(5 * 60_000);
    expect(showsNews()).toBe(true);
  });

  it('"Réafficher à tous" shows it once more', async () => {
    mount();
    await wait(3 * 60_000);
    expect(showsNews()).toBe(true);
    window.location.hash = '#home';
    // Closing the page records it as seen; an administrator then shows it again to everyone.
    facts.mockResolvedValue({ welcomed_at: SEEN.welcomed_at!, news_seen_at: '2026-12-17T10:03:00+01:00' });
    await wait(60_000);
    news.mockResolvedValue({ ...PUBLISHED, shown_at: '2026-12-17T10:04:00+01:00' });
    await wait(4 * 60_000);
    expect(showsNews()).toBe(true);
  });
});

function field(text: string) {
  const input = document.createElement('input');
  input.value = text;
  document.body.append(input);
  input.focus();
}

function editable(text: string) {
  const element = document.createElement('div');
  element.setAttribute('contenteditable', 'true');
  element.tabIndex = 0;
  element.textContent = text;
  document.body.append(element);
  element.focus();
}

function dialog() {
  const element = document.createElement('div');
  element.setAttribute('role', 'dialog');
  element.setAttribute('aria-modal', 'true');
  document.body.append(element);
}
