import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, makeJwt, type RecordedRequest } from '../../../tests/support/fake-fetch';
import { renderInApp } from '../../../tests/support/app';
import { setServer, setSession } from '../../core/api';
import type { CompanyTool, McpState, ToolPresentation } from '../../core/integrations';
import NativeToolPage from './NativeToolPage';

const READY: ToolPresentation = {
  usable: true, on: 2, total: 2, status: { phase: 'done', label: 'Allumé' }, who: 'admin', setup: { label: 'Clé branchée' },
  access: { space: 'common', label: 'Tout le monde' }, connection: null, intro: 'Les tickets de l’équipe.', needsSetup: false,
};

const linear = (patch: Partial<CompanyTool> = {}): CompanyTool => ({
  provider: 'linear',
  label: 'Linear',
  icon: 'square-kanban',
  family: 'none',
  personal: false,
  mcp_exposable: true,
  presentation: READY,
  modules: [
    { key: 'linear_issues', label: 'Tickets', blurb: 'lire les tickets', on: true },
    { key: 'linear_projects', label: 'Projets', blurb: 'suivre les projets', on: true },
  ],
  ...patch,
});

let requests: RecordedRequest[];
let storedClosed: unknown = [];

beforeEach(() => {
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 's1' }), refresh_token: 'r1' });
  storedClosed = [];
  requests = installFetch((request) => {
    if (request.method === 'GET' && request.path.startsWith('/db/settings')) return json([{ value: storedClosed }]);
    return new Response(null, { status: 204 });
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const writes = () =>
  requests.filter((request) => request.method === 'POST').map((request) => [request.path.replace(/\?.*/, ''), JSON.parse(String(request.body))]);

function show(tool: CompanyTool, states: Record<string, McpState> = {}) {
  const refresh = vi.fn();
  renderInApp(<NativeToolPage tool={tool} states={states} refresh={refresh} back={() => {}} />);
  return refresh;
}

describe('the modules of a tool', () => {
  it('switches one of two modules off directly', async () => {
    const refresh = show(linear());
    fireEvent.click(screen.getByRole('switch', { name: 'Éteindre Tickets' }));
    await waitFor(() => expect(refresh).toHaveBeenCalled());
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(writes()).toEqual([['/db/rpc/module_added_set', { p_keys: ['linear_issues'], p_added: false }]]);
  });

  it('asks before the last module goes, then sends the whole tool to the store', async () => {
    const tool = linear();
    tool.modules[0]!.on = false;
    show(tool);
    fireEvent.click(screen.getByRole('switch', { name: 'Éteindre Projets' }));
    const dialog = await screen.findByRole('dialog', { name: 'Retirer Linear ?' });
    expect(dialog.textContent).toContain('Linear rejoint le magasin : l’assistant ne s’en sert plus.');
    expect(writes()).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Retirer' }));
    await waitFor(() => expect(writes()).toEqual([['/db/rpc/module_added_set', { p_keys: ['linear_issues', 'linear_projects'], p_added: false }]]));
  });

  it('warns that nobody will sign in with Microsoft any more', async () => {
    show(linear({ provider: 'sso_microsoft', label: 'Connexion avec Microsoft', modules: [{ key: 'sso_microsoft', label: 'Connexion', on: true }], mcp_exposable: false }));
    fireEvent.click(screen.getByRole('switch', { name: 'Éteindre Connexion' }));
    expect((await screen.findByRole('dialog')).textContent).toContain('Plus personne ne pourra se connecter avec Microsoft.');
  });

  it.each([
    ['a tool closed to outside assistants, each person connecting', { mcp_exposable: false, personal: true }, false],
    ['a tool each person connects', { mcp_exposable: undefined, personal: true }, true],
    ['a company tool', { mcp_exposable: undefined, personal: false }, false],
  ])('%s has an MCP column: %s', (_case, patch, column) => {
    show(linear(patch), { linear_issues: { on: true }, linear_projects: { on: false } });
    expect(screen.queryByRole('switch', { name: 'Fermer Tickets au MCP' }) !== null).toBe(column);
  });

  it('offers no MCP "all" switch to use when no module can change', () => {
    show(linear(), { linear_issues: { always: true }, linear_projects: { on: true, locked: 'Éteint dans Kelvo' } });
    expect((screen.getByRole('switch', { name: 'Tout ouvrir pour le MCP' }) as HTMLInputElement).disabled).toBe(true);
  });

  it('closes a module to outside assistants from the setting as stored now, keeping a change made elsewhere', async () => {
    storedClosed = ['files'];
    const refresh = show(linear(), { linear_issues: { on: true }, linear_projects: { on: true } });
    fireEvent.click(screen.getByRole('switch', { name: 'Fermer Tickets au MCP' }));
    await waitFor(() => expect(refresh).toHaveBeenCalled());
    expect(writes()).toEqual([['/db/settings', { key: 'mcp.modules.off', workspace: null, user_id: null, value: ['files', 'linear_issues'] }]]);
  });

  it('says which switches come back once a tool waiting for set-up is connected', () => {
    const tool = linear({ presentation: { ...READY, needsSetup: true } });
    tool.modules[1]!.on = false;
    show(tool);
    expect(screen.getByText('Ce que Linear pourra faire')).toBeTruthy();
    expect(screen.getByText('Une fois Linear branché, vous retrouverez vos interrupteurs tels que vous les avez laissés.')).toBeTruthy();
    expect(screen.queryByRole('switch', { name: 'Allumer Projets' })).toBeNull();
  });
});

describe('a single-action tool', () => {
  it('is titled by what it does', () => {
    show({
      provider: null, label: 'Recherche web', icon: 'globe', family: 'none', personal: false, mcp_exposable: false,
      presentation: { ...READY, who: 'ready' },
      modules: [{ key: 'web_search', label: 'Recherche web', blurb: 'chercher sur le web', on: true }],
    });
    expect(screen.getByRole('heading', { name: 'Utiliser la recherche web dans Kelvo' })).toBeTruthy();
    expect(screen.getByRole('switch', { name: 'Éteindre Recherche web' })).toBeTruthy();
  });
});
