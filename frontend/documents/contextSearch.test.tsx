import { act, render, renderHook, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TEST_APP_PARTS, testReference } from '../../tests/support/app-parts';
import { AppProvider } from '../core/app';
import type { Membership, User } from '../core/data/records';
import { searchNodes } from '../core/data/nodes';
import { audienceIncluded, ContextSearchResults, useContextSearch, type ContextHit, type ContextSearch } from './contextSearch';
import { CitationPicker } from './markdown/CitationPicker';

vi.mock('../core/data/nodes', () => ({ searchNodes: vi.fn() }));
vi.mock('../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

const search = vi.mocked(searchNodes);
const me: User = { id: 'u-camille', email: 'camille@exemple.fr', name: 'Camille', role: 'admin', active: true };
const memberships: Membership[] = [
  { user_id: 'u-camille', workspace: 'ventes', read_only: false },
  { user_id: 'u-julien', workspace: 'ventes', read_only: false },
  { user_id: 'u-camille', workspace: 'direction', read_only: false },
  { user_id: 'u-julien', workspace: 'atelier', read_only: false },
  { user_id: 'u-sophie', workspace: 'atelier', read_only: false },
];
const reference = testReference(me, {
  memberships,
  types: [{ type: 'note', label: 'Note', label_plural: 'Notes', icon: 'file-text', behaviors: null, properties_schema: null, content_schema: null, deprecated_properties: null }],
  workspaces: [{ code: 'ventes', label: 'Ventes', private_to: null, confidentiality: null, archived: false }],
});

function hit(key: string, title: string, extra: Partial<ContextHit> = {}): ContextHit {
  return { id: `id-${key}`, total: 1, key, title, type: 'note', ...extra };
}

function withApp({ children }: { children: ReactNode }) {
  return (
    <AppProvider reference={reference} me={me} refresh={() => {}} parts={TEST_APP_PARTS}>
      {children}
    </AppProvider>
  );
}

/** A search answered when the test says so. */
function pendingSearch() {
  let answer: (hits: ContextHit[]) => void = () => {};
  let fail: (error: Error) => void = () => {};
  search.mockImplementationOnce(
    () =>
      new Promise((resolve, reject) => {
        answer = resolve;
        fail = reject;
      }),
  );
  return { answer: (hits: ContextHit[]) => answer(hits), fail: (error: Error) => fail(error) };
}

beforeEach(() => {
  search.mockReset();
  search.mockResolvedValue([]);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('useContextSearch', () => {
  beforeEach(() => vi.useFakeTimers());

  it('sends one search 150 ms after the last key, for the trimmed query', async () => {
    const { rerender } = renderHook(({ query }) => useContextSearch(true, query, 8), { initialProps: { query: 'p' } });
    for (const query of ['pr', 'pro ', 'proc ']) {
      await act(() => vi.advanceTimersByTimeAsync(100));
      rerender({ query });
    }
    await act(() => vi.advanceTimersByTimeAsync(149));
    expect(search).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(search).toHaveBeenCalledTimes(1);
    expect(search).toHaveBeenCalledWith('proc', expect.objectContaining({ limit: 8 }));
  });

  it('lists six recent documents at once for an empty query', async () => {
    search.mockResolvedValueOnce([hit('devis', 'Devis')]);
    const { result } = renderHook(() => useContextSearch(true, '  '));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(search).toHaveBeenCalledWith('', expect.objectContaining({ limit: 6 }));
    expect(result.current).toEqual({ hits: [hit('devis', 'Devis')], loading: false, failed: false, answered: '' });
  });

  it('ignores the answer of a search the next query replaced', async () => {
    const first = pendingSearch();
    const second = pendingSearch();
    const { result, rerender } = renderHook(({ query }) => useContextSearch(true, query), { initialProps: { query: 'pla' } });
    await act(() => vi.advanceTimersByTimeAsync(150));
    rerender({ query: 'plan' });
    await act(() => vi.advanceTimersByTimeAsync(150));
    expect(search.mock.calls[0]![1]!.signal!.aborted).toBe(true);
    await act(async () => second.answer([hit('plan', 'Plan du hall')]));
    await act(async () => first.answer([hit('planning', 'Planning')]));
    expect(result.current.hits.map((found) => found.key)).toEqual(['plan']);
  });

  it('reports a failure with no hits and warns', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failing = pendingSearch();
    const { result } = renderHook(() => useContextSearch(true, 'devis'));
    await act(() => vi.advanceTimersByTimeAsync(150));
    await act(async () => failing.fail(new Error('HTTP 500')));
    expect(result.current).toEqual({ hits: [], loading: false, failed: true });
    expect(warn).toHaveBeenCalledWith('[Contexte] recherche en échec', expect.any(Error));
  });

  it('when disabled, aborts the running search and empties its state', async () => {
    search.mockResolvedValueOnce([hit('devis', 'Devis')]);
    const { result, rerender } = renderHook(({ enabled, query }) => useContextSearch(enabled, query), { initialProps: { enabled: true, query: '' } });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.hits).toHaveLength(1);
    pendingSearch();
    rerender({ enabled: true, query: 'plan' });
    await act(() => vi.advanceTimersByTimeAsync(150));
    rerender({ enabled: false, query: 'plan' });
    expect(search.mock.calls[1]![1]!.signal!.aborted).toBe(true);
    expect(result.current).toEqual({ hits: [], loading: false, failed: false });
  });
});

describe('audienceIncluded', () => {
  it.each([
    ['every member of the second is in the first', 'ventes', 'direction', true],
    ['the second has a member the first lacks', 'direction', 'ventes', false],
    ['the same workspace', 'atelier', 'atelier', true],
    ['the second has no members', 'ventes', 'vide', true],
    ['the first has no members', 'vide', 'atelier', false],
  ])('%s', (_case, a, b, included) => {
    expect(audienceIncluded(memberships, a, b)).toBe(included);
  });
});

describe('ContextSearchResults', () => {
  const idle: ContextSearch = { hits: [], loading: false, failed: false };
  const results = (query: string, state: ContextSearch, props: Partial<Parameters<typeof ContextSearchResults>[0]> = {}) =>
    render(<ContextSearchResults query={query} search={state} active={0} setActive={() => {}} pick={() => {}} {...props} />, { wrapper: withApp });

  it.each([
    ['a search running with nothing yet', 'devis', { ...idle, loading: true }, 'Recherche…'],
    ['a failure', 'devis', { ...idle, failed: true }, 'La recherche a échoué.'],
    ['no hits for a query', ' devis ', idle, 'Aucun résultat pour « devis ».'],
    ['no query', '', idle, 'Tapez le nom d’un élément.'],
  ])('says so for %s', (_case, query, state, text) => {
    results(query, state);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByRole('listbox')).not.toBeInTheDocument();
  });

  it('shows each hit with its type and workspace, and refuses those present or more private than the thread', async () => {
    const pick = vi.fn();
    results(
      'pl',
      { ...idle, hits: [hit('plan', 'Plan du hall', { workspace: 'ventes', kind: 'Compte rendu' }), hit('deja', 'Déjà là'), hit('secret', 'Atelier secret', { workspace: 'atelier', type: 'memo', type_label: 'Mémo' })] },
      { pick, present: ['deja'], conversationWorkspace: 'ventes' },
    );
    const list = screen.getByRole('listbox', { name: 'Éléments trouvés' });
    const [plan, present, secret] = screen.getAllByRole('option');
    expect(list).toContainElement(plan!);
    expect(plan).toHaveTextContent('Plan du hall');
    expect(plan).toHaveTextContent('Note · Compte rendu');
    expect(plan).toHaveTextContent('Ventes');
    expect(present).toHaveTextContent('Déjà ajouté');
    expect(present).toHaveAttribute('aria-disabled', 'true');
    expect(secret).toHaveTextContent('Plus privé que le fil');
    const user = userEvent.setup();
    await user.click(present!);
    await user.click(secret!);
    expect(pick).not.toHaveBeenCalled();
    await user.click(plan!);
    expect(pick).toHaveBeenCalledWith(expect.objectContaining({ key: 'plan' }));
  });
});

