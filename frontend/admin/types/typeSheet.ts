// What the types list and a type's sheet say about a type, as pure functions over the reference data.
import { capitalize } from '../../core/dates';
import type { EdgeKind, NodeType, Phase, PropertyDef, ReferenceData } from '../../core/data/records';
import { fieldLabel, propertyFormat, spaceDotColor, statusPhase, typePresentation, typeSchema, typeStatuses, type Presentation } from '../../core/rules';
import { countLabel, matchesSearch } from '../../frame/kit';

const frenchOrder = new Intl.Collator('fr-FR').compare;

export type TypeOrder = 'asc' | 'desc';

export const PHASE_WORDS: Readonly<Record<Phase, string>> = {
  todo: 'à faire',
  doing: 'en cours',
  done: 'terminé',
  rejected: 'abandonné',
};

const BODY_LABELS: Readonly<Record<string, string>> = {
  markdown: 'Un texte rédigé',
  source: 'Le texte extrait du fichier',
  thread: 'Le fil de la conversation',
};

const PRESENTATION_LABELS: Readonly<Record<Presentation, string>> = {
  content: 'Une fiche de contenu',
  link: 'Les documents liés d’abord',
  grid: 'Une grille de documents',
  file_tree: 'La liste des fichiers',
  conversation: 'Le fil',
};

/** A format's label, and its plural word when a list of them reads naturally. */
const FORMAT_LABELS: Readonly<Record<string, { one: string; many?: string }>> = {
  date: { one: 'Date' },
  'date-time': { one: 'Date et heure' },
  email: { one: 'E-mail', many: 'e-mails' },
  phone: { one: 'Téléphone', many: 'téléphones' },
  uri: { one: 'Lien', many: 'liens' },
  address: { one: 'Adresse', many: 'adresses' },
  uuid: { one: 'Identifiant' },
};

const VALUE_TYPE_LABELS: Readonly<Record<string, string>> = {
  string: 'Texte',
  integer: 'Nombre',
  number: 'Nombre',
  boolean: 'Oui ou non',
  object: 'Donnée structurée',
  array: 'Liste',
};

/** Types whose documents are not filed by a preferred workspace. */
export const TYPES_WITHOUT_PREFERRED_SPACE: ReadonlySet<string> = new Set(['conversation', 'file', 'external_folder', 'table', 'dataset', 'email']);

export function pluralLabel(type: Pick<NodeType, 'label' | 'label_plural'>): string {
  return type.label_plural || type.label;
}

/** "Projets" → "projets" inside a sentence; a label starting with two capitals ("PDF") is a name and stays. */
export function lowerPlural(label: string): string {
  const [first, second] = Array.from(label);
  if (first === undefined || second === undefined) return label;
  const isCapital = (letter: string) => letter !== letter.toLocaleLowerCase('fr-FR');
  const isSmall = (letter: string) => letter !== letter.toLocaleUpperCase('fr-FR');
  return isCapital(first) && isSmall(second) ? first.toLocaleLowerCase('fr-FR') + label.slice(first.length) : label;
}

/** The text before the first period followed by white space, without a final period; null without a description. */
export function firstSentence(description: string | null | undefined): string | null {
  const text = description?.trim();
  if (!text) return null;
  const end = text.search(/\.\s/);
  const sentence = end >= 0 ? text.slice(0, end) : text.replace(/\.$/, '');
  return sentence.trim() || null;
}

/** The types a search keeps, by plural label in French order, reversed for `desc`. */
export function matchingTypes(types: readonly NodeType[], query: string, order: TypeOrder): NodeType[] {
  const sorted = types.filter((type) => matchesSearch(query, pluralLabel(type), type.label)).sort((a, b) => frenchOrder(pluralLabel(a), pluralLabel(b)));
  return order === 'desc' ? sorted.reverse() : sorted;
}

function isArrayProperty(definition: PropertyDef): boolean {
  return definition.type === 'array' || (definition.type === undefined && definition.items !== undefined);
}

