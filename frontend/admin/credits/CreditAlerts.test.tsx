import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { TEST_APP_PARTS, testReference } from '../../../tests/support/app-parts';
import { AppProvider } from '../../core/app';
import { PublicError } from '../../core/api';
import * as data from '../../core/data';
import type { User } from '../../core/data';
import { ALERTS_SETTING } from './alerts';
import { CreditAlerts } from './CreditAlerts';

vi.mock(import('../../core/data'), async (original) => ({ ...(await original()), saveCompanySetting: vi.fn() }));

const account = (id: string, name: string, role: User['role'], active = true): User => ({ id, name, email: `${id}@atelier.fr`, role, active });
const CAMILLE = account('camille', 'Camille Martin', 'admin');
const ACCOUNTS = [CAMILLE, account('sophie', 'Sophie Petit', 'member'), account('chloe', 'Chloé Moreau', 'integrator'), account('zoe', 'Zoé Arnaud', 'member'), account('anne', 'Anne Ancienne', 'admin', false)];

/** The company setting as the server keeps it: each save lands, then the page refreshes its reference data. */
let stored: unknown;
const saves = () => vi.mocked(data.saveCompanySetting).mock.calls.map(([, value]) => value);
/** How a refresh lands: at once, unless a test holds it back as a slow reload would be. */
let landRefresh = (land: () => void) => land();

function Page() {
  const [, setVersion] = useState(0);
  const reference = testReference(CAMILLE, { accounts: ACCOUNTS, users: ACCOUNTS, settings: stored === undefined ? {} : { [ALERTS_SETTING]: stored } });
  return (
    <AppProvider reference={reference} me={CAMILLE} refresh={() => landRefresh(() => setVersion((v) => v + 1))} parts={TEST_APP_PARTS}>
      <CreditAlerts envelope={false} />
    </AppProvider>
  );
}

function openAlerts(initial?: unknown) {
  stored = initial;
  vi.mocked(data.saveCompanySetting).mockImplementation(async (_key, value) => {
    stored = JSON.parse(JSON.stringify(value));
  });
  render(<Page />);
  return { user: userEvent.setup(), field: () => screen.getByRole('textbox', { name: 'Seuil en %' }) };
}

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
  landRefresh = (land) => land();
});

describe('the blocking threshold', () => {
  it.each([
    ['90', 100],
    ['abc', 120],
    ['Infinity', 120],
    ['', 120],
    ['135', 135],
  ])('typed "%s", is saved and shown as %s', async (typed, threshold) => {
    const { user, field } = openAlerts({ block_threshold: 140 });
    await user.clear(field());
    await user.type(field(), `${typed}{Enter}`);
    await waitFor(() => expect(stored).toMatchObject({ block_threshold: threshold }));
    expect(field()).toHaveValue(String(threshold));
    expect(screen.getByRole('switch', { name: 'Bloquer au-delà d’un seuil' })).toBeChecked();
  });

  it('"150" confirmed with Enter, then left, is saved once; leaving the unchanged default saves nothing', async () => {
    const { user, field } = openAlerts();
    await user.click(field());
    await user.tab();
    expect(saves()).toEqual([]);
    await user.clear(field());
    await user.type(field(), '150{Enter}');
    await user.tab();
    await waitFor(() => expect(stored).toMatchObject({ block_threshold: 150 }));
    expect(saves()).toHaveLength(1);
  });

  it('keeps a threshold being typed when the reload after an earlier save lands meanwhile, and saves it', async () => {
    const held: (() => void)[] = [];
    landRefresh = (land) => held.push(land);
    const { user, field } = openAlerts({ block_threshold: 140 });
    await user.clear(field());
    await user.type(field(), '90{Enter}');
    await waitFor(() => expect(stored).toMatchObject({ block_threshold: 100 }));
    await user.clear(field());
    await user.type(field(), '150');
    act(() => held.shift()!());
    expect(field()).toHaveValue('150');
    await user.keyboard('{Enter}');
    await waitFor(() => expect(stored).toMatchObject({ block_threshold: 150 }));
    expect(saves()).toHaveLength(2);
  });

  it('switched off saves no blocking and hides the field; switched on again takes the field’s last value', async () => {
    const { user, field } = openAlerts({ block_threshold: 160 });
    await user.click(screen.getByRole('switch', { name: 'Bloquer au-delà d’un seuil' }));
    await waitFor(() => expect(stored).toMatchObject({ block_threshold: null }));
    expect(screen.queryByRole('textbox', { name: 'Seuil en %' })).toBeNull();
    await user.click(screen.getByRole('switch', { name: 'Bloquer au-delà d’un seuil' }));
    await waitFor(() => expect(stored).toMatchObject({ block_threshold: 160 }));
    expect(field()).toHaveValue('160');
  });
});

