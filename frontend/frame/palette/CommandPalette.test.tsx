import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeSpeech, lastRecognizer } from '../../../tests/support/fake-speech';
import { InApp } from '../../../tests/support/company';
import CommandPalette from './CommandPalette';

vi.mock('../../core/data/conversations', async (actual) => ({
  ...(await actual<typeof import('../../core/data/conversations')>()),
  recentConversations: async () => ({ items: [], more: false }),
}));

beforeEach(installFakeSpeech);
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function openDiscuss() {
  const onDiscuss = vi.fn();
  render(
    <InApp>
      <CommandPalette open mode="discuss" onModeChange={() => {}} onClose={() => {}} onDiscuss={onDiscuss} />
    </InApp>,
  );
  return { onDiscuss, field: screen.getByRole('textbox') as HTMLTextAreaElement };
}

describe('dictating in the palette’s discuss mode', () => {
  it('appends what was said to the typed text, then sends it', async () => {
    const { field, onDiscuss } = openDiscuss();
    await userEvent.type(field, 'Note :');
    await userEvent.click(screen.getByRole('button', { name: 'Dicter' }));
    lastRecognizer().say([['prépare le devis', true]]);
    expect(field.value).toBe('Note : prépare le devis ');
    expect(screen.getByRole('button', { name: 'Arrêter la dictée' })).toBeInTheDocument();
    await userEvent.type(field, '{Enter}');
    expect(onDiscuss).toHaveBeenCalledWith('Note : prépare le devis', [], []);
  });

  it('says why it stopped under the field', async () => {
    openDiscuss();
    await userEvent.click(screen.getByRole('button', { name: 'Dicter' }));
    lastRecognizer().fail('not-allowed');
    expect(screen.getByRole('alert')).toHaveTextContent('Accès au microphone refusé. Vérifiez les permissions du navigateur.');
  });
});
