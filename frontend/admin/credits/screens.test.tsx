import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ME, renderInApp, testReference } from '../../../tests/support/app';
import * as data from '../../core/data';
import type { CompanyCredits, FootprintRow, MyCredits, PersonCredits, TopConsumption } from '../../core/data';
import { CreditProjection } from './CreditProjection';
import { FootprintSection } from './Footprint';
import MyConsumption from './MyConsumption';
import { PeopleConsumption } from './PeopleConsumption';
import { TopConsumers } from './Usage';

vi.mock(import('../../core/data'), async (original) => ({
  ...(await original()),
  myCredits: vi.fn(),
  myTopConsumption: vi.fn(),
  personTopConsumption: vi.fn(),
}));

const PARTS = { conversations: 0, automations: 0, system: 0, everyday: 0, analysis: 0, in_depth: 0, image: 0, ocr: 0 };
const COMPANY: CompanyCredits = { ...PARTS, used: 0, quota: 1000, cycle_start: '2026-12-01', cycle_end: '2027-01-01' };

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-12-10T10:00:00Z'));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.clearAllMocks();
});

describe('CreditProjection', () => {
  const gridLines = () => document.querySelectorAll('[data-grid]').length;

  it('says what was used and where it heads, with the alert and blocking lines', () => {
    const daily = [{ day: '2026-12-01', credits: 200 }, { day: '2026-12-10', credits: 100 }];
    renderInApp(<CreditProjection daily={daily} company={COMPANY} alerts={{ thresholds: [80, 100], block_threshold: 150 }} />);
    // 30 % in 10 days of 31: 93 % by the end
    expect(screen.getByRole('img', { name: 'Consommé 30 % du quota ; 93 % prévus au 31 décembre' })).toBeInTheDocument();
    expect(screen.getByText(/Au rythme actuel/)).toHaveTextContent('Au rythme actuel : 93 % au 31 décembre');
    expect([...document.querySelectorAll('[data-line]')].map((line) => line.textContent)).toEqual(['Quota crédits', 'Alerte 80 %', 'Blocage']);
    // up to 150 % × 1.06: a line every 25 %
    expect(gridLines()).toBe(6);
  });

  it('at a company quota of 0 widens the grid to at most ten lines rather than one every quarter', () => {
    const daily = [{ day: '2026-12-02', credits: 4321 }];
    renderInApp(<CreditProjection daily={daily} company={{ ...COMPANY, quota: 0 }} alerts={{ thresholds: [80], block_threshold: null }} />);
    expect(gridLines()).toBeGreaterThan(0);
    expect(gridLines()).toBeLessThanOrEqual(10);
    expect(document.querySelector('[data-line="block"]')).toBeNull();
  });

  it('keeps one tooltip per day counted, read in long dates', () => {
    renderInApp(<CreditProjection daily={[{ day: '2026-12-01', credits: 50 }]} company={COMPANY} alerts={{ thresholds: [], block_threshold: null }} />);
    const tips = [...document.querySelectorAll('circle title')].map((title) => title.textContent);
    expect(tips).toHaveLength(10);
    expect(tips[0]).toBe('1 décembre : 5 % du quota, 50 crédits');
  });
});

const footprint = (patch: Partial<FootprintRow>): FootprintRow => ({
  cycle_start: '2026-12-01', cycle_end: '2027-01-01', measured_since: '2026-12-01', ongoing: true,
  month_g: 3100, measured_g: 1000, month_water_ml: 31_000, measured_water_ml: 10_000, hosting_g: null,
  everyday_g: 3100, analysis_g: null, in_depth_g: null, image_g: null, ocr_g: null, background_g: null,
  ...patch,
});

