import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, makeJwt, type RecordedRequest } from '../../../tests/support/fake-fetch';
import { renderInApp } from '../../../tests/support/app';
import { setServer, setSession } from '../../core/api';
import type { CompanyTool, CompanyToolsAnswer, McpAdministration, ToolPresentation } from '../../core/integrations';
import CompanyTools, { selectedPage, type ToolStoreProps } from './CompanyTools';

const presentation = (patch: Partial<ToolPresentation>): ToolPresentation => ({
  usable: true, on: 1, total: 1, status: { phase: 'done', label: 'Allumé' }, who: 'admin', setup: { label: 'Prêt' },
  access: { space: 'common', label: 'Tout le monde' }, connection: null, intro: '', needsSetup: false, ...patch,
});

const tool = (label: string, patch: Partial<CompanyTool>): CompanyTool => ({
  provider: label.toLowerCase(), label, icon: 'wrench', family: 'none', personal: false,
  modules: [{ key: label.toLowerCase(), label, blurb: `le module ${label}`, on: true }], presentation: presentation({}), ...patch,
});

const TOOLS: CompanyToolsAnswer = {
  tools: [
    tool('Linear', { mcp_exposable: true }),
    tool('Google', { presentation: presentation({ needsSetup: true, access: null, status: { phase: 'todo', label: 'À brancher' } }) }),
    tool('MCP', { provider: null, modules: [{ key: 'mcp', label: 'Autoriser le MCP', on: true, core: true }], presentation: presentation({ who: 'door', access: null }) }),
  ],
  store: [],
  mcp_states: { linear: { on: true }, library: { on: true }, files: { on: false }, notifications: { always: true }, automations: { on: false, locked: 'Fermé' } },
};

const ADMINISTRATION: McpAdministration = {
  installations: [{
    key: 'notion', label: 'Notion', blurb: null, url: 'https://mcp.notion.example.com/mcp', auth_mode: 'oauth2', connection_mode: 'personal',
    workspace: null, scopes: [], state: { phase: 'done', label: 'Allumé' }, access: null, enabled: true, actions: {},
    tools: [{ name: 'search', approved: true, external_state: { on: false } }],
  }],
  options: { auth_modes: [{ value: 'oauth2', label: 'OAuth' }], connection_modes: [{ value: 'personal', label: 'Compte de chacun' }], workspaces: [] },
};

let requests: RecordedRequest[];

beforeEach(() => {
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 's1' }), refresh_token: 'r1' });
  requests = installFetch((request) => {
    if (request.path === '/api/admin/tools') return json(TOOLS);
    if (request.path === '/api/admin/mcp') return json(ADMINISTRATION);
    return new Response(null, { status: 204 });
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  history.replaceState(null, '', '/');
});

function openAt(hash: string, store?: (props: ToolStoreProps) => React.ReactNode) {
  history.replaceState(null, '', `/${hash}`);
  return renderInApp(<CompanyTools ToolStore={store} />);
}

