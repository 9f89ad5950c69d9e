import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { installFetch, json, type RecordedRequest } from '../../tests/support/fake-fetch';
import { API, setServer, setSession } from '../core/api';
import webSettings from '../../configuration/web.json';
import { CLOUD_DEFAULT } from '../core/settings';
import { SignInPage } from './SignInPage';

const SERVER = 'https://acme.kelvo.cloud';
const SSO_ANSWER = {
  enabled: true,
  provider: 'microsoft',
  label: 'Microsoft',
  notices: {
    login_refused: { message: 'Adresse ou mot de passe incorrect.' },
    cancelled: { message: 'Connexion abandonnée.' },
    wrong_tenant: { message: 'Ce compte n’appartient pas à votre organisation.' },
    link_not_sent: { message: 'Le lien n’a pas pu être envoyé.' },
  },
  password_rules: { min_length: 10, max_length: 128 },
};

let requests: RecordedRequest[];
const sent = (path: string) => requests.filter((request) => request.path === path);

function serve(answers: Record<string, () => Response> = {}) {
  requests = installFetch((request) => {
    const answer = answers[request.path];
    if (answer) return answer();
    if (request.path === '/api/auth/sso') return json(SSO_ANSWER);
    return json({ detail: { code: 'not_found', message: 'Introuvable.', retry: false } }, 404);
  });
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  setServer(SERVER);
  setSession(null);
  serve();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete (window as unknown as Record<string, unknown>).__KELVO_SHELL__;
});

const field = (name: string) => document.querySelector<HTMLInputElement>(`input[name="${name}"]`)!;

