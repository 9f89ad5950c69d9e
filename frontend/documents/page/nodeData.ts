// One document with what its pages show around it: type, relations, recent history, followers and publication.
import { useEffect, useMemo, useRef } from 'react';
import type { Failure } from '../../core/api';
import { useApp } from '../../core/app';
import { activePublication } from '../../core/data/publications';
import { nodeByKey } from '../../core/data/nodes';
import { nodePeople, nodeRelations, nodeRevisions, peopleRevisions, publicationEvents, type NodeEvent } from '../../core/data/relations';
import type { Node, NodeType, PeopleRevision, Publication, Relation, Revision } from '../../core/data/records';
import { isRunActive, useContextRun, useReloadOnCompletion, useSessionRun } from '../../core/runs';
import { useLoad } from '../../frame/errors';

export interface NodeData {
  node: Node;
  type: NodeType | undefined;
  relations: Relation[];
  /** the 6 newest */
  revisions: Revision[];
  /** the 6 newest follower changes */
  peopleRevisions: PeopleRevision[];
  /** user ids; loaded for tasks only */
  followers: string[];
  /** loaded for publishable types only */
  publication: Publication | null;
  publicationEvents: NodeEvent[];
}

const RECENT = 6;

export async function loadNodeData(key: string, types: readonly NodeType[]): Promise<NodeData> {
  const node = await nodeByKey(key);
  const type = types.find((candidate) => candidate.type === node.type);
  const publishable = type?.behaviors?.publishable === true;
  const [relations, revisions, people, followers, publication, events] = await Promise.all([
    nodeRelations(node.id),
    nodeRevisions(node.id, RECENT),
    peopleRevisions(node.id, RECENT),
    node.type === 'task' ? nodePeople(node.id) : Promise.resolve([]),
    publishable ? activePublication(node.id) : Promise.resolve(null),
    publishable ? publicationEvents(node.id, RECENT) : Promise.resolve([]),
  ]);
  return { node, type, relations, revisions, peopleRevisions: people, followers, publication, publicationEvents: events };
}

export interface NodeLoad {
  data: NodeData | null;
  failed: Failure | null;
  reload: () => void;
}

/** Loads a document by key; again when the types change or a file was deposited somewhere. */
export function useNode(key: string): NodeLoad {
  const { reference, deposited } = useApp();
  const typeList = useMemo(() => reference.types.map((type) => type.type).join('\n'), [reference.types]);
  const types = useRef(reference.types);
  types.current = reference.types;
  const loaded = useLoad(() => loadNodeData(key, types.current), [key, typeList]);
  const { reload } = loaded;
  const seenDeposits = useRef(deposited);
  useEffect(() => {
    if (deposited <= seenDeposits.current) return;
    seenDeposits.current = deposited;
    reload();
  }, [deposited, reload]);
  return { data: loaded.data, failed: loaded.failed, reload };
}

/** Whether the assistant is working on the document in its chat; reloads once each time it finishes. */
export function useDocumentRun(key: string, reload: () => void): boolean {
  const summary = useContextRun(`document:${key}`);
  useReloadOnCompletion(useSessionRun(summary?.sessionId), reload);
  return isRunActive(summary?.status);
}
