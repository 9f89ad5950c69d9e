import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../../core/api';
import { AppProvider } from '../../core/app';
import { listMailboxes, mailboxSubjectWeights, readUserSetting, saveCompanySetting, saveSubjectWeights, saveUserSetting, type Mailbox } from '../../core/data/admin';
import {
  addSharedMailbox,
  loadCompanyTools,
  loadMail,
  loadMailAutomations,
  loadMails,
  loadMailStatus,
  loadSources,
  putMailAutomation,
  type MailAutomation,
  type MailDetail,
  type MailSummary,
} from '../../core/integrations';
import type { User } from '../../core/data/records';
import { camille, reference, sophie } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import CompanyMailSection from './CompanyMailSection';
import { MAIL_SEARCH_WAIT_MS } from './MailList';
import MailPage from './MailPage';
import { STALE_TEXT } from './StaleNotice';

vi.mock('../../core/data/admin', async (original) => ({
  ...(await original<typeof import('../../core/data/admin')>()),
  listMailboxes: vi.fn(),
  mailboxSubjectWeights: vi.fn(),
  readUserSetting: vi.fn(),
  saveSubjectWeights: vi.fn(),
  saveUserSetting: vi.fn(),
  saveCompanySetting: vi.fn(),
}));
vi.mock('../../core/integrations', async (original) => ({
  ...(await original<typeof import('../../core/integrations')>()),
  addSharedMailbox: vi.fn(),
  loadCompanyTools: vi.fn(),
  loadMail: vi.fn(),
  loadMailAutomations: vi.fn(),
  loadMails: vi.fn(),
  loadMailStatus: vi.fn(),
  loadSources: vi.fn(),
  putMailAutomation: vi.fn(),
}));

const UNAVAILABLE = new PublicError('unavailable', 'Le serveur ne répond pas.', true);
const GONE = new PublicError('mailbox_gone', 'Vous n’avez plus accès à cette boîte.', false, 'error', 403);
const NOW = new Date('2026-12-17T10:00:00+01:00');

const SHARED: Mailbox = {
  id: 'box-shared', provider: 'google', address: 'contact@atelier.fr', shared: true, subject_weights: { sales: 1, support: 3, devis: 2 },
  last_sync_at: '2026-12-17T09:50:00+01:00', last_error: null, last_error_at: null,
};
const PERSONAL: Mailbox = {
  id: 'box-mine', provider: 'microsoft', address: 'camille@atelier.fr', shared: false, subject_weights: {},
  last_sync_at: null, last_error: 'sync:MailCredentialsMissing', last_error_at: '2026-12-17T09:00:00+01:00',
};
const AUTOMATIONS: MailAutomation[] = [
  { standard: 'do_now', in_service: true, cron: '*/5 * * * *' },
  { standard: 'plan', in_service: false, cron: '*/5 * * * *' },
  { standard: 'delegate', in_service: false, cron: '*/5 * * * *' },
  { standard: 'file', in_service: true, cron: '0 19 * * 1-5' },
];
const mail = (id: string, mailbox: string, fields: Partial<MailSummary> = {}): MailSummary => ({
  id, mailbox, from_name: 'Julie Caron', from_address: 'julie@devisco.fr', subject: `Objet ${id}`, case: 'plan', sent_at: '2026-12-16T10:30:00+01:00', ...fields,
});

const boxes = vi.mocked(listMailboxes);
const mails = vi.mocked(loadMails);
const automations = vi.mocked(loadMailAutomations);

interface Shown {
  me?: User;
  settings?: Record<string, unknown>;
  mine?: Record<string, unknown>;
  mobile?: boolean;
}

function show(what: 'page' | 'company' = 'page', { me = camille, settings = {}, mine = {} }: Shown = {}) {
  window.history.replaceState(null, '', '/#mail');
  const refresh = vi.fn();
  render(
    <AppProvider
      reference={{ ...reference, me, mailScreen: true, settings: { 'mail.retrieval': { enabled: true }, 'mail.auto_classification': { enabled: true }, ...settings }, userSettings: { [me.id]: mine } }}
      me={me}
      refresh={refresh}
      parts={TEST_APP_PARTS}
    >
      {what === 'page' ? <MailPage /> : <CompanyMailSection />}
    </AppProvider>,
  );
  return { refresh };
}

