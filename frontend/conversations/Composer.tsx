// The one message field of the client: the draft, sending, the session's queue, pasted images and files,
// @-mentions of documents, and the level picker. The field itself is the kit's `ComposerInput`.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent, type ReactNode } from 'react';
import { failure, type Failure } from '../core/api';
import { useApp } from '../core/app';
import { useDraft, useDraftStore } from '../core/draft';
import type { SearchHit } from '../core/data/nodes';
import type { Membership } from '../core/data/records';
import { fileExtension, fileMeta, uploadChatFile, type ChatFile } from '../core/files';
import { LevelPicker } from './levels';
import {
  isRunActive,
  settingsContext,
  useRunSummaries,
  useSessionRun,
  type QueueEntry,
  type Waiting,
} from '../core/runs';
import { Alert, ComposerInput, FileTile, Icon, Text, textSize, type ContextChip } from '../frame/kit';
import { useDictatedText } from './dictation';
import { useQueuedEdit } from './queuedEdit';
import { AttachmentPanels, pickedChips, useAttachments } from './attachments';
import { useContextSearch, type ContextSearch } from '../documents/contextSearch';

export interface ComposerChip {
  key: string;
  id?: string;
  label: string;
  icon?: string;
  onClick?: () => void;
  onRemove?: () => void;
  unread?: boolean;
}

export interface ComposerProps {
  context?: readonly ComposerChip[];
  placeholder?: string;
  /** the conversation's key, also the level slot */
  conversation?: string;
  conversationId?: string;
  conversationWorkspace?: string;
  /** a text shown instead of the field */
  closed?: ReactNode;
  sendReady?: boolean;
  /** what stands above the field: the settings chat on its screens */
  above?: ReactNode;
  onSend: (text: string, files: ChatFile[], contextIds: string[]) => Promise<unknown>;
}

/** The screens the composer stands on. */
export const COMPOSER_SCREENS: ReadonlySet<string> = new Set([
  'home', 'homeEmpty', 'projects', 'tasks', 'automations', 'fiche', 'docs', 'favorites', 'conv', 'types', 'type',
  'workspaces', 'notifs', 'settings', 'profile', 'connexion', 'outils', 'company', 'users', 'about', 'mail',
]);

export function showsComposer(screen: string, mobile: boolean): boolean {
  return COMPOSER_SCREENS.has(screen) && !(mobile && (screen === 'projects' || screen === 'tasks'));
}

interface ImageUpload {
  key: string;
  file: File;
  state: 'sending' | 'failed';
  progress: number | null;
  failed: Failure | null;
}

interface OpenMention {
  start: number;
  end: number;
  query: string;
}

const MENTION_LIMIT = 8;
const UNREAD_CUT = 21;
export const SETTINGS_CHAT_NO_IMAGES = 'Ce chat de réglages ne reçoit pas les images : collez-les dans une conversation.';

/** `capture-2026-12-17_06-40-46-123.png`: a name for a pasted image that has none. */
export function captureName(now: Date, mime: string, index: number): string {
  const time = now.toISOString().replaceAll(':', '-').replaceAll('.', '-').replace('T', '_').replace('Z', '');
  const subtype = (mime.split('/')[1] ?? '').split(';')[0]!.trim();
  const extension = subtype === 'jpeg' ? 'jpg' : subtype || 'png';
  return `capture-${time}${index > 0 ? `-${index + 1}` : ''}.${extension}`;
}

/** The images of a paste: its files, or (WebKitGTK) its items of kind file. */
function pastedImages(data: DataTransfer | null): File[] {
  if (!data) return [];
  const files = data.files.length > 0 ? [...data.files] : [...data.items].filter((item) => item.kind === 'file').map((item) => item.getAsFile()).filter((file): file is File => file !== null);
  return files.filter((file) => file.type.startsWith('image/'));
}

/**
 * The pictures on the clipboard, read while a paste runs. WebKitGTK gives a paste of a picture an event
 * with no data at all (no type, no file); its asynchronous clipboard, read during that paste, holds it.
 */
export async function clipboardImages(clipboard: Pick<Clipboard, 'read'> | undefined): Promise<File[]> {
  if (!clipboard?.read) return [];
  const images: File[] = [];
  for (const item of await clipboard.read()) {
    const type = item.types.find((candidate) => candidate.startsWith('image/'));
    if (type) images.push(new File([await item.getType(type)], '', { type }));
  }
  return images;
}

