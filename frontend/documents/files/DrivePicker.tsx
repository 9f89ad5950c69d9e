// Browsing a connected drive to link one of its folders, or (in a conversation) to attach a file or folder.
import { useState } from 'react';
import { failure } from '../../core/api';
import { useNavigation } from '../../core/app';
import { formatDate } from '../../core/dates';
import { attachExternalFile, browseExternal, fileSize, importExternalFolder } from '../../core/files';
import { loadConnections } from '../../core/integrations';
import { useLoad } from '../../frame/errors';
import { Alert, Button, Icon, Modal, Text, textSize } from '../../frame/kit';
import { DRIVE_PLACES, DRIVE_PROVIDERS, driveCrumb, type DriveCrumb, type DriveEntry, type DriveProvider } from './rules';

const ENTRY_ICONS: Record<DriveEntry['kind'], string> = { folder: 'folder', file: 'file', site: 'globe', drive: 'hard-drive' };

export interface LinkedFolder {
  key: string;
  title: string;
  existed?: boolean;
}

export interface DrivePickerProps {
  provider: DriveProvider;
  workspace: string;
  links: readonly string[];
  close: () => void;
  onLinked: (folder: LinkedFolder) => void;
  /** given in a conversation: what was attached */
  onJoined?: (attached: Record<string, unknown>, name: string) => void;
  onJoining?: (change: 1 | -1) => void;
  conversationId?: string | null;
}