/** Lets pending answers land. */
async function settle() {
  for (let round = 0; round < 4; round++) await act(() => vi.advanceTimersByTimeAsync(0));
}
const click = async (element: HTMLElement) => {
  fireEvent.click(element);
  await settle();
};
const section = (name: string) => screen.getByRole('heading', { name, level: 2 }).closest('div')!.parentElement!;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(NOW);
  boxes.mockReset().mockResolvedValue([PERSONAL, SHARED]);
  mails.mockReset().mockResolvedValue({ emails: [mail('m1', SHARED.id), mail('m2', PERSONAL.id)], next: true });
  automations.mockReset().mockResolvedValue(AUTOMATIONS);
  vi.mocked(loadSources).mockReset().mockResolvedValue({ tools: [] });
  vi.mocked(loadCompanyTools).mockReset().mockResolvedValue({ tools: [], store: [], mcp_states: {} });
  vi.mocked(loadMail).mockReset();
  vi.mocked(loadMailStatus).mockReset().mockResolvedValue({ mailboxes: 2, sorting_since: '2026-09-01T08:00:00Z' });
  vi.mocked(putMailAutomation).mockReset().mockResolvedValue({});
  vi.mocked(addSharedMailbox).mockReset();
  vi.mocked(mailboxSubjectWeights).mockReset().mockResolvedValue({ sales: 1, support: 3, devis: 2, hr: 0 });
  vi.mocked(readUserSetting).mockReset().mockResolvedValue(undefined);
  vi.mocked(saveSubjectWeights).mockReset().mockResolvedValue();
  vi.mocked(saveUserSetting).mockReset().mockResolvedValue();
  vi.mocked(saveCompanySetting).mockReset().mockResolvedValue();
});
afterEach(() => {
  vi.useRealTimers();
  window.history.replaceState(null, '', '/');
});

