// The French sentences of a document's activity: who did what to it, and the detail of each change.
// Pure functions over revisions, follower revisions and publication events.
import { ACCOUNT_ID, audienceLabel, DEACTIVATED_ACCOUNT, daysLabel, formatDate, formatPropertyValue, type NamedPeople } from '../../core/dates';
import type { NodeType, PeopleRevision, ReferenceData, Revision, User } from '../../core/data/records';
import type { NodeEvent } from '../../core/data/relations';
import { kindLabel, propertyFormat, statusOf, typeSchema } from '../../core/rules';
import { lineDelta, lineDiff, type DiffLine } from './lineDiff';

export const FIELD_LABELS: Readonly<Record<string, string>> = {
  title: 'le titre',
  summary: 'le résumé',
  content: 'le corps',
  content_json: 'le contenu',
  status: 'le statut',
  kind: 'la nature',
  workspace: 'l’espace',
  key: 'la clé',
  origin: 'l’origine',
  archived: 'l’archivage',
  cron: 'la planification',
  last_run_at: 'la dernière exécution',
  failure_count: 'le nombre d’échecs',
  summary_failure_count: 'le nombre d’échecs du résumé',
  title_frozen: 'le titre figé',
};

export const HIDDEN_CHANGE_FIELDS: ReadonlySet<string> = new Set(['version', 'updated_at', 'content_html', 'interactive_config', 'run_as', 'summary_frozen']);

/** The property a type dates when its status moves: written with the status, never told apart. */
export const STATUS_DATE_PROPERTIES: Readonly<Record<string, string>> = { task: 'done_on', need: 'arbitrated_on', project: 'closed_on' };

const OBJECT_VALUE_LENGTH = 40;
const PROPERTY_PREFIX = 'properties.';

type Fields = Record<string, unknown>;

export interface Change {
  key: string;
  before: unknown;
  after: unknown;
}

function fieldsOf(value: unknown): Fields | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : null;
}

/** Values compare by their JSON text; a missing value counts as null. */
function sameValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
}

const counted = (count: number, singular: string, plural: string) => `${count} ${count > 1 ? plural : singular}`;

// ---- Who

function viaMcp(revision: Pick<Revision, 'run_via' | 'run'>): boolean {
  return (revision.run_via ?? revision.run?.via) === 'mcp';
}

export function byAssistant(revision: Pick<Revision, 'actor_kind' | 'run_via' | 'run'>): boolean {
  return revision.actor_kind === 'agent' && !viaMcp(revision);
}

function personName(reference: Pick<ReferenceData, 'users'>, id: string | null, user: Pick<User, 'id'>): string {
  if (id !== null && id === user.id) return 'Vous';
  const found = reference.users.find((candidate) => candidate.id === id);
  return found ? found.name || found.email : DEACTIVATED_ACCOUNT;
}

type Actor = Pick<Revision, 'actor_kind' | 'actor' | 'run_via' | 'run'>;

export function actorName(reference: Pick<ReferenceData, 'users'>, revision: Actor, user: Pick<User, 'id'>, assistantName?: string): string {
  if (viaMcp(revision)) return `${personName(reference, revision.actor, user)} (via MCP)`;
  if (byAssistant(revision)) {
    const runner = reference.users.find((candidate) => candidate.id === revision.actor);
    return assistantName || runner?.name || 'l’assistant';
  }
  if (revision.actor_kind === 'human') return personName(reference, revision.actor, user);
  return revision.actor ?? '';
}

/** "avez" for what the user did, as a person or through an MCP client. */
function byUser(revision: Actor, user: Pick<User, 'id'>): boolean {
  return revision.actor === user.id && (revision.actor_kind === 'human' || viaMcp(revision));
}

// ---- What changed

type Changed = Pick<Revision, 'operation' | 'previous' | 'changes'>;

function isCreation(revision: Changed): boolean {
  return revision.operation === 'created' || fieldsOf(revision.previous) === null;
}

type FormChange = 'submission' | 'edit' | null;

/** A change of an interactive page's data (`content_json`) beside its `interactive_config`. */
function formChange(revision: Changed): FormChange {
  const changes = fieldsOf(revision.changes) ?? {};
  const previous = fieldsOf(revision.previous) ?? {};
  if (!('interactive_config' in changes) || sameValue(changes.content_json ?? previous.content_json, previous.content_json)) return null;
  return sameValue(changes.interactive_config, previous.interactive_config) ? 'submission' : 'edit';
}

