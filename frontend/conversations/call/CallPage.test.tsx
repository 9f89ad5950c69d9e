import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeSpeech, lastRecognizer } from '../../../tests/support/fake-speech';
import { renderInApp } from '../../../tests/support/app';
import { PublicError } from '../../core/api';

const sendFromCallWindow = vi.fn();
vi.mock('../../core/shell', async (original) => ({
  ...(await original<typeof import('../../core/shell')>()),
  sendFromCallWindow: (text: string) => sendFromCallWindow(text),
}));
vi.mock('../../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

const { default: CallPage } = await import('./CallPage');

function openPanel(hash: string) {
  window.location.hash = hash;
  renderInApp(<CallPage />);
}

const field = () => screen.getByPlaceholderText('Écrivez à Nina, ou dictez…') as HTMLTextAreaElement;
const showPanelAgain = (hash: string) =>
  act(() => {
    window.location.hash = hash;
    window.dispatchEvent(new Event('kelvo-call-open'));
  });

beforeEach(() => {
  installFakeSpeech();
  sendFromCallWindow.mockReset().mockResolvedValue(undefined);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  window.location.hash = '';
});

describe('the call page', () => {
  it('#call/voice starts dictation each time the panel shows; #call stops one left running', () => {
    openPanel('#call/voice');
    expect(lastRecognizer().calls).toEqual(['start']);
    expect(screen.getByRole('button', { name: 'Arrêter la dictée' })).toBeInTheDocument();
    showPanelAgain('#call');
    expect(lastRecognizer().calls.at(-1)).toBe('abort');
    expect(screen.getByRole('button', { name: 'Dicter' })).toBeInTheDocument();
    showPanelAgain('#call/voice');
    expect(lastRecognizer().calls.at(-1)).toBe('start');
  });

  it('hiding the panel stops dictation and keeps the dictated text', () => {
    openPanel('#call/voice');
    lastRecognizer().say([['Rappeler le client', true]]);
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    act(() => void document.dispatchEvent(new Event('visibilitychange')));
    expect(lastRecognizer().calls.at(-1)).toBe('stop');
    expect(field().value).toBe('Rappeler le client ');
  });

  it('sends the trimmed text to the principal window and empties the field', async () => {
    openPanel('#call');
    fireEvent.change(field(), { target: { value: '  Résume ma journée ' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(sendFromCallWindow).toHaveBeenCalledWith('Résume ma journée');
    expect(field().value).toBe('');
  });

  it('a refused send puts the text back with the reason', async () => {
    sendFromCallWindow.mockRejectedValue(new PublicError('not_ready', 'La fenêtre principale n’est pas prête.', true));
    openPanel('#call');
    fireEvent.change(field(), { target: { value: 'Résume ma journée' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(await screen.findByRole('alert')).toHaveTextContent('La fenêtre principale n’est pas prête.');
    expect(field().value).toBe('Résume ma journée');
  });

  it('hides the dictate button where the recognizer answers network', () => {
    openPanel('#call/voice');
    lastRecognizer().fail('network');
    expect(screen.queryByRole('button', { name: /Dicter|Arrêter la dictée/ })).toBeNull();
  });

  it('has no dictate button where the page cannot recognise speech', () => {
    vi.unstubAllGlobals();
    openPanel('#call/voice');
    expect(screen.queryByRole('button', { name: 'Dicter' })).toBeNull();
    expect(field()).toHaveFocus();
  });
});