describe('FootprintSection', () => {
  const CYCLES: Record<number, FootprintRow | null> = {
    0: footprint({}),
    1: footprint({ cycle_start: '2026-11-01', cycle_end: '2026-12-01', measured_since: '2026-11-15', ongoing: false, month_g: 2000, measured_g: 2000 }),
    2: null,
  };

  it('browses back to a cycle measured from its middle, then to one without a row, and comes back', async () => {
    const user = userEvent.setup();
    const load = vi.fn(async (offset: number) => CYCLES[offset] ?? null);
    renderInApp(<FootprintSection title="Votre empreinte environnementale" load={load} />);
    expect(await screen.findByText('Du 01/12 au 31/12')).toBeInTheDocument();
    expect(screen.getByText('≈ 3 kg')).toBeInTheDocument();
    expect(screen.getByText('1 kg mesurés au 10/12')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Cycle suivant' })).toBeDisabled();

    await user.click(screen.getByRole('button', { name: 'Cycle précédent' }));
    expect(await screen.findByText('Du 01/11 au 30/11, mesuré depuis le 15/11')).toBeInTheDocument();
    // measured from the middle: still approximate, but finished
    expect(screen.getByText('≈ 2 kg')).toBeInTheDocument();
    expect(screen.getAllByText('Cycle terminé')).toHaveLength(2);

    await user.click(screen.getByRole('button', { name: 'Cycle précédent' }));
    expect(await screen.findByText('Pas encore de mesure sur ce cycle.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Cycle précédent' })).toBeDisabled();
    await user.click(screen.getByRole('button', { name: 'Cycle suivant' }));
    expect(await screen.findByText('Du 01/11 au 30/11, mesuré depuis le 15/11')).toBeInTheDocument();
    expect(load.mock.calls.map(([offset]) => offset)).toEqual([0, 1, 2, 1]);
  });

  it.each([
    ['hidden inside another page', false, 0],
    ['shown with a retry on its own page', true, 1],
  ])('a failure is %s', async (_case, alone, alerts) => {
    const load = vi.fn().mockRejectedValueOnce(new Error('Serveur injoignable')).mockResolvedValue(CYCLES[0]);
    renderInApp(<FootprintSection title="Empreinte" load={load} alone={alone} />);
    await waitFor(() => expect(load).toHaveBeenCalled());
    await waitFor(() => expect(screen.queryAllByRole('alert')).toHaveLength(alerts));
    if (alone) {
      await userEvent.setup().click(screen.getByRole('button', { name: 'Réessayer' }));
      expect(await screen.findByText('Du 01/12 au 31/12')).toBeInTheDocument();
    } else {
      expect(screen.queryByText('Empreinte')).toBeNull();
    }
  });

  it('shows nothing when the current cycle has no row', async () => {
    const load = vi.fn(async () => null);
    renderInApp(<FootprintSection title="Empreinte" load={load} />);
    await waitFor(() => expect(load).toHaveBeenCalled());
    expect(screen.queryByText('Empreinte')).toBeNull();
  });

  it('shows the equivalents of the month and, for the company, where its CO2e comes from', async () => {
    const row = footprint({ hosting_g: 100, everyday_g: 2000, background_g: 1000, month_g: 3100 });
    renderInApp(<FootprintSection title="Empreinte" load={async () => row} breakdown alone />);
    const breakdown = await screen.findByRole('region', { name: 'D’où vient le CO2e' });
    const legend = within(breakdown).getAllByRole('listitem').map((item) => item.textContent);
    expect(legend).toEqual(['Hébergement100 g3 % du mois', 'Au quotidien2 kg65 % du mois, projeté', 'Tâches de fond1 kg32 % du mois, projeté']);
    expect(screen.getByText('km en voiture thermique', { exact: false }).closest('li')).toHaveTextContent('22 km en voiture thermique (142 g/km)');
  });
});

const person = (id: string, name: string, role: PersonCredits['role'], used: number, quota: number): PersonCredits => ({
  user_id: id, name, role, used, quota, conversations: used, automations: 0, system: 0,
});

