// The Data API Builder page and the NAS form as an administrator uses them, against a recorded fake server.
import { cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, makeJwt, type RecordedRequest } from '../../../tests/support/fake-fetch';
import { renderInApp, testReference } from '../../../tests/support/app';
import { setServer, setSession } from '../../core/api';
import type { CompanyTool, ToolPresentation } from '../../core/integrations';
import { PRODUCT_DOMAIN } from '../../core/settings';
import DabToolPage from './DabToolPage';
import NasSetup from './NasSetup';

const PRESENTATION: ToolPresentation = {
  usable: false, on: 1, total: 1, status: { phase: 'todo', label: 'À brancher' }, who: 'admin', setup: { label: 'À brancher' },
  access: null, connection: null, intro: '', needsSetup: true,
};
const dab = (patch: Partial<CompanyTool> = {}): CompanyTool => ({
  provider: 'dab', label: 'Data API Builder', icon: 'database', family: 'key', personal: false, presentation: PRESENTATION,
  modules: [{ key: 'dab', label: 'Base de données', blurb: 'interroger la base', on: true }], accounts: [], ...patch,
});
const SAVED = { workspace: 'ventes', workspace_label: 'Ventes', values: { url: 'https://dab.atelier.fr/graphql', audience: 'kelvo-dab-atelier', read_role: 'lecteur', write_role: 'redacteur' } };
const REFERENCE = testReference({
  workspaces: [
    { code: 'ventes', label: 'Ventes', private_to: null, confidentiality: null, archived: false },
    { code: 'atelier', label: 'Atelier', private_to: null, confidentiality: null, archived: false },
    { code: 'vieux', label: 'Ancien', private_to: null, confidentiality: null, archived: true },
    { code: 'perso', label: 'Perso', private_to: 'u1', confidentiality: null, archived: false },
  ],
});
const ISSUER = `https://atelier.${PRODUCT_DOMAIN}`;

type Handler = (request: RecordedRequest) => Response | Promise<Response>;
let requests: RecordedRequest[];
let answer: Handler;

beforeEach(() => {
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 's1' }), refresh_token: 'r1' });
  requests = installFetch((request) => answer(request));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const bodies = (method: string, path: string) => requests.filter((request) => request.method === method && request.path.endsWith(path)).map((request) => JSON.parse(String(request.body)));
const field = (name: string) => document.querySelector<HTMLInputElement>(`[name="${name}"]`)!;
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });

describe('the Data API Builder page', () => {
  function server(issuer: unknown, test: unknown = null, tested: unknown = { ok: true, entities: 3, status: null, message: '', at: '2026-12-17T10:00:00Z' }) {
    answer = (request) => {
      if (request.path.endsWith('/admin/issuer')) return json(issuer);
      if (request.path.endsWith('/admin/tools/dab/test')) return json(request.method === 'POST' ? tested : test);
      return new Response(null, { status: 204 });
    };
  }
  const show = (tool = dab()) => {
    const refresh = vi.fn();
    renderInApp(<DabToolPage tool={tool} states={{}} refresh={refresh} back={() => {}} />, REFERENCE);
    return refresh;
  };

  it('starts from the default audience, tests, then saves the trimmed values without a blank write role', async () => {
    server({ state: 'ready', issuer: ISSUER, jwks_uri: `${ISSUER}/jwks`, discovery: '', outbound_ip: '203.0.113.7' });
    const refresh = show();
    await screen.findByText('À brancher');
    await waitFor(() => expect(field('kelvo-dab-audience').value).toBe('kelvo-dab-atelier'));
    expect(field('kelvo-dab-read-role').value).toBe('kelvo_reader');
    const select = screen.getByLabelText('Espace de travail autorisé') as HTMLSelectElement;
    expect([...select.options].map((option) => option.text)).toEqual(['Choisir un espace de travail', 'Atelier', 'Ventes']);
    const tester = screen.getByRole('button', { name: 'Tester' });
    expect(tester.hasAttribute('disabled')).toBe(true);
    type('kelvo-dab-url', ' https://dab.atelier.fr/graphql ');
    fireEvent.change(select, { target: { value: 'ventes' } });
    type('kelvo-dab-write-role', '   ');
    fireEvent.click(tester);
    expect((await screen.findByRole('status')).textContent).toBe('Réussi · 3 entités');
    expect(bodies('POST', '/dab/test')).toEqual([{ values: { url: 'https://dab.atelier.fr/graphql', audience: 'kelvo-dab-atelier', read_role: 'kelvo_reader' } }]);
    type('kelvo-dab-read-role', 'kelvo_reader ');
    expect(screen.queryByRole('status')).toBeNull();
    // What to enter in DAB: each value given gets its copy button, an empty one no row.
    screen.getByRole('button', { name: 'Copier Clés publiques' });
    expect(screen.queryByRole('button', { name: 'Copier Découverte' })).toBeNull();
    expect(document.querySelector('pre')!.textContent).toContain(`"issuer": "${ISSUER}"`);
    expect(document.querySelector('pre')!.textContent).not.toContain('"create"');
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(refresh).toHaveBeenCalled());
    expect(bodies('PUT', '/admin/tools/dab/key')).toEqual([
      { values: { url: 'https://dab.atelier.fr/graphql', audience: 'kelvo-dab-atelier', read_role: 'kelvo_reader' }, workspace: 'ventes' },
    ]);
  });

  it('without token signing, leaves the audience empty, keeps "Tester" disabled and says why', async () => {
    server({ state: 'not_ready', issuer: null });
    show();
    await screen.findByText('Signature des jetons non activée sur cette instance');
    expect(field('kelvo-dab-audience').value).toBe('');
    type('kelvo-dab-url', 'https://dab.atelier.fr/graphql');
    type('kelvo-dab-audience', 'aud');
    fireEvent.change(screen.getByLabelText('Espace de travail autorisé'), { target: { value: 'ventes' } });
    expect(screen.getByRole('button', { name: 'Tester' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'Enregistrer' }).hasAttribute('disabled')).toBe(false);
    expect(screen.queryByRole('heading', { name: 'À reporter dans DAB' })).toBeNull();
  });

  it('reads a saved configuration with its last test, connected; "Modifier" opens it and a refusal shows as an alert', async () => {
    server({ state: 'ready', issuer: ISSUER }, { ok: true, entities: 1, status: null, message: '', at: new Date(Date.now() - 3 * 60_000).toISOString() }, { ok: false, status: 401, message: 'Jeton refusé.' });
    show(dab({ accounts: [SAVED] }));
    await screen.findByText('Branché');
    screen.getByText('Ventes');
    expect(screen.getByText(/^Réussi · 1 entité · /).textContent).not.toContain('entités');
    expect(document.querySelector('pre')!.textContent).toContain('{ "role": "redacteur", "actions": ["read", "create", "update", "delete"] }');
    fireEvent.click(screen.getByRole('button', { name: 'Modifier' }));
    expect(field('kelvo-dab-write-role').value).toBe('redacteur');
    fireEvent.click(screen.getByRole('button', { name: 'Tester' }));
    const refused = await screen.findByRole('alert');
    expect(refused.textContent).toBe('Refusé · 401');
    screen.getByText('Jeton refusé.');
    fireEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('textbox', { name: 'Adresse GraphQL' })).toBeNull();
  });

  it('shows a failed load with a retry', async () => {
    let fail = true;
    answer = (request) => {
      if (fail) return json({ detail: { code: 'unavailable', message: 'Le service est indisponible.', retry: true, tone: 'error' } }, 503);
      return json(request.path.endsWith('/admin/issuer') ? { state: 'ready', issuer: ISSUER } : null);
    };
    show();
    await screen.findByText('Le service est indisponible.');
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    await screen.findByRole('heading', { name: 'À reporter dans DAB' });
  });
});

