// What each assistant tool reads as, in French: the sentence of a step, its detail line, and the documents a
// turn created or changed.
import { CALCULATOR_TOOL } from '../../core/data/nodes';
import type { NodeType } from '../../core/data/records';
import { kindLabel, statusOf } from '../../core/rules';
import { CREATING_TOOLS, type ToolStep } from '../../core/stream';

/** A step of a stored turn carries the run it belongs to, to load its call later. */
export type TurnStep = ToolStep & { turn?: string };

export interface ToolLabel {
  /** lucide icon name */
  icon: string;
  /** the sentence, with at most one `{}` for the argument `on` */
  says: string;
  on?: string;
}

const COMPUTING: ToolLabel = { icon: 'calculator', says: 'Calcule' };

export const TOOL_LABELS: Readonly<Record<string, ToolLabel>> = {
  // The knowledge base
  whoami: { icon: 'circle-user', says: 'Regarde qui vous êtes' },
  describe_type: { icon: 'layout-list', says: 'Se renseigne sur vos {}', on: 'type' },
  lookup_node: { icon: 'search', says: 'Retrouve {}', on: 'known_as' },
  search_nodes: { icon: 'search', says: 'Cherche {} dans vos documents', on: 'about' },
  list_nodes: { icon: 'list', says: 'Passe en revue vos {}', on: 'type' },
  my_tasks: { icon: 'square-check', says: 'Regarde vos tâches' },
  read_node: { icon: 'book-open', says: 'Lit le document {}', on: 'key' },
  find_in_node: { icon: 'search', says: 'Cherche {} dans le document', on: 'text' },
  search_integrator_docs: { icon: 'search', says: 'Cherche {} dans la documentation intégrateur', on: 'about' },
  read_integrator_doc: { icon: 'book-open', says: 'Lit {} dans la documentation intégrateur', on: 'key' },
  neighbors: { icon: 'share-2', says: 'Regarde ce qui est lié à {}', on: 'key' },
  node_history: { icon: 'history', says: 'Remonte l’historique de {}', on: 'key' },
  create_node: { icon: 'file-plus-2', says: 'Tente de créer {}', on: 'title' },
  update_node_fields: { icon: 'file-pen-line', says: 'Met à jour {}', on: 'key' },
  edit_node_content: { icon: 'file-pen-line', says: 'Modifie le texte de {}', on: 'key' },
  create_table: { icon: 'table', says: 'Crée le tableau {}', on: 'title' },
  update_table: { icon: 'table', says: 'Met à jour le tableau {}', on: 'key' },
  link_nodes: { icon: 'link', says: 'Relie {}', on: 'source_key' },
  unlink_nodes: { icon: 'unlink', says: 'Défait le lien de {}', on: 'source_key' },
  run_automation: { icon: 'play', says: 'Lance l’automatisation {}', on: 'key' },
  notify: { icon: 'bell', says: 'Envoie la notification {}', on: 'title' },
  list_views: { icon: 'layout-list', says: 'Regarde comment présenter ça' },
  render_view: { icon: 'table', says: 'Met en forme avec {}', on: 'key' },
  ask_questions: { icon: 'message-circle-question-mark', says: 'Vous pose une question' },
  think: { icon: 'lightbulb', says: 'Réfléchit : {}', on: 'title' },
  analyze: { icon: 'scan-eye', says: 'Fait le point : {}', on: 'title' },
  // Schema, workspaces and accounts
  create_type: { icon: 'layout-list', says: 'Crée le type {}', on: 'label' },
  update_type: { icon: 'layout-list', says: 'Met à jour le type {}', on: 'type' },
  set_statuses: { icon: 'layout-list', says: 'Configure les statuts de vos {}', on: 'type' },
  set_kinds: { icon: 'layout-list', says: 'Configure les natures de vos {}', on: 'type' },
  set_properties: { icon: 'layout-list', says: 'Configure les propriétés de vos {}', on: 'type' },
  create_relation: { icon: 'link', says: 'Crée la relation {}', on: 'label' },
  update_relation: { icon: 'link', says: 'Met à jour la relation {}', on: 'kind' },
  configure_granola_sync: { icon: 'refresh-cw', says: 'Configure la synchronisation Granola' },
  create_workspace: { icon: 'layers', says: 'Crée l’espace {}', on: 'label' },
  revise_workspace: { icon: 'layers', says: 'Renomme l’espace {}', on: 'workspace' },
  archive_workspace: { icon: 'archive', says: 'Range l’espace {}', on: 'workspace' },
  unarchive_workspace: { icon: 'folder-open', says: 'Rouvre l’espace {}', on: 'workspace' },
  list_accounts: { icon: 'users', says: 'Regarde qui a un compte' },
  search_accounts: { icon: 'users', says: 'Cherche le compte de {}', on: 'known_as' },
  grant_workspace_access: { icon: 'users', says: 'Donne l’accès à l’espace {}', on: 'workspace' },
  revoke_workspace_access: { icon: 'unlink', says: 'Retire l’accès à l’espace {}', on: 'workspace' },
  // Computation
  add: COMPUTING,
  subtract: COMPUTING,
  multiply: COMPUTING,
  divide: COMPUTING,
  exponentiate: COMPUTING,
  factorial: COMPUTING,
  is_prime: COMPUTING,
  square_root: COMPUTING,
  run_python: { icon: 'calculator', says: 'Calcule sur les fichiers' },
  query_file: { icon: 'table', says: 'Interroge le tableur {}', on: 'key' },
  // The web, images and companies
  search_exa: { icon: 'globe', says: 'Cherche {} sur le web', on: 'query' },
  exa_answer: { icon: 'globe', says: 'Interroge le web sur {}', on: 'query' },
  get_contents: { icon: 'globe', says: 'Lit une page web' },
  find_similar: { icon: 'globe', says: 'Cherche des pages voisines' },
  research: { icon: 'globe', says: 'Enquête sur le web : {}', on: 'instructions' },
  generate_image: { icon: 'image', says: 'Dessine {}', on: 'description' },
  edit_image: { icon: 'image', says: 'Retouche une image : {}', on: 'description' },
  search_companies: { icon: 'building-2', says: 'Cherche {} parmi les entreprises', on: 'query' },
  company_profile: { icon: 'building-2', says: 'Consulte la fiche entreprise de {}', on: 'identifier' },
};

