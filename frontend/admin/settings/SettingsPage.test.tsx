import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../../core/api';
import { AppProvider, useApp } from '../../core/app';
import { assistantRecap, assistantReviews, saveAssistantReview, saveUserSetting, type AssistantReview } from '../../core/data/admin';
import { camille, reference } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import ReviewSheet from './ReviewSheet';
import SettingsPage from './SettingsPage';

vi.mock('../../core/data/admin', async (original) => ({
  ...(await original<typeof import('../../core/data/admin')>()),
  saveUserSetting: vi.fn(),
  assistantReviews: vi.fn(),
  saveAssistantReview: vi.fn(),
  assistantRecap: vi.fn(),
}));

const saveSetting = vi.mocked(saveUserSetting);
const reviews = vi.mocked(assistantReviews);
const UNAVAILABLE = new PublicError('unavailable', 'Le serveur ne répond pas.', true);
const NOVEMBER: AssistantReview = { month: '2026-11-01', useful: 4, accurate: 3, trust: 4, progress: 4, wish: null };

function Frame({ onReplay }: { onReplay: () => void }) {
  const { review } = useApp();
  return (
    <>
      <SettingsPage onReplay={onReplay} />
      {review && <ReviewSheet />}
    </>
  );
}

function show(hash: string, settings: Record<string, unknown> = {}) {
  window.history.replaceState(null, '', `/#${hash}`);
  const refresh = vi.fn();
  const onReplay = vi.fn();
  render(
    <AppProvider reference={{ ...reference, userSettings: { [camille.id]: settings } }} me={camille} refresh={refresh} parts={TEST_APP_PARTS}>
      <Frame onReplay={onReplay} />
    </AppProvider>,
  );
  return { refresh, onReplay };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-12-17T10:00:00+01:00'));
  saveSetting.mockReset().mockResolvedValue();
  reviews.mockReset().mockResolvedValue([]);
  vi.mocked(saveAssistantReview).mockReset().mockResolvedValue();
  vi.mocked(assistantRecap).mockReset().mockResolvedValue({ conversations: 2, files_analyzed: 0, files_generated: 0, conversations_prev: 2, files_analyzed_prev: 0, files_generated_prev: 0 });
});
afterEach(() => {
  vi.useRealTimers();
  window.history.replaceState(null, '', '/');
});