describe('PeopleConsumption', () => {
  const members = Array.from({ length: 10 }, (_, i) => person(`m${i}`, `Membre ${i}`, 'member', 50 * i, 500));
  const PEOPLE = [...members, person('luc', 'Lucas Durand', 'occasional', 150, 100), person('occ', 'Olga', 'occasional', 20, 100), person('chl', 'Chloé Moreau', 'integrator', 300, 0)];
  const names = (group: HTMLElement) => within(group).getAllByRole('group').map((row) => row.getAttribute('aria-label'));

  it('groups people by how they are counted, licensed ones by share of quota, eight at a time', async () => {
    const user = userEvent.setup();
    renderInApp(<PeopleConsumption people={PEOPLE} />);
    const standard = screen.getByRole('region', { name: 'Standard' });
    expect(names(standard)).toEqual(['Membre 9', 'Membre 8', 'Membre 7', 'Membre 6', 'Membre 5', 'Membre 4', 'Membre 3', 'Membre 2']);
    await user.click(screen.getByRole('button', { name: 'Afficher plus · 2 autres' }));
    expect(names(standard)).toHaveLength(10);
    const occasional = screen.getByRole('region', { name: 'Occasionnels' });
    expect(occasional).toHaveTextContent('Utilisateurs gratuits jusqu’à 100 crédits, puis Standard');
    expect(names(occasional)).toEqual(['Lucas Durand', 'Olga']);
    expect(within(screen.getByRole('group', { name: 'Olga' })).getByText('20 %')).toBeInTheDocument();
    const outside = screen.getByRole('region', { name: 'Intégrateurs et éditeur' });
    expect(within(outside).getByRole('group', { name: 'Chloé Moreau' })).not.toHaveTextContent('%');
    expect(within(outside).queryByTestId('stacked-bar')).toBeNull();
  });

  it('an occasional person over the quota is told to go Standard, on demand', async () => {
    const user = userEvent.setup();
    renderInApp(<PeopleConsumption people={PEOPLE} />);
    const lucas = screen.getByRole('group', { name: 'Lucas Durand' });
    expect(lucas).toHaveTextContent('150');
    expect(lucas).not.toHaveTextContent('/ 100');
    await user.click(within(lucas).getByRole('button', { name: 'Passe en Standard' }));
    expect(screen.getByText(/passera automatiquement en Standard à la prochaine facturation/)).toBeInTheDocument();
  });

  it('searching starts again from eight; no match offers to clear, which focuses the search', async () => {
    const user = userEvent.setup();
    renderInApp(<PeopleConsumption people={PEOPLE} />);
    await user.click(screen.getByRole('button', { name: 'Afficher plus · 2 autres' }));
    const search = screen.getByRole('searchbox', { name: 'Rechercher un collaborateur' });
    await user.type(search, 'zzz');
    expect(screen.getByText('Aucun collaborateur ne correspond à « zzz ».')).toBeInTheDocument();
    // the empty result's own clear action, under the list
    await user.click(screen.getAllByRole('button', { name: 'Effacer la recherche' }).at(-1)!);
    expect(search).toHaveFocus();
    expect(names(screen.getByRole('region', { name: 'Standard' }))).toHaveLength(8);
    await user.type(search, 'membre');
    expect(screen.getByText('10 sur 13')).toBeInTheDocument();
  });

  it('opening a person shows what they consumed the most', async () => {
    const user = userEvent.setup();
    vi.mocked(data.personTopConsumption).mockResolvedValue([top({ title: 'Devis Bellecour', key: 'devis-bellecour' })]);
    renderInApp(<PeopleConsumption people={PEOPLE} />);
    await user.click(within(screen.getByRole('group', { name: 'Olga' })).getByRole('button', { name: /Olga/ }));
    expect(await screen.findByRole('button', { name: /Devis Bellecour/ })).toBeInTheDocument();
    expect(data.personTopConsumption).toHaveBeenCalledWith('occ');
  });
});

