// A run's record in French words: title, chips, reason, who started it, when, how long, and why a line
// was not written.
import type { LineError, NodeType, Outcome, Run, User } from '../../core/data/records';

export function outcomeOf(run: Pick<Run, 'outcome'>): Outcome {
  return (run.outcome ?? {}) as Outcome;
}

const frenchNumber = (n: number) => n.toLocaleString('fr-FR');

/** "3 créations": the singular for 0 and 1, the plural above. */
export function counted(n: number, singular: string, plural: string): string {
  return `${frenchNumber(n)} ${n > 1 ? plural : singular}`;
}

const CODE_LABELS: Readonly<Record<string, string>> = {
  // lines and documents
  UNREADABLE: 'ligne illisible',
  BAD_SHAPE: 'ligne de forme invalide',
  UNKNOWN_KEYS: 'clés inconnues',
  BAD_FIELDS: 'champs invalides',
  BAD_VALUE: 'valeur refusée par le type',
  BAD_MATCH: 'identité invalide',
  BAD_LINK: 'relation impossible entre ces types',
  BAD_SCOPE: 'portée de recherche invalide',
  OUT_OF_BINDING: 'hors de ce qui peut être écrit',
  UNKNOWN_TYPE: 'type inconnu',
  TYPE_CLOSED: 'type fermé aux calculateurs',
  CREATE_FORBIDDEN: 'création non autorisée',
  AMBIGUOUS: 'référence en double dans la base',
  DUPLICATE_IN_FILE: 'référence en double dans le fichier',
  SAME_TARGET: 'même document visé deux fois',
  NOT_FOUND: 'document introuvable',
  DB_REFUSED: 'refusée par la base',
  DATASET_REFUSED: 'lot refusé par la base de données',
  READ_ONLY: 'lecture seule dans cet espace',
  BODY_NOT_MARKDOWN: 'corps non modifiable par un calculateur',
  FORBIDDEN: 'accès refusé',
  UNAUTHORIZED: 'accès refusé',
  NOT_APPLICABLE: 'n’écrit pas dans les documents',
  CHANGES_TOO_LARGE: 'changements trop volumineux',
  CHANGES_MODIFIED: 'changements modifiés depuis la proposition',
  // computations and runs
  STALE_CALCULATOR: 'calculateur modifié',
  CALC_UNAVAILABLE: 'calcul indisponible',
  SANDBOX_UNAVAILABLE: 'calcul indisponible',
  MODULE_OFF: 'calculateurs éteints',
  FILE_REQUIRED: 'fichier manquant',
  FILE_UNAVAILABLE: 'fichier illisible',
  INVALID_CHOICES: 'valeurs saisies refusées',
  INVALID_PARAMS: 'paramètres refusés',
  INVALID_INPUT: 'entrée illisible',
  INVALID_OUTPUT: 'résultat invalide',
  OUTPUT_EXCEEDED: 'résultat trop volumineux',
  BUSY: 'calcul occupé, à relancer',
  BUDGET_EXCEEDED: 'temps de calcul dépassé',
  MEMORY_EXCEEDED: 'mémoire dépassée',
  CALCULATOR_ERROR: 'erreur dans le calcul',
  SCRIPT_ERROR: 'erreur dans le script',
  CALCULATOR_CRASHED: 'calcul interrompu',
  ENGINE_ERROR: 'moteur de calcul en échec',
  ENGINE_CRASHED: 'moteur de calcul en échec',
  UNKNOWN_ENGINE: 'moteur de calcul inconnu',
  INTERNAL: 'erreur interne',
  ERROR: 'erreur inconnue',
  instruction_empty: 'consigne vide',
  execution_error: 'erreur d’exécution',
  agent_failed: 'assistant en échec',
  tool_failed: 'outil en échec',
  notification_failed: 'notification non envoyée',
  credit_quota_reached: 'quota de consommation atteint',
  mail_read_failed: 'lecture des mails en échec',
  no_mail: 'aucun mail à traiter',
  automation_access_denied: 'accès à l’automatisation retiré',
};

export const UNKNOWN_REASON = 'raison inconnue';