describe('Mes boîtes', () => {
  it('tells each box’s state and opens the first box’s priorities', async () => {
    show();
    expect(screen.getAllByRole('status').some((line) => line.textContent === 'Chargement de vos boîtes…')).toBe(true);
    await settle();
    const list = screen.getByRole('list', { name: 'Mes boîtes' });
    expect(within(list).getByText('Accès perdu : rebranchez le compte dans « Ses outils ».')).toBeInTheDocument();
    expect(within(list).getByText('sync:MailCredentialsMissing')).toBeInTheDocument();
    expect(within(list).getByText('Gmail · partagée · Synchronisée il y a 10 min')).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Ce qui compte pour vous · camille@atelier.fr' })).toBeInTheDocument();
    expect(screen.getByText('Priorités de toutes vos boîtes personnelles.')).toBeInTheDocument();
    expect(within(list).getAllByRole('button', { name: 'Régler' })).toHaveLength(1);
  });

  it('shows a custom stored weight with no level checked, and the defaults elsewhere', async () => {
    show();
    await settle();
    await click(screen.getByRole('button', { name: 'Régler' }));
    expect(screen.getByText('Priorités communes aux lecteurs de cette boîte ; rétablir les défauts efface aussi les valeurs de l’assistante.')).toBeInTheDocument();
    expect(screen.getAllByRole('rowheader').map((header) => header.textContent)).toContain('Support et qualité · Personnalisé (+3)');
    for (const level of ['Essentiel', 'Utile', 'Neutre', 'Secondaire']) expect(screen.getByRole('radio', { name: `Support et qualité : ${level}` })).not.toBeChecked();
    expect(screen.getByRole('radio', { name: 'Commercial et clients : Utile' })).toBeChecked();
    expect(screen.getByRole('radio', { name: 'Veille et actualités : Secondaire' })).toBeChecked();
    expect(screen.getByRole('radio', { name: 'Commercial et clients : Utile' })).toHaveAttribute('name', `${SHARED.id}-sales`);
    expect(screen.getAllByRole('radio')).toHaveLength(13 * 4);
  });

  it('writes a shared box’s whole map as stored now, with the one change, then reads the boxes again', async () => {
    show();
    await settle();
    await click(screen.getByRole('button', { name: 'Régler' }));
    await click(screen.getByRole('radio', { name: 'Ressources humaines : Essentiel' }));
    expect(saveSubjectWeights).toHaveBeenCalledExactlyOnceWith(SHARED.id, { sales: 1, support: 3, devis: 2, hr: 2 });
    expect(boxes).toHaveBeenCalledTimes(2);
    expect(mails).toHaveBeenCalledTimes(2);
  });

  it('writes the person’s own setting for a personal box, counting a stored array as empty', async () => {
    vi.mocked(readUserSetting).mockResolvedValue([3, 4]);
    const { refresh } = show();
    await settle();
    await click(screen.getByRole('radio', { name: 'Personnel : Essentiel' }));
    expect(saveUserSetting).toHaveBeenCalledExactlyOnceWith(camille.id, 'mail.subject_weights', { personal: 2 });
    expect(refresh).toHaveBeenCalledOnce();
  });

  it('stores an empty map on "Rétablir par défaut"', async () => {
    show();
    await settle();
    await click(screen.getByRole('button', { name: 'Régler' }));
    await click(screen.getByRole('button', { name: 'Rétablir par défaut' }));
    expect(saveSubjectWeights).toHaveBeenCalledExactlyOnceWith(SHARED.id, {});
  });

  it.each([
    ['a failed write', () => vi.mocked(saveSubjectWeights).mockRejectedValue(UNAVAILABLE), 'Finance et comptabilité : Le serveur ne répond pas. Réglage inchangé.', false],
    ['a box deleted meanwhile', () => vi.mocked(mailboxSubjectWeights).mockRejectedValue(GONE), 'Finance et comptabilité : Vous n’avez plus accès à cette boîte. Réglage inchangé.', true],
  ])('keeps the weight on %s and says so', async (_name, fail, text, gone) => {
    fail();
    show();
    await settle();
    await click(screen.getByRole('button', { name: 'Régler' }));
    await click(screen.getByRole('radio', { name: 'Finance et comptabilité : Essentiel' }));
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(screen.getByRole('radio', { name: 'Finance et comptabilité : Utile' })).toBeChecked();
    const reload = screen.queryByRole('button', { name: 'Recharger mes boîtes' });
    expect(reload !== null).toBe(gone);
    if (reload) {
      boxes.mockResolvedValue([PERSONAL]);
      await click(reload);
      expect(screen.queryByText('contact@atelier.fr')).not.toBeInTheDocument();
      expect(screen.getByRole('heading', { name: 'Ce qui compte pour vous' })).toBeInTheDocument();
    }
  });

  it('marks the boxes stale when the read after a save fails, controls off until "Relire" succeeds', async () => {
    show();
    await settle();
    await click(screen.getByRole('button', { name: 'Régler' }));
    boxes.mockRejectedValueOnce(UNAVAILABLE);
    await click(screen.getByRole('radio', { name: 'Informatique et sécurité : Utile' }));
    expect(screen.getByText(STALE_TEXT)).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: 'Informatique et sécurité : Essentiel' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Rétablir par défaut' })).toBeDisabled();
    boxes.mockRejectedValueOnce(UNAVAILABLE);
    await click(screen.getByRole('button', { name: 'Relire' }));
    expect(screen.getByText(STALE_TEXT)).toBeInTheDocument();
    boxes.mockResolvedValue([PERSONAL, { ...SHARED, subject_weights: { it: 1 } }]);
    await click(screen.getByRole('button', { name: 'Relire' }));
    expect(screen.queryByText(STALE_TEXT)).not.toBeInTheDocument();
    expect(screen.getByRole('radio', { name: 'Informatique et sécurité : Utile' })).toBeChecked();
    expect(screen.getByRole('radio', { name: 'Informatique et sécurité : Essentiel' })).toBeEnabled();
  });

  it('on a phone, offers one select per subject, a custom weight as its placeholder', async () => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: true, media: query, addEventListener() {}, removeEventListener() {} }));
    try {
      show();
      await settle();
      await click(screen.getByRole('button', { name: 'Régler' }));
      const support = screen.getByRole('combobox', { name: 'Support et qualité' });
      expect(support).toHaveAttribute('name', `${SHARED.id}-support`);
      expect(within(support).getByRole('option', { selected: true })).toHaveTextContent('Personnalisé (+3)');
      expect(screen.getByRole('combobox', { name: 'Commercial et clients' })).toHaveValue('1');
      fireEvent.change(screen.getByRole('combobox', { name: 'Veille et actualités' }), { target: { value: '2' } });
      await settle();
      expect(saveSubjectWeights).toHaveBeenCalledExactlyOnceWith(SHARED.id, { sales: 1, support: 3, devis: 2, hr: 0, watch: 2 });
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('tells a failed load with a retry, and an empty list', async () => {
    boxes.mockRejectedValueOnce(UNAVAILABLE).mockResolvedValueOnce([]);
    show();
    await settle();
    const alert = screen.getAllByRole('alert').find((element) => element.textContent?.includes('Le serveur ne répond pas.'))!;
    await click(within(alert).getByRole('button', { name: 'Réessayer' }));
    expect(screen.getByText('Branchez Gmail ou Outlook dans « Mon assistant » → « Ses outils ».')).toBeInTheDocument();
  });

  it('adds a shared box once Outlook is connected', async () => {
    vi.mocked(loadSources).mockResolvedValue({ tools: [{ key: 'outlook_mail', connected: true }] });
    vi.mocked(addSharedMailbox).mockResolvedValueOnce({ added: true }).mockResolvedValueOnce({ added: false });
    show();
    await settle();
    const field = screen.getByRole('textbox', { name: 'Ajouter une boîte partagée' });
    expect(screen.getByRole('button', { name: 'Ajouter' })).toBeDisabled();
    fireEvent.change(field, { target: { value: '  ventes@atelier.fr ' } });
    await click(screen.getByRole('button', { name: 'Ajouter' }));
    expect(addSharedMailbox).toHaveBeenCalledWith('ventes@atelier.fr');
    expect(screen.getByText('Boîte ajoutée, mails disponibles d’ici cinq minutes.')).toBeInTheDocument();
    expect(field).toHaveValue('');
    expect(boxes).toHaveBeenCalledTimes(2);
    fireEvent.change(field, { target: { value: 'ventes@atelier.fr' } });
    await click(screen.getByRole('button', { name: 'Ajouter' }));
    expect(screen.getByText('Vous lisez déjà cette boîte.')).toBeInTheDocument();
  });

  it('offers no shared box without a connected Outlook account', async () => {
    vi.mocked(loadSources).mockResolvedValue({ tools: [{ key: 'outlook_mail', connected: false }, { key: 'gmail', connected: true }] });
    show();
    await settle();
    expect(screen.queryByRole('textbox', { name: 'Ajouter une boîte partagée' })).not.toBeInTheDocument();
  });
});