describe('CitationPicker', () => {
  const hits = [hit('brief', 'Brief client'), hit('moi', 'La note éditée'), hit('plan', 'Plan du hall'), hit('devis', 'Devis Bellecour')];

  async function picker(query = 'pl') {
    const pick = vi.fn();
    const close = vi.fn();
    search.mockResolvedValue(hits);
    render(<CitationPicker query={query} pick={pick} close={close} editingKey="moi" />, { wrapper: withApp });
    await screen.findAllByRole('option');
    return { pick, close, user: userEvent.setup() };
  }

  it('never offers the document being edited', async () => {
    await picker();
    expect(screen.getAllByRole('option').map((option) => option.textContent)).not.toContainEqual(expect.stringContaining('La note éditée'));
  });

  it.each([
    ['Enter picks the first hit', ['{Enter}'], ['brief', 'Brief client']],
    ['Tab picks the active hit', ['{ArrowDown}', '{Tab}'], ['plan', 'Plan du hall']],
    ['arrows stay within the list', ['{ArrowUp}', '{ArrowDown}', '{ArrowDown}', '{ArrowDown}', '{ArrowDown}', '{Enter}'], ['devis', 'Devis Bellecour']],
  ])('%s', async (_case, keys, picked) => {
    const { pick, user } = await picker();
    for (const key of keys) await user.keyboard(key);
    expect(pick).toHaveBeenCalledTimes(1);
    expect(pick).toHaveBeenCalledWith(...picked);
  });

  it('Escape closes without picking', async () => {
    const { pick, close, user } = await picker();
    await user.keyboard('{Escape}');
    expect(close).toHaveBeenCalledTimes(1);
    expect(pick).not.toHaveBeenCalled();
  });

  it('Enter does nothing while a search is running', async () => {
    const pick = vi.fn();
    search.mockResolvedValueOnce(hits);
    const { rerender } = render(<CitationPicker query="" pick={pick} close={() => {}} />, { wrapper: withApp });
    await screen.findAllByRole('option');
    search.mockImplementationOnce(() => new Promise(() => {}));
    rerender(<CitationPicker query="pla" pick={pick} close={() => {}} />);
    await userEvent.setup().keyboard('{Enter}');
    expect(pick).not.toHaveBeenCalled();
  });
});
