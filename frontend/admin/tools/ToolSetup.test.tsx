import { cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, makeJwt, type RecordedRequest } from '../../../tests/support/fake-fetch';
import { renderInApp, testReference } from '../../../tests/support/app';
import { setServer, setSession } from '../../core/api';
import type { CompanyTool, ToolPresentation } from '../../core/integrations';
import { useAction } from '../../frame/errors';
import ToolSetup, { parseDomains } from './ToolSetup';

const CONNECTED: ToolPresentation = {
  usable: true, on: 1, total: 1, status: { phase: 'done', label: 'Allumé' }, who: 'admin', setup: { label: 'App branchée' },
  access: null, connection: null, intro: '', needsSetup: false,
};

let requests: RecordedRequest[];

beforeEach(() => {
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 's1' }), refresh_token: 'r1' });
  requests = installFetch(() => new Response(null, { status: 204 }));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function Setup({ tool, reload }: { tool: CompanyTool; reload: () => void }) {
  const action = useAction();
  return <ToolSetup tool={tool} presentation={tool.presentation!} mobile={false} busy={action.busy} run={action.run} reload={reload} autofocus={false} />;
}

function show(tool: CompanyTool) {
  const reload = vi.fn();
  renderInApp(<Setup tool={tool} reload={reload} />, testReference({
    workspaces: [
      { code: 'common', label: 'Commun', private_to: null, confidentiality: 'internal', archived: false },
      { code: 'ventes', label: 'Ventes', private_to: null, confidentiality: 'internal', archived: false },
    ],
  }));
  return reload;
}

/** The tool calls made, apart from what the application context loads for itself. */
const toolCalls = () => requests.filter((request) => request.path.startsWith('/api/'));
const sent = () => toolCalls().map((request) => [request.method, request.path, JSON.parse(String(request.body))]);

const app = (patch: Partial<CompanyTool>): CompanyTool => ({
  provider: 'google', label: 'Google', icon: 'mail', family: 'app', personal: true, modules: [], presentation: CONNECTED, app: { client_id: 'abc' }, ...patch,
});

describe('the application of a tool', () => {
  it.each([
    [' a.fr , ,b.fr ', ['a.fr', 'b.fr']],
    ['', []],
    ['atelier-lumiere.fr', ['atelier-lumiere.fr']],
  ])('reads the domains %j as %j', (text, domains) => {
    expect(parseDomains(text)).toEqual(domains);
  });

  it.each([
    ['a Microsoft sign-in without expiry', { provider: 'sso_microsoft', label: 'Connexion avec Microsoft' }, 'Date non renseignée'],
    ['a Google application without expiry', {}, null],
    ['an expired secret', { expiration: { date: '2026-11-30', late: true, text: 'depuis 17 jours' } }, '30/11/2026 · depuis 17 jours'],
  ])('shows %s', (_case, patch, expiry) => {
    show(app(patch));
    const row = screen.queryByText(/Secret expir/);
    expect(row === null ? null : row.nextElementSibling?.textContent).toBe(expiry);
  });

  it('sends the trimmed application, then forgets its secret', async () => {
    const reload = show(app({ presentation: { ...CONNECTED, needsSetup: true }, app: null }));
    fireEvent.change(screen.getByLabelText('Identifiant client'), { target: { value: ' 42.apps ' } });
    fireEvent.change(screen.getByLabelText('Secret client'), { target: { value: ' s3cret ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Brancher' }));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(sent()).toEqual([['PUT', '/api/admin/tools/google/app', { client_id: '42.apps', client_secret: 's3cret', secret_expires_at: null, tenant: null }]]);
    expect((screen.getByLabelText('Secret client') as HTMLInputElement).value).toBe('');
  });
});

describe('the key of a tool', () => {
  const keyed = (patch: Partial<CompanyTool> = {}): CompanyTool => ({
    provider: 'brevo', label: 'Brevo', icon: 'mail', family: 'key', personal: false, modules: [],
    presentation: { ...CONNECTED, needsSetup: true },
    fields: [
      { name: 'api_key', label: 'Clé d’API', secret: true },
      { name: 'sender', label: 'Expéditeur', secret: false, required: false },
    ],
    ...patch,
  });

  it('leaves a blank optional field out, and opens the key to one workspace when asked', async () => {
    const reload = show(keyed());
    expect(screen.getByText('Payée par votre entreprise, ouverte à tout le monde.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Clé d’API'), { target: { value: ' xkeysib-1 ' } });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Espace de travail spécifique' }));
    expect(screen.getByText('Payée par votre entreprise, ouverte aux membres de l’espace choisi.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Brancher' }));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(sent()).toEqual([['PUT', '/api/admin/tools/brevo/key', { values: { api_key: 'xkeysib-1' }, key: undefined, workspace: 'ventes' }]]);
  });

  it('cannot be sent without its required field', () => {
    show(keyed());
    fireEvent.change(screen.getByLabelText('Expéditeur'), { target: { value: 'ventes@atelier.fr' } });
    expect((screen.getByRole('button', { name: 'Brancher' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('asks before unplugging the saved key', async () => {
    const reload = show(keyed({ presentation: CONNECTED, accounts: [{ workspace: 'common', values: {} }] }));
    fireEvent.click(screen.getByRole('button', { name: 'Débrancher' }));
    const dialog = await screen.findByRole('dialog', { name: 'Débrancher la clé « Brevo » ?' });
    expect(toolCalls()).toHaveLength(0);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Débrancher' }));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(toolCalls().map((request) => [request.method, request.path])).toEqual([['DELETE', '/api/admin/tools/brevo/key']]);
  });
});
