// The IMAP boxes as a person uses them: the lookup, the form's states, refusals that keep the fields, and the
// rows' rename, new password and disconnection. The server is a recorded fake.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, makeJwt, type RecordedRequest } from '../../../tests/support/fake-fetch';
import { setServer, setSession } from '../../core/api';
import type { ImapDiscovery, ImapMailbox } from '../../core/integrations/imap';
import ConnectedMailboxes from './ConnectedMailboxes';
import ImapSetup from './ImapSetup';

const GMAIL: ImapDiscovery = {
  found: true, provider_name: 'Gmail', imap: { host: 'imap.gmail.com', port: 993, security: 'ssl' }, app_password: 'required',
  app_password_url: 'https://myaccount.google.com/apppasswords',
};
const NOT_FOUND: ImapDiscovery = { found: false, provider_name: null, imap: null, app_password: 'unknown', app_password_url: null };

const BOX: ImapMailbox = { instance: 'b-1', email: 'julien@orange.fr', label: 'Orange perso', connected_at: '2026-12-01T10:00:00Z', status: null };

type Handler = (request: RecordedRequest) => Response | Promise<Response>;
let requests: RecordedRequest[];
let answer: Handler;

beforeEach(() => {
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 's1' }), refresh_token: 'r1' });
  answer = () => new Response(null, { status: 204 });
  requests = installFetch((request) => answer(request));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const sent = (method: string, path = '/auth/connections/imap') =>
  requests.filter((request) => request.method === method && request.path.endsWith(path)).map((request) => JSON.parse(String(request.body)));
const refusal = (code: string, message: string, status = 422) => json({ detail: { code, message, retry: false, tone: 'error' } }, status);
const field = (name: string) => document.querySelector<HTMLInputElement>(`[name="${name}"]`)!;
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });

/** The server: lookups by address, then the connection's answer. */
function server(discoveries: Record<string, ImapDiscovery | Response>, connected: () => Response = () => json(BOX, 201)): void {
  answer = (request) => {
    if (request.path.endsWith('/discover')) {
      const found = discoveries[JSON.parse(String(request.body)).email as string];
      return found instanceof Response ? found : json(found ?? NOT_FOUND);
    }
    if (request.method === 'POST') return connected();
    return new Response(null, { status: 204 });
  };
}

async function lookUp(address: string) {
  type('kelvo-imap-address', address);
  fireEvent.click(screen.getByRole('button', { name: 'Continuer' }));
  await screen.findByRole('button', { name: 'Brancher' });
}

