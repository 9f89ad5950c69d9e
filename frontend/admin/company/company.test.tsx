import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../../core/api';
import { AppProvider, useApp } from '../../core/app';
import { saveCompanySetting, saveUserSetting, setNewsPage, setWelcomePage } from '../../core/data/admin';
import { commonNoteTitle, nodeTitleByKey, searchCommonNotes, searchNotes } from '../../core/data/nodes';
import { listPublications, setPublicLinks, unpublish, type PublicationLine } from '../../core/data/publications';
import type { Node, ReferenceData, User } from '../../core/data/records';
import { TIMEOUT_MESSAGE } from '../../core/errors';
import { openUrl } from '../../core/shell';
import { deletePartnerKey, loadPartnerKeys, putPartnerKey, type PartnerKeys as Keys } from '../../core/integrations';
import { camille, reference as baseReference, sophie } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import CompanyScreen from '../CompanyScreen';
import HomePageSetting from './HomePageSetting';
import { NOTE_SEARCH_PAUSE_MS, NotePicker } from './NotePicker';
import { NEWS_SHOWN_AGAIN } from './SignInPages';
import PartnerKeys, { completesKeys, partnerKeyHint } from './PartnerKeys';
import PublicationsAdmin, { folderOf } from './PublicationsAdmin';

vi.mock('../../core/data/admin', async (original) => ({
  ...(await original<typeof import('../../core/data/admin')>()),
  saveCompanySetting: vi.fn(async () => {}),
  saveUserSetting: vi.fn(async () => {}),
  setNewsPage: vi.fn(async () => {}),
  setWelcomePage: vi.fn(async () => {}),
}));
vi.mock('../../core/data/nodes', async (original) => ({
  ...(await original<typeof import('../../core/data/nodes')>()),
  commonNoteTitle: vi.fn(),
  nodeTitleByKey: vi.fn(),
  searchCommonNotes: vi.fn(),
  searchNotes: vi.fn(),
}));
vi.mock('../../core/data/publications', async (original) => ({
  ...(await original<typeof import('../../core/data/publications')>()),
  listPublications: vi.fn(),
  setPublicLinks: vi.fn(async () => {}),
  unpublish: vi.fn(async () => {}),
}));
vi.mock('../../core/integrations', async (original) => ({
  ...(await original<typeof import('../../core/integrations')>()),
  loadPartnerKeys: vi.fn(),
  putPartnerKey: vi.fn(async () => {}),
  deletePartnerKey: vi.fn(async () => {}),
}));
vi.mock('../../core/shell', async (original) => ({
  ...(await original<typeof import('../../core/shell')>()),
  openUrl: vi.fn(),
}));
// The consumption pages have tests of their own.
vi.mock('../credits/CompanyConsumption', () => ({ default: () => <p>Consommation de l’entreprise</p> }));

const note = (id: string, title: string, key = id): Node => ({ id, key, title, type: 'note', workspace: 'common' }) as Node;
const WELCOME = note('n-welcome', 'Bienvenue chez nous', 'bienvenue');
const NEWS = note('n-news', 'Actualités de décembre', 'actualites');

function Toast() {
  const { toast } = useApp();
  return toast ? <output>{(toast as { title: string }).title}</output> : null;
}

function show(children: ReactNode, { me = camille, settings = {}, userSettings = {}, refresh = () => {} }: { me?: User; settings?: Record<string, unknown>; userSettings?: ReferenceData['userSettings']; refresh?: () => void } = {}) {
  const reference: ReferenceData = { ...baseReference, me, settings, userSettings };
  return render(
    <AppProvider reference={reference} me={me} refresh={refresh} parts={TEST_APP_PARTS}>
      {children}
      <Toast />
    </AppProvider>,
  );
}

