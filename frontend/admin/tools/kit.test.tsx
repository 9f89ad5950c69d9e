import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, makeJwt } from '../../../tests/support/fake-fetch';
import { setServer, setSession } from '../../core/api';
import { clearConnectOutcome, type CompanyTool, type McpState } from '../../core/integrations';
import { OAUTH_RETURN } from '../../core/shell';
import { AccessPill, ColumnSwitches, ConnectReturnNotice, CopyValue, McpFold, McpLine, StatePill, ToolLogo, type McpLineData } from './kit';
import { isMcpCapable, isSingleAction, moduleTitle, openCountLabel, setupFirst, toolSubLine } from './rules';

beforeEach(() => {
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 's1' }), refresh_token: 'r1' });
  clearConnectOutcome();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const line = (state: McpState, onToggle = () => {}): McpLineData => ({ key: 'library', label: 'Bibliothèque', state, onToggle });

const tool = (patch: Partial<CompanyTool>): CompanyTool => ({
  provider: 'linear',
  label: 'Linear',
  icon: 'square-kanban',
  personal: false,
  modules: [{ key: 'linear_issues', label: 'Tickets', blurb: 'lire et créer des tickets', on: true }],
  ...patch,
});

describe('ToolLogo', () => {
  const image = () => document.querySelector('img');

  it('falls back from the picture to the local logo, then to the icon tile', () => {
    render(<ToolLogo image="https://cdn.example.com/linear.png" logo="linear" icon="square-kanban" size={34} />);
    expect(image()?.getAttribute('src')).toBe('https://cdn.example.com/linear.png');
    fireEvent.error(image()!);
    expect(image()?.getAttribute('src')).toBe('/logos/linear.png');
    fireEvent.error(image()!);
    expect(image()).toBeNull();
  });

  it.each([
    ['google', 21],
    ['linear', 34],
  ])('draws the local logo of %s at %i px in a 34 px square', (logo, drawn) => {
    render(<ToolLogo logo={logo} icon="wrench" />);
    expect(image()?.getAttribute('width')).toBe(String(drawn));
  });

  it('has no local logo for a tool outside the list', () => {
    render(<ToolLogo logo="notion" icon="wrench" />);
    expect(image()).toBeNull();
  });
});

describe('MCP lines', () => {
  it.each<[string, McpState, string, boolean, boolean]>([
    ['open', { on: true }, 'Fermer Bibliothèque au MCP', true, false],
    ['closed', { on: false }, 'Ouvrir Bibliothèque au MCP', false, false],
    ['locked open', { on: true, locked: 'fermé par l’entreprise' }, 'Bibliothèque : fermé par l’entreprise', true, true],
    ['locked alone', { locked: 'État indisponible' }, 'Bibliothèque : État indisponible', false, true],
  ])('a line %s is a switch named “%s”', (_case, state, name, on, disabled) => {
    render(<McpLine line={line(state)} busy={false} />);
    const toggle = screen.getByRole('switch', { name });
    expect([(toggle as HTMLInputElement).checked, (toggle as HTMLInputElement).disabled]).toEqual([on, disabled]);
  });

  it('shows an always open line without a switch, and a busy one disabled', () => {
    const { rerender } = render(<McpLine line={line({ always: true })} busy={false} />);
    expect(screen.getByText('Toujours ouvert')).toBeTruthy();
    expect(screen.queryByRole('switch')).toBeNull();
    rerender(<McpLine line={line({ on: false })} busy />);
    expect((screen.getByRole('switch') as HTMLInputElement).disabled).toBe(true);
  });

  it('toggles to the other state', () => {
    const toggled = vi.fn();
    render(<McpLine line={line({ on: false }, toggled)} busy={false} />);
    fireEvent.click(screen.getByRole('switch', { name: 'Ouvrir Bibliothèque au MCP' }));
    expect(toggled).toHaveBeenCalledWith(true);
  });

  it.each([
    [0, 3, 'Aucun ouvert'],
    [3, 3, 'Tous ouverts'],
    [1, 3, '1 ouvert sur 3'],
    [2, 3, '2 ouverts sur 3'],
  ])('counts %i open rows of %i as “%s”', (open, total, text) => {
    expect(openCountLabel(open, total)).toBe(text);
  });

  it('folds several lines under their count, and shows one line as a single row', () => {
    const lines = [line({ on: true }), { ...line({ always: true }), key: 'files', label: 'Fichiers' }, { ...line({ on: false }), key: 'x', label: 'Notifications' }];
    const { rerender } = render(<McpFold note="Ce que voient les IA." lines={lines} busy={false} />);
    expect(document.querySelector('details.tools-fold summary')?.textContent).toBe('MCP2 ouverts sur 3');
    rerender(<McpFold note="Ce que voient les IA." lines={[line({ on: true, locked: 'fermé par l’entreprise' })]} busy={false} />);
    expect(document.querySelector('details')).toBeNull();
    expect(screen.getByText('fermé par l’entreprise')).toBeTruthy();
    expect(screen.queryByText('Ce que voient les IA.')).toBeNull();
  });
});

