import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { DOC_CHAT_POSITION_KEY } from '../documents/docChatPosition';
import { InApp } from '../documents/testApp';
import { DocumentChat, keyMove } from './DocumentChat';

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

beforeEach(() => localStorage.clear());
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
    const panel = await screen.findByRole('region', { name: 'Modifier « Procédure de devis »' }, { timeout: 10_000 });
    expect(screen.getByPlaceholderText('Demander une modification à l’assistant…')).toBeVisible();
    expect(screen.getByRole('button', { name: 'Déplacer la conversation' })).toBeVisible();
    await user.click(screen.getByRole('button', { name: 'Réduire la conversation' }));
    expect(panel).not.toBeInTheDocument();
    expect(pill()).toBeVisible();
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