/** The mention being typed before the caret: an "@" at the start or after a blank, without "@" or line break. */
export function mentionAt(text: string, caret: number): OpenMention | null {
  const before = text.slice(0, caret);
  const match = /(^|\s)@([^@\n]*)$/.exec(before);
  if (!match) return null;
  const start = caret - match[2]!.length - 1;
  return { start, end: caret, query: match[2]! };
}

/** "@query" replaced by the title, and a blank after it unless punctuation or a blank already follows. */
export function insertMention(text: string, mention: OpenMention, title: string): { text: string; caret: number } {
  const after = text.slice(mention.end);
  const glue = /^[,.;:!?) \t]/.test(after) ? '' : ' ';
  return { text: text.slice(0, mention.start) + title + glue + after, caret: mention.start + title.length + glue.length };
}

/** Whether every member of a conversation's workspace also reads a document's workspace. */
export function readsEverywhere(memberships: readonly Membership[], conversationWorkspace: string, documentWorkspace: string): boolean {
  if (conversationWorkspace === documentWorkspace) return true;
  const readers = new Set(memberships.filter((entry) => entry.workspace === documentWorkspace).map((entry) => entry.user_id));
  return memberships.filter((entry) => entry.workspace === conversationWorkspace).every((entry) => readers.has(entry.user_id));
}

function unreadLabel(label: string): string {
  return `${label.length > 22 ? `${label.slice(0, UNREAD_CUT)}…` : label} · non lu ici`;
}

export function AttachmentChip({ file, onRemove }: { file: Pick<ChatFile, 'filename' | 'size'>; onRemove?: () => void }) {
  return (
    <FileTile
      compact
      chevron={false}
      ext={fileExtension(file.filename)}
      name={file.filename}
      meta={fileMeta(file.filename, file.size)}
      width={240}
      action={
        onRemove && (
          <button type="button" title="Retirer" aria-label={`Retirer ${file.filename}`} onClick={onRemove} style={CHIP_BUTTON}>
            <Icon name="x" size={14} />
          </button>
        )
      }
    />
  );
}

const CHIP_BUTTON = { display: 'grid', placeItems: 'center', width: 24, height: 24, border: 0, padding: 0, borderRadius: '50%', background: 'transparent', cursor: 'pointer', color: 'var(--icon-quiet)' } as const;

function UploadChip({ upload, onRetry, onRemove }: { upload: ImageUpload; onRetry: () => void; onRemove: () => void }) {
  const failed = upload.state === 'failed';
  const progress = upload.progress === null ? '…' : ` ${Math.round(upload.progress * 100)} %`;
  return (
    <FileTile
      compact
      chevron={false}
      kind="image"
      warn={failed}
      ext={fileExtension(upload.file.name)}
      name={upload.file.name}
      meta={failed ? <Text tone="danger">{upload.failed?.message}</Text> : `Transfert${progress}`}
      width={240}
      style={failed ? { borderColor: 'var(--danger)' } : undefined}
      action={
        failed && (
          <span style={{ display: 'flex' }}>
            <button type="button" title="Réessayer le transfert" aria-label="Réessayer le transfert" onClick={onRetry} style={CHIP_BUTTON}>
              <Icon name="refresh-cw" size={14} />
            </button>
            <button type="button" title="Retirer l’image" aria-label="Retirer l’image" onClick={onRemove} style={CHIP_BUTTON}>
              <Icon name="x" size={14} />
            </button>
          </span>
        )
      }
    />
  );
}

interface QueuedMessagesProps {
  messages: readonly QueueEntry[];
  busy: boolean;
  mobile: boolean;
  onEdit: (id: string) => void;
  onSendNow: (id: string) => void;
  onRemove: (id: string) => void;
}

