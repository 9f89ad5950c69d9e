// What the mail screens name: the standard automations (also the cases a mail is sorted into), the subjects
// with their default weights, the weight levels, the failure texts of a box and the case filter.

export interface MailAutomationKind {
  key: string;
  label: string;
  blurb: string;
  schedule: string;
  cadence: string;
}

export const MAIL_AUTOMATIONS: readonly MailAutomationKind[] = [
  { key: 'do_now', label: 'Faire maintenant', blurb: 'Prépare le travail et les brouillons', schedule: '*/5 * * * *', cadence: 'toutes les 5 minutes' },
  { key: 'plan', label: 'Planifier', blurb: 'Une tâche à la date du mail', schedule: '*/5 * * * *', cadence: 'toutes les 5 minutes' },
  { key: 'delegate', label: 'Déléguer', blurb: 'Prépare un brouillon de délégation', schedule: '*/5 * * * *', cadence: 'toutes les 5 minutes' },
  { key: 'file', label: 'Ranger', blurb: 'Marque lu et archive les mails sans enjeu', schedule: '0 18 * * *', cadence: 'chaque jour à 18 h' },
];

export const automationKind = (key: string | null | undefined) => MAIL_AUTOMATIONS.find((kind) => kind.key === key);

export interface MailSubject {
  key: string;
  label: string;
  weight: number;
}

export const MAIL_SUBJECTS: readonly MailSubject[] = [
  { key: 'sales', label: 'Commercial et clients', weight: 2 },
  { key: 'support', label: 'Support et qualité', weight: 2 },
  { key: 'purchasing', label: 'Achats et fournisseurs', weight: 1 },
  { key: 'logistics', label: 'Commandes et logistique', weight: 1 },
  { key: 'projects', label: 'Projets et opérations', weight: 1 },
  { key: 'finance', label: 'Finance et comptabilité', weight: 1 },
  { key: 'legal', label: 'Administratif et juridique', weight: 1 },
  { key: 'hr', label: 'Ressources humaines', weight: 1 },
  { key: 'it', label: 'Informatique et sécurité', weight: 0 },
  { key: 'internal', label: 'Organisation et vie interne', weight: 0 },
  { key: 'personal', label: 'Personnel', weight: 0 },
  { key: 'watch', label: 'Veille et actualités', weight: -1 },
  { key: 'other', label: 'Non détecté', weight: 0 },
];

export const MAIL_WEIGHTS: readonly { weight: number; label: string }[] = [
  { weight: 2, label: 'Essentiel' },
  { weight: 1, label: 'Utile' },
  { weight: 0, label: 'Neutre' },
  { weight: -1, label: 'Secondaire' },
];

export type SubjectWeights = Record<string, number>;

/** A stored weight map as written: anything but a plain object counts as empty. */
export function storedWeights(value: unknown): SubjectWeights {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  return { ...(value as SubjectWeights) };
}

/** A subject's weight: the stored integer when there is one, else its default. */
export function subjectWeight(stored: unknown, subject: MailSubject): number {
  const value = storedWeights(stored)[subject.key];
  return Number.isInteger(value) ? value! : subject.weight;
}

export const isLevel = (weight: number) => MAIL_WEIGHTS.some((level) => level.weight === weight);

/** The label of a weight outside the four levels: "Personnalisé (+3)", "Personnalisé (−2)". */
export function customWeightLabel(weight: number): string {
  return `Personnalisé (${weight < 0 ? '\u2212' : '+'}${Math.abs(weight)})`;
}

export const MAIL_FAILURES: Readonly<Record<string, string>> = {
  sync: 'Synchronisation échouée.',
  'sync:MailCredentialsMissing': 'Accès perdu : rebranchez le compte dans « Ses outils ».',
  drafts: 'Tri échoué.',
  triage: 'Tri échoué.',
  'after sync': 'Tri échoué.',
};

/** The text of a box's failure code: by the whole code, then by its part before the first ":". */
export function failureText(code: string): string {
  return MAIL_FAILURES[code] ?? MAIL_FAILURES[code.split(':')[0]!] ?? 'Dernière passe échouée.';
}

export const providerLabel = (provider: string) => (provider === 'google' ? 'Gmail' : 'Outlook');

export interface MailCaseOption {
  key: string;
  label: string;
  /** The words the filter sentence shows. */
  words: string;
}

export const MAIL_CASE_FILTER: readonly MailCaseOption[] = [
  { key: '', label: 'Tous', words: 'tous les mails' },
  ...MAIL_AUTOMATIONS.map((kind) => ({ key: kind.key, label: kind.label, words: `« ${kind.label} »` })),
  { key: 'none', label: 'Non trié', words: 'les mails non triés' },
];
