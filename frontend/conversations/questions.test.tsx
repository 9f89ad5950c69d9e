import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Question } from '../core/stream';
import { answersMessage, answersOf, QuestionsCard, summaryState } from './questions';

afterEach(() => {
  vi.useRealTimers();
  cleanup();
});

const QUESTIONS: Question[] = [
  { question: 'Quel format ?', header: 'Format', options: [{ label: 'Tableau' }, { label: 'Liste' }] },
  { question: 'Pour qui ?', header: 'Public', options: [{ label: 'Équipe' }, { label: 'Client' }, { label: 'Autre (précisez)' }], multi_select: true },
  { question: 'Quand ?', header: 'Échéance', options: [{ label: 'Cette semaine' }, { label: 'Plus tard' }] },
];

describe('the answers message and its summary', () => {
  it('writes one line per question, with "sans réponse" for none', () => {
    expect(answersMessage(QUESTIONS, [['Tableau'], ['Équipe', 'les RH'], []])).toBe(
      'Réponses aux questions :\nFormat : Tableau\nPublic : Équipe, les RH\nÉchéance : sans réponse',
    );
  });

  it.each([
    [[['Tableau'], ['Équipe'], []], false, '2 réponses sur 3'],
    [[['Tableau'], ['Équipe'], ['Plus tard']], false, '3 réponses'],
    [[['Tableau'], [], []], false, '1 réponse sur 3'],
    [[[], [], []], false, 'sans réponse'],
  ])('answers %j read %j', (answers, closed, state) => {
    expect(summaryState(QUESTIONS, answersMessage(QUESTIONS, answers), closed)).toBe(state);
  });

  it('reads the answers back after each question’s header, even one holding " : "', () => {
    const timed: Question[] = [
      { question: 'Quel créneau ?', header: 'Créneau : matin ou soir', options: [{ label: 'Matin' }, { label: 'Soir' }] },
      { question: 'Quel lieu ?', header: 'Lieu', options: [{ label: 'Atelier' }, { label: 'Chantier' }] },
      { question: 'Qui vient ?', header: 'Équipe : pose', options: [{ label: 'Léa' }, { label: 'Marc' }], multi_select: true },
    ];
    const reply = answersMessage(timed, [['Soir'], [], ['Léa', 'Marc']]);
    expect(answersOf(timed, reply)).toEqual([['Soir'], [], ['Léa', 'Marc']]);
    expect(summaryState(timed, reply, false)).toBe('2 réponses sur 3');
  });

  it.each([
    [null, false, 'en attente'],
    [null, true, 'abandonnées'],
    ['Autre chose, merci', false, 'ignorées'],
  ])('a reply %j (closed %s) reads %j', (reply, closed, state) => {
    expect(summaryState(QUESTIONS, reply, closed)).toBe(state);
  });
});

describe('the questions card', () => {
  it('moves on after a single choice, takes a free answer under "Autre", and sends every answer', async () => {
    vi.useFakeTimers();
    const onAnswer = vi.fn();
    render(<QuestionsCard questions={QUESTIONS} onAnswer={onAnswer} onCancel={vi.fn()} />);
    fireEvent.click(screen.getByRole('radio', { name: 'Tableau' }));
    await act(async () => vi.advanceTimersByTime(299));
    expect(screen.getByRole('group', { name: 'Quel format ?' })).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByRole('group', { name: 'Pour qui ?' })).toBeInTheDocument();
    vi.useRealTimers();
    const user = userEvent.setup();
    // "Autre (précisez)" from the assistant gives way to the card's own "Autre".
    expect(screen.getAllByRole('checkbox').map((box) => box.closest('label')!.textContent)).toEqual(['Équipe', 'Client', 'Autre']);
    await user.click(screen.getByRole('checkbox', { name: 'Équipe' }));
    await user.click(screen.getByRole('checkbox', { name: 'Autre' }));
    await user.type(screen.getByRole('textbox', { name: 'Votre réponse' }), ' les RH {Enter}');
    expect(screen.getByRole('group', { name: 'Quand ?' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Envoyer' }));
    expect(onAnswer).toHaveBeenCalledWith('Réponses aux questions :\nFormat : Tableau\nPublic : Équipe, les RH\nÉchéance : sans réponse');
  });

  it('cancels on Escape', async () => {
    const onCancel = vi.fn();
    render(<QuestionsCard questions={QUESTIONS} onAnswer={vi.fn()} onCancel={onCancel} />);
    screen.getByRole('radio', { name: 'Liste' }).focus();
    await userEvent.keyboard('{Escape}');
    expect(onCancel).toHaveBeenCalled();
  });
});
