// What the document screens' component tests share: a small company, a note, and the application around them.
import type { ReactNode } from 'react';
import { vi } from 'vitest';
import bridge from '../../src/shell/scripts/bridge.json';
import { AppProvider } from '../../frontend/core/app';
import type { Node, NodeType, ReferenceData, User } from '../../frontend/core/data/records';
import { TEST_APP_PARTS } from './app-parts';

export const ME: User = { id: 'u-bruno', email: 'bruno@exemple.fr', name: 'Bruno Lemaire', role: 'member', active: true };
export const COLLEAGUE: User = { id: 'u-claire', email: 'claire@exemple.fr', name: 'Claire Roux', role: 'member', active: true };

export const NOTE_TYPE: NodeType = {
  type: 'note', label: 'Note', label_plural: 'Notes', icon: 'file-text', behaviors: { body: 'markdown' }, properties_schema: {}, content_schema: null, deprecated_properties: null,
};

export function testReference(types: NodeType[] = [NOTE_TYPE]): ReferenceData {
  return {
    types,
    edgeKinds: [],
    workspaces: [
      { code: 'atelier', label: 'Atelier', private_to: null, confidentiality: null, archived: false },
      { code: 'ventes', label: 'Ventes', private_to: null, confidentiality: null, archived: false },
    ],
    users: [ME, COLLEAGUE],
    accounts: [],
    me: ME,
    memberships: [
      { user_id: ME.id, workspace: 'atelier', read_only: false },
      { user_id: COLLEAGUE.id, workspace: 'atelier', read_only: false },
      { user_id: ME.id, workspace: 'ventes', read_only: true },
    ],
    settings: {},
    userSettings: {},
    templates: {},
    preferredWorkspaces: {},
    mailScreen: false,
  };
}

export function WithApp({ reference, me = ME, children }: { reference: ReferenceData; me?: User; children: ReactNode }) {
  return (
    <AppProvider reference={reference} me={me} refresh={() => {}} parts={TEST_APP_PARTS}>
      {children}
    </AppProvider>
  );
}

export function testNode(fields: Partial<Node> = {}): Node {
  return {
    id: 'n-journal', type: 'note', workspace: 'atelier', key: 'journal', title: 'Journal de l’atelier', status: null, kind: null, origin: 'human',
    planned_at: null, cron: null, last_run_at: null, failure_count: 0, run_as: null, summary: null, properties: {}, version: 3,
    created_at: '2026-01-01T10:00:00Z', updated_at: '2026-01-02T10:00:00Z', archived: false, content: 'Lundi : vernis.', content_html: null, ...fields,
  };
}

/**
 * The Linux shell's page bridge, answering `take_dropped_files` with these files as the shell hands them
 * (`{ name, type, size, parts }`, here one part whose address serves the content once, or `{ name, error }`);
 * the returned function removes it.
 */
export function shellWithDroppedFiles(files: ReadonlyArray<{ name: string; type?: string; content?: string; error?: string }>) {
  const served = new Map<string, string>();
  const answer = files.map(({ content, ...file }, index) => {
    if (content === undefined) return file;
    const url = `kelvo-app://localhost/.dropped/${index}`;
    served.set(url, content);
    return { ...file, size: content.length, parts: [url] };
  });
  const invoke = vi.fn(async () => answer);
  const global = window as unknown as Record<string, unknown>;
  global[bridge.global] = { invoke };
  const read = vi.spyOn(globalThis, 'fetch').mockImplementation(async (input) => {
    const content = served.get(String(input));
    served.delete(String(input));
    if (content === undefined) throw new TypeError('Load failed');
    return { ok: true, blob: async () => new Blob([content]) } as unknown as Response;
  });
  return {
    invoke,
    remove: () => {
      delete global[bridge.global];
      read.mockRestore();
    },
  };
}