export function DrivePicker({ provider, workspace, links, close, onLinked, onJoined, onJoining, conversationId }: DrivePickerProps) {
  const { mobile } = useNavigation();
  const chat = Boolean(onJoined);
  const name = DRIVE_PROVIDERS[provider].name;
  const accounts = useLoad(async () => (await loadConnections()).find((connection) => connection.provider === provider)?.accounts ?? [], [provider]);
  const [account, setAccount] = useState<string | null>(null);
  const chosen = account ?? accounts.data?.[0]?.instance ?? null;
  const places = DRIVE_PLACES[provider];
  const [path, setPath] = useState<DriveCrumb[]>([places[0]!]);
  const current = path[path.length - 1]!;
  const [working, setWorking] = useState(false);
  const [actionFailed, setActionFailed] = useState<string | null>(null);
  const queryKey = JSON.stringify([current.query, chosen]);
  const listing = useLoad(
    async () => {
      if (!accounts.data) return null;
      const answer = await browseExternal<{ items?: DriveEntry[] }>(provider, { ...current.query, ...(chosen ? { account: chosen } : {}) });
      return answer.items ?? [];
    },
    [provider, queryKey, accounts.data],
  );

  const act = async (work: () => Promise<void>) => {
    setWorking(true);
    setActionFailed(null);
    onJoining?.(1);
    try {
      await work();
    } catch (error) {
      setActionFailed(failure(error).message);
    } finally {
      onJoining?.(-1);
      setWorking(false);
    }
  };
  const attach = (entry: { driveId: string; itemId: string; kind: 'file' | 'folder'; name: string }) =>
    act(async () => {
      const attached = await attachExternalFile({ provider, drive_id: entry.driveId, item_id: entry.itemId, kind: entry.kind, conversation: conversationId ?? null, account: chosen });
      onJoined?.(attached, entry.name);
    });
  const linkFolder = () => {
    const folder = current.folder;
    if (!folder) return;
    if (chat) return void attach({ driveId: folder.driveId, itemId: folder.folderId, kind: 'folder', name: current.label });
    void act(async () => {
      onLinked(await importExternalFolder<LinkedFolder>({ provider, drive_id: folder.driveId, folder_id: folder.folderId, workspace, links, account: chosen }));
    });
  };

  let body;
  if (accounts.failed) {
    body = (
      <div role="alert" style={{ display: 'flex', flexDirection: 'column', gap: 8, alignItems: 'flex-start' }}>
        {accounts.failed.message}
        <Button variant="plain" size="sm" onClick={accounts.reload}>
          Recharger les comptes
        </Button>
      </div>
    );
  } else if (listing.failed) {
    body = <Alert onRetry={listing.reload}>{listing.failed.message}</Alert>;
  } else if (!listing.data) {
    body = <p>Chargement…</p>;
  } else if (listing.data.length === 0) {
    body = <p>Ce dossier est vide.</p>;
  } else {
    body = (
      <ul aria-label={current.label} style={{ listStyle: 'none', margin: 0, padding: 0 }}>
        {listing.data.map((entry) => {
          const opens = entry.kind !== 'file';
          const meta = !mobile && (
            <span style={{ marginLeft: 'auto', fontSize: 12.5, color: 'var(--text-secondary)', display: 'inline-flex', gap: 12 }}>
              {entry.modified && <span>{formatDate(entry.modified)}</span>}
              {entry.kind === 'file' && typeof entry.size === 'number' && <span>{fileSize(entry.size, 0)}</span>}
            </span>
          );
          const content = (
            <>
              <Icon name={ENTRY_ICONS[entry.kind]} size={16} />
              <span>{entry.name}</span>
              {meta}
            </>
          );
          const rowStyle = { display: 'flex', alignItems: 'center', gap: 10, width: '100%', padding: '8px 6px', border: 0, background: 'none', textAlign: 'left', cursor: 'pointer', color: 'inherit' } as const;
          return (
            <li key={entry.id}>
              {opens ? (
                <button type="button" style={rowStyle} onClick={() => setPath((list) => [...list, driveCrumb(provider, entry)])}>
                  {content}
                </button>
              ) : chat ? (
                <button
                  type="button"
                  aria-label={`Ajouter ${entry.name} au fil`}
                  disabled={working}
                  style={rowStyle}
                  onClick={() => void attach({ driveId: entry.drive_id ?? '', itemId: entry.id, kind: 'file', name: entry.name })}
                >
                  {content}
                  <Icon name="plus" size={16} />
                </button>
              ) : (
                <div aria-disabled="true" style={{ ...rowStyle, cursor: 'default', opacity: 0.5 }}>
                  {content}
                </div>
              )}
            </li>
          );
        })}
      </ul>
    );
  }

  return (
    <Modal open onClose={() => !working && close()} closeOnBackdrop={!working} title={chat ? `Ajouter depuis ${name}` : `Lier un dossier ${name}`} maxWidth={760}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 12, marginTop: 8, color: 'var(--text-primary)' }}>
        {(accounts.data?.length ?? 0) > 1 && (
          <div role="tablist" aria-label="Compte" style={{ display: 'flex', gap: 6, flexWrap: 'wrap' }}>
            {accounts.data!.map((entry) => (
              <button
                key={entry.instance}
                type="button"
                role="tab"
                aria-selected={entry.instance === chosen}
                onClick={() => {
                  setAccount(entry.instance);
                  setPath([places[0]!]);
                }}
                style={{ padding: '4px 10px', borderRadius: 999, border: `1px solid ${entry.instance === chosen ? 'var(--accent)' : 'var(--border)'}`, background: 'none', cursor: 'pointer' }}
              >
                {entry.label}
              </button>
            ))}
          </div>
        )}
        <div style={{ display: 'flex', flexDirection: mobile ? 'column' : 'row', gap: 12 }}>
          <nav aria-label="Emplacements" style={{ display: 'flex', flexDirection: mobile ? 'row' : 'column', gap: 4, width: mobile ? undefined : 190, flex: 'none' }}>
            {places.map((place) => (
              <Button key={place.label} variant={path[0]!.label === place.label ? 'primary' : 'plain'} size="sm" onClick={() => setPath([place])}>
                {place.label}
              </Button>
            ))}
          </nav>
          <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 8 }}>
            <nav aria-label="Chemin" style={{ display: 'flex', gap: 6, flexWrap: 'wrap', fontSize: textSize('xs') }}>
              {path.map((crumb, index) =>
                index < path.length - 1 ? (
                  <span key={index} style={{ display: 'inline-flex', gap: 6 }}>
                    <button type="button" className="ds-link-button" onClick={() => setPath((list) => list.slice(0, index + 1))} style={{ border: 0, background: 'none', padding: 0, color: 'var(--text-link)', cursor: 'pointer' }}>
                      {crumb.label}
                    </button>
                    ›
                  </span>
                ) : (
                  <strong key={index}>{crumb.label}</strong>
                ),
              )}
            </nav>
            {actionFailed && <Alert>{actionFailed}</Alert>}
            {body}
          </div>
        </div>
        <Text as="p" size="xs" tone="secondary">
          {chat
            ? 'Un fichier est joint au fil. Pour un dossier, seule la liste du premier niveau est jointe ; l’assistant consulte les fichiers avec votre compte branché.'
            : 'Les noms de ce dossier seront visibles de tous ceux qui voient ce document.'}
        </Text>
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 10 }}>
          <Button variant="plain" disabled={working} onClick={close}>
            Fermer
          </Button>
          <Button variant="primary" disabled={!current.folder || working} onClick={linkFolder}>
            {working ? 'Ajout…' : chat ? 'Ajouter ce dossier au fil' : 'Lier ce dossier'}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