describe('the NAS form', () => {
  const SHA = 'AB:CD:EF';
  function server(puts: Response[]) {
    answer = (request) => {
      if (request.method === 'GET') return json({ server: 'nas.atelier.fr:5001', certificate: 'valid' });
      return puts.shift() ?? new Response(null, { status: 204 });
    };
  }
  const show = () => {
    const reload = vi.fn();
    renderInApp(<NasSetup labelWidth={118} onReload={reload} />);
    return reload;
  };
  const untrusted = () => json({ detail: { code: 'certificate_untrusted', reason: 'self_signed', sha256: SHA, message: 'Certificat auto-signé.' } }, 409);

  it('starts from the saved NAS with its certificate, which hides while another address is typed', async () => {
    server([]);
    show();
    await waitFor(() => expect(field('kelvo-synology-server').value).toBe('nas.atelier.fr:5001'));
    screen.getByText('Certificat valide');
    type('kelvo-synology-server', 'autre.atelier.fr');
    expect(screen.queryByText('Certificat valide')).toBeNull();
  });

  it('asks about an untrusted certificate, and sends the same address with its fingerprint once accepted', async () => {
    const reload = vi.fn();
    server([untrusted()]);
    renderInApp(<NasSetup labelWidth={118} onReload={reload} />);
    await waitFor(() => expect(field('kelvo-synology-server').value).not.toBe(''));
    type('kelvo-synology-server', '  nas-autosigne.atelier.fr:5001 ');
    fireEvent.click(screen.getByRole('button', { name: 'Tester et enregistrer' }));
    const dialog = await screen.findByRole('dialog', { name: 'Accepter le certificat du NAS ?' });
    within(dialog).getByText('Certificat auto-signé.');
    within(dialog).getByText(`Empreinte SHA-256 : ${SHA}`);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Accepter' }));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(bodies('PUT', '/synology/nas')).toEqual([
      { server: 'nas-autosigne.atelier.fr:5001', accept_certificate_sha256: null },
      { server: 'nas-autosigne.atelier.fr:5001', accept_certificate_sha256: SHA },
    ]);
  });

  it.each([
    ['"Annuler"', () => fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Annuler' }))],
    ['typing a new address', () => type('kelvo-synology-server', 'nas2.atelier.fr:5001')],
  ])('%s closes the question and saves nothing', async (_case, close) => {
    server([untrusted()]);
    const reload = show();
    await waitFor(() => expect(field('kelvo-synology-server').value).not.toBe(''));
    fireEvent.click(screen.getByRole('button', { name: 'Tester et enregistrer' }));
    await screen.findByRole('dialog');
    close();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(bodies('PUT', '/synology/nas')).toHaveLength(1);
    expect(reload).not.toHaveBeenCalled();
  });

  it('shows an unreachable NAS in the server’s words', async () => {
    server([json({ code: 'nas_unavailable', message: 'Le NAS ne répond pas.' }, 502)]);
    show();
    await waitFor(() => expect(field('kelvo-synology-server').value).not.toBe(''));
    fireEvent.click(screen.getByRole('button', { name: 'Tester et enregistrer' }));
    await screen.findByText('Le NAS ne répond pas.');
    expect(screen.queryByText('Certificat valide')).toBeNull();
  });
});
