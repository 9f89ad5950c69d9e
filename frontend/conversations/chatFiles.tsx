// The files exchanged in a conversation, under the turn that brought them: kept in the library, gone, or
// temporary with the days they have left; and the sheet that keeps one as a library document.
import { useCallback, useState, type MouseEvent } from 'react';
import { failure, type Failure } from '../core/api';
import { useApp, type AppContext } from '../core/app';
import type { Relation } from '../core/data/records';
import { chatFileUrl, fileExtension, fileMeta, keepChatFile, type ChatFile, type ChatFileState } from '../core/files';
import { canWriteInSpace, personalSpaceCode } from '../core/rules';
import { openUrl } from '../core/shell';
import { Alert, Button, FileTile, Modal, textSize } from '../frame/kit';

const DAY_MS = 86_400_000;
const WARN_DAYS = 7;
const DEFAULT_DAYS = 30;
const DAY_MONTH = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long' });
export const DOWNLOAD_IMPOSSIBLE = 'Téléchargement impossible';
export const OPEN_TO_DOWNLOAD = 'Ouvrez la conversation pour télécharger ce fichier.';
/** A link to a file of the thread, as answers write it. */
const CHAT_FILE_LINK = /^(?:node:)?(tmp_[0-9a-f]{16})$/;

/** Opens a file of the thread at a fresh download address; a toast says when it cannot. */
export async function downloadChatFile(set: AppContext['set'], conversationId: string | null | undefined, handle: string): Promise<void> {
  if (!conversationId) {
    set({ toast: { title: DOWNLOAD_IMPOSSIBLE, body: OPEN_TO_DOWNLOAD } });
    return;
  }
  try {
    openUrl(await chatFileUrl(conversationId, handle, true));
  } catch (error) {
    set({ toast: { title: DOWNLOAD_IMPOSSIBLE, body: failure(error).message } });
  }
}

/** Takes over clicks on links to the thread's temporary files, which need a fresh download address. */
export function useChatFileLinks(conversationId: string | null | undefined): (event: MouseEvent<HTMLElement>) => void {
  const { set } = useApp();
  return useCallback(
    (event: MouseEvent<HTMLElement>) => {
      const anchor = (event.target as HTMLElement).closest('a');
      const match = CHAT_FILE_LINK.exec(anchor?.getAttribute('href') ?? '');
      if (!match) return;
      event.preventDefault();
      if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
      void downloadChatFile(set, conversationId, match[1]!);
    },
    [conversationId, set],
  );
}

export type FileCardState =
  | { kind: 'kept'; key: string; meta: string }
  | { kind: 'gone'; meta: string }
  | { kind: 'temporary'; meta: string; warn: boolean };

function goneMeta(expiresAt: string | null | undefined, now: number): string {
  const end = expiresAt ? Date.parse(expiresAt) : NaN;
  return Number.isFinite(end) && end <= now ? `Parti le ${DAY_MONTH.format(end)}` : 'Parti';
}

/**
 * What a file of the thread shows. A listed file already past its end reads as gone on that day, never as
 * leaving in 0 or fewer days.
 */
export function fileCardState(file: ChatFile, listed: ChatFileState | undefined, loaded: boolean, now: number, linked?: { key: string; title: string }): FileCardState {
  const meta = fileMeta(file.filename, file.size);
  if (file.document) return { kind: 'kept', key: file.document, meta };
  if (listed?.kept?.key) return { kind: 'kept', key: listed.kept.key, meta };
  if (!listed && linked) return { kind: 'kept', key: linked.key, meta: `Lié à ${linked.title}` };
  if (loaded && !listed) return { kind: 'gone', meta: goneMeta(file.expires_at, now) };
  const expiresAt = listed?.expires_at ?? file.expires_at ?? null;
  const end = expiresAt ? Date.parse(expiresAt) : NaN;
  if (Number.isFinite(end) && end <= now) return { kind: 'gone', meta: goneMeta(expiresAt, now) };
  const days = Number.isFinite(end) ? Math.ceil((end - now) / DAY_MS) : DEFAULT_DAYS;
  if (days <= WARN_DAYS) return { kind: 'temporary', meta: `Part dans ${days} jour${days > 1 ? 's' : ''}`, warn: true };
  return { kind: 'temporary', meta, warn: false };
}

/** The relation a kept file's document carries back to its chat file. */
export function threadFileDocument(handle: string | undefined, relations: readonly Relation[]): { key: string; title: string } | undefined {
  if (!handle) return undefined;
  const found = relations.find((relation) => (relation.other.content_json as { thread_file?: unknown } | null)?.thread_file === handle);
  return found ? { key: found.other.key, title: found.other.title } : undefined;
}

export interface ChatFileCardProps {
  file: ChatFile;
  state: ChatFileState | undefined;
  loaded: boolean;
  conversationId: string;
  conversationWorkspace: string;
  subject: Relation | undefined;
  linked?: { key: string; title: string };
  align?: 'left' | 'right';
  onChanged: () => void;
  onAgain: () => void;
  now?: number;
}