describe('alerts and who is told', () => {
  it('each change saves the whole setting, thresholds in order, recipients as they stand', async () => {
    const { user } = openAlerts();
    await user.click(screen.getByRole('switch', { name: 'Alerte à 80 %' }));
    await waitFor(() => expect(stored).toEqual({ thresholds: [100], block_threshold: 120, recipients: ['camille'] }));
    expect(screen.getByRole('switch', { name: 'Alerte à 80 %' })).not.toBeChecked();
    await user.click(screen.getByRole('switch', { name: 'Alerte à 80 %' }));
    await waitFor(() => expect(stored).toMatchObject({ thresholds: [80, 100] }));
    await user.click(screen.getByRole('switch', { name: 'Alerte à 100 %' }));
    await waitFor(() => expect(stored).toMatchObject({ thresholds: [80] }));
  });

  it('removing everyone keeps an empty list, shown empty again once refreshed', async () => {
    const { user } = openAlerts();
    const told = screen.getByRole('list', { name: 'Personnes prévenues' });
    expect(within(told).getByRole('listitem', { name: 'Camille Martin' })).toHaveTextContent('Camille Martin — vous');
    await user.click(within(told).getByRole('button', { name: 'Me retirer' }));
    await waitFor(() => expect(stored).toMatchObject({ recipients: [] }));
    expect(within(screen.getByRole('list', { name: 'Personnes prévenues' })).queryAllByRole('listitem')).toEqual([]);
  });

  it('adds through the picker, which offers the active accounts not yet told, by name', async () => {
    const { user } = openAlerts({ recipients: ['camille', 'anne'] });
    // an inactive recipient is kept in the setting but not listed
    expect(within(screen.getByRole('list', { name: 'Personnes prévenues' })).getAllByRole('listitem')).toHaveLength(1);
    await user.click(screen.getByRole('button', { name: 'Ajouter quelqu’un' }));
    const picker = screen.getByRole('listbox', { name: 'Ajouter quelqu’un à « les personnes prévenues »' });
    expect(within(picker).getAllByRole('option').map((option) => option.textContent?.replace(/@.*/, ''))).toEqual([
      expect.stringContaining('Chloé Moreau'),
      expect.stringContaining('Sophie Petit'),
      expect.stringContaining('Zoé Arnaud'),
    ]);
    await user.keyboard('zoe{Enter}');
    await waitFor(() => expect(stored).toMatchObject({ recipients: ['camille', 'anne', 'zoe'] }));
    expect(screen.getByRole('listitem', { name: 'Zoé Arnaud' })).toHaveTextContent('zoe@atelier.fr');
    expect(screen.queryByRole('combobox')).toBeNull();
  });

  it('a refused save shows the server’s message', async () => {
    const { user } = openAlerts();
    vi.mocked(data.saveCompanySetting).mockRejectedValueOnce(new PublicError('forbidden', 'Réservé aux administrateurs.', false));
    await user.click(screen.getByRole('switch', { name: 'Alerte à 80 %' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Réservé aux administrateurs.');
  });
});