beforeEach(() => {
  vi.mocked(commonNoteTitle).mockReset().mockImplementation(async (id) => [WELCOME, NEWS].find((entry) => entry.id === id)?.title);
  vi.mocked(searchCommonNotes).mockReset().mockResolvedValue([WELCOME, NEWS]);
  vi.mocked(searchNotes).mockReset().mockResolvedValue([WELCOME, NEWS]);
  vi.mocked(nodeTitleByKey).mockReset().mockImplementation(async (key) => [WELCOME, NEWS].find((entry) => entry.key === key)?.title);
  vi.mocked(saveCompanySetting).mockReset().mockResolvedValue(undefined);
  vi.mocked(setNewsPage).mockClear();
  vi.mocked(setWelcomePage).mockClear();
  vi.mocked(saveUserSetting).mockClear();
});
afterEach(() => {
  window.location.hash = '';
  vi.useRealTimers();
});

describe('the company screen', () => {
  it.each(['', 'publications', 'credits', 'outlook'])('shows "Général" to a member whatever the key (%j), with the name and no way to change it', async (key) => {
    window.location.hash = key ? `#company:${key}` : '#company';
    show(<CompanyScreen />, { me: sophie, settings: { 'company.name': 'Atelier Lumière' } });
    expect(await screen.findByText('Atelier Lumière')).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Général' })).toBeInTheDocument();
    expect(screen.getByText('Seul un administrateur peut modifier ce nom.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Modifier/ })).toBeNull();
    expect(screen.queryByText('À la connexion')).toBeNull();
  });

  it('hosts the provider keys before the consumption pages', async () => {
    window.location.hash = '#company:credits';
    vi.mocked(loadPartnerKeys).mockResolvedValue({ needed: ['anthropic'], keys: {}, relay: false, offer: 'anthropic' });
    show(<CompanyScreen />);
    const keys = await screen.findByText('Clé personnalisée');
    const usage = await screen.findByText('Consommation de l’entreprise');
    expect(keys.compareDocumentPosition(usage) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });
});

describe('the company name', () => {
  const open = async (name = 'Atelier Lumière', refresh = vi.fn()) => {
    window.location.hash = '#company';
    show(<CompanyScreen />, { settings: { 'company.name': name }, refresh });
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier le nom de l’entreprise' }));
    return { field: screen.getByRole('textbox', { name: 'Nom' }), refresh };
  };

  it('saves the trimmed name and refreshes the reference data', async () => {
    const { field, refresh } = await open();
    await userEvent.clear(field);
    await userEvent.type(field, '  Atelier Lumière & Fils  ');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(saveCompanySetting).toHaveBeenCalledWith('company.name', 'Atelier Lumière & Fils');
    expect(refresh).toHaveBeenCalled();
    expect(screen.queryByRole('textbox', { name: 'Nom' })).toBeNull();
  });

  it.each([
    ['unchanged', ' Atelier Lumière '],
    ['only spaces', '   '],
  ])('leaves editing without saving a name %s (Enter)', async (_case, typed) => {
    const { field } = await open();
    await userEvent.clear(field);
    await userEvent.type(field, typed);
    if (!typed.trim()) expect(screen.getByRole('button', { name: 'Enregistrer' })).toBeDisabled();
    else await userEvent.type(field, '{Enter}');
    expect(saveCompanySetting).not.toHaveBeenCalled();
  });

  it('keeps the typed name when saving fails, with the reason', async () => {
    vi.mocked(saveCompanySetting).mockRejectedValue(new PublicError('forbidden', 'Seul un administrateur peut changer ce réglage.', false));
    const { field } = await open('');
    expect(field).toHaveValue('');
    await userEvent.type(field, 'Lumière SAS');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(await screen.findByText('Seul un administrateur peut changer ce réglage.')).toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'Nom' })).toHaveValue('Lumière SAS');
  });

  it('reads "Non renseigné" without a name', async () => {
    window.location.hash = '#company';
    show(<CompanyScreen />);
    expect(await screen.findByText('Non renseigné')).toBeInTheDocument();
  });
});