/** What goes in a property, in words: its choices, its format, its value type. */
export function valueDescription(definition: PropertyDef): string {
  const array = isArrayProperty(definition);
  const choices = definition.enum ?? definition.items?.enum;
  if (Array.isArray(choices) && choices.length > 0) return `${array ? 'Plusieurs choix' : 'Un choix'} : ${choices.map(String).join(', ')}`;
  const format = propertyFormat(definition);
  const known = format ? FORMAT_LABELS[format] : undefined;
  if (array) return `Plusieurs ${known?.many ?? 'valeurs'}`;
  if (known) return known.one;
  if (definition.type) return VALUE_TYPE_LABELS[definition.type] ?? definition.type;
  // Older types describe some values by a format alone: "number" and "text" name the value's type.
  if (format) return VALUE_TYPE_LABELS[format === 'text' ? 'string' : format] ?? format;
  return '—';
}

export type LinkMode = 'any' | 'only' | 'except' | 'none';

export interface LinkLine {
  /** The edge kind's label read from this side, its first letter in capital. */
  text: string;
  mode: LinkMode;
  /** The chips: the allowed types, or in `except` mode the ones left out. */
  types: NodeType[];
  /** Exactly one type allowed: the line ends with "uniquement". */
  single: boolean;
}

function sameTypes(a: readonly string[], b: readonly string[]): boolean {
  const left = new Set(a);
  const right = new Set(b);
  return left.size === right.size && [...left].every((type) => right.has(type));
}

function linkLine(label: string, listed: readonly string[], types: readonly NodeType[]): LinkLine {
  const listedSet = new Set(listed);
  const present = types.filter((type) => listedSet.has(type.type));
  const leftOut = types.filter((type) => !listedSet.has(type.type));
  const text = capitalize(label);
  const exclusion = present.length > 0 && leftOut.length < present.length;
  if (listed.length === 0 || (exclusion && leftOut.length === 0)) return { text, mode: 'any', types: [], single: false };
  if (exclusion) return { text, mode: 'except', types: leftOut, single: false };
  if (present.length === 0) return { text, mode: 'none', types: [], single: false };
  return { text, mode: 'only', types: present, single: present.length === 1 };
}

/** The links a type may have: one line per direction each edge kind allows it, a symmetric kind once. */
export function linkLines(typeKey: string, edgeKinds: readonly EdgeKind[], types: readonly NodeType[]): LinkLine[] {
  const lines: LinkLine[] = [];
  for (const kind of edgeKinds) {
    const sources = kind.source_types ?? [];
    const targets = kind.target_types ?? [];
    // A kind without an inverse label reads the same both ways.
    const inverse = kind.inverse_label || kind.label;
    const asSource = sources.length === 0 || sources.includes(typeKey);
    const asTarget = targets.length === 0 || targets.includes(typeKey);
    const symmetric = kind.label === inverse && sameTypes(sources, targets);
    if (asSource) lines.push(linkLine(kind.label, targets, types));
    if (asTarget && !(symmetric && asSource)) lines.push(linkLine(inverse, sources, types));
  }
  return lines;
}

/** The "Corps" … "Publication" rows of a type's settings. */
export function settingRows(type: NodeType): [string, string][] {
  const behaviors = type.behaviors ?? {};
  return [
    ['Corps', bodyDescription(type)],
    ['Présentation', PRESENTATION_LABELS[typePresentation(type)]],
    ['Résumé', behaviors.automatic_summary === false ? 'Génération automatique désactivée' : 'Génération automatique activée'],
    ['Historique', behaviors.versioning === 'none' ? 'Les changements d’état' : 'Chaque version gardée'],
    ['Bibliothèque', behaviors.library === false ? 'Masqué par défaut' : 'Visible'],
    ['Publication', behaviors.publishable === true ? 'Autorisée' : 'Non autorisée'],
  ];
}