describe('Mes automatisations de mail', () => {
  it('shows each one’s cadence and state', async () => {
    show();
    await settle();
    expect(screen.getByText('Prépare le travail et les brouillons · toutes les 5 minutes')).toBeInTheDocument();
    expect(screen.getByText('Marque lu et archive les mails sans enjeu · cadence modifiée')).toBeInTheDocument();
    expect(screen.getByRole('switch', { name: 'Remettre au brouillon « Faire maintenant »' })).toBeChecked();
    expect(screen.getByRole('switch', { name: 'Mettre en service « Planifier »' })).not.toBeChecked();
    expect(screen.getByText('Aucun mail n’est envoyé automatiquement.')).toBeInTheDocument();
  });

  it('while retrieval is off, lets one in service be put out but none be put in', async () => {
    show('page', { settings: { 'mail.retrieval': { enabled: false } } });
    await settle();
    expect(screen.getAllByText('En service · en attente de la récupération')).toHaveLength(2);
    expect(screen.getByRole('switch', { name: 'Mettre en service « Planifier »' })).toBeDisabled();
    expect(screen.getByRole('switch', { name: 'Remettre au brouillon « Faire maintenant »' })).toBeEnabled();
    expect(screen.getByText('Aucun mail n’est envoyé automatiquement ; activez le tri dans les outils de l’entreprise.')).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Tri de mes mails' })).toBeInTheDocument();
  });

  it('switches one, reads the list again, and says when the switch failed', async () => {
    show();
    await settle();
    automations.mockResolvedValue(AUTOMATIONS.map((entry) => (entry.standard === 'plan' ? { ...entry, in_service: true } : entry)));
    await click(screen.getByRole('switch', { name: 'Mettre en service « Planifier »' }));
    expect(putMailAutomation).toHaveBeenCalledExactlyOnceWith('plan', true);
    expect(screen.getByRole('switch', { name: 'Remettre au brouillon « Planifier »' })).toBeChecked();
    vi.mocked(putMailAutomation).mockRejectedValueOnce(UNAVAILABLE);
    await click(screen.getByRole('switch', { name: 'Mettre en service « Déléguer »' }));
    expect(screen.getByText('« Déléguer » : Le serveur ne répond pas. Réglage inchangé.')).toBeInTheDocument();
    expect(screen.getByRole('switch', { name: 'Mettre en service « Déléguer »' })).not.toBeChecked();
  });

  it('keeps every switch off while the list read after a change is stale', async () => {
    show();
    await settle();
    automations.mockRejectedValueOnce(UNAVAILABLE);
    await click(screen.getByRole('switch', { name: 'Mettre en service « Planifier »' }));
    expect(screen.getByText(STALE_TEXT)).toBeInTheDocument();
    expect(screen.getAllByRole('switch', { name: /«/ }).every((element) => (element as HTMLInputElement).disabled)).toBe(true);
  });
});

