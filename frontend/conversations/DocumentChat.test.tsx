import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../core/api';
import { DOC_CHAT_POSITION_KEY } from '../documents/docChatPosition';
import { InApp } from '../../tests/support/company';
import { DocumentChat } from './DocumentChat';
import { keyMove } from './floatingBox';

const sending = vi.hoisted(() => ({ send: vi.fn<(text: string) => Promise<boolean>>() }));
vi.mock('./documentChatSender', async (actual) => ({
  ...(await actual<typeof import('./documentChatSender')>()),
  documentChatSender: () => ({ creating: false, send: sending.send }),
}));

const NOTE = { id: 'n-procedure', key: 'procedure-devis', title: 'Procédure de devis' };

function renderChat() {
  return render(
    <InApp>
      <DocumentChat node={NOTE} />
    </InApp>,
  );
}

const pill = () => screen.getByRole('button', { name: /Modifier en discutant/ });
const stored = () => localStorage.getItem(DOC_CHAT_POSITION_KEY);

beforeEach(() => {
  localStorage.clear();
  sending.send.mockReset();
});
afterEach(cleanup);

describe('the document chat pill', () => {
  it.each([
    ['text that is not JSON', '{x: 10'],
    ['a number as text', '{"x":"10","y":40}'],
    ['a missing coordinate', '{"x":10}'],
    ['null', 'null'],
  ])('stands in its default corner when the kept place is %s', (_, kept) => {
    localStorage.setItem(DOC_CHAT_POSITION_KEY, kept);
    renderChat();
    expect(pill()).toHaveStyle({ right: '24px', bottom: '24px' });
    expect(pill().style.left).toBe('');
  });

  it('comes back where it was left', () => {
    localStorage.setItem(DOC_CHAT_POSITION_KEY, JSON.stringify({ x: 120, y: 300 }));
    renderChat();
    expect(pill()).toHaveStyle({ left: '120px', top: '300px' });
  });

  it('moves with the arrow keys, farther with Shift, keeps the place, and Escape puts it back in its corner', () => {
    localStorage.setItem(DOC_CHAT_POSITION_KEY, JSON.stringify({ x: 100, y: 100 }));
    renderChat();
    fireEvent.keyDown(pill(), { key: 'ArrowRight' });
    fireEvent.keyDown(pill(), { key: 'ArrowDown', shiftKey: true });
    fireEvent.keyDown(pill(), { key: 'ArrowLeft' });
    fireEvent.keyDown(pill(), { key: 'ArrowUp' });
    expect(pill()).toHaveStyle({ left: '100px', top: '116px' });
    expect(JSON.parse(stored()!)).toEqual({ x: 100, y: 116 });
    fireEvent.keyDown(pill(), { key: 'Escape' });
    expect(pill()).toHaveStyle({ right: '24px', bottom: '24px' });
    expect(stored()).toBeNull();
  });

  it('opens the chat bound to the document with a click, and goes back to a pill when reduced', async () => {
    const user = userEvent.setup();
    renderChat();
    await user.click(pill());
    // The panel's module comes on first open.
    const panel = await screen.findByRole('region', { name: 'Modifier « Procédure de devis »' });
    expect(screen.getByPlaceholderText('Demander une modification à l’assistant…')).toBeVisible();
    expect(screen.getByRole('button', { name: 'Déplacer la conversation' })).toBeVisible();
    await user.click(screen.getByRole('button', { name: 'Réduire la conversation' }));
    expect(panel).not.toBeInTheDocument();
    expect(pill()).toBeVisible();
  });
});

describe('sending from the document chat', () => {
  async function openChat() {
    const user = userEvent.setup();
    renderChat();
    await user.click(pill());
    const field = await screen.findByPlaceholderText('Demander une modification à l’assistant…');
    return { user, field };
  }

  it('sends the trimmed text and empties the field', async () => {
    sending.send.mockResolvedValue(true);
    const { user, field } = await openChat();
    await user.type(field, '  Ajoute une étape de relance  {Enter}');
    expect(sending.send).toHaveBeenCalledWith('Ajoute une étape de relance');
    expect(field).toHaveValue('');
  });

  it('puts the text back with the failure, and sends it again on "Réessayer"', async () => {
    sending.send.mockRejectedValueOnce(new PublicError('forbidden', 'Vous ne pouvez pas écrire ici.', false)).mockResolvedValueOnce(true);
    const { user, field } = await openChat();
    await user.type(field, 'Ajoute une étape de relance{Enter}');
    expect(await screen.findByText('Vous ne pouvez pas écrire ici.')).toBeVisible();
    expect(field).toHaveValue('Ajoute une étape de relance');
    await user.click(screen.getByRole('button', { name: 'Réessayer' }));
    expect(sending.send).toHaveBeenLastCalledWith('Ajoute une étape de relance');
    expect(sending.send).toHaveBeenCalledTimes(2);
    expect(screen.queryByText('Vous ne pouvez pas écrire ici.')).toBeNull();
    expect(field).toHaveValue('');
  });

  it('keeps the text in the field when the message was not taken', async () => {
    sending.send.mockResolvedValue(false);
    const { user, field } = await openChat();
    await user.type(field, 'Ajoute une étape{Enter}');
    await expect.poll(() => (field as HTMLTextAreaElement).value).toBe('Ajoute une étape');
  });
});

describe('moving a floating box with the keyboard', () => {
  it.each([
    ['ArrowLeft', false, { x: -8, y: 0 }],
    ['ArrowRight', true, { x: 24, y: 0 }],
    ['ArrowUp', false, { x: 0, y: -8 }],
    ['ArrowDown', true, { x: 0, y: 24 }],
    ['Enter', false, null],
  ])('%s (Shift %s) moves by %j', (key, shift, move) => {
    expect(keyMove(key, shift)).toEqual(move);
  });
});