describe('ColumnSwitches', () => {
  it.each([
    ['MCP', 'pour le MCP', true, 'Tout fermer pour le MCP'],
    ['MCP', 'pour le MCP', false, 'Tout ouvrir pour le MCP'],
    ['Dans Kelvo', 'dans Kelvo', true, 'Tout éteindre dans Kelvo'],
    ['Dans Kelvo', 'dans Kelvo', false, 'Tout allumer dans Kelvo'],
  ])('names the “all” switch of %s (%s, on %s) “%s”', (title, suffix, on, name) => {
    const change = vi.fn();
    render(<ColumnSwitches columns={[{ title, suffix, all: { on, onChange: change } }]} busy={false} mobile={false} />);
    fireEvent.click(screen.getByRole('switch', { name }));
    expect(change).toHaveBeenCalledWith(!on);
  });
});

describe('pills', () => {
  it.each([
    [{ space: 'common', label: 'Tout le monde' }, 'Tout le monde', true],
    [{ space: 'workspace', dot: '#c33', label: 'Ventes' }, 'Ventes', true],
    [{ space: 'person', label: 'Chacun son compte' }, 'Chacun son compte', false],
  ])('shows the audience %j with a dot or a person', (access, label, dotted) => {
    const { container } = render(<AccessPill access={access} />);
    expect(screen.getByText(label)).toBeTruthy();
    expect(container.querySelector('svg') === null).toBe(dotted);
  });

  it('shows a state with a phase as a status, without as a tag, and no state as nothing', () => {
    const { container, rerender } = render(<StatePill state={{ phase: 'todo', label: 'À brancher' }} />);
    expect(screen.getByText('À brancher')).toBeTruthy();
    rerender(<StatePill state={{ label: 'Natif' }} />);
    expect(screen.getByText('Natif')).toBeTruthy();
    rerender(<StatePill state={null} />);
    expect(container.textContent).toBe('');
  });
});

describe('CopyValue', () => {
  it('copies its value without opening its row, says so for 1.6 s, then shows the value again', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const opened = vi.fn();
    render(
      <div onClick={opened}>
        <CopyValue value="https://acme.kelvo.cloud/oauth/google" icon />
      </div>,
    );
    const button = screen.getByTitle('Copier https://acme.kelvo.cloud/oauth/google');
    await act(async () => {
      fireEvent.click(button);
    });
    expect(writeText).toHaveBeenCalledWith('https://acme.kelvo.cloud/oauth/google');
    expect(opened).not.toHaveBeenCalled();
    expect(button.textContent).toBe('Copié');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_600);
    });
    expect(button.textContent).toBe('https://acme.kelvo.cloud/oauth/google');
  });
});

