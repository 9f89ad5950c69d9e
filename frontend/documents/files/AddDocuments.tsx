// The add sheet: files from this device or a connected drive become documents (a CSV a dataset), or join a
// conversation. Each file is sent on its own; one failing never stops the others.
import { useEffect, useRef, useState, type CSSProperties, type DragEvent } from 'react';
import { failure } from '../../core/api';
import { useApp } from '../../core/app';
import { uploadCsvDataset, type CreatedDocument } from '../../core/datasets';
import { existingFilesNotice, uploadChatFile, uploadDocument, type ChatFile } from '../../core/files';
import { sourceModules } from '../../core/integrations';
import { canWriteSpace, spaceLabel, spaceUsers, writableSpaces } from '../../core/rules';
import { filesOfDrop } from '../../core/shell';
import { Alert, Button, Icon, Modal, Text, textSize } from '../../frame/kit';
import { focusComposer } from '../discussion';
import { FileChooser } from './FileChooser';
import { DrivePicker, type LinkedFolder } from './DrivePicker';
import { DRIVE_PROVIDERS, describePrompt, offeredDrives, type DriveProvider } from './rules';

export interface DepositEntry {
  id: number;
  name: string;
  state: 'sending' | 'done' | 'exists' | 'failed';
  progress: number | null;
  error?: string;
  note?: string;
}

export interface AddDocumentsProps {
  open: boolean;
  close: () => void;
  /** documents the new ones are linked to, and their workspace */
  anchor?: { links: readonly string[]; workspace: string };
  defaultWorkspace?: string;
  /** given when adding to a conversation */
  onJoined?: (file: ChatFile | Record<string, unknown>) => void;
  onJoining?: (change: 1 | -1) => void;
  conversationId?: string | null;
  library?: boolean;
}

/** On a phone, what the device offers to add: each row opens its own file input. */
const DEVICE_ROWS = [
  { label: 'Appareil photo', detail: 'ouvre la caméra, cadrez le document', icon: 'camera', input: 'camera' },
  { label: 'Photothèque', detail: 'une photo déjà prise', icon: 'images', input: 'photos' },
  { label: 'Fichiers', detail: 'PDF, tableur, tout document', icon: 'folder-open', input: 'files' },
] as const;

const SOURCE_ROW: CSSProperties = {
  display: 'flex', alignItems: 'center', gap: 12, padding: 10, borderRadius: 'var(--radius-md)', border: '1px solid var(--border)', background: 'none', cursor: 'pointer', textAlign: 'left', color: 'inherit',
};

const IMAGE_NAME = /\.(png|jpe?g|gif|webp|heic|heif|avif|bmp|tiff?)$/i;

export function AddDocuments(props: AddDocumentsProps) {
  if (!props.open) return null;
  return <OpenSheet {...props} />;
}