function top(patch: Partial<TopConsumption>): TopConsumption {
  return { node_id: 'n', part: 'conversation', key: null, title: null, personal: false, runs: 1, level: 'everyday', credits: 10, ...patch };
}

describe('TopConsumers', () => {
  it('shows first those at or above the mean, five more each time', async () => {
    const user = userEvent.setup();
    const items = [100, 90, 5, 4, 3, 2, 1, 1].map((credits, i) => top({ node_id: `n${i}`, key: `k${i}`, title: `Fil ${i}`, credits }));
    renderInApp(<TopConsumers items={items} />);
    expect(screen.getAllByRole('listitem')).toHaveLength(2);
    await user.click(screen.getByRole('button', { name: 'Voir plus' }));
    expect(screen.getAllByRole('listitem')).toHaveLength(7);
    await user.click(screen.getByRole('button', { name: 'Voir plus' }));
    expect(screen.getAllByRole('listitem')).toHaveLength(8);
    expect(screen.queryByRole('button', { name: 'Voir plus' })).toBeNull();
  });

  it.each([
    ['a personal conversation', top({ personal: true, runs: 3 }), 'Conversation personnelle', '3 échanges'],
    ['an automation out of reach', top({ part: 'automation', runs: 1 }), 'Automatisation inaccessible', '1 passage'],
  ])('%s is greyed and cannot be opened', (_case, item, title, runs) => {
    renderInApp(<TopConsumers items={[item]} />);
    const row = screen.getByRole('listitem');
    expect(row).toHaveTextContent(title);
    expect(row).toHaveTextContent(runs);
    expect(within(row).queryByRole('button')).toBeNull();
  });

  it('says when nothing was consumed', () => {
    renderInApp(<TopConsumers items={[]} />);
    expect(screen.getByText('Rien de consommé pour l’instant dans ce cycle.')).toBeInTheDocument();
  });
});

describe('MyConsumption', () => {
  const mine = (patch: Partial<MyCredits>): MyCredits => ({ ...PARTS, role: 'member', used: 120, quota: 500, cycle_end: '2027-01-01', conversations: 120, everyday: 120, ...patch });

  it.each([
    ['a member', mine({}), 'Standard', 'crédits sur 500', false],
    ['an occasional account', mine({ role: 'occasional', quota: 100 }), 'Occasionnel', 'crédits sur 100', false],
    ['an integrator at quota 0', mine({ role: 'integrator', quota: 0 }), 'Intégrateur', 'crédits consommés', true],
  ])('%s', async (_case, credits, tag, figure, outside) => {
    vi.mocked(data.myCredits).mockResolvedValue(credits);
    vi.mocked(data.myTopConsumption).mockResolvedValue([]);
    renderInApp(<MyConsumption />, testReference({ me: ME }));
    const section = (await screen.findByText('Ma consommation')).closest('div')!.parentElement!;
    expect(section).toHaveTextContent(tag);
    expect(screen.getByText(figure)).toBeInTheDocument();
    expect(screen.getByText('Réinitialisé dans 22 jours')).toBeInTheDocument();
    expect(screen.queryByText(/Hors quota/) !== null).toBe(outside);
  });

  it('without a cycle says so; a failure shows one alert whose retry reloads both reads', async () => {
    const user = userEvent.setup();
    vi.mocked(data.myCredits).mockRejectedValueOnce(new Error('Serveur injoignable')).mockResolvedValue(null);
    vi.mocked(data.myTopConsumption).mockResolvedValue([]);
    renderInApp(<MyConsumption />);
    expect(await screen.findAllByRole('alert')).toHaveLength(1);
    await user.click(screen.getByRole('button', { name: 'Réessayer' }));
    expect(await screen.findByText('Le compteur de crédits n’a pas encore de date de départ.')).toBeInTheDocument();
    expect(data.myTopConsumption).toHaveBeenCalledTimes(2);
  });
});
