// Names of the seeded data (db/seed.sql) that tests and clients can rely on.

export const SEEDED_ACCOUNT = { id: '00000000-0000-4000-8000-000000000001', email: 'camille.martin@atelier-lumiere.fr', name: 'Camille Martin', role: 'admin' };

export const PEOPLE = {
  camille: SEEDED_ACCOUNT,
  julien: { id: '00000000-0000-4000-8000-000000000002', email: 'julien.bernard@atelier-lumiere.fr', name: 'Julien Bernard', role: 'member' },
  sophie: { id: '00000000-0000-4000-8000-000000000003', email: 'sophie.petit@atelier-lumiere.fr', name: 'Sophie Petit', role: 'member' },
  lucas: { id: '00000000-0000-4000-8000-000000000004', email: 'lucas.durand@atelier-lumiere.fr', name: 'Lucas Durand', role: 'occasional' },
  chloe: { id: '00000000-0000-4000-8000-000000000005', email: 'chloe.moreau@atelier-lumiere.fr', name: 'Chloé Moreau', role: 'integrator' },
  antoine: { id: '00000000-0000-4000-8000-000000000006', email: 'antoine.lefevre@atelier-lumiere.fr', name: 'Antoine Lefèvre', role: 'member', active: false },
} as const;

/** The `ventes` workspace holds this many live documents (with the interactive form note): pages of 1,000 need four requests. */
export const VENTES_LIVE_NODES = 2346;

export const NODES = {
  welcome: { id: '10000000-0000-4000-8000-000000000001', key: 'bienvenue' },
  quoteProcedure: { id: '10000000-0000-4000-8000-000000000003', key: 'procedure-devis' },
  /** linked to 100 sales documents, each linked to one more (a second ring of 100) */
  catalogue: { id: '10000000-0000-4000-8000-000000000010', key: 'catalogue-2027' },
  hotelProject: { id: '10000000-0000-4000-8000-000000000011', key: 'hotel-bellecour' },
  brassTask: { id: '10000000-0000-4000-8000-000000000020', key: 'commander-laiton' },
  conversation: { id: '10000000-0000-4000-8000-000000000040', key: 'devis-hotel-bellecour', session: 'sess-bellecour' },
  /** an automation conversation awaiting the user's reply */
  awaiting: { id: '10000000-0000-4000-8000-000000000042', key: 'relance-devis-semaine-50', session: 'sess-relance-50' },
  /** an older document that keeps `messages` instead of `runs` */
  legacyConversation: { id: '10000000-0000-4000-8000-000000000044', key: 'ancien-fil-vitrine', session: 'sess-ancien-fil' },
  /** a file of the Bellecour conversation kept in the library */
  keptFile: { id: '10000000-0000-4000-8000-000000000051', key: 'cahier-des-charges-pdf' },
  calculator: { id: '10000000-0000-4000-8000-000000000060', key: 'calcul-marge' },
  /** in Julien's private workspace: invisible to everyone else */
  julienPrivate: { id: '10000000-0000-4000-8000-000000000073', key: 'brouillon-julien' },
} as const;

export const RUNS = {
  bellecour: '20000000-0000-4000-8000-000000000001',
  automationConversation: '20000000-0000-4000-8000-000000000002',
  failedAutomation: '20000000-0000-4000-8000-000000000003',
  followUp: '20000000-0000-4000-8000-000000000004',
} as const;

/** Each active account's private workspace. */
export const PRIVATE_WORKSPACES = {
  camille: 'perso-camille',
  julien: 'perso-julien',
  sophie: 'perso-sophie',
  lucas: 'perso-lucas',
  chloe: 'perso-chloe',
} as const;

/** Files attached to the Bellecour conversation (the stored run answered at the `analysis` level in 75 s). */
export const CHAT_FILES = {
  threeDaysLeft: { id: 'tmp_0000000000000003', filename: 'plan-hall.pdf' },
  oneDayLeft: { id: 'tmp_0000000000000001', filename: 'photo-lustre.jpg' },
  goneYesterday: { id: 'tmp_00000000000000ff', filename: 'ancien-devis.pdf' },
  kept: { id: 'tmp_000000000000000a', filename: 'cahier-des-charges.pdf' },
} as const;

