// The knowledge base's records as the database interface returns them (server column names).
import type { ChatFile } from '../files';
import type { ToolCallRecord } from '../stream';

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: Json };

export type Phase = 'todo' | 'doing' | 'done' | 'rejected';
export type Role = 'occasional' | 'member' | 'admin' | 'integrator' | 'superadmin';

/** One run as a conversation document keeps it (`content_json.runs`). */
export interface ConversationRun {
  run_id: string;
  /** the server's text: `ERROR` and `CANCELLED` mark a failed run */
  status?: string;
  /** the author of the request */
  user_id?: string;
  input?: { input_content?: string };
  /** the answer, Markdown */
  content?: string;
  tools?: ToolCallRecord[];
  metrics?: { duration?: number };
  metadata?: {
    level?: string;
    files?: ChatFile[];
    voice?: boolean;
    /** present when an automation, not a person, started the run */
    automation?: string;
    automation_title?: string;
  };
}

/** A message of older conversation documents, which kept `messages` instead of `runs`. */
export interface ConversationMessage {
  role: 'user' | 'assistant';
  content: string;
  author?: string;
  replyTo?: string;
  [member: string]: unknown;
}

/** Content of a node; conversations keep their runs and whether an automation awaits a reply. */
export interface ContentJson {
  runs?: ConversationRun[];
  messages?: ConversationMessage[];
  awaiting?: boolean;
  [key: string]: unknown;
}

export interface Node {
  id: string;
  type: string;
  workspace: string;
  key: string;
  title: string;
  status: string | null;
  kind: string | null;
  origin: string | null;
  planned_at: string | null;
  cron: string | null;
  last_run_at: string | null;
  failure_count: number | null;
  run_as: string | null;
  summary: string | null;
  properties: Record<string, unknown> | null;
  version: number;
  created_at: string;
  updated_at: string;
  archived: boolean;
  /** Present when read with `select=*`. */
  content_json?: ContentJson | null;
  /** Markdown body; present when read with `select=*`. */
  content?: string | null;
  /** A page the document carries instead of Markdown; present when read with `select=*`. */
  content_html?: string | null;
  /** Present (with `select=*`) on documents that run their own scripts. */
  interactive_config?: Json | null;
  /** Present in notification reads (`awaiting:content_json->awaiting`). */
  awaiting?: unknown;
}

/** The other end of a relation (relation columns). */
export interface RelatedNode {
  id: string;
  key: string;
  title: string;
  type: string;
  status: string | null;
  kind: string | null;
  origin: string | null;
  workspace: string;
  planned_at: string | null;
  updated_at: string;
  summary: string | null;
  properties: Record<string, unknown> | null;
  content_json: ContentJson | null;
}

export interface Edge {
  source: string;
  target: string;
  kind: string;
  archived?: boolean;
  created_at?: string;
}

export interface Relation {
  kind: string;
  created_at: string;
  /** True when the node is the edge's source. */
  direct: boolean;
  other: RelatedNode;
}

export interface StatusDef {
  label: string;
  phase: Phase;
  order?: number;
  /** The service relies on it: it may be renamed, never removed. */
  locked?: boolean;
}

export interface KindDef {
  label: string;
  description?: string;
  order?: number;
}

export interface PropertyDef {
  label?: string;
  /** The JSON type of the value (`string`, `array`…). */
  type?: string;
  format?: string;
  enum?: unknown[];
  items?: { type?: string; format?: string; enum?: unknown[] };
  order?: number;
  /** Set once at creation. */
  immutable?: boolean;
  /** Kept off the document's sheet. */
  hidden?: boolean;
  [key: string]: unknown;
}

export interface TypeSchema {
  statuses?: Record<string, StatusDef>;
  kinds?: Record<string, KindDef>;
  properties?: Record<string, PropertyDef>;
  /** `action` is one text, or a text by phase. */
  card?: { fields?: string[]; action?: string | Partial<Record<Phase, string>> };
  planned_label?: string;
  initial_status?: string;
  initial_kind?: string;
}