/** A code's label; a code we do not know reads as it came. */
export function codeLabel(code: string | null | undefined): string {
  if (!code) return UNKNOWN_REASON;
  return Object.hasOwn(CODE_LABELS, code) ? CODE_LABELS[code]! : code;
}

export function runReason(run: Pick<Run, 'outcome'>): string {
  const outcome = outcomeOf(run);
  return codeLabel(outcome.error_code || outcome.errors?.[0]?.code);
}

function isFinished(run: Pick<Run, 'finished_at' | 'status'>): boolean {
  return run.finished_at !== null || run.status === 'error';
}

export function runTitle(run: Pick<Run, 'outcome' | 'status' | 'finished_at'>, types: readonly NodeType[]): string {
  const outcome = outcomeOf(run);
  if (!isFinished(run)) return 'En cours';
  if (outcome.error_code === 'no_mail') return 'Aucun mail à traiter';
  if (run.status === 'error') return 'Échec';
  if (outcome.applied === true) {
    const parts = [
      [outcome.created, 'création', 'créations'],
      [outcome.updated, 'mise à jour', 'mises à jour'],
      [outcome.linked, 'lien ajouté', 'liens ajoutés'],
      [outcome.unlinked, 'lien retiré', 'liens retirés'],
    ] as const;
    const written = parts.filter(([n]) => (n ?? 0) > 0).map(([n, one, many]) => counted(n!, one, many));
    if (written.length === 0) return (outcome.failed ?? 0) > 0 ? 'Aucun document écrit' : 'Rien à changer';
    const only = outcome.types?.length === 1 ? types.find((type) => type.type === outcome.types![0]) : undefined;
    return `${only?.label_plural || 'Documents'} : ${written.join(', ')}`;
  }
  if (outcome.applied === false) {
    const files = outcome.files?.length ?? 0;
    return files > 0 ? counted(files, 'fichier produit', 'fichiers produits') : 'Calcul effectué';
  }
  return 'Exécution terminée';
}

export interface Chip {
  label: string;
  warn: boolean;
}

export function runChip(run: Pick<Run, 'outcome' | 'status'>): Chip | null {
  const outcome = outcomeOf(run);
  if (run.status === 'error') return { label: runReason(run), warn: true };
  if ((outcome.failed ?? 0) > 0) return { label: counted(outcome.failed!, 'erreur', 'erreurs'), warn: true };
  if (outcome.applied !== true) return null;
  const wrote = (outcome.created ?? 0) + (outcome.updated ?? 0) + (outcome.linked ?? 0) + (outcome.unlinked ?? 0) > 0;
  if (!wrote && (outcome.unchanged ?? 0) > 0) return { label: `${frenchNumber(outcome.unchanged!)} déjà à jour`, warn: false };
  const files = outcome.files?.length ?? 0;
  return files > 0 ? { label: counted(files, 'fichier', 'fichiers'), warn: false } : null;
}

export interface OutcomeItem {
  n: number | null;
  label: string;
  warn: boolean;
}

/** The outcome chips: the reason alone for a failed run, else one chip per non-zero count. */
export function outcomeItems(run: Pick<Run, 'outcome' | 'status'>): OutcomeItem[] {
  if (run.status === 'error') return [{ n: null, label: runReason(run), warn: true }];
  const outcome = outcomeOf(run);
  const counts: [number | undefined, string, string, boolean][] = [
    [outcome.created, 'créé', 'créés', false],
    [outcome.updated, 'modifié', 'modifiés', false],
    [outcome.unchanged, 'déjà à jour', 'déjà à jour', false],
    [outcome.linked, 'lien ajouté', 'liens ajoutés', false],
    [outcome.unlinked, 'lien retiré', 'liens retirés', false],
    [outcome.failed, 'non écrite', 'non écrites', true],
    [outcome.files?.length, 'fichier', 'fichiers', false],
  ];
  return counts.filter(([n]) => (n ?? 0) > 0).map(([n, one, many, warn]) => ({ n: n!, label: n! > 1 ? many : one, warn }));
}