describe('connecting a box', () => {
  it('looks the server up, asks for an application password where the provider demands one, and sends only what was found', async () => {
    server({ 'julien@gmail.com': GMAIL });
    const done = vi.fn();
    render(<ImapSetup onDone={done} />);
    expect(screen.queryByRole('button', { name: 'Annuler' })).toBeNull();
    await lookUp('  Julien@Gmail.com ');
    expect(sent('POST', '/discover')).toEqual([{ email: 'julien@gmail.com' }]);
    screen.getByText('Serveur trouvé : Gmail');
    screen.getByText(/Gmail exige un mot de passe d’application/);
    expect(screen.getByRole('link', { name: 'Créer un mot de passe d’application' }).getAttribute('href')).toBe(GMAIL.app_password_url);
    expect(screen.queryByRole('group', { name: 'Réception (IMAP)' })).toBeNull();
    expect(field('kelvo-imap-label').value).toBe('julien@gmail.com');
    const connect = screen.getByRole('button', { name: 'Brancher' });
    expect(connect.hasAttribute('disabled')).toBe(true);
    fireEvent.change(screen.getByLabelText('Mot de passe d’application'), { target: { value: 'abcd efgh' } });
    fireEvent.click(connect);
    await waitFor(() => expect(done).toHaveBeenCalled());
    expect(sent('POST')).toEqual([{ email: 'Julien@Gmail.com', password: 'abcd efgh', label: 'julien@gmail.com' }]);
  });

  it('forgets the lookup and the password when the address changes to another one', async () => {
    server({ 'julien@gmail.com': GMAIL });
    render(<ImapSetup onDone={() => {}} />);
    await lookUp('julien@gmail.com');
    type('kelvo-imap-secret', 'secret');
    type('kelvo-imap-address', 'JULIEN@gmail.com ');
    expect(field('kelvo-imap-secret').value).toBe('secret');
    type('kelvo-imap-address', 'julien@orange.fr');
    expect(screen.queryByRole('button', { name: 'Brancher' })).toBeNull();
    screen.getByRole('button', { name: 'Continuer' });
    type('kelvo-imap-address', 'julien@gmail.com');
    await screen.findByRole('button', { name: 'Brancher' });
    expect(field('kelvo-imap-secret').value).toBe('');
  });

  it.each([
    ['nothing found', NOT_FOUND, 'Kelvo ne connaît pas encore le serveur de cette adresse.'],
    ['a lookup that broke', json({ detail: { code: 'discovery_failed', message: 'Indisponible', retry: true, tone: 'error' } }, 503), 'La recherche du serveur n’a pas abouti.'],
  ])('opens the server fields after %s, and sends the server typed', async (_case, discovery, text) => {
    server({ 'moi@atelier.fr': discovery });
    render(<ImapSetup onDone={() => {}} />);
    await lookUp('moi@atelier.fr');
    screen.getByText(new RegExp(`^${text}`));
    screen.getByRole('group', { name: 'Réception (IMAP)' });
    expect(field('kelvo-imap-port').value).toBe('993');
    type('kelvo-imap-secret', 'secret');
    const connect = screen.getByRole('button', { name: 'Brancher' });
    expect(connect.hasAttribute('disabled')).toBe(true);
    type('kelvo-imap-host', ' mail.atelier.fr ');
    type('kelvo-imap-port', '99a3');
    expect(field('kelvo-imap-port').value).toBe('993');
    fireEvent.click(connect);
    await waitFor(() => expect(sent('POST')).toHaveLength(1));
    expect(sent('POST')[0]).toMatchObject({ imap: { host: 'mail.atelier.fr', port: 993, security: 'ssl' } });
  });

  it('shows a lookup refusal that allows no retry, and stays on the address', async () => {
    server({ 'x@y.fr': json({ detail: { code: 'invalid_request', message: 'Cette adresse e-mail est invalide.', retry: false, tone: 'error' } }, 422) });
    render(<ImapSetup onDone={() => {}} />);
    type('kelvo-imap-address', 'x@y.fr');
    fireEvent.click(screen.getByRole('button', { name: 'Continuer' }));
    await screen.findByText('Cette adresse e-mail est invalide.');
    screen.getByRole('button', { name: 'Continuer' });
  });

  it.each([
    ['SSL/TLS → STARTTLS with 993', '993', 'STARTTLS', '143'],
    ['SSL/TLS → STARTTLS with 1993', '1993', 'STARTTLS', '1993'],
    ['back to SSL/TLS with 143', '143', 'SSL/TLS', '993'],
  ])('sets the port when switching %s', async (_case, port, security, expected) => {
    server({});
    render(<ImapSetup onDone={() => {}} />);
    await lookUp('moi@atelier.fr');
    const group = screen.getByRole('radiogroup', { name: 'Sécurité de la réception' });
    if (security === 'SSL/TLS') fireEvent.click(within(group).getByLabelText('STARTTLS'));
    type('kelvo-imap-port', port);
    fireEvent.click(within(group).getByLabelText(security));
    expect(field('kelvo-imap-port').value).toBe(expected);
  });

  it.each([
    ['0', true],
    ['65536', true],
    ['65535', false],
  ])('with the port %s, "Brancher" is disabled: %s', async (port, disabled) => {
    server({});
    render(<ImapSetup onDone={() => {}} />);
    await lookUp('moi@atelier.fr');
    type('kelvo-imap-host', 'mail.atelier.fr');
    type('kelvo-imap-secret', 'secret');
    type('kelvo-imap-port', port);
    expect(screen.getByRole('button', { name: 'Brancher' }).hasAttribute('disabled')).toBe(disabled);
  });

  it.each([
    ['tls_failed', true],
    ['server_unreachable', true],
    ['auth_failed', false],
  ])('a %s refusal shows its message and keeps every field; the server fields open: %s', async (code, opens) => {
    server({ 'julien@gmail.com': GMAIL }, () => refusal(code, `Refus ${code}`));
    const done = vi.fn();
    render(<ImapSetup onDone={done} />);
    await lookUp('julien@gmail.com');
    type('kelvo-imap-secret', 'secret');
    type('kelvo-imap-label', 'Ma boîte');
    fireEvent.click(screen.getByRole('button', { name: 'Brancher' }));
    await screen.findByText(`Refus ${code}`);
    expect(done).not.toHaveBeenCalled();
    expect([field('kelvo-imap-address').value, field('kelvo-imap-secret').value, field('kelvo-imap-label').value]).toEqual(['julien@gmail.com', 'secret', 'Ma boîte']);
    expect(screen.queryByRole('group', { name: 'Réception (IMAP)' }) !== null).toBe(opens);
    if (opens) expect(field('kelvo-imap-host').value).toBe('imap.gmail.com');
  });

  it('counts a box already connected as done', async () => {
    server({ 'julien@gmail.com': GMAIL }, () => refusal('already_connected', 'Cette boîte est déjà branchée.', 409));
    const done = vi.fn();
    render(<ImapSetup onDone={done} />);
    await lookUp('julien@gmail.com');
    type('kelvo-imap-secret', 'secret');
    fireEvent.click(screen.getByRole('button', { name: 'Brancher' }));
    await waitFor(() => expect(done).toHaveBeenCalled());
  });

  it('sends the found server back only when the person changed it by hand', async () => {
    server({ 'julien@gmail.com': GMAIL });
    render(<ImapSetup onDone={() => {}} />);
    await lookUp('julien@gmail.com');
    fireEvent.click(screen.getByRole('button', { name: 'Saisir le serveur moi-même' }));
    type('kelvo-imap-secret', 'secret');
    fireEvent.click(screen.getByRole('button', { name: 'Brancher' }));
    await waitFor(() => expect(sent('POST')).toHaveLength(1));
    expect(sent('POST')[0]).not.toHaveProperty('imap');
  });

  it.each([
    ['https', 'https://aide.orange.fr/mdp', true],
    ['http', 'http://aide.free.fr/mdp', false],
  ])('offers "Comment faire" for a recommended dedicated password only with an %s link: %s', async (_case, url, shown) => {
    server({ 'moi@orange.fr': { ...GMAIL, provider_name: 'Orange', app_password: 'recommended', app_password_url: url } });
    render(<ImapSetup onDone={() => {}} />);
    await lookUp('moi@orange.fr');
    screen.getByText(/Créez plutôt un mot de passe dédié à Kelvo/);
    screen.getByLabelText('Mot de passe');
    expect(screen.queryByRole('link', { name: 'Comment faire' }) !== null).toBe(shown);
  });

  it('cuts the box name at 254 characters while typing, and keeps a typed name over a later lookup', async () => {
    server({});
    render(<ImapSetup onDone={() => {}} />);
    await lookUp('moi@atelier.fr');
    type('kelvo-imap-label', 'é'.repeat(300));
    expect(field('kelvo-imap-label').value).toHaveLength(254);
    type('kelvo-imap-label', 'Atelier');
    type('kelvo-imap-address', 'autre@atelier.fr');
    fireEvent.click(screen.getByRole('button', { name: 'Continuer' }));
    await screen.findByRole('button', { name: 'Brancher' });
    expect(field('kelvo-imap-label').value).toBe('Atelier');
  });
});

