// Starring a document (itself, or only its content), archiving it and the notice an archived one shows.
import { useApp, useNavigation } from '../../core/app';
import { isAwaitingReply } from '../../core/data/conversations';
import { updateNode } from '../../core/data/nodes';
import type { Node } from '../../core/data/records';
import { Button, Icon, Text } from '../../frame/kit';
import './libraryIcons';
import { archiveNode, favoriteOf, pinFavorite } from './keeping';
import { MenuConfirm } from '../rows/menuParts';

export const FAVORITE_COLOR = '#E0A32E';

type ActionRunner = (action: () => Promise<unknown>) => void;

export interface FavoriteModel {
  pinned: boolean;
  ready: boolean;
  pin: () => void;
  archive: () => void;
}

export function useFavorite(node: Pick<Node, 'id'>, reload: () => void, run: ActionRunner, contentOnly = false): FavoriteModel {
  const { me, favorites, favoritesFailed, reloadFavorites } = useApp();
  const entry = favoriteOf(favorites, node.id);
  const pinned = entry !== undefined && entry.content_only === contentOnly;
  const ready = favorites !== null && favoritesFailed === null;
  return {
    pinned,
    ready,
    pin: () => {
      if (!ready) return;
      run(() => pinFavorite(favorites ?? [], me.id, node.id, contentOnly).then(reloadFavorites));
    },
    archive: () => run(() => archiveNode(node.id, favorites, reloadFavorites).then(reload)),
  };
}

export interface FavoriteButtonProps {
  active: boolean;
  toggle: () => void;
  mobile?: boolean;
  compact?: boolean;
  contentOnly?: boolean;
  disabled?: boolean;
}

export function favoriteLabel(active: boolean, contentOnly: boolean): string {
  if (active) return 'Retirer des favoris';
  return contentOnly ? 'Ajouter le contenu aux favoris' : 'Ajouter aux favoris';
}

export function FavoriteButton({ active, toggle, mobile = false, compact = false, contentOnly = false, disabled = false }: FavoriteButtonProps) {
  const size = compact ? (mobile ? 18 : 20) : mobile ? 22 : 26;
  const label = favoriteLabel(active, contentOnly);
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={active}
      disabled={disabled}
      onClick={(event) => {
        event.stopPropagation();
        toggle();
      }}
      style={{
        display: 'inline-grid',
        placeItems: 'center',
        padding: 4,
        border: 0,
        borderRadius: '50%',
        background: 'transparent',
        cursor: disabled ? 'default' : 'pointer',
        opacity: disabled ? 0.5 : 1,
        color: active ? FAVORITE_COLOR : 'var(--icon-default)',
      }}
    >
      <Icon name="star" size={size} filled={active} />
    </button>
  );
}

export interface ArchiveButtonProps {
  archive: () => void;
  block?: boolean;
  awaiting?: boolean;
}

/** "Archiver", or for a conversation that waits for a reply "Abandonner la demande", with its inline confirmation. */
export function ArchiveButton({ archive, block = false, awaiting = false }: ArchiveButtonProps) {
  const { menu, set } = useApp();
  const open = menu === 'archive';
  return (
    <span style={{ position: 'relative', display: block ? 'flex' : 'inline-flex', flexDirection: 'column' }} onClick={(event) => event.stopPropagation()}>
      <Button
        variant="ghost"
        size="sm"
        iconLeft={<Icon name="archive" size={16} />}
        fullWidth={block}
        onClick={() => set({ menu: open ? null : 'archive' })}
      >
        {awaiting ? 'Abandonner la demande' : 'Archiver'}
      </Button>
      {open && (
        <div
          role="group"
          aria-label={awaiting ? 'Abandonner la demande ?' : 'Archiver ?'}
          style={{ position: block ? 'static' : 'absolute', top: '100%', right: 0, zIndex: 30, minWidth: 280, marginTop: 4, background: 'var(--surface-card)', borderRadius: 'var(--radius-md)', boxShadow: 'var(--shadow-float)' }}
        >
          {awaiting ? (
            <div style={{ display: 'flex', flexDirection: 'column', gap: 10, padding: '8px 12px 10px' }}>
              <Text as="div" size="md" weight="bold">Abandonner la demande ? Les passes reprendront à la prochaine échéance.</Text>
              <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
                <Button variant="plain" size="sm" label="Garder la demande en attente" onClick={() => set({ menu: null })}>
                  Non
                </Button>
                <Button
                  variant="danger"
                  size="sm"
                  onClick={() => {
                    set({ menu: null });
                    archive();
                  }}
                >
                  Oui
                </Button>
              </div>
            </div>
          ) : (
            <MenuConfirm
              title="Archiver ?"
              detail=""
              confirmLabel="Archiver"
              busy={false}
              onCancel={() => set({ menu: null })}
              onConfirm={() => {
                set({ menu: null });
                archive();
              }}
            />
          )}
        </div>
      )}
    </span>
  );
}

export interface ArchivedNoticeProps {
  restore?: () => void;
  erase?: () => void;
}

export function ArchivedNotice({ restore, erase }: ArchivedNoticeProps) {
  return (
    <div role="status" style={{ display: 'flex', alignItems: 'center', flexWrap: 'wrap', gap: 10, padding: '10px 14px', borderRadius: 'var(--radius-md)', background: 'var(--surface-sunken, var(--accent-tonal))' }}>
      <Icon name="archive" size={18} />
      <span style={{ flex: '1 1 auto' }}>
        <strong>Archivé</strong> — hors des listes, et l’assistant ne le lit plus.
      </span>
      {restore && (
        <Button variant="ghost" size="sm" onClick={restore}>
          Restaurer
        </Button>
      )}
      {erase && (
        <Button variant="ghost" size="sm" onClick={erase} style={{ color: 'var(--danger)' }}>
          Supprimer définitivement
        </Button>
      )}
    </div>
  );
}

export interface DocumentKeepingProps {
  node: Node;
  editable: boolean;
  reload: () => void;
  run: ActionRunner;
  /** opens the definitive deletion of an archived document */
  erase?: () => void;
}

/** The star and archive button of a live document; the archived notice of an archived one. */
export function DocumentKeeping({ node, editable, reload, run, erase }: DocumentKeepingProps) {
  const { mobile } = useNavigation();
  const favorite = useFavorite(node, reload, run);
  if (node.archived) {
    return <ArchivedNotice restore={editable ? () => run(() => updateNode(node.id, { archived: false }).then(reload)) : undefined} erase={erase} />;
  }
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 8, justifyContent: 'flex-end' }}>
      <FavoriteButton active={favorite.pinned} toggle={favorite.pin} mobile={mobile} disabled={!favorite.ready} />
      {editable && <ArchiveButton archive={favorite.archive} awaiting={isAwaitingReply(node)} />}
    </div>
  );
}
