import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../../core/api';
import { useApp } from '../../core/app';
import { assistantRecap, saveAssistantReview } from '../../core/data/admin';
import { InApp, camille } from '../../../tests/support/company';
import ReviewSheet from './ReviewSheet';
import { REVIEW_SNOOZE_KEY } from './reviewDue';

vi.mock('../../core/data/admin', async (original) => ({
  ...(await original<typeof import('../../core/data/admin')>()),
  saveAssistantReview: vi.fn(),
  assistantRecap: vi.fn(),
}));

const save = vi.mocked(saveAssistantReview);
const recap = vi.mocked(assistantRecap);
const NOW = new Date('2026-12-17T10:00:00+01:00').getTime();

/** The frame's part: the sheet shows while the interface state says so. */
function Frame() {
  const { review, set } = useApp();
  return (
    <>
      <button type="button" onClick={() => set({ review: true })}>
        Ouvrir le bilan
      </button>
      {review && <ReviewSheet />}
    </>
  );
}

function open() {
  render(
    <InApp>
      <Frame />
    </InApp>,
  );
  fireEvent.click(screen.getByRole('button', { name: 'Ouvrir le bilan' }));
  return screen.getByRole('dialog', { name: 'Bilan · nov.' });
}

function answer(sheet: HTMLElement, question: string | RegExp, mark: string) {
  fireEvent.click(within(within(sheet).getByRole('group', { name: question })).getByRole('button', { name: mark }));
}

function answerAll(sheet: HTMLElement) {
  answer(sheet, /vous a été utile/, '4');
  answer(sheet, 'Ses réponses tombaient juste ?', '3');
  answer(sheet, 'Vous pouviez lui faire confiance sans tout revérifier ?', '5');
  answer(sheet, 'Il se trompe moins qu’avant ?', 'en mieux');
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  save.mockReset().mockResolvedValue();
  recap.mockReset().mockResolvedValue({ conversations: 3, files_analyzed: 9, files_generated: 1004, conversations_prev: 0, files_analyzed_prev: 10, files_generated_prev: 1000 });
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('ReviewSheet', () => {
  it('asks about last month and sends only once the four questions are answered, with the wish trimmed', async () => {
    const sheet = open();
    expect(within(sheet).getByText('En nov.')).toBeInTheDocument();
    expect(within(sheet).getByRole('group', { name: 'Ce que l’assistant vous a produit vous a été utile ?' })).toBeInTheDocument();
    const send = within(sheet).getByRole('button', { name: 'Envoyer' });
    answer(sheet, /vous a été utile/, '4');
    answer(sheet, 'Ses réponses tombaient juste ?', '3');
    answer(sheet, 'Vous pouviez lui faire confiance sans tout revérifier ?', '5');
    expect(send).toBeDisabled();
    answer(sheet, 'Il se trompe moins qu’avant ?', 'en mieux');
    expect(within(sheet).getByRole('button', { name: 'en mieux' })).toHaveAttribute('aria-pressed', 'true');
    expect(send).toBeEnabled();
    fireEvent.change(within(sheet).getByRole('textbox', { name: 'Qu’est-ce que vous aimeriez pouvoir lui confier bientôt ?' }), { target: { value: '  relancer les devis  ' } });
    await act(async () => fireEvent.click(send));
    expect(save).toHaveBeenCalledExactlyOnceWith(camille.id, { month: '2026-11-01', useful: 4, accurate: 3, trust: 5, progress: 4, wish: 'relancer les devis' });
    expect(await within(sheet).findByRole('heading', { name: 'Voici votre mois avec l’assistant.' })).toBeInTheDocument();
  });

  it('sends a blank wish as none', async () => {
    const sheet = open();
    answerAll(sheet);
    fireEvent.change(within(sheet).getByRole('textbox'), { target: { value: '   ' } });
    await act(async () => fireEvent.click(within(sheet).getByRole('button', { name: 'Envoyer' })));
    expect(save.mock.calls[0]![1].wish).toBeNull();
  });

  it('keeps the answers and says why when the send fails', async () => {
    save.mockRejectedValue(new PublicError('unavailable', 'Le serveur ne répond pas.', true));
    const sheet = open();
    answerAll(sheet);
    fireEvent.change(within(sheet).getByRole('textbox'), { target: { value: 'trier les factures' } });
    await act(async () => fireEvent.click(within(sheet).getByRole('button', { name: 'Envoyer' })));
    expect(within(sheet).getByRole('alert')).toHaveTextContent('Le serveur ne répond pas.');
    expect(within(sheet).getByRole('button', { name: '4', pressed: true })).toBeInTheDocument();
    expect(within(sheet).getByRole('textbox')).toHaveValue('trier les factures');
    expect(within(sheet).getByRole('button', { name: 'Envoyer' })).toBeEnabled();
  });

  it.each([
    ['Plus tard', 'Plus tard'],
    ['the close button', 'Fermer'],
  ])('%s during the ratings closes it and waits five hours', (_case, button) => {
    const sheet = open();
    fireEvent.click(within(sheet).getByRole('button', { name: button }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(Number(localStorage.getItem(REVIEW_SNOOZE_KEY))).toBe(NOW + 5 * 3600_000);
  });

  it('shows the month in figures after the send, each against the month before; closing then does not snooze', async () => {
    const sheet = open();
    answerAll(sheet);
    await act(async () => fireEvent.click(within(sheet).getByRole('button', { name: 'Envoyer' })));
    const figures = await within(sheet).findByRole('list', { name: 'Vos chiffres du mois' });
    const cards = within(figures).getAllByRole('listitem').map((card) => card.textContent);
    expect(cards).toEqual(['3▲ nouveauconversations', '9▼ -10 %documents analysés', '1004≈ stablefichiers générés']);
    expect(recap).toHaveBeenCalledWith('2026-11-01');
    fireEvent.click(within(sheet).getByRole('button', { name: 'Fermer' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(localStorage.getItem(REVIEW_SNOOZE_KEY)).toBeNull();
  });

  it('offers to read the figures again when they fail to come', async () => {
    recap.mockRejectedValueOnce(new PublicError('unavailable', 'Le serveur ne répond pas.', true));
    const sheet = open();
    answerAll(sheet);
    await act(async () => fireEvent.click(within(sheet).getByRole('button', { name: 'Envoyer' })));
    expect(await within(sheet).findByRole('alert')).toHaveTextContent('Le serveur ne répond pas.');
    await act(async () => fireEvent.click(within(sheet).getByRole('button', { name: 'Réessayer' })));
    expect(within(sheet).getByRole('list', { name: 'Vos chiffres du mois' })).toBeInTheDocument();
    fireEvent.click(within(sheet).getByRole('button', { name: 'Terminé' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