describe('the connected boxes', () => {
  function listing(boxes: ImapMailbox[] | Response) {
    answer = (request) => {
      if (request.method === 'GET') return boxes instanceof Response ? boxes : json(boxes);
      if (request.method === 'PATCH' || request.method === 'PUT') return json(BOX);
      return new Response(null, { status: 204 });
    };
  }

  it('shows the form without "Annuler" when no box is connected', async () => {
    listing([]);
    render(<ConnectedMailboxes onReload={() => {}} />);
    await screen.findByRole('heading', { name: 'Brancher une boîte' });
    expect(screen.queryByRole('heading', { name: 'Boîtes branchées' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Annuler' })).toBeNull();
  });

  it('lists the boxes; "Brancher une boîte" opens the form, which can be cancelled', async () => {
    listing([BOX, { ...BOX, instance: 'b-2', email: 'moi@free.fr', label: 'Free', status: 'reconnect' }]);
    render(<ConnectedMailboxes onReload={() => {}} />);
    await screen.findByText('julien@orange.fr · branchée le 01/12/2026');
    screen.getByText('À rebrancher');
    expect(screen.getAllByRole('button', { name: 'Rebrancher' })).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Brancher une boîte' }));
    screen.getByRole('heading', { name: 'Brancher une boîte' });
    fireEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('heading', { name: 'Brancher une boîte' })).toBeNull();
  });

  it('shows a list that failed to load with a retry', async () => {
    listing(json({ detail: { code: 'unavailable', message: 'Le service est indisponible.', retry: true, tone: 'error' } }, 503));
    render(<ConnectedMailboxes onReload={() => {}} />);
    await screen.findByText('Le service est indisponible.');
    listing([BOX]);
    fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    await screen.findByText('Orange perso');
  });

  it('renames a box with the name trimmed; an unchanged name closes the form without a call; Escape closes it', async () => {
    listing([BOX]);
    const reload = vi.fn();
    render(<ConnectedMailboxes onReload={reload} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Renommer Orange perso' }));
    const form = screen.getByRole('form', { name: 'Nom de la boîte julien@orange.fr' });
    type('kelvo-imap-rename', '  Orange perso ');
    fireEvent.click(within(form).getByRole('button', { name: 'Enregistrer' }));
    expect(screen.queryByRole('form')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Renommer Orange perso' }));
    fireEvent.keyDown(field('kelvo-imap-rename'), { key: 'Escape' });
    expect(screen.queryByRole('form')).toBeNull();
    expect(sent('PATCH', '/b-1')).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Renommer Orange perso' }));
    type('kelvo-imap-rename', '  Orange  ');
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(sent('PATCH', '/b-1')).toEqual([{ label: 'Orange' }]);
  });

  it('gives a refused box its new password, and keeps the form with the server’s refusal', async () => {
    listing([{ ...BOX, status: 'reconnect' }]);
    render(<ConnectedMailboxes onReload={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Rebrancher' }));
    screen.getByText('Le mot de passe de julien@orange.fr a été refusé au dernier essai. Saisissez le nouveau.');
    answer = () => refusal('auth_failed', 'Le serveur a refusé ce mot de passe.');
    type('kelvo-imap-secret', 'nouveau');
    fireEvent.click(within(screen.getByRole('form')).getByRole('button', { name: 'Rebrancher' }));
    await screen.findByText('Le serveur a refusé ce mot de passe.');
    expect(field('kelvo-imap-secret').value).toBe('nouveau');
    expect(sent('PUT', '/b-1/password')).toEqual([{ password: 'nouveau' }]);
  });

  it('asks before disconnecting, then deletes the box', async () => {
    listing([BOX]);
    const reload = vi.fn();
    render(<ConnectedMailboxes onReload={reload} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Débrancher Orange perso' }));
    const dialog = screen.getByRole('dialog', { name: 'Débrancher « Orange perso » ?' });
    within(dialog).getByText(/Votre assistant n’aura plus accès à julien@orange.fr et Kelvo oublie son mot de passe/);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Débrancher' }));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(requests.filter((request) => request.method === 'DELETE').map((request) => request.path)).toEqual(['/api/auth/connections/imap/b-1']);
  });
});