function bodyDescription(type: NodeType): string {
  if (type.type === 'calculator') return 'Le contenu du calculateur, géré par Kelvo';
  const behaviors = type.behaviors ?? {};
  const body = typeof behaviors.body === 'string' ? behaviors.body : 'markdown';
  if (body === 'none') return 'Aucun';
  const editable = body === 'markdown' && behaviors.content_immutable !== true;
  return `${BODY_LABELS[body] ?? body}, ${editable ? 'modifiable' : 'non modifiable'}`;
}

export interface FieldRow {
  label: string;
  description: string;
  note?: 'immutable' | 'hidden';
}

/** The type's own fields: its planned date, its schedule, then its properties. */
export function fieldRows(type: NodeType, properties: readonly (PropertyDef & { key: string })[]): FieldRow[] {
  const schema = typeSchema(type);
  const rows: FieldRow[] = [];
  if (schema.planned_label) rows.push({ label: schema.planned_label, description: 'Date' });
  if (type.behaviors?.schedulable) rows.push({ label: fieldLabel(type, 'cron'), description: 'Fréquence d’exécution' });
  for (const property of properties) {
    const note = property.immutable === true ? 'immutable' : property.hidden === true ? 'hidden' : undefined;
    rows.push({ label: property.label || property.key, description: valueDescription(property), ...(note ? { note } : null) });
  }
  return rows;
}

/** What the answer card of a type is filled with, as the thread would show a document of it. */
export function cardPreviewData(type: NodeType) {
  const schema = typeSchema(type);
  const statuses = typeStatuses(type);
  const status = statuses.find((entry) => entry.key === schema.initial_status) ?? statuses[0];
  const phase = status ? statusPhase(type, status.key) : 'todo';
  const action = schema.card?.action;
  return {
    icon: type.icon ?? 'file-text',
    kind: type.label,
    kindLabel: '',
    status: status?.label ?? '',
    phase,
    title: 'Titre du document',
    summary: 'Le résumé du document.',
    fields: (schema.card?.fields ?? []).map((field) => ({ label: fieldLabel(type, field), value: '…' })),
    links: [],
    action: (typeof action === 'string' ? action : action?.[phase]) || 'Ouvrir',
    href: '',
  };
}

// ---- Preferred workspace

export const NO_PREFERRED_SPACE = '';

export interface SpaceOption {
  code: string;
  label: string;
  meta: string;
  dot?: string;
  archived: boolean;
}

function peopleCount(reference: ReferenceData, code: string): string {
  const count = reference.memberships.filter((membership) => membership.workspace === code).length;
  return countLabel(count, count, 'personne', 'personnes');
}

/** "Aucun espace favori", then the shared workspaces still in use; an archived one only while it is the choice. */
export function preferredSpaceOptions(reference: ReferenceData, current: string | undefined): SpaceOption[] {
  const shared = reference.workspaces.filter((space) => !space.private_to && (!space.archived || space.code === current));
  return [
    { code: NO_PREFERRED_SPACE, label: 'Aucun espace favori', meta: 'Le personnel de qui crée', dot: 'var(--icon-quiet)', archived: false },
    ...shared.map((space) => ({
      code: space.code,
      label: space.label || space.code,
      meta: space.archived ? 'Archivé' : space.code === 'common' ? 'Tous les comptes' : peopleCount(reference, space.code),
      dot: spaceDotColor(space.code),
      archived: space.archived,
    })),
  ];
}

/** Where new documents of the type go, in words, for the current choice. */
export function preferredSpaceExplanation(reference: ReferenceData, current: string | undefined): string {
  if (!current) return 'Sans autre demande, les nouveaux documents vont dans l’espace personnel de qui les crée.';
  if (reference.workspaces.find((space) => space.code === current)?.archived) {
    return 'Cet espace est archivé : sans autre demande, les nouveaux documents vont dans l’espace personnel de qui les crée.';
  }
  return 'Sans autre demande, les nouveaux documents vont dans cet espace, pour qui peut y écrire. Sinon, ils vont dans son espace personnel.';
}
