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
