// Publishing a document: the header action, the banner of a published document, the dialog that publishes
// or changes a publication and the panel that shows its public address.
import { useState } from 'react';
import { useApp, useSession, useNavigation } from '../../core/app';
import { useCopy } from '../../core/useCopy';

export { useCopy, COPY_RESULT_MS, type CopyResult } from '../../core/useCopy';
import { formatLongDate } from '../../core/dates';
import { PUBLIC_LINK_REFUSED, publicationAddress, publicationsEnabled, publish, unpublish } from '../../core/data/publications';
import type { Node, NodeType, Publication } from '../../core/data/records';
import { canEditNode, spaceLabel } from '../../core/rules';
import { useAction } from '../../frame/errors';
import { Alert, Button, Dot, Icon, Modal, textSize } from '../../frame/kit';
import type { NodeData } from '../page/nodeData';

export const PUBLICATION_FOLDERS = ['workspace', 'company', 'public'] as const;
export type PublicationFolder = (typeof PUBLICATION_FOLDERS)[number];

/** Lifetimes offered, in days; null publishes without end. */
export const PUBLICATION_DURATIONS = [1, 7, 30, null] as const;
export type PublicationDuration = (typeof PUBLICATION_DURATIONS)[number];

export type Publishing = 'publish' | 'edit' | 'view' | null;

export function audienceLabel(folder: string | null, space: string): string {
  if (folder === 'public') return 'Public';
  if (folder === 'company') return 'Tous les collaborateurs';
  return `Espace « ${space} »`;
}

export function daysLabel(days: PublicationDuration): string {
  if (days === null) return 'Sans fin';
  return `${days} ${days === 1 ? 'jour' : 'jours'}`;
}

const DAY_MS = 86_400_000;

/** The offered duration a publication was made with; a length none of them has counts as a week. */
export function publicationDays(publication: Pick<Publication, 'published_at' | 'ends_at'>): PublicationDuration {
  if (!publication.ends_at) return null;
  const days = Math.round((Date.parse(publication.ends_at) - Date.parse(publication.published_at)) / DAY_MS);
  return days === 1 || days === 30 ? days : 7;
}

export function PublicationFolderIcon({ folder, size = 16 }: { folder: string | null; size?: number }) {
  if (folder === 'public') return <Icon name="globe" size={size} />;
  if (folder === 'company') return <Icon name="building-2" size={size} />;
  return (
    <span style={{ width: size, height: size, display: 'inline-flex', alignItems: 'center', justifyContent: 'center' }}>
      <Dot color="var(--space-shared)" size={size / 2} />
    </span>
  );
}

function usePublishing(): [Publishing, (publishing: Publishing) => void] {
  const { publishing, set } = useApp();
  return [publishing as Publishing, (next) => set({ publishing: next })];
}

/** "Publier" in the document's header, for an editor of a live, publishable, unpublished document. */
export function PublishButton({ node, type, publication }: { node: Node; type: NodeType | undefined; publication: Publication | null }) {
  const { reference, me } = useSession();
  const [, setPublishing] = usePublishing();
  if (type?.behaviors?.publishable !== true || node.archived || publication || !canEditNode(reference, node, me.id)) return null;
  return (
    <Button variant="plain" size="sm" iconLeft={<Icon name="globe" size={16} />} onClick={() => setPublishing('publish')}>
      Publier
    </Button>
  );
}

function bannerWords(folder: string | null, space: string): [string, string] {
  if (folder === 'public') return ['Publiée sur Internet', 'pour tout le monde'];
  if (folder === 'company') return ['Publiée', 'pour tous les collaborateurs'];
  return ['Publiée', `pour l’espace « ${space} »`];
}

function useSpaceLabel(code: string): string {
  const { reference, me } = useSession();
  return spaceLabel(reference, code, me.id);
}