describe('ConnectReturnNotice', () => {
  it('shows the outcome of the pending return until closed, and reloads on a return from the shell', async () => {
    const requests = installFetch((request) => {
      const { receipt } = JSON.parse(String(request.body)) as { receipt: string | null };
      return receipt === 'r-bad'
        ? json({ tone: 'error', message: 'Google a refusé le branchement.' })
        : json({ tone: 'success', message: `Compte branché (${receipt}).` });
    });
    history.replaceState(null, '', '/?connection_result=r-1');
    (await import('../../core/integrations')).takeConnectReturn();
    const reload = vi.fn();
    render(<ConnectReturnNotice onReturn={reload} />);
    expect((await screen.findByRole('status')).textContent).toContain('Compte branché (r-1).');
    expect(requests.map((request) => request.path)).toEqual(['/api/auth/connections/result']);
    fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(screen.queryByRole('status')).toBeNull();

    act(() => {
      window.dispatchEvent(new CustomEvent(OAUTH_RETURN, { detail: 'result:r-bad' }));
    });
    expect(reload).toHaveBeenCalledTimes(1);
    expect((await screen.findByRole('alert')).textContent).toContain('Google a refusé le branchement.');
  });

  it('shows a failed outcome request as an alert', async () => {
    installFetch(() => json({ code: 'unknown_receipt', message: 'Ce retour est inconnu.', retry: false }, 404));
    history.replaceState(null, '', '/?connection_result=r-9');
    (await import('../../core/integrations')).takeConnectReturn();
    render(<ConnectReturnNotice onReturn={() => {}} />);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain('Ce retour est inconnu.'));
  });
});

describe('tool rules', () => {
  it.each([
    ['its own flag', { mcp_exposable: false, personal: true }, false],
    ['each person’s account', { personal: true }, true],
    ['an exposable company tool', { mcp_exposable: true, personal: false }, true],
    ['a company tool', { personal: false }, false],
  ])('MCP-capable by %s', (_case, patch, capable) => {
    expect(isMcpCapable(tool(patch))).toBe(capable);
  });

  it('describes a tool by its modules and how many are on, or by its one module', () => {
    const modules = [
      { key: 'a', label: 'Tickets', on: true },
      { key: 'b', label: 'Projets', on: false },
    ];
    expect(toolSubLine(tool({ modules }))).toBe('Tickets, Projets · 1 allumé sur 2');
    expect(toolSubLine(tool({ modules: modules.map((module) => ({ ...module, on: true })) }))).toBe('Tickets, Projets · 2 allumés sur 2');
    expect(toolSubLine(tool({}))).toBe('lire et créer des tickets');
  });

  it('titles a lone module by its blurb, several by their labels', () => {
    const module = { key: 'a', label: 'Tickets', blurb: 'lire les tickets', on: true };
    expect(moduleTitle(module, false)).toEqual({ title: 'Lire les tickets', subtitle: null });
    expect(moduleTitle(module, true)).toEqual({ title: 'Tickets', subtitle: 'lire les tickets' });
    expect(moduleTitle({ ...module, blurb: '' }, false)).toEqual({ title: 'Tickets', subtitle: null });
  });

  it('knows a single-action tool delivered with the service', () => {
    const ready = { usable: true, on: 1, total: 1, status: { label: 'Allumé' }, who: 'ready', setup: { label: '' }, access: null, connection: null, intro: '', needsSetup: false };
    expect(isSingleAction(tool({ provider: null, presentation: ready }))).toBe(true);
    expect(isSingleAction(tool({ provider: null, presentation: ready, personal: true }))).toBe(false);
    expect(isSingleAction(tool({ presentation: ready }))).toBe(false);
  });

  it('puts the tools waiting for set-up first, keeping the order of the rest', () => {
    const waiting = { ...tool({}).presentation, usable: false, on: 0, total: 1, status: { label: 'x' }, who: 'admin', setup: { label: '' }, access: null, connection: null, intro: '', needsSetup: true };
    const tools = [tool({ label: 'A' }), tool({ label: 'B', presentation: waiting }), tool({ label: 'C' })];
    expect(setupFirst(tools).map((entry) => entry.label)).toEqual(['B', 'A', 'C']);
  });
});