describe('the sign-in pages', () => {
  const pages = (settings: Record<string, unknown>, refresh = vi.fn()) => {
    window.location.hash = '#company';
    show(<CompanyScreen />, { settings, refresh });
    return refresh;
  };
  const rowOf = async (label: string) => (await screen.findByRole('heading', { name: label })).closest('.profile-row') as HTMLElement;

  it('names each page’s note, "Note indisponible" once it lost its title, "Aucune" without one', async () => {
    vi.mocked(commonNoteTitle).mockResolvedValue(undefined);
    pages({ 'company.welcome_page': { node: 'gone' } });
    expect(await within(await rowOf('Page de bienvenue')).findByText('Note indisponible')).toBeInTheDocument();
    expect(within(await rowOf('Page d’actualité')).getByText('Aucune')).toBeInTheDocument();
    expect(within(await rowOf('Page d’actualité')).getByRole('button', { name: 'Choisir une note' })).toBeInTheDocument();
    // "Voir" only once a title is known.
    expect(screen.queryByRole('button', { name: /^Voir/ })).toBeNull();
  });

  it('shows the news again to everyone with the same note, and says so', async () => {
    const refresh = pages({ 'company.news_page': { node: NEWS.id, shown_at: '2026-12-01T09:00:00+01:00' } });
    const row = await rowOf('Page d’actualité');
    await within(row).findByText(NEWS.title);
    await userEvent.click(within(row).getByRole('button', { name: 'Actions pour « Page d’actualité »' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Réafficher à tous' }));
    expect(setNewsPage).toHaveBeenCalledWith(NEWS.id);
    expect(await screen.findByText(NEWS_SHOWN_AGAIN)).toBeInTheDocument();
    expect(refresh).toHaveBeenCalled();
  });

  it('picks a common note, the current one marked and not choosable again', async () => {
    const refresh = pages({ 'company.welcome_page': { node: WELCOME.id } });
    const row = await rowOf('Page de bienvenue');
    await within(row).findByText(WELCOME.title);
    await userEvent.click(within(row).getByRole('button', { name: 'Actions pour « Page de bienvenue »' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Changer de note' }));
    const dialog = await screen.findByRole('dialog', { name: 'Choisir une note de bienvenue' });
    expect(within(dialog).getByText('Seules les notes de l’espace commun « Commun » sont proposées.')).toBeInTheDocument();
    expect(await within(dialog).findByRole('button', { name: WELCOME.title, pressed: true })).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: 'Choisir' })).toBeDisabled();
    await userEvent.click(within(dialog).getByRole('button', { name: NEWS.title }));
    expect(within(dialog).getByRole('button', { name: WELCOME.title, pressed: false })).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Choisir' }));
    expect(setWelcomePage).toHaveBeenCalledWith(NEWS.id);
    expect(refresh).toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('removes a page', async () => {
    pages({ 'company.welcome_page': { node: WELCOME.id } });
    const row = await rowOf('Page de bienvenue');
    await userEvent.click(within(row).getByRole('button', { name: 'Actions pour « Page de bienvenue »' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Retirer la page' }));
    expect(setWelcomePage).toHaveBeenCalledWith(null);
  });
});

describe('NotePicker', () => {
  it('searches 250 ms after the last keystroke, and a late answer never replaces a newer one', async () => {
    vi.useFakeTimers();
    const answers: Record<string, (notes: Node[]) => void> = {};
    const search = vi.fn((text: string) => new Promise<Node[]>((resolve) => (answers[text] = resolve)));
    show(<NotePicker title="Choisir" search={search} isCurrent={() => false} onChoose={async () => {}} onClose={() => {}} />);
    expect(search).toHaveBeenCalledWith('');
    const field = screen.getByRole('searchbox', { name: 'Rechercher une note' });
    for (const typed of ['a', 'ac', 'act']) {
      fireEvent.change(field, { target: { value: typed } });
      act(() => vi.advanceTimersByTime(100));
    }
    act(() => vi.advanceTimersByTime(NOTE_SEARCH_PAUSE_MS - 100 - 1));
    expect(search.mock.calls).toEqual([['']]);
    act(() => vi.advanceTimersByTime(1));
    expect(search).toHaveBeenLastCalledWith('act');
    await act(async () => answers.act!([NEWS]));
    await act(async () => answers['']!([WELCOME, NEWS]));
    const list = screen.getByRole('list', { name: 'Notes' });
    expect(within(list).getAllByRole('button').map((button) => button.textContent)).toEqual([NEWS.title]);
  });

  it('shows a failed choice and stays open', async () => {
    const onClose = vi.fn();
    show(<NotePicker title="Choisir une note" search={async () => [WELCOME]} isCurrent={() => false} onChoose={() => Promise.reject(new PublicError('forbidden', 'Seul un administrateur peut choisir cette page.', false))} onClose={onClose} />);
    await userEvent.click(await screen.findByRole('button', { name: WELCOME.title }));
    await userEvent.click(screen.getByRole('button', { name: 'Choisir' }));
    expect(await screen.findByText('Seul un administrateur peut choisir cette page.')).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('HomePageSetting', () => {
  it('saves the chosen note by key, among all notes, and removes it with an empty object', async () => {
    show(<HomePageSetting />, { userSettings: { [camille.id]: { 'ui.startPage': { key: WELCOME.key } } } });
    expect(await screen.findByText(WELCOME.title)).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Actions pour la page d’accueil' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Changer de note' }));
    const dialog = await screen.findByRole('dialog', { name: 'Choisir la page d’accueil' });
    expect(searchNotes).toHaveBeenCalled();
    await userEvent.click(await within(dialog).findByRole('button', { name: NEWS.title }));
    await userEvent.click(within(dialog).getByRole('button', { name: 'Choisir' }));
    expect(saveUserSetting).toHaveBeenCalledWith(camille.id, 'ui.startPage', { key: NEWS.key });
    await userEvent.click(screen.getByRole('button', { name: 'Actions pour la page d’accueil' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Retirer la page' }));
    expect(saveUserSetting).toHaveBeenLastCalledWith(camille.id, 'ui.startPage', {});
  });

  it('offers "Choisir une note" without a home page', async () => {
    show(<HomePageSetting />);
    expect(await screen.findByText('Aucune')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Choisir une note' })).toBeInTheDocument();
  });
});

describe('PartnerKeys', () => {
  const keys = (fields: Partial<Keys> = {}): Keys => ({ needed: ['anthropic', 'openai'], keys: {}, relay: false, offer: 'anthropic', ...fields });

  beforeEach(() => {
    vi.mocked(loadPartnerKeys).mockReset();
    vi.mocked(putPartnerKey).mockReset().mockResolvedValue(undefined);
    vi.mocked(deletePartnerKey).mockReset().mockResolvedValue(undefined);
  });

  it.each([
    ['openai', 'anthropic', 'Images et tri des mails.'],
    ['openai', 'openai', 'Conversation, images et tri des mails.'],
    ['anthropic', 'anthropic', 'Conversation.'],
  ])('hints what the %s key pays for with an offer of %s', (provider, offer, hint) => {
    expect(partnerKeyHint(provider, offer)).toBe(hint);
  });

  it.each([
    [{}, 'openai', false],
    [{ anthropic: '2026-12-01' }, 'openai', true],
    [{ anthropic: '2026-12-01' }, 'anthropic', false],
    [{ openai: '2026-12-01', anthropic: '2026-12-01' }, 'openai', true],
  ])('with keys %j, saving %s completes the set: %s', (present, provider, completes) => {
    expect(completesKeys(keys({ keys: present }), provider)).toBe(completes);
  });

  it('is absent where the service offers no keys', async () => {
    vi.mocked(loadPartnerKeys).mockResolvedValue(null);
    const { container } = show(<PartnerKeys />);
    await act(async () => {});
    expect(loadPartnerKeys).toHaveBeenCalled();
    expect(container).not.toHaveTextContent('Clé personnalisée');
  });

  it('keeps a refused key typed, with the provider’s refusal', async () => {
    vi.mocked(loadPartnerKeys).mockResolvedValue(keys({ keys: { anthropic: '2026-12-01T10:00:00Z' } }));
    vi.mocked(putPartnerKey).mockRejectedValue(new PublicError('key_refused', 'Le fournisseur a refusé cette clé : vérifiez-la et réessayez.', false));
    show(<PartnerKeys />);
    await userEvent.click(await screen.findByRole('button', { name: 'Ajouter ma clé OpenAI' }));
    expect(screen.getByText(/Dès l’enregistrement, tout passe sur votre clé/)).toBeInTheDocument();
    const field = screen.getByLabelText('Clé d’API OpenAI');
    await userEvent.type(field, '  sk-faux  {Enter}');
    expect(putPartnerKey).toHaveBeenCalledWith('openai', 'sk-faux');
    expect(await screen.findByText('Le fournisseur a refusé cette clé : vérifiez-la et réessayez.')).toBeInTheDocument();
    expect(screen.getByLabelText('Clé d’API OpenAI')).toHaveValue('  sk-faux  ');
  });

  it('reloads the keys after a time-out instead of reporting a failure', async () => {
    vi.mocked(loadPartnerKeys).mockResolvedValueOnce(keys()).mockResolvedValueOnce(keys({ keys: { anthropic: '2026-12-17T10:00:00Z' } }));
    vi.mocked(putPartnerKey).mockRejectedValue(new Error(TIMEOUT_MESSAGE));
    show(<PartnerKeys />);
    await userEvent.click(await screen.findByRole('button', { name: 'Ajouter ma clé Claude' }));
    await userEvent.type(screen.getByLabelText('Clé d’API Claude'), 'sk-ant-abcdefghijklmnop');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(await screen.findByText(/^Posée le/)).toBeInTheDocument();
    expect(screen.queryByText(TIMEOUT_MESSAGE)).toBeNull();
    expect(loadPartnerKeys).toHaveBeenCalledTimes(2);
  });

  it.each([
    [keys(), ['Manquante', 'Manquante'], /Tant que les deux clés ne sont pas là/],
    [keys({ needed: ['anthropic'] }), ['Aucune clé'], null],
    [keys({ keys: { anthropic: '2026-12-01T10:00:00Z', openai: '2026-12-02T10:00:00Z' }, relay: true }), [], /L’enveloppe n’est plus décomptée/],
  ])('tells who pays (%#)', async (answer, missing, footer) => {
    vi.mocked(loadPartnerKeys).mockResolvedValue(answer);
    show(<PartnerKeys />);
    await screen.findByText('Clé personnalisée');
    expect(screen.queryAllByText(/^(Manquante|Aucune clé)$/).map((element) => element.textContent)).toEqual(missing);
    if (footer) expect(screen.getByText(footer)).toBeInTheDocument();
    else expect(screen.queryByText(/Tant que les deux clés|L’enveloppe n’est plus décomptée/)).toBeNull();
  });

  it('removes a key and reloads', async () => {
    vi.mocked(loadPartnerKeys).mockResolvedValue(keys({ keys: { openai: '2026-12-01T10:00:00Z' } }));
    show(<PartnerKeys />);
    await userEvent.click(await screen.findByRole('button', { name: 'Retirer la clé OpenAI' }));
    expect(deletePartnerKey).toHaveBeenCalledWith('openai');
    expect(loadPartnerKeys).toHaveBeenCalledTimes(2);
  });
});

describe('PublicationsAdmin', () => {
  const line = (path: string, folder: string, fields: Partial<PublicationLine> = {}): PublicationLine => ({
    path, node: `n-${path}`, folder, workspace: 'ventes', published_by: camille.id, published_at: '2026-12-01T10:00:00+01:00', ends_at: null, removing: false,
    document: { key: path, title: `Doc ${path}`, type: 'note' }, ...fields,
  });

  beforeEach(() => {
    vi.mocked(listPublications).mockReset();
    vi.mocked(setPublicLinks).mockClear();
    vi.mocked(unpublish).mockClear();
  });

  it.each([
    ['public', 'public'],
    ['company', 'company'],
    ['workspace', 'workspace'],
    ['marque', 'workspace'],
    [null, 'workspace'],
  ])('files a publication in %j under %s', (folder, expected) => {
    expect(folderOf({ folder })).toBe(expected);
  });

  it('lists the lines by audience, a deleted publisher as "Un compte désactivé", and workspaces one is not in', async () => {
    vi.mocked(listPublications).mockResolvedValue({
      lines: [
        line('a', 'workspace', { ends_at: '2027-01-15T10:00:00+01:00' }),
        line('b', 'public', { published_by: null }),
        line('c', 'company'),
      ],
      hidden: ['direction'],
    });
    show(<PublicationsAdmin />);
    const groups = await screen.findAllByRole('group');
    expect(groups.map((group) => group.getAttribute('aria-label'))).toEqual(['Public', 'Tous les collaborateurs', 'Espaces de travail']);
    expect(within(groups[0]!).getByText(/Un compte désactivé/)).toBeInTheDocument();
    expect(within(groups[2]!).getByText(/jusqu’au 15 janvier 2027/)).toBeInTheDocument();
    expect(within(groups[1]!).getByText(/sans fin/)).toBeInTheDocument();
    expect(within(groups[2]!).getByText('Vous n’êtes pas membre')).toBeInTheDocument();
    await userEvent.click(within(groups[1]!).getByRole('button', { name: 'Actions pour « Doc c »' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Retirer la publication' }));
    expect(unpublish).toHaveBeenCalledWith('c');
    expect(listPublications).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['workspace/visite showroom', '/pub/workspace/visite%20showroom'],
    ['workspace/a?b#c', '/pub/workspace/a%3Fb%23c'],
    ['workspace/../admin', null],
    ['workspace//x', null],
  ])('opens the publication %j in the browser only at an address that stays under /pub/', async (path, address) => {
    vi.mocked(openUrl).mockClear();
    vi.mocked(listPublications).mockResolvedValue({ lines: [line(path, 'workspace', { document: { key: 'k', title: 'Doc', type: 'note' } })], hidden: [] });
    show(<PublicationsAdmin />);
    await userEvent.click(await screen.findByRole('button', { name: 'Actions pour « Doc »' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Voir la publication' }));
    if (address) {
      const opened = vi.mocked(openUrl).mock.calls[0]![0];
      expect(opened.slice(-address.length)).toBe(address);
    } else {
      expect(await screen.findByText('Ce lien public n’est pas valide.')).toBeInTheDocument();
      expect(openUrl).not.toHaveBeenCalled();
    }
  });

  it('says when nothing is online', async () => {
    vi.mocked(listPublications).mockResolvedValue({ lines: [], hidden: [] });
    show(<PublicationsAdmin />);
    expect(await screen.findByText('Rien n’est en ligne.')).toBeInTheDocument();
  });

  it('asks before cutting public links, then cuts them and reloads the list', async () => {
    vi.mocked(listPublications).mockResolvedValue({ lines: [], hidden: [] });
    const refresh = vi.fn();
    show(<PublicationsAdmin />, { refresh });
    await userEvent.click(await screen.findByRole('switch', { name: 'Couper les liens publics pour toute l’entreprise' }));
    const dialog = screen.getByRole('dialog', { name: 'Couper les liens publics ?' });
    expect(setPublicLinks).not.toHaveBeenCalled();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Couper et supprimer' }));
    expect(setPublicLinks).toHaveBeenCalledWith(false);
    expect(refresh).toHaveBeenCalled();
    expect(listPublications).toHaveBeenCalledTimes(2);
  });

  it('allows public links again without asking', async () => {
    vi.mocked(listPublications).mockResolvedValue({ lines: [], hidden: [] });
    show(<PublicationsAdmin />, { settings: { 'publications.public': false } });
    await userEvent.click(await screen.findByRole('switch', { name: 'Autoriser les liens publics pour toute l’entreprise' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(setPublicLinks).toHaveBeenCalledWith(true);
  });
});
