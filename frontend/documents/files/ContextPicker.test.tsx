// Adding an existing document to a conversation's context from the picker, with the keyboard.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { searchNodes } from '../../core/data/nodes';
import { WithApp, testReference } from '../../../tests/support/documents';
import { ContextPicker } from './ContextPicker';

vi.mock('../../core/data/nodes', () => ({ searchNodes: vi.fn() }));
const search = vi.mocked(searchNodes);

const HITS = [
  { id: 'n1', key: 'devis-bellecour', title: 'Devis Bellecour', type: 'note', workspace: 'ventes', total: 3 },
  { id: 'n2', key: 'marges-atelier', title: 'Marges de l’atelier', type: 'note', workspace: 'atelier', total: 3 },
  { id: 'n3', key: 'planning', title: 'Planning', type: 'note', workspace: 'ventes', total: 3 },
];

const add = vi.fn();
const close = vi.fn();
const onImport = vi.fn();

function show(present: string[] = []) {
  render(
    <WithApp reference={testReference()}>
      <ContextPicker open close={close} add={add} onImport={onImport} present={present} conversationWorkspace="ventes" />
    </WithApp>,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  add.mockReset();
  close.mockReset();
  search.mockReset().mockResolvedValue(HITS);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const field = () => screen.getByRole('combobox', { name: 'Rechercher un élément existant' });
const settle = () => act(async () => vi.advanceTimersByTimeAsync(0));

describe('ContextPicker', () => {
  it.each([
    ['a failed search', () => search.mockRejectedValue(new Error('HTTP 503')), 'La recherche a échoué. Réessayez.'],
    ['no recent document', () => search.mockResolvedValue([]), 'Aucun élément récent.'],
  ])('says so in its own words after %s', async (_case, answer, notice) => {
    answer();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    show();
    await settle();
    expect(screen.getByText(notice)).toBeInTheDocument();
  });

  it('lists recent documents at once, then searches once, 150 ms after the last key', async () => {
    show();
    await settle();
    expect(search).toHaveBeenCalledTimes(1);
    expect(search.mock.calls[0]![0]).toBe('');
    expect(field()).toHaveFocus();
    for (const text of ['d', 'de', 'dev']) {
      fireEvent.change(field(), { target: { value: text } });
      await act(async () => vi.advanceTimersByTimeAsync(100));
    }
    expect(search).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(50));
    expect(search).toHaveBeenCalledTimes(2);
    expect(search.mock.calls[1]![0]).toBe('dev');
  });

  it('marks what cannot be added, and the arrows skip it', async () => {
    show(['planning']);
    await settle();
    expect(screen.getByRole('option', { name: /Marges de l’atelier/ })).toHaveTextContent('Plus privé que le fil');
    expect(screen.getByRole('option', { name: /Planning/ })).toHaveTextContent('Déjà ajouté');
    fireEvent.keyDown(field(), { key: 'ArrowUp' });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(add).toHaveBeenCalledWith(expect.objectContaining({ key: 'devis-bellecour' }));
    expect(close).toHaveBeenCalled();
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['a press outside', () => fireEvent.pointerDown(document.body)],
  ])('%s closes it', async (_case, press) => {
    show();
    await settle();
    press();
    expect(close).toHaveBeenCalled();
  });

  it('offers the add sheet', async () => {
    show();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: /Ajouter un fichier ou un dossier/ }));
    expect(onImport).toHaveBeenCalled();
  });
});
