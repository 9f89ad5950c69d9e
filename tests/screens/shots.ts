// What the contact sheet photographs: every screen of the router with a seeded key, and the overlays one
// click opens. Each shot names where it goes and what shows once it is there.
import type { Locator, Page } from 'playwright-core';
import { DOCUMENT_PAGES, INTERACTIVE, LIBRARY, LIBRARY_FILES, MCP, NODES, REPORTED_RUNS, TABLES, WORK_LISTS } from '../server/fixtures';

export type Layout = 'desktop' | 'phone';

export interface Shot {
  /** The file name of its pictures. */
  name: string;
  /** The fragment (without `#`) of a signed-in route, or a path of the origin when it starts with `/`. */
  route: string;
  /** The address once the route is shown, when the application rewrites it (a path's query, for instance). */
  shownAs?: string;
  /** A tab that has never signed in on a new device, rather than the administrator's. */
  signedOut?: 'new device' | 'known device';
  /** Waits for what the screen shows once loaded. */
  ready?: (page: Page, layout: Layout) => Promise<unknown>;
  /** What a person does once the screen shows: the click that opens a dialog, a picker or a sheet. */
  act?: (page: Page, layout: Layout) => Promise<unknown>;
  /** Only at one width, when the other has no such thing (the sidebar's menu, the phone's sheet). */
  only?: Layout;
}

const heading = (name: string | RegExp) => (page: Page) => page.getByRole('heading', { name }).first().waitFor();
const text = (shown: string | RegExp) => (page: Page) => page.getByText(shown).first().waitFor();
const button = (page: Page, name: string | RegExp) => page.getByRole('button', { name, exact: typeof name === 'string' }).first();

/** Scrolls the screen's own scrolling area (the body never scrolls) to its end. */
const scrollToEnd = async (page: Page) => {
  await page.evaluate(() => {
    const areas = [...document.querySelectorAll<HTMLElement>('*')].filter((element) => element.scrollHeight > element.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(element).overflowY));
    const largest = areas.sort((a, b) => b.clientHeight * b.clientWidth - a.clientHeight * a.clientWidth)[0];
    largest?.scrollTo({ top: largest.scrollHeight });
  });
};

/** Clicks what opens a menu, and waits for the menu. */
const openMenu = (trigger: (page: Page) => Locator) => async (page: Page) => {
  await trigger(page).click();
  await page.getByRole('menu').first().waitFor();
};
const rowActions = (page: Page) => page.getByRole('button', { name: /^Actions pour/ }).first();

/** Opens the command palette the way the shell's menu does. */
const palette = (mode: 'search' | 'discuss') => async (page: Page) => {
  await page.evaluate((detail) => window.dispatchEvent(new CustomEvent('kelvo-palette-open', { detail })), mode);
  await page.getByRole('dialog').first().waitFor();
};

const fiche = (key: string, view = '') => `fiche:${key}${view}`;
/** Overdue for everyone: always in "Mes tâches". */
const BRASS_TASK = 'Commander le laiton';