export interface NodeType {
  type: string;
  label: string;
  label_plural: string | null;
  icon: string | null;
  /** When to use the type, in plain French; its first sentence sums it up. */
  description?: string | null;
  behaviors: { presentation?: string; schedulable?: boolean; [key: string]: unknown } | null;
  properties_schema: TypeSchema | null;
  content_schema: Record<string, PropertyDef> | null;
  deprecated_properties: Record<string, PropertyDef> | null;
}

export interface EdgeKind {
  kind: string;
  label: string;
  /** the label read from the edge's target */
  inverse_label?: string | null;
  /** Types an edge of this kind may start from; none listed allows every type. */
  source_types?: string[] | null;
  /** Types an edge of this kind may lead to; none listed allows every type. */
  target_types?: string[] | null;
}

export interface Workspace {
  code: string;
  label: string;
  private_to: string | null;
  confidentiality: string | null;
  archived: boolean;
}

export interface Membership {
  user_id: string;
  workspace: string;
  read_only: boolean;
}

/** Short columns always; account columns for administrators; self columns for the signed-in user. */
export interface User {
  id: string;
  email: string;
  name: string | null;
  role?: Role;
  active?: boolean;
  created_at?: string;
  notifications_seen_at?: string | null;
  welcomed_at?: string | null;
  news_seen_at?: string | null;
}

export interface Setting {
  key: string;
  value: unknown;
  workspace: string | null;
  user_id: string | null;
}

export interface RunSummary {
  id: string;
  via: string | null;
  status: string | null;
  finished_at: string | null;
}

export interface Revision {
  id: string;
  at: string;
  node_id: string;
  version: number | null;
  operation: string;
  actor_kind: string | null;
  actor: string | null;
  previous: unknown;
  changes: unknown;
  run_id: string | null;
  run_via: string | null;
  run: RunSummary | null;
}

export interface PeopleRevision {
  id: string;
  at: string;
  user_id: string;
  operation: string;
  actor_kind: string | null;
  actor: string | null;
  run_id: string | null;
  run_via: string | null;
  run: RunSummary | null;
}

/** A line a run did not write, and why. */
export interface LineError {
  code?: string | null;
  line?: number | null;
  field?: string | null;
  other_line?: number | null;
}

/** What a run did, as the server records it; every member may be missing. */
export interface Outcome {
  created?: number;
  updated?: number;
  unchanged?: number;
  linked?: number;
  unlinked?: number;
  failed?: number;
  files?: string[];
  errors?: LineError[];
  more_errors?: number;
  applied?: boolean;
  /** changes waiting to be applied */
  proposed?: number;
  /** what applying them may write */
  apply?: { types?: string[]; links?: string[] };
  changes_document?: string;
  types?: string[];
  error_code?: string;
  error_message?: string;
  script?: boolean;
  code?: string;
  /** the documents a script read, and its declared reads */
  keys?: string[];
  read?: unknown;
  revision?: string;
  trigger?: string;
  automation?: { title?: string };
  [key: string]: unknown;
}

export interface Run {
  id: string;
  started_at: string | null;
  finished_at: string | null;
  actor: string | null;
  status: string | null;
  via: string | null;
  outcome: { from_run?: string; [key: string]: unknown } | null;
}

export interface Publication {
  path: string;
  node: string;
  /** `public`, `company` or `workspace` */
  folder: string | null;
  id?: string;
  /** the workspace of the published document */
  workspace?: string | null;
  /** null once the publisher's account is deleted */
  published_by?: string | null;
  published_at: string;
  ends_at: string | null;
  removing: boolean;
  [key: string]: unknown;
}

export interface ReferenceData {
  types: NodeType[];
  edgeKinds: EdgeKind[];
  workspaces: Workspace[];
  users: User[];
  /** The same list as `users` for administrators, else empty. */
  accounts: User[];
  me: User;
  memberships: Membership[];
  /** Company-wide settings, key → value. */
  settings: Record<string, unknown>;
  /** User id → (key → value). */
  userSettings: Record<string, Record<string, unknown>>;
  /** View template key → tree. */
  templates: Record<string, unknown>;
  /** Node type → workspace code. */
  preferredWorkspaces: Record<string, string>;
  mailScreen: boolean;
}
