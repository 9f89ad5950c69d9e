import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { PeopleRevision, Revision } from '../../core/data/records';
import type { NodeEvent } from '../../core/data/relations';
import { ActivitySection } from './ActivitySection';
import { RevisionDetail } from './RevisionDetail';
import { InApp, TYPES, camille, sophie } from '../../../tests/support/company';

vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

const NOW = Date.parse('2026-12-17T12:00:00+01:00');
const TASK = TYPES.find((type) => type.type === 'task')!;
const hoursAgo = (hours: number) => new Date(NOW - hours * 3_600_000).toISOString();

const revision = (id: string, hours: number, fields: Partial<Revision> = {}): Revision => ({
  id, at: hoursAgo(hours), node_id: 'n', version: 2, operation: 'updated', actor_kind: 'human', actor: sophie.id,
  previous: { title: `avant ${id}` }, changes: { title: `après ${id}` }, run_id: null, run_via: null, run: null, ...fields,
});
const follower = (id: string, hours: number): PeopleRevision => ({
  id, at: hoursAgo(hours), user_id: sophie.id, operation: 'added', actor_kind: 'human', actor: camille.id, run_id: null, run_via: null, run: null,
});
const published = (id: string, hours: number): NodeEvent => ({
  id, at: hoursAgo(hours), type: 'publication.created', actor: camille.id, workspace: 'ventes', payload: { folder: 'company', days: 7 },
});

function show(props: Partial<Parameters<typeof ActivitySection>[0]>) {
  return render(
    <InApp>
      <ActivitySection
        node={{ title: 'Commander le laiton', type: 'task', workspace: 'ventes' }}
        type={TASK}
        revisions={[]}
        peopleRevisions={[]}
        publicationEvents={[]}
        now={NOW}
        {...props}
      />
    </InApp>,
  );
}

describe('ActivitySection', () => {
  it('merges the three kinds newest first and keeps the 8 newest', () => {
    show({
      revisions: [revision('r1', 1), revision('r2', 5), revision('r3', 9), revision('r4', 30), revision('r5', 50), revision('r6', 70)],
      peopleRevisions: [follower('f1', 2), follower('f2', 60)],
      publicationEvents: [published('p1', 3), published('p2', 80)],
    });
    expect(screen.getByRole('heading', { name: 'Activité récente' })).toBeInTheDocument();
    expect(screen.getByText('les 8 dernières')).toBeInTheDocument();
    // Each entry's line: the person in bold, then the verb.
    const lines = screen
      .getAllByText((_, element) => element?.tagName === 'SPAN' && element.childElementCount === 1 && element.firstElementChild!.childElementCount === 0 && / (a|avez) /.test(element.textContent ?? ''))
      .map((line) => line.textContent);
    expect(lines).toEqual([
      'Sophie Petit a renommé la tâche',
      'Vous avez ajouté',
      'Vous avez publié',
      'Sophie Petit a renommé la tâche',
      'Sophie Petit a renommé la tâche',
      'Sophie Petit a renommé la tâche',
      'Sophie Petit a renommé la tâche',
      'Vous avez ajouté',
    ]);
    expect(screen.getByText('Tous les collaborateurs, 7 jours')).toBeInTheDocument();
    expect(screen.queryByText('avant r6 → après r6')).toBeNull();
  });

  it('shows nothing without activity, and names a calculator’s own', () => {
    const { container } = show({});
    expect(container).toBeEmptyDOMElement();
    show({ node: { title: 'Marge', type: 'calculator', workspace: 'common' }, type: TYPES.find((type) => type.type === 'calculator'), revisions: [revision('r1', 1)] });
    expect(screen.getByRole('heading', { name: 'Modifications du calculateur' })).toBeInTheDocument();
    expect(screen.getByText('les 1 dernières')).toBeInTheDocument();
  });

  it('opens one revision’s detail at a time; a creation has none', async () => {
    show({ revisions: [revision('r1', 1), revision('r2', 2), revision('r0', 9, { operation: 'created', previous: null, changes: { title: 'Commander' } })] });
    const [first, second] = screen.getAllByRole('button');
    expect(screen.getAllByRole('button')).toHaveLength(2);
    await userEvent.click(first!);
    expect(first).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByText('avant r1').tagName).toBe('DEL');
    await userEvent.click(second!);
    expect(first).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByText('avant r1')).toBeNull();
    expect(screen.getByText('avant r2')).toBeInTheDocument();
  });
});

describe('RevisionDetail', () => {
  it('shows the first 12 paragraphs of a body and counts the others', () => {
    const before = Array.from({ length: 10 }, (_, index) => `ancien ${index}`).join('\n');
    const after = Array.from({ length: 5 }, (_, index) => `nouveau ${index}`).join('\n');
    render(<RevisionDetail revision={{ operation: 'updated', previous: { content: before }, changes: { content: after } }} type={TASK} />);
    expect(screen.getByText('le corps')).toBeInTheDocument();
    const shown = screen.getAllByText(/^[+−] /);
    expect(shown).toHaveLength(12);
    expect(shown[0]).toHaveTextContent('+ nouveau 0');
    expect(shown[5]!.tagName).toBe('DEL');
    expect(shown[5]).toHaveTextContent('− ancien 0');
    expect(screen.getByText('et 3 paragraphes de plus')).toBeInTheDocument();
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>, string]>([
    ['a value replaced', { status: 'todo' }, { status: 'done' }, 'À faire → Terminée'],
    ['a value set', { kind: null }, { kind: 'call' }, 'Appel'],
    ['a value emptied', { summary: 'court' }, { summary: null }, 'court → —'],
  ])('%s', (_, previous, changes, text) => {
    const { container } = render(<RevisionDetail revision={{ operation: 'updated', previous, changes }} type={TASK} />);
    expect(within(container).getByText((_, element) => element?.tagName === 'SPAN' && element.textContent === text)).toBeInTheDocument();
  });
});