export function PublicationBanner({ publication, space }: { publication: Publication; space: string }) {
  const { mobile } = useNavigation();
  const [, setPublishing] = usePublishing();
  const [strong, rest] = bannerWords(publication.folder, space);
  return (
    <div
      role="status"
      style={{
        display: 'flex',
        flexDirection: mobile ? 'column' : 'row',
        alignItems: mobile ? 'flex-start' : 'center',
        gap: 10,
        padding: '10px 14px',
        borderRadius: 'var(--radius-md)',
        background: 'var(--warning-bg, #fff4e0)',
        color: 'var(--warning-text, #7a4b00)',
      }}
    >
      <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8, flex: 1 }}>
        <PublicationFolderIcon folder={publication.folder} />
        <span>
          <strong>{strong}</strong> {rest}
          {publication.ends_at ? `, jusqu’au ${formatLongDate(publication.ends_at)}` : ''}
        </span>
      </span>
      <Button variant="ghost" size="sm" onClick={() => setPublishing('view')}>
        Voir
      </Button>
    </div>
  );
}

function Choice({ selected, onSelect, children, pill = false }: { selected: boolean; onSelect: () => void; children: React.ReactNode; pill?: boolean }) {
  return (
    <label
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        gap: 8,
        padding: pill ? '6px 12px' : '8px 10px',
        borderRadius: pill ? 999 : 'var(--radius-md)',
        border: `1px solid ${selected ? 'var(--accent)' : 'var(--border)'}`,
        cursor: 'pointer',
        color: 'var(--text-primary)',
      }}
    >
      <input type="radio" checked={selected} onChange={onSelect} style={pill ? { position: 'absolute', opacity: 0, width: 1, height: 1 } : undefined} />
      {children}
    </label>
  );
}

export function PublishDialog({ node, publication, reload, close }: { node: Node; publication: Publication | null; reload: () => void; close: () => void }) {
  const { reference } = useSession();
  const { mobile } = useNavigation();
  const [, setPublishing] = usePublishing();
  const space = useSpaceLabel(node.workspace);
  const folders = PUBLICATION_FOLDERS.filter((folder) => folder !== 'public' || publicationsEnabled(reference));
  const initialFolder = folders.find((folder) => folder === publication?.folder) ?? 'workspace';
  const [folder, setFolder] = useState<PublicationFolder>(initialFolder);
  const [days, setDays] = useState<PublicationDuration>(publication ? publicationDays(publication) : 7);
  const action = useAction();
  const main = publication ? 'Republier' : 'Publier';
  const submit = () =>
    action.run(async () => {
      await publish(node.id, folder, days);
      reload();
      setPublishing('view');
    });
  const buttons = [
    <Button key="cancel" variant="plain" fullWidth={mobile} disabled={action.busy} onClick={close}>
      Annuler
    </Button>,
    <Button key="main" variant="primary" fullWidth={mobile} disabled={action.busy} onClick={submit}>
      {main}
    </Button>,
  ];
  return (
    <Modal open onClose={close} title={publication ? 'Modifier la publication' : 'Publier'} maxWidth={440} actions={mobile ? [...buttons].reverse() : buttons}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 16, marginTop: 6 }}>
        {action.failed && <Alert>{action.failed.message}</Alert>}
        <fieldset role="radiogroup" aria-label="Accès" style={{ border: 0, padding: 0, margin: 0, display: 'flex', flexDirection: 'column', gap: 6 }}>
          <legend style={{ fontWeight: 600, color: 'var(--text-primary)', marginBottom: 6 }}>Accès</legend>
          {folders.map((choice) => (
            <Choice key={choice} selected={folder === choice} onSelect={() => setFolder(choice)}>
              <PublicationFolderIcon folder={choice} />
              {audienceLabel(choice, space)}
            </Choice>
          ))}
        </fieldset>
        <fieldset role="radiogroup" aria-label="Durée" style={{ border: 0, padding: 0, margin: 0, display: 'flex', flexWrap: 'wrap', gap: 6 }}>
          <legend style={{ fontWeight: 600, color: 'var(--text-primary)', marginBottom: 6 }}>Durée</legend>
          {PUBLICATION_DURATIONS.map((choice) => (
            <Choice key={String(choice)} pill selected={days === choice} onSelect={() => setDays(choice)}>
              {daysLabel(choice)}
            </Choice>
          ))}
        </fieldset>
      </div>
    </Modal>
  );
}

