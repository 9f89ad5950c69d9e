// "Publications": the company's switch for public links, and every live publication by audience.
import { useState } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { formatLongDate } from '../../core/dates';
import { listPublications, publicationAddress, publicationsEnabled, setPublicLinks, unpublish, type PublicationLine } from '../../core/data/publications';
import { isPrivateSpaceCode, spaceDotColor, spaceLabel } from '../../core/rules';
import { openUrl } from '../../core/shell';
import { PublicationFolderIcon } from '../../documents/publishing/publication';
import { useAction, useLoad } from '../../frame/errors';
import { ActionMenu, Alert, ConfirmDialog, Eyebrow, Icon, Row, Section, SpacePill, Text } from '../../frame/kit';
import { ToolSwitch } from '../tools/kit';

export const PUBLICATION_FOLDER_LABELS = { public: 'Public', company: 'Tous les collaborateurs', workspace: 'Espaces de travail' } as const;
type Folder = keyof typeof PUBLICATION_FOLDER_LABELS;
const FOLDERS = Object.keys(PUBLICATION_FOLDER_LABELS) as Folder[];

/** A line's audience; anything but `public` and `company` is kept to its workspace. */
export function folderOf(line: Pick<PublicationLine, 'folder'>): Folder {
  return line.folder === 'public' || line.folder === 'company' ? line.folder : 'workspace';
}

export default function PublicationsAdmin() {
  const list = useLoad(() => listPublications(), []);
  return (
    <>
      <PublicLinks reloadList={list.reload} />
      <Section label="En ligne" gap={0}>
        {list.failed && <Alert onRetry={list.reload}>{list.failed.message}</Alert>}
        {list.data && <Online lines={list.data.lines} hidden={list.data.hidden} reload={list.reload} />}
      </Section>
    </>
  );
}

function PublicLinks({ reloadList }: { reloadList: () => void }) {
  const { reference, refresh } = useSession();
  const on = publicationsEnabled(reference);
  const [asking, setAsking] = useState(false);
  const action = useAction();
  const apply = (value: boolean) =>
    action.run(async () => {
      await setPublicLinks(value);
      refresh();
      if (!value) reloadList();
    });
  return (
    <Section label="Liens publics" gap={0}>
      <Row
        leading={<Icon name="globe" size={18} tile tileSize={34} />}
        title="Autoriser les liens publics"
        subtitle="pour toute l’entreprise"
        trailing={
          <ToolSwitch
            on={on}
            disabled={action.busy}
            label={`${on ? 'Couper' : 'Autoriser'} les liens publics pour toute l’entreprise`}
            onChange={(next) => (next ? apply(true) : setAsking(true))}
          />
        }
      />
      {action.failed && <Alert>{action.failed.message}</Alert>}
      <ConfirmDialog
        open={asking}
        onClose={() => setAsking(false)}
        danger
        title="Couper les liens publics ?"
        confirmLabel="Couper et supprimer"
        onConfirm={() => {
          setAsking(false);
          apply(false);
        }}
      >
        Toutes les publications publiques seront supprimées définitivement.
      </ConfirmDialog>
    </Section>
  );
}

function Online({ lines, hidden, reload }: { lines: PublicationLine[]; hidden: string[]; reload: () => void }) {
  const { reference, me } = useSession();
  if (lines.length === 0 && hidden.length === 0) return <Text as="p" tone="secondary">Rien n’est en ligne.</Text>;
  return (
    <>
      {FOLDERS.map((folder) => {
        const own = lines.filter((line) => folderOf(line) === folder);
        const locked = folder === 'workspace' ? hidden : [];
        if (own.length === 0 && locked.length === 0) return null;
        return (
          <div key={folder} role="group" aria-label={PUBLICATION_FOLDER_LABELS[folder]} style={{ display: 'flex', flexDirection: 'column', paddingTop: 12 }}>
            <Eyebrow style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
              <PublicationFolderIcon folder={folder} size={14} />
              {PUBLICATION_FOLDER_LABELS[folder]}
            </Eyebrow>
            {own.map((line) => (
              <PublicationRow key={line.path} line={line} reload={reload} />
            ))}
            {locked.map((code) => (
              <Row key={code} leading={<Icon name="lock" size={18} tile tileSize={34} />} title={spaceLabel(reference, code, me.id)} subtitle="Vous n’êtes pas membre" />
            ))}
          </div>
        );
      })}
    </>
  );
}

export function PublicationRow({ line, reload }: { line: PublicationLine; reload: () => void }) {
  const { reference, me } = useSession();
  const { go } = useNavigation();
  const removing = useAction();
  const title = line.document?.title ?? line.path;
  const type = reference.types.find((entry) => entry.type === line.document?.type);
  const publisher = reference.users.find((user) => user.id === line.published_by)?.name ?? 'Un compte désactivé';
  const opening = useAction();
  return (
    <>
      <Row
        leading={<Icon name={type?.icon ?? 'file-text'} size={18} tile tileSize={34} />}
        title={title}
        subtitle={
          <span>
            {publisher} · {line.workspace ? <SpacePill bare private={isPrivateSpaceCode(reference, line.workspace)} dot={spaceDotColor(line.workspace)}>{spaceLabel(reference, line.workspace, me.id)}</SpacePill> : null} ·{' '}
            {line.ends_at ? `jusqu’au ${formatLongDate(line.ends_at)}` : 'sans fin'}
          </span>
        }
        trailing={
          <ActionMenu
            label={`Actions pour « ${title} »`}
            groups={[
              {
                items: [
                  ...(line.document ? [{ label: 'Voir le document', onClick: () => go({ screen: 'fiche', key: line.document!.key }) }] : []),
                  { label: 'Voir la publication', onClick: () => opening.run(async () => openUrl(publicationAddress(line.path))) },
                  {
                    label: <Text tone="danger">Retirer la publication</Text>,
                    onClick: () =>
                      removing.run(async () => {
                        await unpublish(line.path);
                        reload();
                      }),
                  },
                ],
              },
            ]}
          />
        }
      />
      {(removing.failed ?? opening.failed) && <Alert>{(removing.failed ?? opening.failed)!.message}</Alert>}
    </>
  );
}