describe('SettingsPage, appearance', () => {
  it('shows a chosen face at once and saves it', async () => {
    const { refresh } = show('settings', { 'assistant.avatar': 'avatar-02' });
    expect(screen.getByRole('heading', { name: 'Apparence', level: 1 })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Visage 2' })).toHaveAttribute('aria-pressed', 'true');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Visage 3' })));
    expect(screen.getByRole('button', { name: 'Visage 3' })).toHaveAttribute('aria-pressed', 'true');
    expect(saveSetting).toHaveBeenCalledExactlyOnceWith(camille.id, 'assistant.avatar', 'avatar-03');
    expect(refresh).toHaveBeenCalledOnce();
  });

  it('puts the saved face and name back and says why when the save of the face fails', async () => {
    saveSetting.mockRejectedValue(UNAVAILABLE);
    show('settings', { 'assistant.avatar': 'avatar-02', 'assistant.name': 'Lumi' });
    const field = screen.getByRole('textbox', { name: 'Nom' });
    fireEvent.change(field, { target: { value: 'Léon' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Visage 5' })));
    expect(screen.getByRole('alert')).toHaveTextContent('Le serveur ne répond pas.');
    expect(screen.getByRole('button', { name: 'Visage 2' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('button', { name: 'Visage 5' })).toHaveAttribute('aria-pressed', 'false');
    expect(field).toHaveValue('Lumi');
  });

  it.each([
    ['a new name, trimmed', '  Léon ', ['Léon']],
    ['the same name with spaces', ' Lumi  ', []],
    ['a blank name, saved empty', '   ', ['']],
  ])('on leaving the field, saves %s', async (_case, typed, saved) => {
    show('settings', { 'assistant.name': 'Lumi' });
    const field = screen.getByRole('textbox', { name: 'Nom' });
    fireEvent.change(field, { target: { value: typed } });
    await act(async () => fireEvent.blur(field));
    expect(saveSetting.mock.calls).toEqual(saved.map((name) => [camille.id, 'assistant.name', name]));
  });

  it('previews the typed name, and puts the saved name and face back when the save of the name fails', async () => {
    let failName: (error: unknown) => void = () => {};
    saveSetting.mockImplementationOnce(() => new Promise((_, reject) => (failName = reject))).mockImplementationOnce(() => new Promise(() => {}));
    show('settings', { 'assistant.avatar': 'avatar-02', 'assistant.name': 'Lumi' });
    const field = screen.getByRole('textbox', { name: 'Nom' });
    fireEvent.change(field, { target: { value: 'Léon' } });
    expect(within(screen.getByRole('region', { name: 'Ce que ça donne' })).getByText('Proposé par Léon')).toBeInTheDocument();
    await act(async () => fireEvent.keyDown(field, { key: 'Enter' }));
    // A face picked while the name is being saved, its own save still running.
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Visage 5' })));
    await act(async () => failName(UNAVAILABLE));
    expect(field).toHaveValue('Lumi');
    expect(screen.getByRole('button', { name: 'Visage 2' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('alert')).toHaveTextContent('Le serveur ne répond pas.');
  });

  it('plays the first-day presentation again', () => {
    const { onReplay } = show('settings');
    fireEvent.click(screen.getByRole('button', { name: 'Revoir la présentation du premier jour' }));
    expect(onReplay).toHaveBeenCalledOnce();
  });
});

describe('SettingsPage, the evaluation', () => {
  it('without reviews offers to rate now, and shows the new one once the sheet closes after a send', async () => {
    show('settings', { 'assistant.name': 'Lumi' });
    const evaluation = await screen.findByRole('region', { name: 'Son évaluation' });
    expect(await within(evaluation).findByRole('heading', { name: 'Pas encore de note' })).toBeInTheDocument();
    expect(within(evaluation).getByText('Vous n’avez pas encore noté Lumi. Il vous le proposera à la fin du mois — ou lancez-la maintenant.')).toBeInTheDocument();

    reviews.mockResolvedValue([NOVEMBER]);
    fireEvent.click(within(evaluation).getByRole('button', { name: 'Noter mon assistant' }));
    const sheet = screen.getByRole('dialog', { name: 'Bilan · nov.' });
    for (const [question, mark] of [[/vous a été utile/, '4'], [/tombaient juste/, '3'], [/confiance/, '4'], [/se trompe moins/, 'en mieux']] as const) {
      fireEvent.click(within(within(sheet).getByRole('group', { name: question })).getByRole('button', { name: mark }));
    }
    await act(async () => fireEvent.click(within(sheet).getByRole('button', { name: 'Envoyer' })));
    await act(async () => fireEvent.click(within(sheet).getByRole('button', { name: 'Terminé' })));
    expect(await within(evaluation).findByRole('heading', { name: 'La note dans le temps' })).toBeInTheDocument();
    expect(within(evaluation).getByRole('img')).toHaveAccessibleName('Note globale : 3,8 sur 5 en nov.');
  });

  it('shows the latest review’s figures, and rates the month again from them', async () => {
    reviews.mockResolvedValue([{ ...NOVEMBER, month: '2026-10-01', progress: 1 }, NOVEMBER]);
    show('settings');
    const last = await screen.findByRole('list', { name: 'Votre dernière évaluation' });
    expect(within(last).getAllByRole('listitem').map((item) => item.textContent)).toEqual(['Utile4/5', 'Juste3/5', 'Confiance4/5', 'Progrèsen mieux']);
    fireEvent.click(screen.getByRole('button', { name: 'Refaire ma dernière évaluation' }));
    expect(screen.getByRole('dialog', { name: 'Bilan · nov.' })).toBeInTheDocument();
  });

  it('offers to read the reviews again when they fail to come', async () => {
    reviews.mockRejectedValueOnce(UNAVAILABLE);
    await act(async () => show('settings'));
    const evaluation = screen.getByRole('region', { name: 'Son évaluation' });
    await act(async () => fireEvent.click(within(evaluation).getByRole('button', { name: 'Réessayer' })));
    expect(await within(evaluation).findByRole('heading', { name: 'Pas encore de note' })).toBeInTheDocument();
  });
});

describe('SettingsPage, what it knows of the person', () => {
  it('is read-only until "Modifier", counts up to 600 characters and saves the trimmed text', async () => {
    const { refresh } = show('settings:context', { 'user.context': 'Architecte à Lyon.' });
    expect(screen.getByRole('heading', { name: 'Ce qu’il sait de moi', level: 1 })).toBeInTheDocument();
    const field = screen.getByRole('textbox', { name: 'À votre sujet' });
    expect(field).toHaveAttribute('readonly');
    fireEvent.click(screen.getByRole('button', { name: 'Modifier' }));
    expect(field).not.toHaveAttribute('readonly');
    expect(screen.getByText('18 / 600')).toBeInTheDocument();
    fireEvent.change(field, { target: { value: `  ${'a'.repeat(640)}` } });
    expect(field).toHaveValue(`  ${'a'.repeat(598)}`);
    expect(screen.getByText('600 / 600')).toBeInTheDocument();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' })));
    expect(saveSetting).toHaveBeenCalledExactlyOnceWith(camille.id, 'user.context', 'a'.repeat(598));
    expect(refresh).toHaveBeenCalledOnce();
    expect(field).toHaveAttribute('readonly');
  });

  it('keeps editing with the failure shown, and "Annuler" brings back the saved text', async () => {
    saveSetting.mockRejectedValue(UNAVAILABLE);
    show('settings:context', { 'user.context': 'Architecte à Lyon.' });
    fireEvent.click(screen.getByRole('button', { name: 'Modifier' }));
    const field = screen.getByRole('textbox', { name: 'À votre sujet' });
    fireEvent.change(field, { target: { value: 'Paysagiste.' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' })));
    expect(screen.getByRole('alert')).toHaveTextContent('Le serveur ne répond pas.');
    expect(field).toHaveValue('Paysagiste.');
    expect(field).not.toHaveAttribute('readonly');
    fireEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(field).toHaveValue('Architecte à Lyon.');
    expect(field).toHaveAttribute('readonly');
  });
});

describe('SettingsPage, its tools', () => {
  it.each([
    ['outils', true],
    ['outils:linear', false],
  ])('on %s shows the page title: %s', (hash, titled) => {
    show(hash);
    expect(screen.queryByRole('heading', { name: 'Ses outils', level: 1 }) !== null).toBe(titled);
  });
});