function OpenSheet({ close, anchor, defaultWorkspace, onJoined, onJoining, conversationId, library }: AddDocumentsProps) {
  const { reference, me, mobile, sources, sourcesFailed, sourcesLoading, reloadSources, set, go, countDeposit } = useApp();
  const chat = Boolean(onJoined);
  const writable = writableSpaces(reference, me.id);
  const initial = [anchor?.workspace, defaultWorkspace].find((code) => code && canWriteSpace(reference, me.id, code))
    ?? writable.find((space) => space.private_to === me.id)?.code
    ?? writable[0]?.code
    ?? '';
  const [workspace, setWorkspace] = useState(initial);
  const [choosing, setChoosing] = useState(false);
  const [entries, setEntries] = useState<DepositEntry[]>([]);
  const [dragging, setDragging] = useState(false);
  const [drive, setDrive] = useState<DriveProvider | null>(null);
  const [providers, setProviders] = useState<DriveProvider[] | null>(null);
  const files = useRef<HTMLInputElement>(null);
  const camera = useRef<HTMLInputElement>(null);
  const photos = useRef<HTMLInputElement>(null);
  const deviceInputs = { camera, photos, files };
  const nextId = useRef(0);
  const links = anchor?.links ?? [];
  const readOnlyAnchor = anchor && !canWriteSpace(reference, me.id, anchor.workspace) ? spaceLabel(reference, anchor.workspace, me.id) : null;

  // The drives offered are a snapshot taken once the sources are known, until a retry.
  useEffect(() => {
    if (providers === null && !sourcesLoading && !sourcesFailed) setProviders(offeredDrives(sourceModules(sources)));
  }, [providers, sources, sourcesLoading, sourcesFailed]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !drive) close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [drive, close]);

  const update = (id: number, patch: Partial<DepositEntry>) => setEntries((list) => list.map((entry) => (entry.id === id ? { ...entry, ...patch } : entry)));
  const add = (name: string, state: DepositEntry['state']): number => {
    const id = nextId.current++;
    setEntries((list) => [...list, { id, name, state, progress: null }]);
    return id;
  };

  const send = async (chosen: readonly File[]) => {
    if (chosen.length === 0) return;
    let dataset: CreatedDocument | null = null;
    let failed = false;
    if (chat) onJoining?.(1);
    for (const file of chosen) {
      const id = add(file.name, 'sending');
      const progress = (fraction: number) => update(id, { progress: fraction });
      try {
        if (chat) {
          const joined = await uploadChatFile(file, progress, conversationId);
          onJoined!(joined);
          update(id, { state: joined.document ? 'exists' : 'done' });
        } else if (file.name.toLowerCase().endsWith('.csv')) {
          try {
            const created = await uploadCsvDataset(file, workspace, links, progress);
            dataset ??= created;
            update(id, { state: 'done' });
          } catch (datasetError) {
            const reason = failure(datasetError).message;
            try {
              const uploaded = await uploadDocument(file, workspace, links, progress);
              update(id, { state: uploaded.existed ? 'exists' : 'done', note: `Déposé comme fichier : ${reason}` });
            } catch {
              failed = true;
              update(id, { state: 'failed', error: `« ${file.name} » : ${reason}` });
            }
          }
        } else {
          const uploaded = await uploadDocument(file, workspace, links, progress);
          update(id, { state: uploaded.existed ? 'exists' : 'done' });
        }
      } catch (error) {
        failed = true;
        update(id, { state: 'failed', error: `« ${file.name} » : ${failure(error).message}` });
      }
    }
    if (chat) {
      onJoining?.(-1);
      return;
    }
    countDeposit();
    // A dataset opens on its own only when nothing failed: closing would hide the failures.
    if (dataset && !failed) {
      close();
      go({ screen: 'fiche', key: dataset.key });
      focusComposer(set, describePrompt(dataset.title));
    }
  };

  const drop = async (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    const { files: dropped, refused } = await filesOfDrop(event.dataTransfer);
    for (const file of refused) update(add(file.name, 'failed'), { error: file.message });
    await send(dropped);
  };
  const linked = (folder: LinkedFolder) => {
    setDrive(null);
    add(folder.title, folder.existed ? 'exists' : 'done');
    countDeposit();
  };

  if (providers === null && (sourcesLoading || !sourcesFailed)) {
    return (
      <Modal open onClose={close} title="Préparation de l’ajout" actions={<Button variant="plain" onClick={close}>Fermer</Button>}>
        Chargement des sources…
      </Modal>
    );
  }

  const title = chat ? 'Ajouter au fil' : library ? 'Ajouter à la Bibliothèque' : 'Ajouter des documents';
  const deposited = entries.length > 0;
  const existingNotice = chat ? null : existingFilesNotice(entries.filter((entry) => entry.state === 'exists').map((entry) => entry.name));
  const people = (code: string) => spaceUsers(reference, code).length;
  const detail = (code: string) => (writable.find((space) => space.code === code)?.private_to ? 'vous seulement' : `${people(code)} personnes`);
  return (
    <Modal open onClose={close} title={title} maxWidth={560}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 14, marginTop: 6, color: 'var(--text-primary)' }}>
        {chat && <Text as="p" tone="secondary">Ils restent 30 jours dans ce fil. Gardez ceux qui comptent.</Text>}
        {sourcesFailed && (
          <Alert
            onRetry={() => {
              setProviders(null);
              reloadSources();
            }}
          >
            Les sources distantes n’ont pas pu être chargées. Ajoutez des fichiers depuis cet appareil, ou réessayez.
          </Alert>
        )}
        {readOnlyAnchor && <p style={{ margin: 0 }}>Vous n’avez que la lecture dans « {readOnlyAnchor} » : le fichier ira dans votre espace personnel, relié à ce document.</p>}
        {!chat && !anchor && (
          <div style={{ position: 'relative' }}>
            <button type="button" aria-expanded={choosing} onClick={() => setChoosing(!choosing)} style={{ border: 0, background: 'none', padding: 0, cursor: 'pointer', textAlign: 'left', color: 'inherit' }}>
              <Text tone="secondary">Ranger dans</Text> {spaceLabel(reference, workspace, me.id)} · {detail(workspace)}
            </button>
            {choosing && (
              <ul role="listbox" aria-label="Espaces" style={{ listStyle: 'none', margin: '6px 0 0', padding: 0 }}>
                {writable.map((space) => (
                  <li
                    key={space.code}
                    role="option"
                    aria-selected={space.code === workspace}
                    onClick={() => {
                      setWorkspace(space.code);
                      setChoosing(false);
                    }}
                    style={{ display: 'flex', gap: 8, alignItems: 'center', padding: '6px 4px', cursor: 'pointer' }}
                  >
                    <Icon name={space.private_to ? 'lock' : 'users'} size={16} />
                    <span>{spaceLabel(reference, space.code, me.id)}</span>
                    <Text size="xs" tone="secondary">{space.private_to ? 'moi seul · privé' : `${people(space.code)} personnes`}</Text>
                    {space.code === workspace && <Icon name="check" size={16} />}
                  </li>
                ))}
              </ul>
            )}
          </div>
        )}
        <FileChooser ref={files} multiple onChoose={(chosen) => void send(chosen)} />
        {mobile ? (
          <>
            <FileChooser ref={camera} accept="image/*" capture="environment" onChoose={(chosen) => void send(chosen)} />
            <FileChooser ref={photos} accept="image/*" multiple onChoose={(chosen) => void send(chosen)} />
            {DEVICE_ROWS.map((row) => (
              <button key={row.label} type="button" onClick={() => deviceInputs[row.input].current?.click()} style={SOURCE_ROW}>
                <span style={{ width: 56, height: 56, borderRadius: 12, background: 'var(--surface-control)', display: 'grid', placeItems: 'center', flex: 'none' }}>
                  <Icon name={row.icon} size={24} />
                </span>
                <span>
                  <strong>{row.label}</strong>
                  <br />
                  <Text size="xs" tone="secondary">{row.detail}</Text>
                </span>
              </button>
            ))}
          </>
        ) : (
          <div
            role="button"
            tabIndex={0}
            aria-label="Parcourir les fichiers"
            onClick={() => files.current?.click()}
            onKeyDown={(event) => {
              if (event.key === 'Enter' || event.key === ' ') {
                event.preventDefault();
                files.current?.click();
              }
            }}
            onDragOver={(event) => {
              event.preventDefault();
              setDragging(true);
            }}
            onDragLeave={() => setDragging(false)}
            onDrop={(event) => void drop(event)}
            style={{
              padding: 24,
              borderRadius: 'var(--radius-md)',
              border: `2px dashed ${dragging ? 'var(--accent)' : 'var(--border-strong, var(--border))'}`,
              background: dragging ? 'var(--accent-soft, transparent)' : undefined,
              textAlign: 'center',
              cursor: 'pointer',
            }}
          >
            <Text as="div" weight="semibold">Glissez vos fichiers ici</Text>
            <Text as="div" size="xs" tone="secondary">
              ou <span style={{ textDecoration: 'underline', color: 'var(--accent)' }}>parcourir</span> — PDF, image, tableur, jusqu’à 50 Mo
            </Text>
          </div>
        )}
        {(providers ?? []).map((provider) => {
          const { name, logo } = DRIVE_PROVIDERS[provider];
          return (
            <button
              key={provider}
              type="button"
              aria-label={chat ? `Ajouter depuis ${name}` : `Lier un dossier ${name}`}
              onClick={() => setDrive(provider)}
              style={SOURCE_ROW}
            >
              <span style={{ width: 56, height: 56, borderRadius: 12, background: '#fff', display: 'grid', placeItems: 'center', flex: 'none' }}>
                <img src={logo} alt="" width={35} height={35} />
              </span>
              <span>
                <strong>{name}</strong>
                <br />
                <Text size="xs" tone="secondary">{chat ? 'Choisir un fichier ou un dossier' : 'Lier un dossier'}</Text>
              </span>
            </button>
          );
        })}
        {deposited && (
          <ul aria-label="Dépôts" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 8 }}>
            {entries.map((entry) => (
              <DepositRow key={entry.id} entry={entry} />
            ))}
          </ul>
        )}
        {existingNotice && <p role="status" style={{ margin: 0, fontSize: textSize('xs') }}>{existingNotice}</p>}
        <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
          {deposited && (
            <span style={{ flex: 1, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
              {chat ? 'Les fichiers déjà ajoutés restent dans le fil.' : 'Les dépôts terminés restent.'}
            </span>
          )}
          <span style={{ flex: deposited ? undefined : 1 }} />
          <Button variant={deposited ? 'primary' : 'plain'} onClick={close}>
            {deposited ? 'Terminé' : 'Annuler'}
          </Button>
        </div>
      </div>
      {drive && (
        <DrivePicker
          provider={drive}
          workspace={workspace}
          links={links}
          close={() => setDrive(null)}
          onLinked={linked}
          onJoined={
            onJoined &&
            ((attached, name) => {
              onJoined(attached);
              add(name, 'done');
            })
          }
          onJoining={onJoining}
          conversationId={conversationId}
        />
      )}
    </Modal>
  );
}

