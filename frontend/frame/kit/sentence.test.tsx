import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { filterListId, filterOptionId, pickerLeft, pickerWidth, Sentence } from './sentence';
import type { SentenceOption, SentenceSlot } from './sentence';

afterEach(cleanup);

const people: SentenceOption[] = [
  { key: 'all', label: 'Tout le monde' },
  { key: 'u1', label: 'Élodie Martin', searchText: 'Élodie Martin', meta: 'Direction' },
  { key: 'u2', label: 'Hugo Bernard', searchText: 'Hugo Bernard', count: 0 },
  { key: 'u3', label: 'Inès Moreau', searchText: 'Inès Moreau' },
];

function slot(overrides: Partial<SentenceSlot> & Pick<SentenceSlot, 'key'>): SentenceSlot {
  return { title: 'Choix', value: 'valeur', kind: 'one', options: [], onPick: () => {}, ...overrides };
}

describe('Sentence text', () => {
  it('joins words by spaces, attaches punctuation, and ends with the period and the extra', () => {
    const { container } = render(
      <Sentence
        period
        after={<em>!</em>}
        lines={[
          ['Les tâches', slot({ key: 'who', value: 'de Marie' }), ', triées'],
          ['par', slot({ key: 'sort', value: 'échéance' })],
        ]}
      />,
    );
    expect(container.textContent).toBe('Les tâches de Marie, triées par échéance.!');
    expect(screen.getAllByRole('button')).toHaveLength(2);
  });

  it('writes slots as plain words in the summary size', () => {
    render(<Sentence size="summary" lines={[['Tâches', slot({ key: 'who', value: 'de Marie' })]]} />);
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByText('de Marie')).toHaveStyle({ fontWeight: '600' });
  });
});