export function changeList(revision: Changed, type: NodeType | undefined): Change[] {
  if (isCreation(revision)) return [];
  const changes = fieldsOf(revision.changes) ?? {};
  const previous = fieldsOf(revision.previous) ?? {};
  const form = formChange(revision) !== null;
  let list: Change[] = [];
  for (const [key, after] of Object.entries(changes)) {
    const before = previous[key];
    if (HIDDEN_CHANGE_FIELDS.has(key) || sameValue(before, after)) continue;
    if (key === 'content_json' && form) continue;
    if (key === 'properties') {
      const old = fieldsOf(before) ?? {};
      const now = fieldsOf(after) ?? {};
      const keys = [...Object.keys(old), ...Object.keys(now).filter((name) => !(name in old))];
      for (const name of keys) {
        if (!sameValue(old[name], now[name])) list.push({ key: `${PROPERTY_PREFIX}${name}`, before: old[name], after: now[name] });
      }
      continue;
    }
    list.push({ key, before, after });
  }
  const status = list.find((change) => change.key === 'status');
  if (status) {
    const archived = list.find((change) => change.key === 'archived');
    const phase = (value: unknown) => (typeof value === 'string' ? statusOf(type, value).phase : 'todo');
    const rejectedNow = phase(status.after) === 'rejected';
    // Rejecting archives by itself, and restoring from a rejection brings it back.
    if (archived && rejectedNow !== (phase(status.before) === 'rejected') && archived.after === rejectedNow) {
      list = list.filter((change) => change !== archived);
    }
    const dated = type ? STATUS_DATE_PROPERTIES[type.type] : undefined;
    list = list.filter((change) => change.key !== 'failure_count' && (dated === undefined || change.key !== `${PROPERTY_PREFIX}${dated}`));
  }
  return list;
}

/** The field's name in a sentence: "l’espace", the type's own label of a property, "Échéance". */
export function fieldName(key: string, type: NodeType | undefined): string {
  if (key === 'planned_at') return typeSchema(type).planned_label || 'la date';
  if (key.startsWith(PROPERTY_PREFIX)) {
    const name = key.slice(PROPERTY_PREFIX.length);
    return typeSchema(type).properties?.[name]?.label ?? type?.deprecated_properties?.[name]?.label ?? name;
  }
  return FIELD_LABELS[key] ?? key;
}

function verbField(key: string, type: NodeType | undefined): string {
  return key in FIELD_LABELS ? FIELD_LABELS[key]! : `« ${fieldName(key, type)} »`;
}

/** "la tâche", "le projet", "l’automatisation": the type's label in lower case with its article. */
export function typeNoun(type: Pick<NodeType, 'label'> | undefined): string {
  const noun = type?.label ? type.label.toLowerCase() : 'document';
  if (/^[aeéiou]/.test(noun)) return `l’${noun}`;
  return (noun.split(' ')[0] ?? noun).endsWith('e') ? `la ${noun}` : `le ${noun}`;
}

export function revisionVerb(revision: Changed & Pick<Revision, 'actor_kind'>, type: NodeType | undefined): string {
  const noun = typeNoun(type);
  if (isCreation(revision)) return revision.actor_kind === 'agent' ? `a écrit ${noun}` : `a créé ${noun}`;
  const list = changeList(revision, type);
  if (list.length === 0) {
    const form = formChange(revision);
    if (form === 'submission') return 'a enregistré le formulaire';
    if (form === 'edit') return 'a modifié le formulaire';
    return `a modifié ${noun}`;
  }
  const [first, second] = list;
  if (list.length === 1) {
    switch (first!.key) {
      case 'archived':
        return first!.after === true ? `a archivé ${noun}` : `a sorti ${noun} de l’archive`;
      case 'status':
        return `a mis ${noun} à « ${statusOf(type, String(first!.after)).label} »`;
      case 'title':
        return `a renommé ${noun}`;
      default:
        return `a modifié ${verbField(first!.key, type)}`;
    }
  }
  if (list.length === 2) return `a modifié ${verbField(first!.key, type)} et ${verbField(second!.key, type)}`;
  return `a modifié ${list.length} champs`;
}

export interface RevisionInputs {
  revision: Revision;
  reference: Pick<ReferenceData, 'users'>;
  user: Pick<User, 'id'>;
  type: NodeType | undefined;
  assistantName?: string;
}

export function revisionWho({ revision, reference, user, type, assistantName }: RevisionInputs): { who: string; verb: string } {
  const who = actorName(reference, revision, user, assistantName);
  const verb = revisionVerb(revision, type);
  const ours = who === 'Vous' || (viaMcp(revision) && revision.actor === user.id);
  return { who, verb: ours ? verb.replace(/^a /, 'avez ') : verb };
}

export function revisionSentence(inputs: RevisionInputs): string {
  const { who, verb } = revisionWho(inputs);
  return `${who} ${verb}`;
}

// ---- Values and details

/**
 * A change's value as text: labels for statuses and kinds, dates in French, properties in their format, and
 * people by their names rather than their account ids.
 */