export type StepLabel = readonly [before: string, argument: string, after: string];

/** "ma-note-du-jour" → "Ma note du jour". */
export function keyLabel(key: string): string {
  const spaced = key.replaceAll('-', ' ');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

function typeLabel(code: string, types: readonly NodeType[]): string {
  return (types.find((type) => type.type === code)?.label_plural ?? code).toLowerCase();
}

function formatArgument(name: string, value: string, types: readonly NodeType[]): string {
  if (name === 'type') return typeLabel(value, types);
  if (name === 'key' || name === 'source_key' || name === 'target_key') return keyLabel(value);
  return value;
}

export function isCalculatorTool(tool: string): boolean {
  return CALCULATOR_TOOL.test(tool);
}

export function stepIcon(step: Pick<ToolStep, 'tool'>): string {
  if (isCalculatorTool(step.tool)) return 'calculator';
  return TOOL_LABELS[step.tool]?.icon ?? 'wrench';
}

/** The sentence of a step, cut around its argument (shown in bold). */
export function stepLabel(step: ToolStep, types: readonly NodeType[], calculatorTitle?: string): StepLabel {
  if (isCalculatorTool(step.tool)) return calculatorTitle ? ['Lance le calculateur ', calculatorTitle, ''] : ['Lance un calculateur', '', ''];
  const row = TOOL_LABELS[step.tool];
  if (!row) return ['Utilise ', step.tool, ''];
  let says = row.says;
  if (step.tool === 'create_node' && step.done) says = step.error !== undefined ? 'Création refusée : {}' : step.createdKey ? 'A créé {}' : 'Crée {}';
  if (step.tool === 'describe_type' && !step.args.type) says = 'Passe en revue vos types de documents';
  const value = row.on === undefined ? undefined : step.args[row.on];
  const at = says.indexOf('{}');
  if (at === -1) return [says, '', ''];
  if (row.on === undefined || typeof value !== 'string' || value === '') return [says.replace(' {}', '').replace('{}', ''), '', ''];
  return [says.slice(0, at), formatArgument(row.on, value, types), says.slice(at + 2)];
}

const PART_NAMES: Readonly<Record<string, string>> = {
  '': 'Plan du document',
  plan: 'Plan du document',
  head: 'En-tête',
  style: 'Feuille de style',
  body: 'Corps du document',
  all: 'Document entier',
};

/** The name of a part of a document a tool reads or edits. */
export function partName(part: string): string {
  const trimmed = part.trim();
  const named = PART_NAMES[trimmed];
  if (named) return named;
  const script = /^script:(\d+)(?:\/function:(.+))?$/.exec(trimmed);
  if (script) return script[2] ? `Script ${script[1]} · fonction ${script[2]}` : `Script ${script[1]}`;
  if (trimmed.startsWith('#')) return `Élément ${trimmed}`;
  return `Bloc ${trimmed}`;
}

export const FIELD_LABELS: ReadonlyArray<readonly [string, string]> = [
  ['title', 'Titre'],
  ['summary', 'Résumé'],
  ['status', 'Statut'],
  ['kind', 'Nature'],
  ['planned_at', 'Échéance'],
  ['cron', 'Récurrence'],
  ['properties', 'Propriétés'],
  ['workspace', 'Espace'],
  ['archived', 'Archivage'],
  ['people', 'Personnes'],
];

const TABLE_FIELD_LABELS: ReadonlyArray<readonly [string, string]> = [
  ['title', 'Titre'],
  ['filters', 'Filtres'],
  ['columns', 'Colonnes'],
  ['sort', 'Tri'],
];

function labelsOf(args: Record<string, unknown>, labels: ReadonlyArray<readonly [string, string]>): string[] {
  return labels.filter(([field]) => args[field] !== undefined).map(([, label]) => label);
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function plural(count: number, noun: string): string {
  return `${count} ${noun}${count > 1 ? 's' : ''}`;
}

function searchDetails(step: ToolStep, types: readonly NodeType[]): string[] {
  const { args } = step;
  const parts: string[] = [];
  const typeCode = text(args.type);
  const type = typeCode ? types.find((entry) => entry.type === typeCode) : undefined;
  if (typeCode && step.tool !== 'list_nodes') parts.push(typeLabel(typeCode, types));
  const status = text(args.status);
  if (status) parts.push(`Statut : ${statusOf(type, status).label}`);
  const kind = text(args.kind);
  if (kind) parts.push(`Nature : ${kindLabel(type, kind)}`);
  for (const [field, label] of [['created_between', 'Création'], ['planned_between', 'Échéance']] as const) {
    const range = args[field];
    if (Array.isArray(range) && range.length === 2) parts.push(`${label} : ${range.join(' → ')}`);
  }
  const linked = text(args.linked_to) ?? text(args.folder);
  if (linked) parts.push(`Lié à : ${keyLabel(linked)}`);
  const workspace = text(args.workspace);
  if (workspace) parts.push(`Espace : ${workspace}`);
  return parts;
}

function editDetails(args: Record<string, unknown>): string[] {
  const parts: string[] = [];
  const named: string[] = [];
  for (const [field, noun] of [['edits', 'passage'], ['blocks', 'bloc'], ['parts', 'partie']] as const) {
    const list = args[field];
    if (!Array.isArray(list) || list.length === 0) continue;
    parts.push(plural(list.length, noun));
    for (const entry of list) {
      if (typeof entry !== 'object' || entry === null) continue;
      for (const member of ['scope', 'block', 'part', 'before', 'after']) {
        const value = (entry as Record<string, unknown>)[member];
        if (typeof value === 'string') {
          const name = partName(value);
          if (!named.includes(name)) named.push(name);
        }
      }
    }
  }
  return [...parts, ...named];
}

/** The secondary line under a step, empty when the tool has none. */
export function stepDetail(step: ToolStep, types: readonly NodeType[]): string {
  const { args } = step;
  let parts: string[] = [];
  switch (step.tool) {
    case 'read_node':
      parts = [partName(typeof args.part === 'string' ? args.part : '')];
      break;
    case 'find_in_node':
      if (text(args.key)) parts = [`Dans ${keyLabel(args.key as string)}`];
      break;
    case 'link_nodes':
    case 'unlink_nodes':
      if (text(args.target_key)) parts.push(`Avec ${keyLabel(args.target_key as string)}`);
      if (text(args.relation)) parts.push(args.relation as string);
      break;
    case 'grant_workspace_access':
    case 'revoke_workspace_access':
      if (text(args.person)) parts = [`Pour ${args.person as string}`];
      break;
    case 'run_python':
      if (Array.isArray(args.keys)) parts = args.keys.filter((key): key is string => typeof key === 'string').map(keyLabel);
      break;
    case 'edit_node_content':
      parts = editDetails(args);
      break;
    case 'update_node_fields':
      parts = labelsOf(args, FIELD_LABELS);
      break;
    case 'list_nodes':
    case 'search_nodes':
    case 'lookup_node':
    case 'create_node':
      parts = searchDetails(step, types);
      break;
  }
  return parts.join(' · ');
}

export interface TouchedDocument {
  key: string;
  created: boolean;
  changes: string[];
}

/** The documents a turn's finished steps created or changed, in the order they were first touched. */
export function touchedDocuments(steps: readonly ToolStep[]): TouchedDocument[] {
  const touched = new Map<string, TouchedDocument>();
  for (const step of steps) {
    if (!step.done || step.error !== undefined) continue;
    if (CREATING_TOOLS.has(step.tool) && step.createdKey) {
      if (!touched.has(step.createdKey)) touched.set(step.createdKey, { key: step.createdKey, created: true, changes: [] });
      continue;
    }
    const key = text(step.args.key);
    if (!key) continue;
    let changes: string[] | null = null;
    if (step.tool === 'update_node_fields') changes = labelsOf(step.args, FIELD_LABELS);
    else if (step.tool === 'update_table') changes = labelsOf(step.args, TABLE_FIELD_LABELS);
    else if (step.tool === 'edit_node_content') changes = ['Texte'];
    if (changes === null) continue;
    const known = touched.get(key);
    if (known?.created) continue;
    const entry = known ?? { key, created: false, changes: [] };
    for (const change of changes) if (!entry.changes.includes(change)) entry.changes.push(change);
    touched.set(key, entry);
  }
  return [...touched.values()];
}