describe('Sentence pickers', () => {
  it('opens one slot at a time and closes on a second click or a click outside', async () => {
    render(
      <>
        <p>Ailleurs</p>
        <Sentence
          lines={[
            [
              'Tâches',
              slot({ key: 'who', title: 'Personne', value: 'de tous', options: people.slice(0, 2) }),
              slot({ key: 'sort', title: 'Tri', value: 'par date', options: [{ key: 'date', label: 'Date' }] }),
            ],
          ]}
        />
      </>,
    );
    const who = screen.getByRole('button', { name: 'de tous' });
    await userEvent.click(who);
    expect(who).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByRole('dialog', { name: 'Personne' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'par date' }));
    expect(screen.queryByRole('dialog', { name: 'Personne' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Tri' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'par date' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await userEvent.click(who);
    await userEvent.click(screen.getByText('Ailleurs'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    ['one', undefined, ['u1'], false],
    ['one', true, ['u1'], true],
    ['many', undefined, ['u1', 'u3'], true],
  ] as const)('a %s slot (keepOpen %s) picks %j and stays open: %s', async (kind, keepOpen, picks, staysOpen) => {
    const onPick = vi.fn();
    const options = [
      { key: 'u1', label: 'Élodie', keepOpen },
      { key: 'u3', label: 'Inès' },
    ];
    render(<Sentence lines={[[slot({ key: 'who', title: 'Personne', value: 'de tous', kind, options, onPick, selected: kind === 'many' ? [] : null })]]} />);
    await userEvent.click(screen.getByRole('button', { name: 'de tous' }));
    for (const key of picks) await userEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: key === 'u1' ? 'Élodie' : 'Inès' }));
    expect(onPick.mock.calls.map((call) => call[0])).toEqual(picks);
    expect(screen.queryByRole('dialog') !== null).toBe(staysOpen);
  });

  it('reports the open slot to a controlling caller', async () => {
    const onOpenChange = vi.fn();
    const { rerender } = render(<Sentence open={null} onOpenChange={onOpenChange} lines={[[slot({ key: 'who', value: 'de tous', options: people })]]} />);
    await userEvent.click(screen.getByRole('button', { name: 'de tous' }));
    expect(onOpenChange).toHaveBeenCalledWith('who');
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<Sentence open="who" onOpenChange={onOpenChange} lines={[[slot({ key: 'who', value: 'de tous', options: people })]]} />);
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('shows the picker of a slot added and opened in the same change, and focuses its first option', () => {
    const nature = slot({ key: 'kind', title: 'Nature', value: '…', options: [{ key: 'client', label: 'Client' }, { key: 'supplier', label: 'Fournisseur' }] });
    const { rerender } = render(<Sentence open={null} lines={[['Les contacts']]} />);
    rerender(<Sentence open="kind" lines={[['Les contacts', 'de nature', nature]]} />);
    const picker = screen.getByRole('dialog', { name: 'Nature' });
    expect(picker).toHaveStyle({ visibility: 'visible' });
    expect(picker).not.toHaveStyle({ opacity: '0' });
    expect(screen.getByRole('button', { name: 'Client' })).toHaveFocus();
  });

  it('lays nine options out in a wide two-column picker', async () => {
    const options = Array.from({ length: 9 }, (_, i) => ({ key: `s${i}`, label: `Statut ${i}` }));
    render(<Sentence lines={[[slot({ key: 'status', title: 'Statut', value: 'tous', options })]]} />);
    await userEvent.click(screen.getByRole('button', { name: 'tous' }));
    expect(screen.getByRole('dialog').style.width).toBe('540px');
  });

  it.each([
    [{ options: people.slice(0, 8) }, 260],
    [{ options: people.slice(0, 4), rest: people.concat(people).slice(0, 5) }, 540],
    [{ options: people, search: {} }, 318],
  ])('sizes the picker of %j at %i px', (parts, width) => {
    expect(pickerWidth(slot({ key: 'k', ...parts }))).toBe(width);
  });

  it.each([
    ['fits after the slot’s left edge', 100, 200, 260, 800, 100],
    ['fits before the slot’s right edge', 600, 700, 260, 800, 440],
    ['fits neither way: meets the sentence’s right edge', 100, 200, 318, 300, -18],
  ])('aligns a picker that %s', (_case, left, right, width, sentence, expected) => {
    expect(pickerLeft(left, right, width, sentence)).toBe(expected);
  });

  it('closes a slot by picking, then ends its free inputs and removes the filter', async () => {
    const onRemove = vi.fn();
    const onChange = vi.fn();
    render(
      <Sentence
        lines={[
          [
            slot({
              key: 'montant max',
              title: 'Montant',
              value: 'tout montant',
              options: [],
              inputs: [
                { value: '', placeholder: 'Minimum', onChange },
                { value: '', onChange },
              ],
              onRemove,
            }),
          ],
        ]}
      />,
    );
    await userEvent.click(screen.getByRole('button', { name: 'tout montant' }));
    const minimum = screen.getByRole('textbox', { name: 'Minimum' });
    expect(minimum).toHaveFocus();
    expect(minimum).toHaveAttribute('name', 'filter-montant max-0');
    expect(screen.getByRole('textbox', { name: 'Valeur' })).toHaveAttribute('name', 'filter-montant max-1');
    await userEvent.type(minimum, '5');
    expect(onChange).toHaveBeenCalledWith('5');
    await userEvent.keyboard('{Enter}');
    expect(screen.queryByRole('dialog')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'tout montant' }));
    await userEvent.click(screen.getByRole('button', { name: 'Retirer le filtre' }));
    expect(onRemove).toHaveBeenCalledOnce();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('greys options counted 0 and titles them with their meta', async () => {
    render(<Sentence lines={[[slot({ key: 'who', title: 'Personne', value: 'de tous', options: people.slice(1, 3) })]]} />);
    await userEvent.click(screen.getByRole('button', { name: 'de tous' }));
    expect(screen.getByTitle('Élodie Martin — Direction')).toBeInTheDocument();
    expect(screen.getByTitle('Hugo Bernard').style.color).toBe('var(--text-tertiary)');
  });
});

describe('searchable slots', () => {
  function Searchable({ onPick = () => {}, empty }: { onPick?: (key: string) => void; empty?: string }) {
    const [selected, setSelected] = useState<string | null>('all');
    return (
      <Sentence
        lines={[
          [
            'Tâches',
            slot({
              key: 'who:1',
              title: 'Personne',
              value: 'de tous',
              options: people,
              search: { placeholder: 'Chercher une personne…', empty },
              selected,
              onPick: (key) => {
                setSelected(key);
                onPick(key);
              },
            }),
          ],
        ]}
      />
    );
  }

  it('filters without accents, keeps the options without search text, and says when nothing matches', async () => {
    render(<Searchable empty="Personne de ce nom." />);
    await userEvent.click(screen.getByRole('button', { name: 'de tous' }));
    const search = screen.getByRole('combobox', { name: 'Chercher une personne' });
    expect(search).toHaveFocus();
    expect(search).toHaveAttribute('aria-controls', 'filter-who-1-results');
    await userEvent.type(search, 'ines');
    const list = screen.getByRole('listbox', { name: 'Personne' });
    expect(within(list).getAllByRole('option').map((option) => option.textContent)).toEqual(['Inès Moreau']);
    await userEvent.clear(search);
    await userEvent.type(search, 'zzz');
    expect(within(list).queryAllByRole('option')).toHaveLength(0);
    expect(screen.getByText('Personne de ce nom.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Tout le monde' })).toBeInTheDocument();
  });

  it('moves the active row with the arrows, clamped, and picks it with Enter', async () => {
    const onPick = vi.fn();
    render(<Searchable onPick={onPick} />);
    await userEvent.click(screen.getByRole('button', { name: 'de tous' }));
    const search = screen.getByRole('combobox');
    expect(search).toHaveAttribute('aria-activedescendant', filterOptionId('who:1', 'u1'));
    await userEvent.keyboard('{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}');
    expect(search).toHaveAttribute('aria-activedescendant', 'filter-who-1-results-u3');
    await userEvent.keyboard('{ArrowUp}');
    expect(search).toHaveAttribute('aria-activedescendant', 'filter-who-1-results-u2');
    await userEvent.type(search, 'o');
    expect(search).toHaveAttribute('aria-activedescendant', 'filter-who-1-results-u1');
    await userEvent.keyboard('{Enter}');
    expect(onPick).toHaveBeenCalledWith('u1');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes on Escape and forgets the query', async () => {
    render(<Searchable />);
    const slotButton = screen.getByRole('button', { name: 'de tous' });
    await userEvent.click(slotButton);
    await userEvent.type(screen.getByRole('combobox'), 'hugo');
    fireEvent.keyDown(screen.getByRole('combobox'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(slotButton).toHaveFocus();
    await userEvent.click(slotButton);
    expect(screen.getByRole('combobox')).toHaveValue('');
    expect(screen.getByRole('listbox').querySelectorAll('[role="option"]')).toHaveLength(3);
  });

  it('cleans slot and option keys into ids', () => {
    expect(filterListId('état/phase')).toBe('filter--tat-phase-results');
    expect(filterOptionId('a b', 'x.y')).toBe('filter-a-b-results-x-y');
  });
});

describe('mobile sheet', () => {
  it('offers "Terminé" for a many slot and closes by the backdrop', async () => {
    const { container } = render(
      <Sentence mobile lines={[[slot({ key: 'tags', title: 'Étiquettes', value: 'toutes', kind: 'many', options: people.slice(0, 2), selected: new Set(['all']) })]]} />,
    );
    await userEvent.click(screen.getByRole('button', { name: 'toutes' }));
    expect(screen.getByRole('button', { name: 'Tout le monde' })).toHaveAttribute('aria-pressed', 'true');
    await userEvent.click(screen.getByRole('button', { name: 'Terminé' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'toutes' }));
    await userEvent.click(container.querySelector<HTMLElement>('[aria-hidden="true"][style*="--surface-overlay"]')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