/** Camille's private conversations, `fil-camille-01` (newest, its last run failed) to `-25`, 9 days apart. */
export const NAVIGATION = {
  conversations: 25,
  failed: 'fil-camille-01',
  oldest: 'fil-camille-25',
  envelopeSetting: 'credits.monthly_envelope',
  envelope: 5000,
} as const;

/** Runs to report on: seven of the margin calculator (one of them the interactive area's, waiting to be applied), and one of the quote reminder automation. */
export const REPORTED_RUNS = {
  /** 3 created (one in Julien's private workspace), 1 updated, 5 failed lines of which 3 listed, a file, 2 links */
  import: '20000000-0000-4000-8000-000000001601',
  script: '20000000-0000-4000-8000-000000001602',
  failed: '20000000-0000-4000-8000-000000001603',
  /** the automation's: 3 failed lines counted, not listed */
  reminder: '20000000-0000-4000-8000-000000001608',
  calculatorRuns: 7,
  createdInJulienPrivate: { id: '10000000-0000-4000-8000-000000001603', key: 'import-contact-julien' },
  /** Camille's conversation whose step ran the import */
  conversation: { id: '10000000-0000-4000-8000-000000001610', key: 'import-des-marges' },
} as const;

/** Document pages (documents-view.sql). */
export const DOCUMENT_PAGES = {
  /** a note whose page is a long HTML document (60 sections with ids `etape-1`…) */
  htmlNote: { id: '1d0c0000-0000-4000-8000-000000000001', key: 'guide-pose-html' },
  /** a supplier with a site written without scheme and a postal address */
  contact: { id: '1d0c0000-0000-4000-8000-000000000002', key: 'verrerie-croix-rousse' },
  /** a prospect whose site is `javascript:alert(1)` */
  unsafeContact: { id: '1d0c0000-0000-4000-8000-000000000003', key: 'fournisseur-douteux' },
  /** an `atelier` task with a priority, followed by Sophie and Camille */
  followedTask: { id: '1d0c0000-0000-4000-8000-000000000004', key: 'poser-lustre-atelier' },
  /** a Markdown note in `atelier` */
  markdownNote: { id: '1d0c0000-0000-4000-8000-000000000005', key: 'journal-atelier' },
} as const;

/** Documents' activity (db/areas/documents-activity.sql). */
export const ACTIVITY = {
  /** A task the assistant wrote, changed through MCP, by a deleted account and by Julien; Julien and Sophie follow it. */
  samples: { id: '10000000-0000-4000-8000-000000000140', key: 'preparer-echantillons', title: 'Préparer les échantillons de laiton' },
  /** The id a revision keeps of an account that no longer exists. */
  deletedAccount: '00000000-0000-4000-8000-0000000000ff',
} as const;

/** Interactive content: two pages, a dataset, calculators and a calculator run waiting to be applied. */
export const INTERACTIVE = {
  formNote: { id: '10000000-0000-4000-8000-000000000080', key: 'compte-rendu-visite' },
  chartNote: { id: '10000000-0000-4000-8000-000000000081', key: 'tableau-ventes' },
  /** linked to the chart note; its rows are read through `nodes.query` */
  dataset: { id: '10000000-0000-4000-8000-000000000090', key: 'ventes-mensuelles', table: 'ventes_mensuelles' },
  inactiveCalculator: { id: '10000000-0000-4000-8000-000000000061', key: 'calcul-transport' },
  draftCalculator: { id: '10000000-0000-4000-8000-000000000062', key: 'calcul-remise-brouillon' },
  proposedRun: '20000000-0000-4000-8000-000000000010',
} as const;

/** Files, datasets and drives (db/areas/library-files.sql). */
export const LIBRARY_FILES = {
  /** a managed base: `_id`, `reference`, `quantite`; last changed by the assistant */
  managedDataset: { id: '1f000000-0000-4000-8000-000000000001', key: 'stock-laiton', columns: ['_id', 'reference', 'quantite'] },
  /** a `read_only` copy of a spreadsheet export */
  exportCopy: { id: '1f000000-0000-4000-8000-000000000002', key: 'export-commandes' },
  /** a Google Drive folder listing: a folder, an https file, an `http://` file, a file without address */
  driveFolder: { id: '1f000000-0000-4000-8000-000000000003', key: 'drive-chantiers' },
  /** a PDF whose pages 2 and 3 have no text */
  scannedPdf: { id: '1f000000-0000-4000-8000-000000000004', key: 'catalogue-scanne-pdf' },
  png: { id: '1f000000-0000-4000-8000-000000000005', key: 'photo-vitrine-png' },
  /** a CSV without extracted text */
  csv: { id: '1f000000-0000-4000-8000-000000000006', key: 'tarifs-fournisseurs-csv' },
  /** Camille's two Google accounts, the first one used by default */
  googleAccounts: [
    { instance: 'g-atelier', label: 'camille.martin@atelier-lumiere.fr' },
    { instance: 'g-perso', label: 'camille.martin.perso@gmail.com' },
  ],
} as const;