describe('Tri de mes mails', () => {
  it.each([
    [{}, 'Éteindre le tri de mes mails', true],
    [{ 'mail.sorting_off': true }, 'Allumer le tri de mes mails', false],
  ])('with %j writes the opposite', async (mine, label, off) => {
    const { refresh } = show('page', { mine });
    await settle();
    await click(screen.getByRole('switch', { name: label }));
    expect(saveUserSetting).toHaveBeenCalledExactlyOnceWith(camille.id, 'mail.sorting_off', off);
    expect(refresh).toHaveBeenCalledOnce();
  });

  it('says a failed switch left the setting unchanged', async () => {
    vi.mocked(saveUserSetting).mockRejectedValueOnce(UNAVAILABLE);
    show();
    await settle();
    await click(screen.getByRole('switch', { name: 'Éteindre le tri de mes mails' }));
    expect(screen.getByText('Trier mes mails : Le serveur ne répond pas. Réglage inchangé.')).toBeInTheDocument();
  });

  it('is not offered while the company does not sort; personal priorities wait', async () => {
    show('page', { settings: { 'mail.auto_classification': { enabled: false } }, me: sophie });
    await settle();
    expect(screen.queryByRole('heading', { name: 'Tri de mes mails' })).not.toBeInTheDocument();
    expect(screen.getByText('Priorités de toutes vos boîtes personnelles ; appliquées dès que le tri tournera.')).toBeInTheDocument();
    expect(screen.getByText('Aucun mail n’est envoyé automatiquement ; demandez à votre administrateur d’allumer le tri.')).toBeInTheDocument();
  });
});

describe('the company line', () => {
  it('links administrators to the company’s mail tool', async () => {
    vi.mocked(loadCompanyTools).mockResolvedValue({
      tools: [{ provider: 'google', label: 'Google', icon: 'mail', personal: true, modules: [{ key: 'gmail', label: 'Gmail', on: true }] }],
      store: [],
      mcp_states: {},
    });
    show();
    await settle();
    await click(screen.getByRole('button', { name: 'Google' }));
    expect(window.location.hash).toBe('#company:google');
  });

  it.each([
    [camille, 'Ajoutez Microsoft 365 ou Google Workspace dans « Outils de l’entreprise » pour régler le tri.', 1],
    [sophie, null, 0],
  ])('for %s without a mail tool', async (me, text, calls) => {
    show('page', { me });
    await settle();
    expect(text === null || screen.queryByText(text) !== null).toBe(true);
    expect(vi.mocked(loadCompanyTools)).toHaveBeenCalledTimes(calls);
  });
});