function DepositRow({ entry }: { entry: DepositEntry }) {
  return (
    <li style={{ display: 'flex', gap: 10, alignItems: 'flex-start' }}>
      <Icon name={IMAGE_NAME.test(entry.name) ? 'image' : 'file-text'} size={18} />
      <div style={{ flex: 1, minWidth: 0 }}>
        <div>{entry.name}</div>
        {entry.state === 'sending' && (
          <div style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: 12.5, color: 'var(--text-secondary)' }}>
            <span role="progressbar" aria-label={`Envoi de ${entry.name}`} aria-valuenow={entry.progress === null ? undefined : Math.round(entry.progress * 100)} style={{ flex: 1, height: 4, borderRadius: 2, background: 'var(--surface-sunken, #eee)', overflow: 'hidden' }}>
              <span style={{ display: 'block', height: '100%', width: entry.progress === null ? '30%' : `${Math.round(entry.progress * 100)}%`, background: 'var(--accent)' }} />
            </span>
            {entry.progress === null ? 'Transfert…' : `${Math.round(entry.progress * 100)} %`}
          </div>
        )}
        {(entry.error || entry.note) && <div style={{ fontSize: 12.5, color: entry.error ? 'var(--danger)' : 'var(--text-secondary)' }}>{entry.error ?? entry.note}</div>}
      </div>
      {entry.state === 'exists' && <span style={{ fontSize: 12.5, color: 'var(--text-secondary)' }}>déjà là</span>}
      {entry.state === 'failed' && <Icon name="x" size={16} style={{ color: 'var(--danger)' }} />}
      {entry.state === 'done' && <Icon name="check" size={16} style={{ color: 'var(--success, green)' }} />}
    </li>
  );
}