/** Table documents (db/areas/tables.sql). */
export const TABLES = {
  /** the workshop's tasks: title, status and due date, soonest first */
  tasks: { id: '7ab1e000-0000-4000-8000-000000000001', key: 'taches-atelier', title: 'Tâches de l’atelier' },
  /** every contact by name, 33 pages of 50 */
  contacts: { id: '7ab1e000-0000-4000-8000-000000000002', key: 'tous-les-contacts', title: 'Tous les contacts' },
} as const;

/** The library: an archived file linked from the welcome note and Julien's draft, and a type the library hides. */
export const LIBRARY = {
  archivedFile: { id: '1b0a0000-0000-4000-8000-000000000002', key: 'ancien-tarif-pdf', title: 'ancien-tarif.pdf' },
  hiddenType: 'memo',
  hiddenMemo: { id: '1b0a0000-0000-4000-8000-000000000003', key: 'memo-livraison' },
  /** the company's news page, shown on 1 January 2025, before anyone was welcomed; the welcome page is `NODES.welcome` */
  news: { id: '1b0a0000-0000-4000-8000-000000000001', key: 'actualite-decembre', shownAt: '2025-01-01T09:00:00+01:00' },
} as const;

/** Work lists: tasks around today (Paris days), automations, and the day selection's usual key. */
export const WORK_LISTS = {
  /** Camille follows it; due tomorrow, urgent */
  writeTask: { id: '7a5c0000-0000-4000-8000-000000000020', key: 'ecrire-client-bellecour', title: 'Écrire au client Bellecour' },
  /** Camille follows it; due in six days */
  zincTask: { id: '7a5c0000-0000-4000-8000-000000000021', key: 'zinguer-verriere', title: 'Zinguer la verrière' },
  /** Camille follows it; no due date */
  sandTask: { id: '7a5c0000-0000-4000-8000-000000000022', key: 'poncer-pieds-lampe', title: 'Poncer les pieds de lampe' },
  /** Sophie follows it; due today at 02:00 Paris time */
  nightTask: { id: '7a5c0000-0000-4000-8000-000000000023', key: 'livrer-suspensions', title: 'Livrer les suspensions à 2 h' },
  /** Camille follows it; due in twenty days */
  shadesTask: { id: '7a5c0000-0000-4000-8000-000000000024', key: 'commander-abat-jour', title: 'Commander les abat-jour' },
  /** Julien follows it alone */
  julienTask: { id: '7a5c0000-0000-4000-8000-000000000030', key: 'preparer-salon-julien', title: 'Préparer le stand du salon' },
  /** Julien and Sophie follow it; due today; part of the Bellecour project */
  sharedTask: { id: '7a5c0000-0000-4000-8000-000000000031', key: 'chiffrer-bellecour', title: 'Chiffrer les suspensions Bellecour' },
  quietProject: { key: 'refonte-vitrine', title: 'Refonte de la vitrine' },
  neverRun: { key: 'rapport-mensuel', title: 'Rapport mensuel des ventes' },
  failing: { key: 'import-fournisseurs', title: 'Import des tarifs fournisseurs' },
  selectionKeyPrefix: 'mes-taches-pour-aujourd-hui-00000000',
} as const;

/** Document types (db/areas/types.sql). */
export const TYPES = {
  /** the first sentence of the projects' description */
  projectSummary: 'Un chantier mené pour un client ou pour l’atelier, du devis à la livraison',
  /** the same both ways between notes and projects: one line on their sheets */
  symmetricKind: 'Ressemble à',
  /** every type but conversations may cite */
  citedBy: 'Cité par',
  /** archived: never offered as a preferred workspace */
  archivedSpace: 'Salon Maison & Objet 2024',
} as const;

