import { render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProvider } from '../../core/app';
import { markNewsSeen } from '../../core/data/admin';
import { commonNote } from '../../core/data/nodes';
import type { Node, User } from '../../core/data/records';
import WelcomePage, { newsUnseen } from './WelcomePage';
import { camille, reference } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';

vi.mock('../../core/data/nodes', async (original) => ({ ...(await original<typeof import('../../core/data/nodes')>()), commonNote: vi.fn() }));
vi.mock('../../core/data/admin', async (original) => ({ ...(await original<typeof import('../../core/data/admin')>()), markNewsSeen: vi.fn() }));
vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

const note = vi.mocked(commonNote);
const markSeen = vi.mocked(markNewsSeen);
const NEWS = { node: 'n-news', shown_at: '2026-12-15T09:00:00+01:00' };
const PAGE = { id: 'n-news', key: 'actualite', title: 'Actualité de décembre', type: 'note', workspace: 'common', content: 'L’atelier ferme le 24.' } as Node;

function show(hash: string, settings: Record<string, unknown>, me: User = camille) {
  window.location.hash = hash;
  const refresh = vi.fn();
  render(
    <AppProvider reference={{ ...reference, settings, me }} me={me} refresh={refresh} parts={TEST_APP_PARTS}>
      <WelcomePage />
    </AppProvider>,
  );
  return refresh;
}

beforeEach(() => {
  note.mockReset().mockResolvedValue(PAGE);
  markSeen.mockReset().mockResolvedValue(undefined);
});
afterEach(() => {
  window.location.hash = '';
});

describe('WelcomePage', () => {
  it('goes back at once when the setting names no page', async () => {
    show('#welcome:welcome', {});
    await waitFor(() => expect(window.location.hash).not.toBe('#welcome:welcome'));
    expect(note).not.toHaveBeenCalled();
  });

  it('shows unseen news with a close button, records that it was seen and refreshes the user', async () => {
    const refresh = show('#welcome:news', { 'company.news_page': NEWS }, { ...camille, news_seen_at: '2026-12-01T09:00:00+01:00' });
    expect(await screen.findByRole('heading', { name: 'Actualité de décembre' })).toBeInTheDocument();
    expect(note).toHaveBeenCalledWith('n-news');
    expect(screen.getByRole('button', { name: 'Fermer' })).toBeInTheDocument();
    await waitFor(() => expect(refresh).toHaveBeenCalledOnce());
    expect(markSeen).toHaveBeenCalledOnce();
  });

  it.each([
    [null, true],
    ['2026-12-14T09:00:00+01:00', true],
    ['2026-12-16T09:00:00+01:00', false],
  ])('news shown on 15 December, last seen %s: unseen %s', (seen, unseen) => {
    expect(newsUnseen({ news_seen_at: seen }, NEWS.shown_at)).toBe(unseen);
  });
});
