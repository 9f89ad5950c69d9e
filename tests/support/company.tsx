// A small company for the documents' component tests: two people, three workspaces, a few types, and the
// application context around what a test renders.
import type { ReactNode } from 'react';
import { AppProvider } from '../../frontend/core/app';
import type { NodeType, ReferenceData, Relation, User } from '../../frontend/core/data/records';
import { TEST_APP_PARTS } from './app-parts';

export const camille: User = { id: 'u-camille', email: 'camille@exemple.fr', name: 'Camille Martin', role: 'admin', active: true };
export const sophie: User = { id: 'u-sophie', email: 'sophie@exemple.fr', name: 'Sophie Petit', role: 'member', active: true };

export const nodeType = (name: string, label: string, schema: NodeType['properties_schema'], behaviors: NodeType['behaviors'] = null): NodeType => ({
  type: name, label, label_plural: null, icon: null, behaviors, properties_schema: schema, content_schema: null, deprecated_properties: null,
});

export const TYPES = [
  nodeType('note', 'Note', {}),
  nodeType('project', 'Projet', { statuses: { running: { label: 'En cours', phase: 'doing' } } }),
  nodeType('task', 'Tâche', {
    statuses: { todo: { label: 'À faire', phase: 'todo', order: 1 }, done: { label: 'Terminée', phase: 'done', order: 2 } },
    kinds: { call: { label: 'Appel', order: 1 }, visit: { label: 'Visite', order: 2 } },
    initial_kind: 'visit',
  }),
  nodeType('automation', 'Automatisation', { statuses: { live: { label: 'Active', phase: 'doing', order: 1 }, paused: { label: 'En pause', phase: 'todo', order: 2 }, draft: { label: 'Brouillon', phase: 'todo', order: 3 } } }, { schedulable: true }),
  nodeType('conversation', 'Conversation', {}),
  nodeType('calculator', 'Calculateur', {}),
];

export const reference: ReferenceData = {
  types: TYPES,
  edgeKinds: [],
  workspaces: [
    { code: 'common', label: 'Commun', private_to: null, confidentiality: null, archived: false },
    { code: 'ventes', label: 'Ventes', private_to: null, confidentiality: null, archived: false },
    { code: 'perso-camille', label: 'Camille Martin', private_to: camille.id, confidentiality: 'private', archived: false },
  ],
  users: [camille, sophie],
  accounts: [],
  me: camille,
  memberships: [
    { user_id: camille.id, workspace: 'common', read_only: false },
    { user_id: camille.id, workspace: 'ventes', read_only: false },
    { user_id: camille.id, workspace: 'perso-camille', read_only: false },
    { user_id: sophie.id, workspace: 'common', read_only: false },
    { user_id: sophie.id, workspace: 'ventes', read_only: true },
  ],
  settings: {},
  userSettings: {},
  templates: {},
  preferredWorkspaces: {},
  mailScreen: false,
};

/** Renders inside the application context, signed in as `me` (Camille by default). */
export function InApp({ me = camille, children }: { me?: User; children: ReactNode }) {
  return (
    <AppProvider reference={{ ...reference, me }} me={me} refresh={() => {}} parts={TEST_APP_PARTS}>
      {children}
    </AppProvider>
  );
}

/** A relation to a bare document of the given type, updated at the given time. */
export function testRelation(id: string, title: string, type: string, updated_at: string, fields: { kind?: string; direct?: boolean; otherKind?: string | null } = {}): Relation {
  return {
    kind: fields.kind ?? 'related_to',
    direct: fields.direct ?? true,
    created_at: updated_at,
    other: { id, key: id, title, type, status: null, kind: fields.otherKind ?? null, origin: null, workspace: 'common', planned_at: null, updated_at, summary: null, properties: null, content_json: null },
  };
}