export function ChatFileCard({ file, state, loaded, conversationId, conversationWorkspace, subject, linked, align = 'left', onChanged, onAgain, now = Date.now() }: ChatFileCardProps) {
  const app = useApp();
  const [menu, setMenu] = useState(false);
  const [keeping, setKeeping] = useState(false);
  const shown = fileCardState(file, state, loaded, now, linked);
  const ext = fileExtension(file.filename);
  const image = file.mime_type.startsWith('image/');
  const download = () => {
    setMenu(false);
    return downloadChatFile(app.set, conversationId, file.handle ?? state?.id ?? '');
  };
  const tile =
    shown.kind === 'kept' ? (
      <FileTile ext={ext} name={file.filename} meta={shown.meta} kind={image ? 'image' : 'document'} title={`${file.filename} : ouvrir la fiche du document`} width={300} onClick={() => app.go({ screen: 'fiche', key: shown.key })} />
    ) : shown.kind === 'gone' ? (
      <FileTile
        ext={ext}
        name={file.filename}
        meta={shown.meta}
        gone
        chevron={false}
        width={360}
        action={
          <Button variant="ghost" size="sm" onClick={onAgain}>
            Ajouter à nouveau
          </Button>
        }
      />
    ) : (
      <FileTile ext={ext} name={file.filename} kind={image ? 'image' : 'document'} meta={shown.warn ? <span style={{ color: 'var(--warning-text, var(--warning))' }}>{shown.meta}</span> : shown.meta} warn={shown.warn} width={300} onClick={() => setMenu((was) => !was)} />
    );
  return (
    <div style={{ position: 'relative', alignSelf: align === 'right' ? 'flex-end' : 'flex-start' }}>
      {tile}
      {menu && shown.kind === 'temporary' && (
        <div role="menu" style={{ position: 'absolute', zIndex: 25, top: '100%', left: 0, marginTop: 4, minWidth: 240, padding: 6, borderRadius: 'var(--radius-md)', background: 'var(--surface-card)', boxShadow: 'var(--shadow-float)' }}>
          <button
            type="button"
            role="menuitem"
            className="ds-menu-item"
            onClick={() => {
              setMenu(false);
              setKeeping(true);
            }}
            style={MENU_ITEM}
          >
            Garder dans la bibliothèque…
          </button>
          <button type="button" role="menuitem" className="ds-menu-item" onClick={() => void download()} style={MENU_ITEM}>
            Télécharger
          </button>
        </div>
      )}
      {keeping && (
        <KeepFileSheet
          file={{ ...file, id: state?.id ?? file.handle ?? '' }}
          conversationId={conversationId}
          conversationWorkspace={conversationWorkspace}
          subject={subject}
          onCancel={() => setKeeping(false)}
          onKept={() => {
            setKeeping(false);
            onChanged();
          }}
        />
      )}
    </div>
  );
}

const MENU_ITEM = { display: 'block', width: '100%', textAlign: 'left', border: 0, background: 'transparent', padding: '8px 10px', borderRadius: 'var(--radius-sm)', cursor: 'pointer', fontSize: textSize('sm'), color: 'var(--text-primary)' } as const;

export interface KeepFileSheetProps {
  file: ChatFile & { id: string };
  conversationId: string;
  conversationWorkspace: string;
  subject: Relation | undefined;
  onCancel: () => void;
  onKept: () => void;
}

export function KeepFileSheet({ file, conversationId, conversationWorkspace, subject, onCancel, onKept }: KeepFileSheetProps) {
  const app = useApp();
  const { reference, me } = app;
  const workspace = [subject?.other.workspace, conversationWorkspace].find((code): code is string => Boolean(code) && canWriteInSpace(reference, me.id, code!)) ?? personalSpaceCode(reference, me.id) ?? conversationWorkspace;
  const [link, setLink] = useState(Boolean(subject));
  const [sending, setSending] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const label = reference.workspaces.find((space) => space.code === workspace)?.label ?? workspace;
  const keep = async () => {
    setSending(true);
    setFailed(null);
    try {
      await keepChatFile(conversationId, file.id, workspace, link && subject ? subject.other.key : null);
      app.set({ toast: { title: `Gardé dans ${label}`, body: link && subject ? `Lié à ${subject.other.title}.` : `${file.filename} est un document de la bibliothèque.` } });
      onKept();
    } catch (error) {
      setFailed(failure(error));
      setSending(false);
    }
  };
  return (
    <Modal
      open
      onClose={onCancel}
      title="Garder dans la bibliothèque"
      actions={
        <>
          <Button variant="plain" onClick={onCancel}>
            Annuler
          </Button>
          <Button onClick={() => void keep()} disabled={sending}>
            Garder
          </Button>
        </>
      }
    >
      <p style={{ margin: 0 }}>Il devient un document de la bibliothèque, et ne part plus au bout de 30 jours.</p>
      {subject && (
        <label style={{ display: 'flex', gap: 8, alignItems: 'center', marginTop: 12 }}>
          <input type="checkbox" checked={link} onChange={(event) => setLink(event.target.checked)} />
          {subject.other.type === 'project' ? `Lier au projet ${subject.other.title}` : `Lier à ${subject.other.title}`}
        </label>
      )}
      {failed && <Alert style={{ marginTop: 12 }}>{failed.message}</Alert>}
    </Modal>
  );
}
