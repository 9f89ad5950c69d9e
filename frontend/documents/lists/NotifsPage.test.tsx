import { act, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { listNotifications, markNotificationsSeen } from '../../core/data/conversations';
import type { Node, User } from '../../core/data/records';
import NotifsPage from './NotifsPage';
import { InApp, camille } from '../../../tests/support/company';

vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
  listNotifications: vi.fn(),
  markNotificationsSeen: vi.fn(),
}));

const load = vi.mocked(listNotifications);
const mark = vi.mocked(markNotificationsSeen);

const output = (title: string, created: string, fields: Partial<Node> = {}): Node =>
  ({
    id: `id-${title}`, key: title, title, type: 'note', workspace: 'ventes', origin: 'automation', kind: null, status: null,
    created_at: created, updated_at: created, archived: false, ...fields,
  }) as Node;

const ITEMS = [
  output('Relance Bellecour', '2026-12-16T09:00:00+01:00', { type: 'conversation', awaiting: true }),
  output('Rapport du lundi', '2026-12-15T08:00:00+01:00'),
  output('Rapport de la semaine 49', '2026-12-08T08:00:00+01:00'),
];

beforeEach(() => {
  load.mockReset().mockResolvedValue(ITEMS);
  mark.mockReset().mockResolvedValue(undefined);
});

const show = (me: User) => render(<InApp me={me}><NotifsPage /></InApp>);

describe('NotifsPage', () => {
  it('on a first visit every item is fresh, and stays so once the visit is recorded', async () => {
    const first = { ...camille, notifications_seen_at: null };
    const { rerender } = show(first);
    expect(await screen.findByText('3 arrivés depuis votre dernier passage')).toBeInTheDocument();
    expect(screen.getByText('1 demande en attente de réponse')).toBeInTheDocument();
    expect(mark).toHaveBeenCalledOnce();
    expect(screen.queryByText('Plus tôt')).toBeNull();

    // The refreshed user record now carries this visit.
    await act(async () => rerender(<InApp me={{ ...first, notifications_seen_at: new Date().toISOString() }}><NotifsPage /></InApp>));
    expect(screen.getByText('3 arrivés depuis votre dernier passage')).toBeInTheDocument();
    expect(mark).toHaveBeenCalledOnce();
  });

  it('marks what came since the previous visit, and puts "Plus tôt" before the older ones', async () => {
    show({ ...camille, notifications_seen_at: '2026-12-10T12:00:00+01:00' });
    expect(await screen.findByText('2 arrivés depuis votre dernier passage')).toBeInTheDocument();
    const order = screen.getAllByRole('heading').map((heading) => heading.textContent);
    expect(order.indexOf('Plus tôt')).toBe(order.indexOf('Rapport de la semaine 49') - 1);
    expect(screen.getByText('En attente de réponse')).toBeInTheDocument();
  });

  it('offers a retry when the notifications cannot be read', async () => {
    load.mockRejectedValueOnce(new Error('HTTP 503'));
    show(camille);
    await screen.findByRole('button', { name: /Réessayer/ });
    await act(async () => screen.getByRole('button', { name: /Réessayer/ }).click());
    expect(await screen.findByText('Rapport du lundi')).toBeInTheDocument();
  });
});