describe('password pane', () => {
  it('refuses an empty password without asking the server', async () => {
    const user = userEvent.setup();
    render(<SignInPage />);
    await screen.findByText('Continuer avec Microsoft');
    await user.type(field('kelvo-account-address'), 'camille@atelier.fr');
    await user.click(screen.getByRole('button', { name: 'Se connecter' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Adresse ou mot de passe incorrect.');
    expect(sent('/api/auth/login')).toHaveLength(0);
  });

  it('shows the server’s refusal and calls onOpened only after a success', async () => {
    const user = userEvent.setup();
    const onOpened = vi.fn();
    serve({ '/api/auth/login': () => json({ detail: { code: 'login_refused', message: 'Mot de passe refusé par le serveur.', retry: false } }, 401) });
    render(<SignInPage onOpened={onOpened} />);
    await user.type(field('kelvo-account-address'), 'camille@atelier.fr');
    await user.type(field('kelvo-account-secret'), 'mauvais');
    await user.click(screen.getByRole('button', { name: 'Se connecter' }));
    expect(await screen.findByText('Mot de passe refusé par le serveur.')).toBeInTheDocument();
    expect(onOpened).not.toHaveBeenCalled();

    serve({ '/api/auth/login': () => json({ access_token: 'a.b.c', refresh_token: 'r' }) });
    await user.click(screen.getByRole('button', { name: 'Se connecter' }));
    await waitFor(() => expect(onOpened).toHaveBeenCalledTimes(1));
    expect(JSON.parse(String(sent('/api/auth/login')[0]!.body))).toEqual({ email: 'camille@atelier.fr', password: 'mauvais' });
  });

  it.each([
    ['cancelled', 'Connexion abandonnée.', false],
    ['wrong_tenant', 'Ce compte n’appartient pas à votre organisation.', true],
    ['never_heard_of', 'Le détail de ce résultat est indisponible. Réessayez.', true],
  ])('shows the notice %s as %j (an alert: %s)', async (code, text, alert) => {
    render(<SignInPage notice={code} />);
    await screen.findByText('Continuer avec Microsoft');
    const shown = await screen.findByText(text);
    expect(shown.closest('[role="alert"]') !== null).toBe(alert);
  });
});

describe('instance field inside the desktop application', () => {
  beforeEach(() => {
    (window as unknown as Record<string, unknown>).__KELVO_SHELL__ = { invoke: vi.fn(async () => null) };
  });

  it('starts from the current server’s name and selects the default instance for “app”', async () => {
    const user = userEvent.setup();
    render(<SignInPage />);
    const instance = field('kelvo-account-instance');
    expect(instance.value).toBe('acme.kelvo.cloud');
    await user.clear(instance);
    await user.type(instance, 'app');
    await user.click(screen.getByRole('button', { name: 'Recevoir un lien' }));
    expect(API).toBe('https://app.kelvo.cloud');
    expect(localStorage.getItem('kelvo.server')).toBe('https://app.kelvo.cloud');
    expect(await screen.findByText('Se connecter par lien')).toBeInTheDocument();
  });

  it('refuses an empty instance with its notice and sends nothing', async () => {
    const user = userEvent.setup();
    render(<SignInPage />);
    await user.clear(field('kelvo-account-instance'));
    await user.type(field('kelvo-account-address'), 'camille@atelier.fr');
    await user.type(field('kelvo-account-secret'), 'un-mot-de-passe');
    await user.click(screen.getByRole('button', { name: 'Se connecter' }));
    expect(screen.getByText('Indiquez votre instance.')).toBeInTheDocument();
    expect(sent('/api/auth/login')).toHaveLength(0);
    expect(API).toBe(SERVER);
  });
});

describe('sign-in link panes', () => {
  it('sends a link only for an address and shows where it went', async () => {
    const user = userEvent.setup();
    serve({ '/api/auth/magic-link': () => json({ sent: true }) });
    render(<SignInPage pane="request-login" />);
    const send = screen.getByRole('button', { name: 'Envoyer le lien' });
    await user.type(field('kelvo-account-address'), 'camille@atelier');
    expect(send).toBeDisabled();
    await user.type(field('kelvo-account-address'), '.fr');
    expect(send).toBeEnabled();
    await user.click(send);
    expect(await screen.findByText('Regardez votre boîte mail')).toBeInTheDocument();
    expect(screen.getByText(/vient d’y être envoyé\. Il ne sert qu’une fois\./)).toHaveTextContent(
      'Si un compte existe pour camille@atelier.fr, un lien de connexion vient d’y être envoyé. Il ne sert qu’une fois.',
    );
    expect(JSON.parse(String(sent('/api/auth/magic-link')[0]!.body))).toEqual({ email: 'camille@atelier.fr', intent: 'login', destination: 'web' });
  });

  it('says a refused link was not sent, in the server’s notice', async () => {
    const user = userEvent.setup();
    serve({ '/api/auth/magic-link': () => json({ detail: { code: 'rate_limited', message: 'Trop de demandes.', retry: true } }, 429) });
    render(<SignInPage pane="request-reset" email="camille@atelier.fr" />);
    await screen.findByText('Réinitialiser le mot de passe');
    await waitFor(() => expect(sent('/api/auth/sso')).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: 'Envoyer le lien' }));
    expect(await screen.findByText('Le lien n’a pas pu être envoyé.')).toBeInTheDocument();
  });
});

describe('new password panes', () => {
  it('keeps “Continuer” disabled until the password reaches the minimum length', async () => {
    const user = userEvent.setup();
    const onDone = vi.fn();
    serve({ '/api/auth/password': () => new Response(null, { status: 204 }) });
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    render(<SignInPage pane="welcome" email="camille@atelier.fr" onDone={onDone} />);
    expect(await screen.findByText(/^10 caractères au minimum\./)).toBeInTheDocument();
    const next = screen.getByRole('button', { name: 'Continuer' });
    await user.type(field('kelvo-next-secret'), 'court');
    expect(screen.getByText('5 caractères, minimum 10')).toBeInTheDocument();
    expect(next).toBeDisabled();
    await user.type(field('kelvo-next-secret'), '-mais-sûr');
    expect(next).toBeEnabled();
    expect(field('username')).toHaveValue('camille@atelier.fr');
    await user.click(next);
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(JSON.parse(String(sent('/api/auth/password')[0]!.body))).toEqual({ password: 'court-mais-sûr' });
  });

  it('reset: confirming closes the session and reports the change', async () => {
    const user = userEvent.setup();
    const onResetDone = vi.fn();
    serve({ '/api/auth/password/reset': () => new Response(null, { status: 204 }) });
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    render(<SignInPage pane="reset" email="camille@atelier.fr" onResetDone={onResetDone} />);
    await screen.findByText('10 caractères au minimum.');
    await user.type(field('kelvo-reset-secret'), 'une phrase facile à retenir');
    await user.click(screen.getByRole('button', { name: 'Confirmer' }));
    await waitFor(() => expect(onResetDone).toHaveBeenCalledWith(true));
    expect(localStorage.getItem('kelvo.access')).toBeNull();
  });
});

describe('password rules of the new password panes', () => {
  const { password_rules: _rules, ...answerWithoutRules } = SSO_ANSWER;
  // A server this suite has not looked up yet: no rules kept from an earlier test.
  beforeEach(() => setServer('https://atelier.kelvo.cloud'));

  it.each([
    ['the lookup fails', () => json({ detail: { code: 'unavailable', message: 'Service indisponible.', retry: true } }, 503), 'Service indisponible.'],
    ['the answer holds no rules', () => json(answerWithoutRules), 'Le serveur n’a pas donné les règles du mot de passe.'],
  ])('when %s, the pane says so and its retry brings the rules', async (_case, answer, message) => {
    const user = userEvent.setup();
    serve({ '/api/auth/sso': answer });
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    render(<SignInPage pane="welcome" email="camille@atelier.fr" />);
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent(message);
    await user.type(field('kelvo-next-secret'), 'une phrase facile');
    expect(screen.queryByText(/Chargement des règles…/)).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Continuer' })).toBeDisabled();

    serve();
    await user.click(within(alert).getByRole('button', { name: 'Réessayer' }));
    expect(await screen.findByText(/^10 caractères au minimum\./)).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Continuer' })).toBeEnabled();
  });

  it('asks for the rules itself on the demo instance, where the sign-on lookup is skipped', async () => {
    (window as unknown as Record<string, unknown>).__KELVO_SHELL__ = { invoke: vi.fn(async () => null) };
    setServer(`https://${CLOUD_DEFAULT}`);
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    render(<SignInPage pane="reset" email="camille@atelier.fr" />);
    expect(await screen.findByText('10 caractères au minimum.')).toBeInTheDocument();
    expect(sent('/api/auth/sso')).toHaveLength(1);
  });
});

it('an invitation opens its own pane and starts single sign-on with the invitation', async () => {
  const user = userEvent.setup();
  const invoke = vi.fn(async () => null);
  (window as unknown as Record<string, unknown>).__KELVO_SHELL__ = { invoke };
  serve({ '/api/auth/sso/start': () => json({ authorize_url: 'https://login.example.org/authorize' }) });
  render(<SignInPage invitation="inv-7" />);
  expect(screen.getByText('Vous êtes invité sur Kelvo')).toBeInTheDocument();
  await user.click(await screen.findByRole('button', { name: 'Continuer avec Microsoft' }));
  await waitFor(() => expect(invoke).toHaveBeenCalledWith('open_oauth', { url: 'https://login.example.org/authorize' }));
  expect(JSON.parse(String(sent('/api/auth/sso/start')[0]!.body))).toMatchObject({ target: 'desktop', invitation: 'inv-7' });
});

it('links to the product site named by the build settings', () => {
  render(<SignInPage />);
  expect(screen.getByRole('link', { name: 'En savoir plus sur Kelvo' })).toHaveAttribute('href', webSettings.productSite);
});

it('follows the pane the root asks for when it shows the page again', async () => {
  const { rerender } = render(<SignInPage pane="reset" email="camille@atelier.fr" />);
  expect(screen.getByText('Choisissez votre mot de passe')).toBeInTheDocument();
  rerender(<SignInPage notice="reset" email="camille@atelier.fr" />);
  expect(await screen.findByRole('button', { name: 'Se connecter' })).toBeInTheDocument();
  expect(field('kelvo-account-address')).toHaveValue('camille@atelier.fr');
});
