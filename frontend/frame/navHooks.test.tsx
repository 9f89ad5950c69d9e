import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, type RecordedRequest } from '../../tests/support/fake-fetch';
import { setServer, setSession } from '../core/api';
import { NOTIFICATIONS_CHANGED_EVENT } from '../core/data/nodes';
import type { ReferenceData, User } from '../core/data/records';
import { useCreditsBadge, useNotificationCount } from './navHooks';

const me: User = { id: 'u-camille', email: 'camille@exemple.fr', name: 'Camille Martin', role: 'admin', notifications_seen_at: null };
const reference = { types: [], me } as unknown as ReferenceData;
const route = { screen: 'home' } as const;

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

/** The read of automation notifications: one per load of the count. */
const isCount = (request: RecordedRequest) => request.path.includes('origin=eq.automation') && !request.path.includes('awaiting');
let answers: (() => Promise<Response>)[] = [];
let requests: RecordedRequest[];

function ids(count: number) {
  return Array.from({ length: count }, (_, index) => ({ id: `n-${index}` }));
}

beforeEach(() => {
  vi.useFakeTimers();
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: 'a.b.c', refresh_token: 'r' });
  answers = [];
  requests = installFetch((request) => {
    if (isCount(request)) return answers.shift()?.() ?? Promise.resolve(json(ids(3)));
    if (request.path.includes('credit_envelope')) return json([{ monthly: 1000, used: 850 }]);
    return json([]);
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setVisibility('visible');
});

function Count() {
  return <output>{useNotificationCount({ me, reference, route })}</output>;
}

const loads = () => requests.filter(isCount).length;
const settle = () => act(() => vi.advanceTimersByTimeAsync(10));

describe('useNotificationCount', () => {
  it('polls every minute while visible, nothing for 3 minutes while hidden, then once when shown', async () => {
    render(<Count />);
    await settle();
    expect(loads()).toBe(1);
    expect(screen.getByRole('status')).toHaveTextContent('3');
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(loads()).toBe(2);

    act(() => setVisibility('hidden'));
    await act(() => vi.advanceTimersByTimeAsync(3 * 60_000));
    expect(loads()).toBe(2);

    act(() => setVisibility('visible'));
    await settle();
    expect(loads()).toBe(3);
  });

  it('reloads once on the notifications event, and not while hidden', async () => {
    render(<Count />);
    await settle();
    act(() => void window.dispatchEvent(new Event(NOTIFICATIONS_CHANGED_EVENT)));
    await settle();
    expect(loads()).toBe(2);
    act(() => setVisibility('hidden'));
    act(() => void window.dispatchEvent(new Event(NOTIFICATIONS_CHANGED_EVENT)));
    await settle();
    expect(loads()).toBe(2);
  });

  it('keeps the newer answer when an older one comes back late', async () => {
    let releaseFirst: (response: Response) => void = () => {};
    answers.push(() => new Promise((resolve) => (releaseFirst = resolve)));
    answers.push(() => Promise.resolve(json(ids(7))));
    render(<Count />);
    await settle();
    act(() => void window.dispatchEvent(new Event(NOTIFICATIONS_CHANGED_EVENT)));
    await settle();
    expect(screen.getByRole('status')).toHaveTextContent('7');
    releaseFirst(json(ids(50)));
    await settle();
    expect(screen.getByRole('status')).toHaveTextContent('7');
  });
});

function Credits({ person }: { person: User }) {
  const badge = useCreditsBadge({ me: person, reference, route, go: () => {} });
  return <output>{badge ? `${badge.text} (${badge.tone})` : 'aucun'}</output>;
}

describe('useCreditsBadge', () => {
  it.each([
    ['an administrator', me, '150 crédits restants (warning)', 1],
    ['a member', { ...me, role: 'member' } as User, 'aucun', 0],
  ])('for %s', async (_case, person, shown, asked) => {
    render(<Credits person={person} />);
    await settle();
    expect(screen.getByRole('status')).toHaveTextContent(shown);
    expect(requests.filter((request) => request.path.includes('credit_envelope'))).toHaveLength(asked);
  });
});