export function actorLine(run: Pick<Run, 'actor' | 'via' | 'outcome'>, meId: string, users: readonly Pick<User, 'id' | 'name' | 'email'>[]): string {
  const outcome = outcomeOf(run);
  const user = users.find((candidate) => candidate.id === run.actor);
  const actor = run.actor === meId ? 'Vous' : user ? user.name || user.email : 'Quelqu’un';
  let channel: string | null;
  if (run.via === 'automation') {
    const title = outcome.automation?.title;
    channel = outcome.trigger === 'mcp' ? 'par MCP' : title ? `${title}, automation` : 'automation';
  } else if (run.via === 'form') channel = 'depuis l’écran';
  else if (run.via === 'agent') channel = 'par l’assistant';
  else if (run.via === 'mcp') channel = 'par MCP';
  else channel = null;
  return channel ? `${actor}, ${channel}` : actor;
}

export type DayGroup = 'Aujourd’hui' | 'Cette semaine' | 'Plus tôt';

/** Local time: today from midnight, this week from Monday midnight. */
export function dayGroup(startedAt: string, now: number = Date.now()): DayGroup {
  const started = Date.parse(startedAt);
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  if (started >= midnight.getTime()) return 'Aujourd’hui';
  const monday = new Date(midnight);
  monday.setDate(monday.getDate() - ((monday.getDay() + 6) % 7));
  return started >= monday.getTime() ? 'Cette semaine' : 'Plus tôt';
}

/** "12,5 s" or "2 min 0 s". The whole duration is rounded first, so 119.6 s never reads "1 min 60 s". */
export function durationText(run: Pick<Run, 'started_at' | 'finished_at'>): string | null {
  if (!run.started_at || !run.finished_at) return null;
  const seconds = (Date.parse(run.finished_at) - Date.parse(run.started_at)) / 1000;
  if (!Number.isFinite(seconds) || seconds < 0) return null;
  const tenths = Math.round(seconds * 10) / 10;
  if (tenths < 60) return `${tenths.toLocaleString('fr-FR', { maximumFractionDigits: 1 })} s`;
  const whole = Math.round(seconds);
  return `${Math.floor(whole / 60)} min ${whole % 60} s`;
}

const FIELD_LABELS: Readonly<Record<string, string>> = { status: 'Statut', kind: 'Nature', title: 'Titre', content: 'Corps' };

export function fieldLabel(field: string, type: NodeType | undefined): string {
  if (field === 'planned_at') return type?.properties_schema?.planned_label || 'Date';
  if (Object.hasOwn(FIELD_LABELS, field)) return FIELD_LABELS[field]!;
  return type?.properties_schema?.properties?.[field]?.label || field;
}

function knownValues(field: string, type: NodeType | undefined): string[] {
  const schema = type?.properties_schema;
  if (field === 'status') return Object.values(schema?.statuses ?? {}).map((status) => status.label);
  if (field === 'kind') return Object.values(schema?.kinds ?? {}).map((kind) => kind.label);
  const values = schema?.properties?.[field]?.enum;
  return Array.isArray(values) ? values.map(String) : [];
}

/** Why a line was not written, without its line number. */
export function lineErrorReason(error: LineError, type: NodeType | undefined): string {
  if (error.other_line != null) {
    return error.code === 'SAME_TARGET' ? `vise le même document que la ligne ${error.other_line}` : `en double avec la ligne ${error.other_line}`;
  }
  if (!error.field) return codeLabel(error.code);
  const label = fieldLabel(error.field, type);
  if (error.code !== 'BAD_VALUE') return `${codeLabel(error.code)} · ${label}`;
  const values = knownValues(error.field, type);
  return `${label} : valeur refusée${values.length > 0 ? ` · valeurs possibles : ${values.join(', ')}` : ''}`;
}

export function lineErrorText(error: LineError, type: NodeType | undefined): string {
  const reason = lineErrorReason(error, type);
  return error.line != null ? `Ligne ${error.line} · ${reason}` : reason;
}

/** The one type a run wrote, for its field labels. */
export function writtenType(run: Pick<Run, 'outcome'>, types: readonly NodeType[]): NodeType | undefined {
  const written = outcomeOf(run).types;
  return written?.length === 1 ? types.find((type) => type.type === written[0]) : undefined;
}