describe('Mails triés', () => {
  it('sends one trimmed search 300 ms after the last keystroke, back to page 1', async () => {
    show();
    await settle();
    await click(screen.getByRole('button', { name: 'Suivant' }));
    expect(mails).toHaveBeenLastCalledWith('', '', 2);
    const search = screen.getByRole('searchbox', { name: 'Rechercher dans les mails' });
    for (const typed of ['d', 'de', 'devis', ' devis & co ']) {
      fireEvent.change(search, { target: { value: typed } });
      await act(() => vi.advanceTimersByTimeAsync(MAIL_SEARCH_WAIT_MS - 1));
    }
    expect(mails).toHaveBeenCalledTimes(2);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await settle();
    expect(mails).toHaveBeenCalledTimes(3);
    expect(mails).toHaveBeenLastCalledWith('devis & co', '', 1);
  });

  it('filters by case from page 1, the sentence naming the case shown', async () => {
    show();
    await settle();
    const sentence = () => screen.getAllByText((_, element) => element?.textContent?.startsWith('Afficher') === true).at(-1)!.textContent;
    expect(sentence()).toBe('Afficher tous les mails');
    await click(screen.getByRole('button', { name: 'Suivant' }));
    await click(screen.getByRole('button', { name: 'tous les mails' }));
    const picker = screen.getByRole('dialog', { name: 'Case' });
    expect(within(picker).getAllByRole('button').map((option) => option.textContent)).toEqual(['Tous', 'Faire maintenant', 'Planifier', 'Déléguer', 'Ranger', 'Non trié']);
    await click(within(picker).getByRole('button', { name: 'Non trié' }));
    expect(mails).toHaveBeenLastCalledWith('', 'none', 1);
    expect(sentence()).toBe('Afficher les mails non triés');
    await click(screen.getByRole('button', { name: 'les mails non triés' }));
    await click(within(screen.getByRole('dialog', { name: 'Case' })).getByRole('button', { name: 'Planifier' }));
    expect(mails).toHaveBeenLastCalledWith('', 'plan', 1);
    expect(sentence()).toBe('Afficher « Planifier »');
  });

  it.each([
    ['a page of two boxes', [mail('m1', SHARED.id), mail('m2', PERSONAL.id)], true],
    ['a page of one box', [mail('m1', SHARED.id), mail('m3', SHARED.id)], false],
  ])('names the box column only on %s', async (_name, emails, many) => {
    mails.mockResolvedValue({ emails, next: false });
    show();
    await settle();
    expect(screen.queryByText('Boîte') !== null).toBe(many);
    expect(screen.queryByText('contact@atelier.fr', { selector: '.mail-date' }) !== null).toBe(many);
    expect(screen.queryByRole('navigation', { name: 'Pagination des mails' })).not.toBeInTheDocument();
  });

  it('writes a missing sender and subject, and the case', async () => {
    mails.mockResolvedValue({ emails: [mail('m1', SHARED.id, { from_name: null, from_address: null, subject: null, case: null })], next: false });
    show();
    await settle();
    const row = within(screen.getByRole('list', { name: 'Mails' })).getByRole('button');
    expect(row).toHaveTextContent('(inconnu)(sans objet)Non trié16/12/2026 · 10:30');
  });

  it('tells an empty search, whose clearing searches nothing again', async () => {
    show();
    await settle();
    mails.mockResolvedValue({ emails: [], next: false });
    fireEvent.change(screen.getByRole('searchbox', { name: 'Rechercher dans les mails' }), { target: { value: 'zz' } });
    await act(() => vi.advanceTimersByTimeAsync(MAIL_SEARCH_WAIT_MS));
    await settle();
    expect(screen.getByText('Aucun mail ne correspond à « zz ».')).toBeInTheDocument();
    await click(screen.getAllByRole('button', { name: 'Effacer la recherche' }).find((button) => !button.closest('[role="search"]'))!);
    expect(mails).toHaveBeenLastCalledWith('', '', 1);
    expect(screen.getByRole('searchbox', { name: 'Rechercher dans les mails' })).toHaveFocus();
    expect(screen.getByText('Aucun mail.')).toBeInTheDocument();
  });

  it('opens a mail with why it landed in its case, everything as text', async () => {
    const detail: MailDetail = {
      ...mail('m1', SHARED.id, { subject: '<b>Devis</b>', case: 'do_now' }),
      from_name: '<img src=x onerror=alert(1)>', to_addresses: ['camille@atelier.fr'], cc_addresses: [], attachment_names: ['devis.pdf', 'plan.png'],
      message: '<p>Bonjour</p>\nÀ vendredi',
      why: {
        filed_by_rule: false, importance: 0.82, urgency: 0.7, thresholds: { importance: 0.6, urgency: 0.5 },
        answers: [
          { question: 'Un client attend-il ?', answer: 'Oui', tag: 'client', importance: 2, urgency: 1, confidence: 0.9, probability: null },
          { question: 'Lettre d’information ?', answer: 'Non', tag: null, importance: 0, urgency: 0, confidence: null, probability: null },
        ],
        tags: ['devis', 'relance'],
      },
    };
    vi.mocked(loadMail).mockResolvedValue(detail);
    show();
    await settle();
    await click(within(screen.getByRole('list', { name: 'Mails' })).getAllByRole('button')[0]!);
    const panel = screen.getByRole('dialog', { name: 'Détail du mail' });
    expect(within(panel).getByRole('heading', { name: '<b>Devis</b>' })).toBeInTheDocument();
    expect(within(panel).getByText('<img src=x onerror=alert(1)> <julie@devisco.fr>')).toBeInTheDocument();
    expect(within(panel).getByText('devis.pdf, plan.png')).toBeInTheDocument();
    expect(within(panel).queryByText('Copie')).not.toBeInTheDocument();
    expect(within(panel).getByText('Boîte').nextSibling).toHaveTextContent('contact@atelier.fr');
    expect(within(panel).getByText('À').nextSibling).toHaveTextContent('camille@atelier.fr');
    expect(panel.querySelector('img, b, p > p')).toBeNull();
    const why = within(panel).getByRole('region', { name: 'Pourquoi cette case' });
    expect(why).toHaveTextContent('Importance0,82 seuil 0,6');
    expect(within(why).getByText('Un client attend-il ?').parentElement).toHaveTextContent('Oui · +2 importance · +1 urgence · confiance 90 %');
    expect(within(why).getByText('Voir toutes les réponses')).toBeInTheDocument();
    expect(within(why).getByText('devis · relance')).toBeInTheDocument();
    expect(within(panel).getByRole('region', { name: 'Message' })).toHaveTextContent('<p>Bonjour</p>');
  });

  it('says a mail filed by rule needs nobody', async () => {
    vi.mocked(loadMail).mockResolvedValue({
      ...mail('m1', SHARED.id), to_addresses: [], cc_addresses: [], attachment_names: [], message: '',
      why: { filed_by_rule: true, importance: 0, urgency: 0, thresholds: { importance: 0.6, urgency: 0.5 }, answers: [], tags: [] },
    });
    show();
    await settle();
    await click(within(screen.getByRole('list', { name: 'Mails' })).getAllByRole('button')[0]!);
    expect(screen.getByText('Rangé d’office : personne n’a à agir.')).toBeInTheDocument();
    expect(screen.queryByText('Importance')).not.toBeInTheDocument();
  });
});