export function QueuedMessages({ messages, busy, mobile, onEdit, onSendNow, onRemove }: QueuedMessagesProps) {
  const size = mobile ? 40 : 34;
  const sendNow = busy ? 'Envoyer maintenant et arrêter la réponse en cours' : 'Envoyer maintenant';
  return (
    <section aria-label="Messages en attente" className="ds-scroll" style={{ maxHeight: 194, overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 4, padding: '8px 10px', borderRadius: 'var(--radius-md)', background: 'var(--surface-card)', border: 'var(--hairline)' }}>
      <Text as="div" size="2xs" tone="secondary" weight="semibold">
        À la suite · {messages.length}
        {!mobile && <Text weight="regular"> — Un clic sur un message le reprend dans le champ.</Text>}
      </Text>
      <ol style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 2 }}>
        {messages.map((message, index) => (
          <li key={message.id} style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
            <span style={{ fontSize: textSize('2xs'), color: 'var(--text-secondary)', width: 16 }}>{index + 1}</span>
            <button type="button" title="Modifier ce message" onClick={() => onEdit(message.id)} style={{ flex: 1, minWidth: 0, textAlign: 'left', border: 0, background: 'transparent', padding: 0, cursor: 'pointer', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', color: 'var(--text-primary)' }}>
              {message.prompt}
            </button>
            <button type="button" title={sendNow} aria-label={sendNow} onClick={() => onSendNow(message.id)} style={{ ...CHIP_BUTTON, width: size, height: size }}>
              <Icon name="send-horizontal" size={16} />
            </button>
            <button type="button" title="Supprimer de la file" aria-label="Supprimer de la file" onClick={() => onRemove(message.id)} style={{ ...CHIP_BUTTON, width: size, height: size }}>
              <Icon name="trash-2" size={16} />
            </button>
          </li>
        ))}
      </ol>
    </section>
  );
}