/** Credits: monthly UTC cycles; the footprint was first measured halfway through the previous cycle. */
export const CREDITS = {
  companyQuota: 5000,
  occasionalQuota: 100,
  /** quota 0: counted with the company, outside any licence */
  integrator: PEOPLE.chloe,
  /** always over the occasional quota in the current cycle */
  overQuota: PEOPLE.lucas,
  /** cycles before this offset have no measure */
  firstUnmeasuredOffset: 2,
} as const;

/** Integrations: the company's tools, its tool servers, and Pennylane's code asked at the largest revision. */
export const INTEGRATIONS = {
  /** to set up: an OAuth application of the company */
  google: 'google',
  /** set up, without expiry date, admitting `atelier-lumiere.fr` */
  microsoftSignIn: 'sso_microsoft',
  /** a company key, with the modules `linear_issues` and `linear_projects` */
  linear: 'linear',
  pennylane: { provider: 'pennylane', otp: '123456', revision: '9223372036854775807' },
  granola: 'granola',
  /** an OAuth tool server with three actions, and a `legacy` one that cannot be deleted */
  installations: { notion: 'notion', legacy: 'erp-atelier' },
  catalogueEntries: 30,
} as const;

/** Outside AIs over MCP: seeded keys, automatic connections and consent requests (db/areas/mcp.sql). */
export const MCP = {
  camilleKey: { id: '3c000000-0000-4000-8000-000000000001', name: 'Claude Code' },
  julienKey: { id: '3c000000-0000-4000-8000-000000000002', name: 'Cursor de Julien' },
  camilleClient: { id: '3d000000-0000-4000-8000-000000000001', name: 'ChatGPT' },
  /** consent requests: two plain ones of Claude, one asking administration, one expired, one returning to `javascript:`, one for Julien only */
  consent: {
    plain: 'demande-claude',
    plainAgain: 'demande-claude-bis',
    admin: 'demande-admin',
    expired: 'demande-expiree',
    javascript: 'demande-javascript',
    forJulien: 'demande-julien',
  },
  clientReturn: 'https://claude.example/api/mcp/auth_callback',
} as const;

/** What the stand-in plays for IMAP boxes, the NAS and Data API Builder (db/areas/tools-boxes.sql, boxes-routes.ts). */
export const BOXES = {
  /** found, "Gmail", an application password required */
  gmail: 'gmail.com',
  /** found, "Orange", a dedicated password recommended */
  orange: 'orange.fr',
  /** the company's own domain: no server known */
  notFound: 'atelier-lumiere.fr',
  /** the lookup breaks */
  failing: 'panne.example',
  /** found, but its TLS handshake fails */
  tlsFailing: 'ovh.net',
  unreachableHost: 'imap.injoignable.example',
  refusedPassword: 'faux-mot-de-passe',
  nas: 'nas.atelier-lumiere.fr:5001',
  selfSignedNas: 'nas-autosigne.atelier-lumiere.fr:5001',
  offNas: 'nas-eteint.atelier-lumiere.fr:5001',
  dabUrl: 'https://dab.atelier-lumiere.fr/graphql',
  dabRefusingUrl: 'https://dab-refuse.atelier-lumiere.fr/graphql',
} as const;

/** Mail (db/areas/mail.sql): Camille reads 40 mails of two boxes (two pages), Sophie 5; Chloé reads no box but may add shared ones. */
export const MAIL = {
  sharedBox: { id: '40000000-0000-4000-8000-000000000001', address: 'contact@atelier-lumiere.fr' },
  camilleBox: { id: '40000000-0000-4000-8000-000000000003', address: 'camille.martin@atelier-lumiere.fr', lastError: 'sync:MailCredentialsMissing' },
  /** the one mail whose subject holds "devis & co", in the shared box */
  devisCo: { id: '50000000-0000-4000-8000-000000000101', subject: 'Devis & Co : relance du chantier Bellecour' },
  /** sender, subject, attachment and text hold HTML that would set `window.__mailHtmlRan` if it ran */
  html: { id: '50000000-0000-4000-8000-000000000103', sender: '<img src=x onerror="window.__mailHtmlRan=true">Pirate' },
} as const;