/** The address to show; a path the helper refuses shows nothing rather than an address that leaves /pub/. */
function safeAddress(path: string): string | null {
  try {
    return publicationAddress(path);
  } catch {
    return null;
  }
}

export function PublicationPanel({ publication, space, editable, reload, close }: { publication: Publication; space: string; editable: boolean; reload: () => void; close: () => void }) {
  const [, setPublishing] = usePublishing();
  const { result, copy } = useCopy();
  const action = useAction();
  const address = safeAddress(publication.path);
  const row = (label: string, value: React.ReactNode) => (
    <div style={{ display: 'flex', gap: 12, alignItems: 'center' }}>
      <span style={{ width: 140, color: 'var(--text-secondary)' }}>{label}</span>
      <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6, color: 'var(--text-primary)' }}>{value}</span>
    </div>
  );
  return (
    <Modal open onClose={close} title="Publiée" maxWidth={520}>
      <div style={{ position: 'absolute', top: 20, right: 20 }}>
        <Button variant="plain" size="sm" onClick={close}>
          Fermer
        </Button>
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 14, marginTop: 6 }}>
        {action.failed && <Alert>{action.failed.message}</Alert>}
        {address ? (
          <div style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '6px 6px 6px 12px', borderRadius: 999, background: 'var(--surface-sunken, #f3f1ee)' }}>
            <Icon name="link" size={16} />
            <code style={{ flex: 1, minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', fontSize: textSize('xs') }}>{address}</code>
            <Button variant="plain" size="sm" iconLeft={result === 'copied' ? <Icon name="check" size={16} /> : undefined} onClick={() => void copy(address)}>
              {result === 'copied' ? 'Copié' : result === 'failed' ? 'La copie a échoué' : 'Copier'}
            </Button>
          </div>
        ) : (
          <Alert>{PUBLIC_LINK_REFUSED}</Alert>
        )}
        {row(
          'Accès',
          <>
            <PublicationFolderIcon folder={publication.folder} />
            {audienceLabel(publication.folder, space)}
          </>,
        )}
        {publication.ends_at ? row('Publiée jusqu’au', formatLongDate(publication.ends_at)) : row('Publiée', 'Sans fin')}
      </div>
      {editable && (
        <div style={{ display: 'flex', gap: 10, marginTop: 24 }}>
          <Button
            variant="plain"
            disabled={action.busy}
            iconLeft={<Icon name="unlink" size={16} />}
            onClick={() =>
              action.run(async () => {
                await unpublish(publication.path);
                reload();
                close();
              })
            }
          >
            Retirer la publication
          </Button>
          <span style={{ flex: 1 }} />
          <Button variant="primary" disabled={action.busy} onClick={() => setPublishing('edit')}>
            Modifier
          </Button>
        </div>
      )}
    </Modal>
  );
}

/** The top of a document's view: its banner when published, and the dialog the header action opened. */
export function PublicationArea({ data, editable, reload }: { data: NodeData; editable: boolean; reload: () => void }) {
  const [publishing, setPublishing] = usePublishing();
  const { node, publication } = data;
  const space = useSpaceLabel(node.workspace);
  const close = () => setPublishing(null);
  return (
    <>
      {publication && <PublicationBanner publication={publication} space={space} />}
      {publishing === 'view' && publication && <PublicationPanel publication={publication} space={space} editable={editable} reload={reload} close={close} />}
      {(publishing === 'publish' || publishing === 'edit') && editable && (
        <PublishDialog node={node} publication={publishing === 'edit' ? publication : null} reload={reload} close={close} />
      )}
    </>
  );
}