describe('the tools section', () => {
  it('lists the tools to set up first, then the tool servers, without the door', async () => {
    openAt('#company:tools');
    await screen.findByText('Notion');
    const labels = [...document.querySelectorAll('.tools-row .tools-label')].map((label) => label.textContent);
    expect(labels).toEqual(['GoogleNatif', 'LinearNatif', 'Notion']);
    expect(screen.getAllByText('Personne pour l’instant')).toHaveLength(2);
    expect(screen.queryByRole('button', { name: 'Ajouter un outil' })).toBeNull();
  });

  it('goes back to the list when the route names a tool that is gone', async () => {
    openAt('#company:jira');
    await waitFor(() => expect(location.hash).toBe('#company:tools'));
  });

  it.each([
    ['#company:linear', 'Linear'],
    ['#company:notion', 'Notion'],
  ])('opens %s on the page of %s', async (hash, title) => {
    openAt(hash);
    expect(await screen.findByRole('heading', { name: title })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Outils de l’entreprise' })).toBeTruthy();
  });

  it.each([
    ['linear', 'Linear'],
    ['native:linear', 'Linear'],
    ['notion', 'Notion'],
    ['mcp:notion', 'Notion'],
    ['native:notion', null],
    ['mcp:linear', null],
  ])('finds the page key %s as %s', (key, label) => {
    const page = selectedPage(key, TOOLS, ADMINISTRATION);
    expect(page === null ? null : 'native' in page ? page.native.label : page.installation.label).toBe(label);
  });

  it('opens the store it is given from "Ajouter un outil"', async () => {
    const store = vi.fn((props: ToolStoreProps) => <p>Magasin de {props.tools.tools.length} outils</p>);
    openAt('#company:tools', store);
    fireEvent.click(await screen.findByRole('button', { name: 'Ajouter un outil' }));
    expect(await screen.findByText('Magasin de 3 outils')).toBeTruthy();
  });

  it('closes the MCP door for the whole company', async () => {
    openAt('#company:tools');
    fireEvent.click(await screen.findByRole('switch', { name: 'Fermer le MCP pour toute l’entreprise' }));
    await waitFor(() =>
      expect(requests.filter((request) => request.method === 'POST').map((request) => [request.path, JSON.parse(String(request.body))])).toEqual([
        ['/db/rpc/module_added_set', { p_keys: ['mcp'], p_added: false }],
      ]),
    );
    expect(screen.getByText('Toujours ouvert')).toBeTruthy();
    expect((screen.getByRole('switch', { name: 'Automatisations : Fermé' }) as HTMLInputElement).disabled).toBe(true);
  });
});

describe('a tool server reached with each person’s own key', () => {
  const KEY_PATH = '/api/auth/connections/wiki-interne/key';
  const WIKI = {
    ...ADMINISTRATION.installations[0]!, key: 'wiki-interne', label: 'Wiki interne', auth_mode: 'api_key', actions: { personal_key: true }, tools: [],
  };
  const CHALLENGE = json({ detail: { code: 'otp_required', message: 'Saisissez le code reçu par SMS.', challenge: { kind: 'otp', length: 6, input_mode: 'numeric' }, revision: '9223372036854775807' } }, 409);

  function serveKeyAnswers(...answers: Response[]) {
    requests = installFetch((request) => {
      if (request.path === '/api/admin/tools') return json(TOOLS);
      if (request.path === '/api/admin/mcp') return json({ ...ADMINISTRATION, installations: [WIKI] });
      if (request.path === KEY_PATH) return answers.shift() ?? new Response(null, { status: 500 });
      return new Response(null, { status: 204 });
    });
  }
  const sentKeys = () => requests.filter((request) => request.path === KEY_PATH).map((request) => JSON.parse(String(request.body)));
  const reloads = () => requests.filter((request) => request.path === '/api/admin/mcp').length;

  async function sendKey(key: string) {
    openAt('#company:wiki-interne');
    fireEvent.change(await screen.findByLabelText('Votre clé personnelle'), { target: { value: key } });
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer l’accès' }));
  }

  it('asks the provider’s code, then sends it with the same key and the revision as text', async () => {
    serveKeyAnswers(CHALLENGE, new Response(null, { status: 204 }));
    await sendKey(' wk_camille ');
    const dialog = await screen.findByRole('dialog', { name: 'Vérifier votre compte Wiki interne' });
    expect(dialog.textContent).toContain('Saisissez le code reçu par SMS.');
    expect((screen.getByRole('button', { name: 'Enregistrer l’accès' }) as HTMLButtonElement).disabled).toBe(true);
    const before = reloads();
    fireEvent.change(screen.getByRole('textbox', { name: 'Code de vérification' }), { target: { value: '12 34 56' } });
    fireEvent.click(screen.getByRole('button', { name: 'Vérifier' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(sentKeys()).toEqual([
      { values: { key: 'wk_camille' } },
      { values: { key: 'wk_camille' }, otp: '123456', expected_revision: '9223372036854775807' },
    ]);
    await waitFor(() => expect(reloads()).toBeGreaterThan(before));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps the dialog open on a wrong code, with the provider’s words in it', async () => {
    serveKeyAnswers(CHALLENGE, json({ detail: { code: 'otp_invalid', message: 'Ce code ne correspond pas.', retry: true } }, 422));
    await sendKey('wk_camille');
    fireEvent.change(await screen.findByRole('textbox', { name: 'Code de vérification' }), { target: { value: '000000' } });
    fireEvent.click(screen.getByRole('button', { name: 'Vérifier' }));
    const dialog = screen.getByRole('dialog', { name: 'Vérifier votre compte Wiki interne' });
    await waitFor(() => expect(dialog.querySelector('[role="alert"]')?.textContent).toBe('Ce code ne correspond pas.'));
    expect(screen.getAllByRole('alert')).toHaveLength(1);
  });

  it.each([
    ['a refusal', json({ detail: { code: 'credentials_refused', message: 'Cette clé est refusée par Wiki interne.', retry: false } }, 400), 'Cette clé est refusée par Wiki interne.'],
    ['an answer that never confirms', json({}, 200), 'Le résultat du branchement n’a pas pu être confirmé. Le compte a peut-être été enregistré. Vérifiez son accès avant de recommencer.'],
  ])('shows %s under the form, never as a success', async (_case, answer, message) => {
    serveKeyAnswers(answer);
    await sendKey('wk_camille');
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect((screen.getByRole('button', { name: 'Enregistrer l’accès' }) as HTMLButtonElement).disabled).toBe(true));
  });
});
