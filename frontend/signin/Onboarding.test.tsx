import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import webSettings from '../../configuration/web.json';
import { ONBOARDING_AVATAR_KEY, ONBOARDING_NAME_KEY } from '../core/signin';
import { AiConsentPage, FacePicker, OnboardingBeforeSignIn, OnboardingStepFace } from './Onboarding';

beforeEach(() => localStorage.clear());
afterEach(cleanup);

const faceOrder = () =>
  screen.getAllByRole('button', { name: /^Choisir le visage/ }).map((button) => button.getAttribute('aria-label')!.slice(-1));

describe('FacePicker', () => {
  it('puts the previous face in the slot of the picked one, and keeps the rest in order', async () => {
    const user = userEvent.setup();
    function Harness() {
      const [face, setFace] = useState<string>('avatar-07');
      return <FacePicker value={face} onChange={setFace} />;
    }
    render(<Harness />);
    expect(faceOrder()).toEqual(['1', '2', '3', '4', '5', '6']);
    await user.click(screen.getByRole('button', { name: 'Choisir le visage 3' }));
    expect(faceOrder()).toEqual(['1', '2', '7', '4', '5', '6']);
    await user.click(screen.getByRole('button', { name: 'Choisir le visage 6' }));
    expect(faceOrder()).toEqual(['1', '2', '7', '4', '5', '3']);
  });
});

describe('the face and name step', () => {
  it('names “l’assistant” while the field is empty and keeps no empty name', async () => {
    const user = userEvent.setup();
    const onName = vi.fn();
    const onDone = vi.fn();
    render(<OnboardingStepFace assistantName="Kelvo" avatar="avatar-07" onName={onName} onAvatar={vi.fn()} onPrev={vi.fn()} onDone={onDone} />);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Voici Kelvo.');
    await user.clear(screen.getByRole('textbox', { name: 'Son nom' }));
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Voici l’assistant.');
    await user.click(screen.getByRole('button', { name: 'C’est parti' }));
    expect(onName).not.toHaveBeenCalled();
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('commits the name with Enter, trimmed', async () => {
    const user = userEvent.setup();
    const onName = vi.fn();
    render(<OnboardingStepFace assistantName="Kelvo" avatar="avatar-07" onName={onName} onAvatar={vi.fn()} onPrev={vi.fn()} onDone={vi.fn()} />);
    const field = screen.getByRole('textbox', { name: 'Son nom' });
    await user.clear(field);
    await user.type(field, '  Maxime {Enter}');
    expect(onName).toHaveBeenLastCalledWith('Maxime');
  });
});

describe('before sign-in', () => {
  it('“J’ai déjà un compte” goes straight to the consent, which has no way past but accepting', async () => {
    const user = userEvent.setup();
    const onDone = vi.fn();
    render(<OnboardingBeforeSignIn onDone={onDone} />);
    expect(screen.getByText('Bonjour, je suis Kelvo.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'J’ai déjà un compte' }));
    expect(screen.getByRole('heading', { name: 'Votre assistante s’appuie sur des services d’IA' })).toBeInTheDocument();
    expect(document.body.textContent).toContain('Pour vous répondre, Kelvo transmet à des fournisseurs d’intelligence artificielle\u00a0:');
    await user.click(screen.getByRole('button', { name: 'Refuser' }));
    expect(screen.getByRole('heading', { name: 'Kelvo a besoin de votre accord' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Accepter et continuer' })).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Revoir et accepter' }));
    await user.click(screen.getByRole('button', { name: 'Accepter et continuer' }));
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('keeps the chosen name and face for after sign-in, but not the default name', async () => {
    const user = userEvent.setup();
    render(<OnboardingBeforeSignIn initialStep="face" onDone={vi.fn()} />);
    const field = screen.getByRole('textbox', { name: 'Son nom' });
    await user.clear(field);
    await user.type(field, 'Maxime{Enter}');
    await user.click(screen.getByRole('button', { name: 'Choisir le visage 2' }));
    expect([localStorage.getItem(ONBOARDING_NAME_KEY), localStorage.getItem(ONBOARDING_AVATAR_KEY)]).toEqual(['Maxime', 'avatar-02']);
    await user.clear(field);
    await user.type(field, 'Kelvo{Enter}');
    expect(localStorage.getItem(ONBOARDING_NAME_KEY)).toBeNull();
  });
});

it('Enter on the consent refuses', () => {
  const onAccepted = vi.fn();
  render(<AiConsentPage onAccepted={onAccepted} />);
  fireEvent.keyDown(window, { key: 'Enter' });
  expect(screen.getByText('Kelvo a besoin de votre accord')).toBeInTheDocument();
  expect(onAccepted).not.toHaveBeenCalled();
});

it('the consent’s privacy link is a page of the product site named by the build settings', () => {
  render(<AiConsentPage onAccepted={vi.fn()} />);
  expect(screen.getByRole('link', { name: 'Lire la politique de confidentialité' })).toHaveAttribute('href', `${webSettings.productSite}/confidentialite`);
});