export const SHOTS: Shot[] = [
  // Signed out: the first run of a new device, then the sign-in page of a known one.
  { name: 'onboarding-1-presentation', route: '', signedOut: 'new device', ready: text('Bonjour, je suis Kelvo.') },
  {
    name: 'onboarding-2-partage',
    route: '',
    signedOut: 'new device',
    ready: text('Bonjour, je suis Kelvo.'),
    act: async (page) => {
      await button(page, 'Continuer').click();
      await heading('Ce qui reste à vous, ce qui va à l’entreprise')(page);
    },
  },
  {
    name: 'onboarding-3-visage',
    route: '',
    signedOut: 'new device',
    ready: text('Bonjour, je suis Kelvo.'),
    act: async (page) => {
      await button(page, 'Continuer').click();
      await button(page, 'Continuer').click();
      await page.getByRole('textbox', { name: 'Son nom' }).waitFor();
    },
  },
  {
    name: 'onboarding-4-consentement',
    route: '',
    signedOut: 'new device',
    ready: text('Bonjour, je suis Kelvo.'),
    act: async (page) => {
      await button(page, 'Continuer').click();
      await button(page, 'Continuer').click();
      await button(page, 'C’est parti').click();
      await heading(/s’appuie sur des services d’IA/)(page);
    },
  },
  { name: 'connexion', route: '', signedOut: 'known device', ready: (page) => page.locator('input[name="kelvo-account-address"]').waitFor() },

  // Lists and the chat home.
  { name: 'home', route: 'home', ready: heading(/^Bonjour/) },
  { name: 'home-vide', route: 'homeEmpty' },
  { name: 'palette-recherche', route: 'home', ready: heading(/^Bonjour/), act: palette('search') },
  { name: 'palette-discussion', route: 'home', ready: heading(/^Bonjour/), act: palette('discuss') },
  {
    name: 'menu-du-compte',
    route: 'home',
    only: 'desktop',
    ready: heading(/^Bonjour/),
    act: openMenu((page) => button(page, /Camille Martin/)),
  },
  {
    name: 'menu-du-telephone',
    route: 'home',
    only: 'phone',
    ready: heading(/^Bonjour/),
    act: async (page) => {
      await button(page, 'Menu').click();
      await page.getByRole('navigation', { name: 'Menu' }).waitFor();
    },
  },
  { name: 'projets', route: 'projects' },
  { name: 'taches', route: 'tasks' },
  { name: 'taches-toutes', route: 'tasks/all' },
  {
    name: 'taches-volet',
    route: 'tasks',
    only: 'desktop',
    ready: text(BRASS_TASK),
    act: async (page) => {
      await page.getByText(BRASS_TASK).first().click();
      await page.getByRole('complementary', { name: 'Fiche du document' }).waitFor();
    },
  },
  { name: 'automatisations', route: 'automations' },
  { name: 'bibliotheque', route: 'docs' },
  {
    name: 'bibliotheque-filtre',
    route: 'docs',
    act: async (page) => {
      await button(page, /tous les documents/).click();
      await page.getByRole('dialog').first().waitFor();
    },
  },
  {
    name: 'bibliotheque-menu-de-ligne',
    route: 'docs',
    act: openMenu(rowActions),
  },
  { name: 'favoris', route: 'favorites' },
  { name: 'notifications', route: 'notifs' },
  { name: 'bienvenue', route: 'welcome:welcome' },
  { name: 'actualite', route: 'welcome:news' },
  { name: 'graphe', route: 'graph' },
  // `start` shows the note a person chose as start page in the reader (as `note-html-lecture` does); the seeded
  // administrator has none, so the route falls back to home.

  // Documents of every kind.
  { name: 'projet', route: fiche(NODES.hotelProject.key) },
  { name: 'projet-catalogue', route: fiche(NODES.catalogue.key) },
  { name: 'projet-catalogue-liens', route: fiche(NODES.catalogue.key, '/links/related_to') },
  {
    name: 'projet-espace',
    route: fiche(NODES.hotelProject.key),
    act: openMenu((page) => button(page, 'Ventes')),
  },
  { name: 'tache', route: fiche(NODES.brassTask.key) },
  { name: 'tache-suivie', route: fiche(DOCUMENT_PAGES.followedTask.key) },
  { name: 'tache-activite', route: fiche('preparer-echantillons') },
  { name: 'note', route: fiche(DOCUMENT_PAGES.markdownNote.key) },
  { name: 'note-edition', route: fiche(DOCUMENT_PAGES.markdownNote.key, '/edit') },
  { name: 'note-html', route: fiche(DOCUMENT_PAGES.htmlNote.key) },
  { name: 'note-html-lecture', route: fiche(DOCUMENT_PAGES.htmlNote.key, '/reader') },
  { name: 'note-bienvenue', route: fiche(NODES.welcome.key) },
  { name: 'note-document', route: fiche(NODES.quoteProcedure.key, '/document') },
  { name: 'note-contenu', route: fiche(NODES.quoteProcedure.key, '/content') },
  { name: 'contact', route: fiche(DOCUMENT_PAGES.contact.key) },
  { name: 'fichier-pdf', route: fiche(NODES.keptFile.key) },
  { name: 'fichier-scanne', route: fiche(LIBRARY_FILES.scannedPdf.key) },
  { name: 'fichier-image', route: fiche(LIBRARY_FILES.png.key) },
  { name: 'fichier-csv', route: fiche(LIBRARY_FILES.csv.key) },
  { name: 'fichier-archive', route: fiche(LIBRARY.archivedFile.key) },
  { name: 'base-geree', route: fiche(LIBRARY_FILES.managedDataset.key) },
  { name: 'base-copie', route: fiche(LIBRARY_FILES.exportCopy.key) },
  { name: 'dossier-drive', route: fiche(LIBRARY_FILES.driveFolder.key) },
  { name: 'table-taches', route: fiche(TABLES.tasks.key) },
  { name: 'table-contacts', route: fiche(TABLES.contacts.key) },
  {
    name: 'table-filtre-ouvert',
    route: fiche(TABLES.tasks.key),
    ready: text('Les tâches, sans filtre'),
    act: async (page) => {
      await button(page, 'Modifier').click();
      await button(page, 'Ajouter un filtre').click();
      await page.getByRole('menuitem', { name: 'Statut' }).click();
      await page.getByRole('dialog', { name: 'Statut' }).waitFor();
    },
  },
  {
    name: 'table-menu-de-ligne',
    route: fiche(TABLES.tasks.key),
    ready: text('Les tâches, sans filtre'),
    act: openMenu(rowActions),
  },
  { name: 'page-formulaire', route: fiche(INTERACTIVE.formNote.key) },
  { name: 'page-graphique', route: fiche(INTERACTIVE.chartNote.key) },
  { name: 'calculateur', route: fiche(NODES.calculator.key) },
  { name: 'automatisation', route: fiche(WORK_LISTS.neverRun.key) },
  { name: 'automatisation-en-echec', route: fiche(WORK_LISTS.failing.key) },
  {
    name: 'document-actions',
    route: fiche(NODES.hotelProject.key),
    act: openMenu((page) => button(page, 'Autres actions')),
  },

  // Conversations: steps, a question card, an older thread, a failed run, a report's steps.
  { name: 'conversation-etapes', route: `conv:${NODES.conversation.key}` },
  {
    name: 'conversation-etapes-ouvertes',
    route: `conv:${NODES.conversation.key}`,
    act: async (page) => {
      await button(page, /^2 étapes/).click();
      await page.locator('[aria-expanded="true"]').first().waitFor();
    },
  },
  { name: 'conversation-question', route: `conv:${NODES.awaiting.key}` },
  { name: 'conversation-ancienne', route: `conv:${NODES.legacyConversation.key}` },
  { name: 'conversation-rapport', route: `conv:${REPORTED_RUNS.conversation.key}` },
  { name: 'conversation-en-echec', route: 'conv:fil-camille-01' },
  { name: 'appel', route: 'call' },
  { name: 'appel-voix', route: 'call/voice' },

  // Settings, profile and the company.
  { name: 'reglages', route: 'settings' },
  { name: 'reglages-contexte', route: 'settings:context' },
  { name: 'outils', route: 'outils' },
  { name: 'profil', route: 'profile' },
  { name: 'profil-bas', route: 'profile', ready: text('Supprimer mon compte'), act: scrollToEnd },
  { name: 'profil-mcp', route: 'profile:mcp' },
  { name: 'profil-consommation', route: 'profile:credits' },
  { name: 'connexions', route: 'connexion' },
  { name: 'preferences', route: 'preferences' },
  { name: 'barre-du-bas', route: 'bottomNav' },
  { name: 'a-propos', route: 'about' },
  { name: 'courrier', route: 'mail' },
  { name: 'entreprise', route: 'company' },
  { name: 'entreprise-outils', route: 'company:tools' },
  { name: 'entreprise-outil-google', route: 'company:google' },
  { name: 'entreprise-outil-linear', route: 'company:linear' },
  { name: 'entreprise-consommation', route: 'company:credits' },
  { name: 'entreprise-environnement', route: 'company:footprint' },
  { name: 'entreprise-publications', route: 'company:publications' },
  { name: 'espaces', route: 'workspaces' },
  { name: 'comptes', route: 'users' },
  { name: 'types', route: 'types' },
  { name: 'type-projet', route: 'type:project' },
  { name: 'type-tache', route: 'type:task' },
  { name: 'espaces-bas', route: 'workspaces', act: scrollToEnd },
  { name: 'consentement-mcp', route: `/reglages/consentement-mcp?demande=${MCP.consent.plain}`, shownAs: '/reglages/consentement-mcp' },
];