/** Another person's run holds the thread: the message waits for it, unless taken back into the field. */
export function WaitingNotice({ waiting, assistantName, onCancel }: { waiting: Waiting | null; assistantName: string; onCancel: (id: string) => void }) {
  if (!waiting || waiting.unavailable) return null;
  return (
    <div role="status" style={{ display: 'flex', alignItems: 'center', flexWrap: 'wrap', columnGap: 12, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
      <span>
        {waiting.holder} échange avec {assistantName} : votre message partira à la fin.
      </span>
      <button type="button" className="ds-link-button" onClick={() => onCancel(waiting.id)} style={{ border: 0, background: 'transparent', color: 'var(--text-link)', padding: 0 }}>
        Annuler
      </button>
    </div>
  );
}

/** Said while a queued message is back in the field to be changed. */
export function EditingStatus({ onCancel }: { onCancel: () => void }) {
  return (
    <div role="status" style={{ display: 'flex', gap: 12, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
      Modification d’un message en attente
      <button type="button" className="ds-link-button" onClick={onCancel} style={{ border: 0, background: 'transparent', color: 'var(--text-link)', padding: 0 }}>
        Annuler
      </button>
    </div>
  );
}

function useComposerHeight(element: HTMLElement | null): void {
  useLayoutEffect(() => {
    if (!element || typeof ResizeObserver === 'undefined') return;
    const root = document.documentElement;
    // A custom property on the root restyles the whole page: write it only when the height changed.
    const publish = () => {
      const height = `${element.offsetHeight}px`;
      if (root.style.getPropertyValue('--composer-h') !== height) root.style.setProperty('--composer-h', height);
    };
    const observer = new ResizeObserver(publish);
    observer.observe(element);
    publish();
    return () => {
      observer.disconnect();
      root.style.removeProperty('--composer-h');
    };
  }, [element]);
}

export function Composer({ context = [], placeholder, conversation, conversationId, conversationWorkspace, closed, sendReady = true, above, onSend }: ComposerProps) {
  const app = useApp();
  const { set, route, mobile, assistantName, avatar } = app;
  const drafts = useDraftStore();
  const { draft, sendFailed } = useDraft();
  const attachments = useAttachments();
  const { files, picked, generation } = attachments;
  const [uploads, setUploads] = useState<ImageUpload[]>([]);
  const [mention, setMention] = useState<OpenMention | null>(null);
  const [dismissed, setDismissed] = useState<number | null>(null);
  const [active, setActive] = useState(-1);
  const [imagesRefused, setImagesRefused] = useState(false);
  const [box, setBox] = useState<HTMLDivElement | null>(null);
  const uploadChain = useRef<Promise<void>>(Promise.resolve());
  useComposerHeight(box);

  const screenContext = settingsContext(route);
  // The settings chat takes text only: no files, pictures, mentions or level.
  const settingsChat = screenContext !== null;
  const summaries = useRunSummaries();
  const summary = summaries.find((entry) => (screenContext ? entry.context === screenContext : route.key != null && entry.key === route.key));
  const record = useSessionRun(summary?.sessionId);
  const busy = Boolean(record && isRunActive(record.status) && !record.waiting);
  const queue = record?.queue ?? [];
  const queued = useQueuedEdit(record, draft, (text) => drafts.set({ draft: text }));
  const editing = queued.editing;
  const slot = conversation ?? '';
  const fieldKey = conversation ?? `${route.screen}:${route.key ?? ''}`;

  // A new screen: what was attached or being edited stays with the old one.
  useEffect(() => {
    attachments.reset();
    setUploads([]);
    setMention(null);
    setImagesRefused(false);
    return () => {
      queued.cancel();
    };
    // The route's screen and key name the screen.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [route.screen, route.key]);

  useEffect(() => {
    if (mobile || window.matchMedia?.('(pointer: coarse)').matches) return;
    document.querySelector<HTMLTextAreaElement>('textarea[name="draft"]')?.focus();
  }, [fieldKey, mobile]);

  useEffect(() => setImagesRefused(false), [draft]);

  // "Ajouter à nouveau" on a file gone from the thread asks the conversation's composer for its add sheet.
  const { adding: addingAsked } = app;
  useEffect(() => {
    if (!addingAsked || !conversationId) return;
    set({ adding: false });
    attachments.setOpen('sheet');
  }, [addingAsked, conversationId, set, attachments.setOpen]); // eslint-disable-line react-hooks/exhaustive-deps

  const search = useContextSearch(mention !== null, mention?.query ?? '', MENTION_LIMIT);
  const mentionHits = mention ? search.hits : [];

  const contextChips: ContextChip[] = [
    ...context.map((chip) => ({ icon: chip.icon, label: chip.unread ? unreadLabel(chip.label) : chip.label, onClick: chip.onClick, onRemove: chip.onRemove })),
    ...pickedChips(attachments, app.reference.types, app.go, (document) => context.some((chip) => chip.id === document.id || chip.key === document.key)),
  ];
  const unread = context.filter((chip) => chip.unread);
  const mentionNames = [...context.map((chip) => chip.label), ...picked.map((document) => document.title)];

  const startUploads = useCallback(
    (added: ImageUpload[]) => {
      setUploads((list) => [...list, ...added]);
      const mine = generation.current;
      const next = async (pending: ImageUpload[]) => {
        for (const upload of pending) {
          try {
            const file = await uploadChatFile(
              upload.file,
              (progress) => generation.current === mine && setUploads((list) => list.map((entry) => (entry.key === upload.key ? { ...entry, progress } : entry))),
              conversationId,
            );
            if (generation.current !== mine) return;
            setUploads((list) => list.filter((entry) => entry.key !== upload.key));
            attachments.attach(file);
          } catch (error) {
            if (generation.current !== mine) return;
            const failed = failure(error);
            setUploads((list) => list.map((entry) => (entry.key === upload.key ? { ...entry, state: 'failed', failed } : entry)));
          }
        }
      };
      // One at a time: uploads queue behind the ones already running.
      uploadChain.current = uploadChain.current.then(() => next(added));
    },
    [conversationId, generation, attachments.attach], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const addPastedImages = (images: File[]) => {
    const now = new Date();
    let unnamed = 0;
    const added = images.map((image) => {
      const type = image.type || 'image/png';
      const named = image.name && image.name !== 'image.png' ? image : new File([image], captureName(now, type, unnamed++), { type });
      return { key: crypto.randomUUID(), file: named, state: 'sending' as const, progress: null, failed: null };
    });
    startUploads(added);
  };

  const dictation = useDictatedText(draft, (text) => drafts.set({ draft: text }));

  // `#home/text` and `#home/voice`: the field is ready for typing, or already listening.
  const { composeMode, clearComposeMode } = app;
  useEffect(() => {
    if (!composeMode || route.screen !== 'home') return;
    document.querySelector<HTMLTextAreaElement>('textarea[name="draft"]')?.focus();
    if (composeMode === 'voice' && dictation.supported && !dictation.unavailable) dictation.start();
    clearComposeMode();
  }, [composeMode, route.screen]); // eslint-disable-line react-hooks/exhaustive-deps

  const takeImages = (images: File[]) => {
    if (images.length === 0) return;
    if (settingsChat) setImagesRefused(true);
    else addPastedImages(images);
  };

  const handlePaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const images = pastedImages(event.clipboardData);
    if (images.length > 0) {
      event.preventDefault();
      takeImages(images);
      return;
    }
    if (event.clipboardData && event.clipboardData.types.length === 0) {
      // A paste that brought nothing the event could carry: a picture, in WebKitGTK.
      // Unreadable, the clipboard leaves the paste what it was: a paste of nothing.
      clipboardImages(navigator.clipboard).then(takeImages, () => {});
    }
  };

  const send = () => {
    const text = draft.trim();
    if (!text || !sendReady || uploads.length > 0 || attachments.joining > 0) return;
    if (dictation.listening) dictation.abort();
    dictation.reset();
    if (queued.finish(text)) return;
    const attached = files;
    drafts.set({ draft: '', sendFailed: null });
    setMention(null);
    void onSend(text, attached, picked.map((document) => document.id)).then((taken) => {
      if (taken) attachments.sent(attached);
    });
  };

  const pick = (hit: SearchHit) => {
    if (!mention) return;
    if (conversationWorkspace && typeof hit.workspace === 'string' && !readsEverywhere(app.reference.memberships, conversationWorkspace, hit.workspace)) return;
    const title = String(hit.title ?? '');
    const { text, caret } = insertMention(draft, mention, title);
    drafts.set({ draft: text });
    attachments.pick({ id: hit.id, key: String(hit.key ?? ''), title, type: String(hit.type ?? '') });
    setMention(null);
    requestAnimationFrame(() => {
      const field = document.querySelector<HTMLTextAreaElement>('textarea[name="draft"]');
      field?.setSelectionRange(caret, caret);
    });
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (mentionHits.length > 0) {
      const count = mentionHits.length;
      if (event.key === 'ArrowDown') {
        event.preventDefault();
        setActive((index) => (index + 1) % count);
        return;
      }
      if (event.key === 'ArrowUp') {
        event.preventDefault();
        setActive((index) => (index <= 0 ? count - 1 : index - 1));
        return;
      }
      if (event.key === 'Enter' && active >= 0) {
        event.preventDefault();
        pick(mentionHits[active]!);
        return;
      }
    }
    if (event.key === 'Escape') {
      if (mention) {
        event.preventDefault();
        setDismissed(mention.start);
        setMention(null);
      } else if (editing) {
        event.preventDefault();
        cancelEdit();
      }
    }
  };

  const updateMention = (text: string, caret: number, composing: boolean) => {
    const found = composing || settingsChat ? null : mentionAt(text, caret);
    if (!found || found.start === dismissed) {
      setMention(null);
      return;
    }
    setDismissed(null);
    setMention((was) => {
      if (was?.query !== found.query) setActive(-1);
      return found;
    });
  };

  const edit = queued.edit;
  const cancelEdit = queued.cancel;
  const stop = queued.stop;

  const barStyle = mobile
    ? { padding: `8px 12px ${route.screen === 'conv' || route.screen === 'fiche' || app.typing ? 'calc(12px + env(safe-area-inset-bottom))' : '2px'}` }
    : {
        position: 'fixed' as const,
        left: 0,
        right: app.pane ? 'var(--pane-w)' : 0,
        bottom: 0,
        zIndex: 20,
        padding: '14px 32px 18px',
        background: 'color-mix(in srgb, var(--surface-page) 82%, transparent)',
        backdropFilter: 'blur(14px)',
        borderTop: 'var(--hairline)',
      };

  return (
    <div ref={setBox} className="composer-bar" style={barStyle}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, width: '100%', maxWidth: 'var(--column-work)', margin: '0 auto', position: 'relative' }}>
        {closed ? (
          <div role="note" style={{ padding: '12px 16px', borderRadius: 'var(--radius-md)', background: 'var(--surface-sunken)', color: 'var(--text-secondary)', fontSize: textSize('md') }}>
            {closed}
          </div>
        ) : (
          <>
            {above}
            <WaitingNotice waiting={record?.waiting ?? null} assistantName={assistantName} onCancel={edit} />
            {queue.length > 0 && (
              <QueuedMessages
                messages={queue}
                busy={busy}
                mobile={mobile}
                onEdit={edit}
                onRemove={queued.remove}
                onSendNow={queued.sendNow}
              />
            )}
            {editing && <EditingStatus onCancel={cancelEdit} />}
            {mention && (
              <MentionList
                search={search}
                query={mention.query}
                active={active}
                onPick={pick}
              />
            )}
            {unread.length > 0 && (
              <div role="note" style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
                {assistantName} ne lit plus {unread.length === 1 ? `« ${unread[0]!.label} »` : `${unread.length} documents`} ici : toutes les personnes du fil n’y ont pas accès.
              </div>
            )}
            {(files.length > 0 || uploads.length > 0) && (
              <div className="ds-wrap ds-gap-8">
                {files.map((file, index) => (
                  <AttachmentChip key={`${file.handle ?? file.id}-${index}`} file={file} onRemove={() => attachments.detach(file)} />
                ))}
                {uploads.map((upload) => (
                  <UploadChip
                    key={upload.key}
                    upload={upload}
                    onRemove={() => setUploads((list) => list.filter((entry) => entry.key !== upload.key))}
                    onRetry={() => {
                      setUploads((list) => list.filter((entry) => entry.key !== upload.key));
                      startUploads([{ ...upload, state: 'sending', progress: null, failed: null }]);
                    }}
                  />
                ))}
              </div>
            )}
            <AttachmentPanels attachments={attachments} contextKeys={context.flatMap((chip) => (chip.key ? [chip.key] : []))} conversationId={conversationId} conversationWorkspace={conversationWorkspace} />
            <ComposerInput
              onAttach={settingsChat ? undefined : () => attachments.setOpen(attachments.open === 'picker' ? null : 'picker')}
              key={fieldKey}
              name="draft"
              value={draft}
              placeholder={placeholder ?? `Écrivez à ${assistantName}, ou dictez…`}
              // On a phone the face would leave the empty field a word's width beside the buttons.
              face={mobile ? null : avatar}
              assistantName={assistantName}
              context={contextChips}
              mentions={mentionNames}
              onStop={busy && !editing ? stop : undefined}
              stopping={record?.status === 'cancelling'}
              onChange={(event) => {
                const field = event.currentTarget;
                dictation.typed(field.value);
                updateMention(field.value, field.selectionStart ?? field.value.length, (event.nativeEvent as InputEvent).isComposing === true);
              }}
              onKeyDown={handleKeyDown}
              onPaste={handlePaste}
              onSend={send}
              onDictate={dictation.supported && !dictation.unavailable ? dictation.toggle : undefined}
              dictating={dictation.listening}
              slot={settingsChat ? undefined : <LevelPicker slot={slot} mobile={mobile} assistantName={assistantName} />}
            />
            {imagesRefused && (
              <div role="status" style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
                {SETTINGS_CHAT_NO_IMAGES}
              </div>
            )}
            {uploads.find((upload) => upload.failed)?.failed && <Alert>{uploads.find((upload) => upload.failed)!.failed!.message}</Alert>}
            {dictation.supported && !dictation.unavailable && dictation.error && <Alert>{dictation.error}</Alert>}
            {sendFailed && <Alert onRetry={sendFailed.retry ? send : undefined}>{sendFailed.message}</Alert>}
          </>
        )}
      </div>
    </div>
  );
}

function MentionList({ search, query, active, onPick }: { search: ContextSearch; query: string; active: number; onPick: (hit: SearchHit) => void }) {
  let body: ReactNode;
  if (search.failed) body = 'La recherche a échoué.';
  else if (search.hits.length === 0 && (search.loading || search.answered !== query.trim())) body = 'Recherche…';
  else if (search.hits.length === 0) body = query ? `Aucun résultat pour « ${query} ».` : 'Tapez le nom d’un élément.';
  else {
    body = (
      <ul role="listbox" aria-label="Documents" style={{ margin: 0, padding: 0, listStyle: 'none' }}>
        {search.hits.map((hit, index) => (
          <li
            key={hit.id}
            role="option"
            aria-selected={index === active}
            className="ds-option ds-hover"
            data-active={index === active}
            onMouseDown={(event) => {
              event.preventDefault();
              onPick(hit);
            }}
            style={{ padding: '8px 10px', borderRadius: 'var(--radius-sm)', cursor: 'pointer', fontSize: textSize('sm') }}
          >
            {String(hit.title ?? '')}
          </li>
        ))}
      </ul>
    );
  }
  return (
    <div style={{ padding: 6, borderRadius: 'var(--radius-md)', background: 'var(--surface-card)', boxShadow: 'var(--shadow-float)', fontSize: textSize('sm'), color: 'var(--text-secondary)' }}>
      {body}
    </div>
  );
}