describe('CompanyMailSection', () => {
  it('tells retrieval and sorting and switches sorting off', async () => {
    const { refresh } = show('company');
    await settle();
    expect(screen.getByText('Allumée · un an de mails dans votre base')).toBeInTheDocument();
    expect(screen.getByText('Allumé depuis le 1er septembre 2026')).toBeInTheDocument();
    await click(screen.getByRole('switch', { name: 'Éteindre le tri des mails' }));
    expect(saveCompanySetting).toHaveBeenCalledExactlyOnceWith('mail.auto_classification', { enabled: false });
    expect(refresh).toHaveBeenCalledOnce();
    expect(loadMailStatus).toHaveBeenCalledTimes(2);
  });

  it('says sorting waits for retrieval, and that no box is connected', async () => {
    vi.mocked(loadMailStatus).mockResolvedValue({ mailboxes: 0 });
    show('company', { settings: { 'mail.retrieval': { enabled: false } } });
    await settle();
    expect(screen.getByText('Allumé · en attente de la récupération')).toBeInTheDocument();
    expect(screen.getByText('Aucune boîte branchée')).toBeInTheDocument();
  });

  it('keeps the state on a failed save and marks a failed reread stale', async () => {
    vi.mocked(saveCompanySetting).mockRejectedValueOnce(UNAVAILABLE);
    show('company', { settings: { 'mail.auto_classification': { enabled: false } } });
    await settle();
    await click(screen.getByRole('switch', { name: 'Allumer le tri des mails' }));
    expect(screen.getByText('Trier les mails : Le serveur ne répond pas. Réglage inchangé : éteint.')).toBeInTheDocument();
    vi.mocked(loadMailStatus).mockRejectedValueOnce(UNAVAILABLE);
    await click(screen.getByRole('switch', { name: 'Allumer le tri des mails' }));
    expect(screen.getByText(STALE_TEXT)).toBeInTheDocument();
    expect(screen.getByRole('switch', { name: 'Allumer le tri des mails' })).toBeDisabled();
    await click(screen.getByRole('button', { name: 'Relire' }));
    expect(screen.getByRole('switch', { name: 'Allumer le tri des mails' })).toBeEnabled();
  });
});