export function valueText(key: string, value: unknown, type: NodeType | undefined, people: NamedPeople = []): string {
  if (value === null || value === undefined || value === '') return '';
  if (key === 'status' && typeof value === 'string') return statusOf(type, value).label;
  if (key === 'kind' && typeof value === 'string') return kindLabel(type, value);
  if (key.startsWith(PROPERTY_PREFIX)) {
    const name = key.slice(PROPERTY_PREFIX.length);
    const format = propertyFormat(typeSchema(type).properties?.[name] ?? type?.deprecated_properties?.[name]);
    return formatPropertyValue(value, format, people);
  }
  if (key.endsWith('_at') && typeof value === 'string') return formatDate(value);
  return formatPropertyValue(value);
}

function cut(text: string): string {
  const characters = Array.from(text);
  return characters.length > OBJECT_VALUE_LENGTH ? `${characters.slice(0, OBJECT_VALUE_LENGTH).join('')}…` : text;
}

function changeText(change: Change, type: NodeType | undefined, people: NamedPeople): string {
  if (change.key === 'content') return lineDelta(change.before as string | null, change.after as string | null);
  const before = cut(valueText(change.key, change.before, type, people));
  const after = cut(valueText(change.key, change.after, type, people));
  if (!before) return after || '—';
  return `${before} → ${after || '—'}`;
}

export function revisionObject(revision: Changed, type: NodeType | undefined, nodeTitle: string, people: NamedPeople = []): string {
  if (isCreation(revision)) {
    const title = fieldsOf(revision.changes)?.title;
    return typeof title === 'string' && title ? title : nodeTitle;
  }
  const list = changeList(revision, type);
  if (list.length === 0 || (list.length === 1 && list[0]!.key === 'archived')) return nodeTitle;
  const parts = list.slice(0, 2).map((change) => (list.length > 1 ? `${fieldName(change.key, type)} : ` : '') + changeText(change, type, people));
  const more = list.length - 2;
  if (more > 0) parts.push(`et ${counted(more, 'autre', 'autres')}`);
  return parts.join(' · ');
}

export interface ChangeRow {
  key: string;
  label: string;
  before: string;
  after: string;
  /** The property's format, to show a contact as a contact; none for a list. */
  format?: string;
  /** For a body: its added and removed paragraphs. */
  diff?: DiffLine[];
}

export function revisionChanges(revision: Changed, type: NodeType | undefined, people: NamedPeople = []): ChangeRow[] {
  return changeList(revision, type).map((change) => {
    const label = fieldName(change.key, type);
    if (change.key === 'content') {
      return { key: change.key, label, before: '', after: '', diff: lineDiff(change.before as string | null, change.after as string | null) };
    }
    const definition = change.key.startsWith(PROPERTY_PREFIX) ? typeSchema(type).properties?.[change.key.slice(PROPERTY_PREFIX.length)] : undefined;
    const format = definition && !definition.items ? definition.format : undefined;
    return {
      key: change.key,
      label,
      before: valueText(change.key, change.before, type, people),
      after: valueText(change.key, change.after, type, people),
      ...(format ? { format } : {}),
    };
  });
}

// ---- Followers and publications

export function personVerb(revision: Pick<PeopleRevision, 'operation' | 'actor' | 'actor_kind' | 'run_via' | 'run'>, user: Pick<User, 'id'>): string {
  return `${byUser(revision, user) ? 'avez' : 'a'} ${revision.operation === 'delete' ? 'retiré' : 'ajouté'}`;
}

export function followerName(reference: Pick<ReferenceData, 'users'>, userId: string): string {
  const found = reference.users.find((candidate) => candidate.id === userId);
  return found ? found.name || found.email : 'quelqu’un';
}

export function publicationEventWords(
  event: Pick<NodeEvent, 'type' | 'actor' | 'payload'>,
  reference: Pick<ReferenceData, 'users'>,
  user: Pick<User, 'id'>,
  workspaceLabel: string,
): { who: string; verb: string; object: string } {
  const folder = audienceLabel(String(event.payload.folder ?? ''), workspaceLabel);
  const who = personName(reference, event.actor, user);
  const mine = who === 'Vous';
  if (event.type === 'publication.created') {
    const days = typeof event.payload.days === 'number' ? event.payload.days : null;
    return { who, verb: mine ? 'avez publié' : 'a publié', object: `${folder}, ${daysLabel(days).toLowerCase()}` };
  }
  if (event.actor && ACCOUNT_ID.test(event.actor)) {
    return { who, verb: mine ? 'avez retiré la publication' : 'a retiré la publication', object: folder };
  }
  return { who: 'La publication', verb: 'a été retirée', object: folder };
}
