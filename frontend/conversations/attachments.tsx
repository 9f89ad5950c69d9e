// What a message takes along besides its text, gathered the same way by the composer and by the palette's
// discuss mode: documents picked as context, and files joined through the add sheet, counted while they join.
import { Suspense, lazy, useCallback, useMemo, useRef, useState, type MutableRefObject } from 'react';
import { documentRoute, type Route } from '../core/router';
import type { NodeType } from '../core/data/records';
import type { ChatFile } from '../core/files';
import type { ContextChip } from '../frame/kit';

// The context picker and the add sheet come in one chunk, fetched the first time one of them opens.
const ContextPicker = lazy(() => import('../documents/files/adding').then((chunk) => ({ default: chunk.ContextPicker })));
const AddDocuments = lazy(() => import('../documents/files/adding').then((chunk) => ({ default: chunk.AddDocuments })));

export interface PickedDocument {
  id: string;
  key: string;
  title: string;
  type?: string;
}

export interface Attachments {
  files: ChatFile[];
  picked: PickedDocument[];
  /** the context picker or the add sheet, when one is open */
  open: 'picker' | 'sheet' | null;
  /** files the add sheet is still joining: a message waits for them */
  joining: number;
  /** grows at each reset: what arrives for an earlier screen is dropped */
  generation: MutableRefObject<number>;
  setOpen: (open: 'picker' | 'sheet' | null) => void;
  /** a file joined or uploaded; one that already is an attached document is not attached twice */
  attach: (file: ChatFile) => void;
  detach: (file: ChatFile) => void;
  pick: (document: PickedDocument) => void;
  unpick: (id: string) => void;
  /** the add sheet started (+1) or ended (−1) joining a file */
  changeJoining: (change: number) => void;
  /** the files a message took leave the list */
  sent: (files: readonly ChatFile[]) => void;
  /** another screen: nothing stays attached, and what is still on its way is dropped */
  reset: () => void;
}

export function useAttachments(): Attachments {
  const [files, setFiles] = useState<ChatFile[]>([]);
  const [picked, setPicked] = useState<PickedDocument[]>([]);
  const [open, setOpen] = useState<'picker' | 'sheet' | null>(null);
  const [joining, setJoining] = useState(0);
  const generation = useRef(0);

  const attach = useCallback((file: ChatFile) => setFiles((list) => (file.id && list.some((entry) => entry.id === file.id) ? list : [...list, file])), []);
  const detach = useCallback((file: ChatFile) => setFiles((list) => list.filter((entry) => entry !== file)), []);
  const pick = useCallback((document: PickedDocument) => setPicked((list) => (list.some((entry) => entry.id === document.id) ? list : [...list, document])), []);
  const unpick = useCallback((id: string) => setPicked((list) => list.filter((entry) => entry.id !== id)), []);
  const sent = useCallback((taken: readonly ChatFile[]) => setFiles((list) => list.filter((file) => !taken.includes(file))), []);
  const reset = useCallback(() => {
    generation.current += 1;
    setFiles([]);
    setPicked([]);
    setOpen(null);
    setJoining(0);
  }, []);
  const changeJoining = useCallback((change: number) => setJoining((now) => Math.max(0, now + change)), []);

  return useMemo(
    () => ({ files, picked, open, joining, generation, setOpen, attach, detach, pick, unpick, changeJoining, sent, reset }),
    [files, picked, open, joining, attach, detach, pick, unpick, changeJoining, sent, reset],
  );
}

/** The picked documents as context chips: their type's icon, opening the document, removable. */
export function pickedChips(attachments: Attachments, types: readonly NodeType[], go: (route: Route) => void, leaveOut: (document: PickedDocument) => boolean = () => false): ContextChip[] {
  return attachments.picked
    .filter((document) => !leaveOut(document))
    .map((document) => ({
      icon: types.find((type) => type.type === document.type)?.icon ?? 'file-text',
      label: document.title,
      onClick: () => go(documentRoute(document)),
      onRemove: () => attachments.unpick(document.id),
    }));
}

interface AttachmentPanelsProps {
  attachments: Attachments;
  /** keys already in the message's context besides the picked documents */
  contextKeys?: readonly string[];
  conversationId?: string;
  conversationWorkspace?: string;
  /** the picker opens under the field */
  below?: boolean;
}

/** The context picker ("Ajouter au contexte") and the add sheet it hands over to for files. */
export function AttachmentPanels({ attachments, contextKeys = [], conversationId, conversationWorkspace, below }: AttachmentPanelsProps) {
  const { open, setOpen, generation, attach, pick, changeJoining } = attachments;
  // What the sheet reports after the screen changed belongs to the screen it was opened on.
  const mine = generation.current;
  const current = () => generation.current === mine;
  if (open === 'picker') {
    return (
      <Suspense fallback={null}>
        <ContextPicker
          open
          close={() => setOpen(null)}
          add={(hit) => pick({ id: hit.id, key: hit.key, title: hit.title, type: hit.type })}
          onImport={() => setOpen('sheet')}
          present={[...contextKeys, ...attachments.picked.map((document) => document.key)]}
          conversationWorkspace={conversationWorkspace}
          below={below}
        />
      </Suspense>
    );
  }
  if (open === 'sheet') {
    return (
      <Suspense fallback={null}>
        <AddDocuments
          open
          close={() => setOpen(null)}
          conversationId={conversationId}
          onJoined={(joined) => {
            if (current()) attach(joined as ChatFile);
          }}
          onJoining={(change) => {
            if (current()) changeJoining(change);
          }}
        />
      </Suspense>
    );
  }
  return null;
}
