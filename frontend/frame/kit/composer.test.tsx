import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ComposerInput, MentionText, shortLabel, splitMentions } from './composer';

afterEach(cleanup);

describe('splitMentions', () => {
  const labels = ['Projet', 'Projet Alpha'];
  it.each([
    ['Voir Projet Alpha puis Projet.', [{ text: 'Voir ' }, { text: 'Projet Alpha', mention: 'Projet Alpha' }, { text: ' puis ' }, { text: 'Projet', mention: 'Projet' }, { text: '.' }]],
    ['Les Projets avancent', [{ text: 'Les Projets avancent' }]],
    ['xProjet', [{ text: 'xProjet' }]],
    ['éProjet', [{ text: 'éProjet' }]],
    ['Projet', [{ text: 'Projet', mention: 'Projet' }]],
    ['', [{ text: '' }]],
  ])('%j', (text, pieces) => {
    expect(splitMentions(text, labels)).toEqual(pieces);
  });

  it('ignores blank and repeated labels', () => {
    expect(splitMentions('a b', ['', '  ', 'b', 'b'])).toEqual([{ text: 'a ' }, { text: 'b', mention: 'b' }]);
  });
});

describe('shortLabel', () => {
  it.each([
    ['Rapport annuel', 'Rapport annuel'],
    ['a'.repeat(22), 'a'.repeat(22)],
    [`${'b'.repeat(25)}.docx`, `${'b'.repeat(16)}….docx`],
    ['Compte rendu de la réunion du lundi', 'Compte rendu de la ré…'],
    [`${'c'.repeat(30)}.tar.gz.longer`, `${'c'.repeat(21)}…`],
  ])('%j → %j', (label, short) => {
    expect(shortLabel(label)).toBe(short);
    expect((shortLabel(label) as string).length).toBeLessThanOrEqual(22);
  });

  it('leaves a label that is not text unchanged', () => {
    const element = <b>x</b>;
    expect(shortLabel(element)).toBe(element);
  });
});

function Field(props: { onSend: () => void; onStop?: () => void; initial?: string }) {
  const [value, setValue] = useState(props.initial ?? '');
  return <ComposerInput name="draft" value={value} onChange={(event) => setValue(event.target.value)} onSend={props.onSend} onStop={props.onStop} />;
}

describe('ComposerInput', () => {
  it('sends on Enter, not on Shift+Enter nor during an input-method composition', async () => {
    const onSend = vi.fn();
    render(<Field onSend={onSend} />);
    const field = screen.getByRole('textbox');
    await userEvent.type(field, 'Bonjour{Shift>}{Enter}{/Shift}toi');
    expect(onSend).not.toHaveBeenCalled();
    expect(field).toHaveValue('Bonjour\ntoi');
    fireEvent.keyDown(field, { key: 'Enter', isComposing: true });
    fireEvent.keyDown(field, { key: 'Enter', keyCode: 229 });
    expect(onSend).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onSend).toHaveBeenCalledTimes(1);
  });

  it('offers the stop disc only while the field is empty', async () => {
    const onStop = vi.fn();
    render(<Field onSend={vi.fn()} onStop={onStop} />);
    await userEvent.click(screen.getByRole('button', { name: 'Arrêter la réponse' }));
    expect(onStop).toHaveBeenCalled();
    await userEvent.type(screen.getByRole('textbox'), 'Encore');
    expect(screen.queryByRole('button', { name: 'Arrêter la réponse' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Envoyer' })).toBeInTheDocument();
  });

  it('folds more than three chips behind a toggle, and names each removal', async () => {
    const removed = vi.fn();
    const context = ['Un', 'Deux', 'Trois', 'Quatre'].map((label) => ({ label, onRemove: () => removed(label) }));
    render(<ComposerInput context={context} />);
    const toggle = screen.getByRole('button', { name: 'Contexte : 4 documents' });
    expect(screen.queryByText('Deux')).toBeNull();
    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute('aria-expanded', 'true');
    await userEvent.click(screen.getByRole('button', { name: 'Retirer Deux du contexte' }));
    expect(removed).toHaveBeenCalledWith('Deux');
  });

  it('says when an answer is running', () => {
    render(<ComposerInput busy />);
    expect(screen.getByRole('status')).toHaveTextContent('Réponse en cours');
    expect(screen.getByRole('button', { name: 'Réponse en cours' })).toBeInTheDocument();
  });
});

describe('MentionText', () => {
  it('makes clickable mentions links', async () => {
    const open = vi.fn();
    render(<MentionText mentions={[{ label: 'Projet Alpha', onClick: open }]}>Voir Projet Alpha demain</MentionText>);
    const link = screen.getByRole('link', { name: 'Projet Alpha' });
    link.focus();
    await userEvent.keyboard('{Enter}');
    expect(open).toHaveBeenCalledTimes(1);
  });
});
