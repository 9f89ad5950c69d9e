// The action menu of a document row: open, download, print, change status, kind or workspace, copy a link,
// remove the link from the document that lists it, archive it or erase it for good. Its root entries are one
// list, so that later actions join it as entries.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { autoUpdate, detectOverflow, shift, size, useFloating, type ComputePositionConfig, type Middleware } from '@floating-ui/react-dom';
import { failure } from '../../core/api';
import { useApp } from '../../core/app';
import { copyText } from '../../core/copy';
import { isAwaitingReply } from '../../core/data/conversations';
import { moveNode, nodeByKey, updateNode } from '../../core/data/nodes';
import type { Node, NodeType, ReferenceData, Relation, User, Workspace } from '../../core/data/records';
import { unlinkNodes } from '../../core/data/relations';
import {
  automationStatusOptions,
  canEditNode,
  canWriteSpace,
  isPrivateSpace,
  kindLabel,
  spaceDotColor,
  spaceLabel,
  spaceUsers,
  statusOf,
  typeKinds,
  typeSchema,
  typeStatuses,
  writableSpaces,
  type StatusOption,
} from '../../core/rules';
import { documentRoute, type Route } from '../../core/router';
import { Alert, Dot, Icon, PhaseDot, pointAt } from '../../frame/kit';
import '../icons';
import '../library/libraryIcons';
import { MenuConfirm, MenuHeader, MenuItem, type MenuItemProps } from './menuParts';
import { downloadBody, downloadFile } from './downloads';
import { EraseDialog } from '../library/EraseDialog';
import { archiveNode, canErase } from '../library/keeping';
import { swallowLongTouchLift } from './longTouch';
import { openDocument } from './openDocument';
import { TaskGestures } from '../tasks/TaskGestures';
import { canPrint, downloadEntries, nodeLink, storedFileName, type DownloadEntry, type RowInput, type RowNode } from './rows';

export const MENU_WIDTH = 318;
const EDGE = 8;
/** The menu's top never goes lower than this above the window's bottom, so that its entries fit below. */
const ROOM_BELOW = 500;

export interface Anchor {
  x: number;
  y: number;
}

/** The menu's top between `EDGE` below the window's top and `ROOM_BELOW` above its bottom, so that its entries fit below. */
const roomBelow: Middleware = {
  name: 'roomBelow',
  async fn(state) {
    const overflow = await detectOverflow(state);
    const windowBottom = state.y + state.rects.floating.height - overflow.bottom;
    return { y: Math.max(EDGE, Math.min(state.y, windowBottom - ROOM_BELOW)) };
  },
};

/**
 * Where the desktop menu goes: at the anchor, moved left to stay 8 pixels inside the window (by its own width,
 * which its entries may make more than `MENU_WIDTH`), its top kept with room below, its height that room.
 */
export const MENU_PLACEMENT = {
  strategy: 'fixed',
  placement: 'bottom-start',
  middleware: [
    shift({ padding: EDGE }),
    roomBelow,
    size({
      padding: EDGE,
      apply: ({ availableHeight, elements }) => {
        elements.floating.style.maxHeight = `${Math.max(0, availableHeight)}px`;
      },
    }),
  ],
} satisfies Partial<ComputePositionConfig>;

export type MenuView = 'root' | 'download' | 'status' | 'kind' | 'workspace' | 'unlink' | 'archive';

const VIEW_TITLES: Record<Exclude<MenuView, 'root' | 'archive'>, string> = {
  download: 'Télécharger',
  status: 'Modifier le statut',
  kind: 'Modifier la nature',
  workspace: 'Déplacer vers',
  unlink: 'Retirer le lien',
};

/** Archiving a conversation that waits for a reply abandons the request. */
const archiveLabel = (menu: MenuModel) => (menu.awaiting ? 'Abandonner la demande' : 'Archiver');

function viewTitle(view: Exclude<MenuView, 'root'>, menu: MenuModel): string {
  return view === 'archive' ? archiveLabel(menu) : VIEW_TITLES[view];
}

/** What the menu knows of its row once the fresh copy (or the relation's copy meanwhile) is in. */
export interface MenuModel {
  row: RowNode;
  parent: RowInput | undefined;
  relation: Relation;
  type: NodeType | undefined;
  reference: ReferenceData;
  me: User;
  standalone: boolean;
  taskGestures: boolean;
  editable: boolean;
  writable: boolean;
  mayUnlink: boolean;
  linkRemovable: boolean;
  awaiting: boolean;
  erasable: boolean;
  statuses: StatusOption[];
  kinds: ReturnType<typeof typeKinds>;
  targets: Workspace[];
  downloads: DownloadEntry[];
  printable: boolean;
}

export interface MenuActions {
  run: (action: () => Promise<void> | void, after?: 'reload' | 'close' | 'stay') => void;
  view: (view: MenuView) => void;
  go: (route: Route) => void;
  open: (() => void) | undefined;
  reload: () => void;
  erase: () => void;
}

type Section = 'gestures' | 'open' | 'change' | 'link' | 'remove';

export interface RootEntry {
  id: string;
  section: Section;
  shown: (menu: MenuModel) => boolean;
  item: (menu: MenuModel, actions: MenuActions) => MenuItemProps;
}

const isTaskWithGestures = (menu: MenuModel) => menu.taskGestures && menu.row.type === 'task';
const hasChoices = (menu: MenuModel) => menu.statuses.length > 0 || menu.kinds.length > 0 || menu.targets.length > 1;

/** The root view's entries, in order; sections are separated by a rule. */
export const ROOT_ENTRIES: readonly RootEntry[] = [
  {
    id: 'open',
    section: 'open',
    shown: () => true,
    item: (menu, actions) => ({
      icon: <Icon name="scan-eye" size={18} />,
      label: isTaskWithGestures(menu) ? 'Ouvrir la tâche' : 'Ouvrir',
      onClick: () =>
        actions.run(() => (isTaskWithGestures(menu) && actions.open ? actions.open() : openDocument(menu.row, actions.go)), 'close'),
    }),
  },
  {
    id: 'download',
    section: 'open',
    shown: (menu) => menu.downloads.length > 0,
    item: (_, actions) => ({ icon: <Icon name="download" size={18} />, label: 'Télécharger…', disclosure: true, onClick: () => actions.view('download') }),
  },
  {
    id: 'print',
    section: 'open',
    shown: (menu) => menu.printable,
    item: (menu, actions) => ({
      icon: <Icon name="printer" size={18} />,
      label: 'Imprimer ou enregistrer en PDF',
      onClick: () => actions.run(() => actions.go(documentRoute(menu.row, 'print')), 'close'),
    }),
  },
  {
    id: 'status',
    section: 'change',
    shown: (menu) => !menu.taskGestures && menu.statuses.length > 0,
    item: (menu, actions) => ({
      icon: <Icon name="circle-dot" size={18} />,
      label: 'Modifier le statut…',
      trailing: menu.row.status ? statusOf(menu.type, menu.row.status).label : undefined,
      disclosure: true,
      disabled: !menu.writable,
      onClick: () => actions.view('status'),
    }),
  },
  {
    id: 'kind',
    section: 'change',
    shown: (menu) => menu.kinds.length > 0,
    item: (menu, actions) => ({
      icon: <Icon name="tag" size={18} />,
      label: 'Modifier la nature…',
      trailing: kindLabel(menu.type, menu.row.kind) || 'Sans nature',
      disclosure: true,
      disabled: !menu.editable,
      onClick: () => actions.view('kind'),
    }),
  },
  {
    id: 'workspace',
    section: 'change',
    shown: (menu) => !menu.taskGestures && menu.targets.length > 1,
    item: (menu, actions) => ({
      icon: <Icon name="folder-input" size={18} />,
      label: 'Déplacer vers…',
      trailing: spaceLabel(menu.reference, menu.row.workspace, menu.me.id),
      disclosure: true,
      disabled: !menu.editable,
      onClick: () => actions.view('workspace'),
    }),
  },
  {
    id: 'copy-link',
    section: 'link',
    shown: (menu) => !menu.taskGestures,
    item: (menu, actions) => ({
      icon: <Icon name="link" size={18} />,
      label: 'Copier le lien',
      onClick: () => actions.run(() => copyText(nodeLink(menu.row)), 'close'),
    }),
  },
  {
    id: 'unlink',
    section: 'remove',
    shown: (menu) => !menu.standalone && menu.linkRemovable,
    item: (menu, actions) => ({
      icon: <Icon name="unlink" size={18} />,
      label: `Retirer de « ${menu.parent?.title ?? ''} »`,
      disabled: !menu.mayUnlink,
      onClick: () => actions.view('unlink'),
    }),
  },
  {
    id: 'erase',
    section: 'remove',
    shown: (menu) => menu.row.archived === true && menu.erasable,
    item: (_, actions) => ({ icon: <Icon name="trash" size={18} />, label: 'Supprimer définitivement', danger: true, onClick: actions.erase }),
  },
  {
    // An archived document has nothing left to archive.
    id: 'archive',
    section: 'remove',
    shown: (menu) => menu.row.archived !== true,
    item: (menu, actions) => ({
      icon: <Icon name="archive" size={18} />,
      label: archiveLabel(menu),
      danger: true,
      disabled: !menu.editable,
      onClick: () => actions.view('archive'),
    }),
  },
];

/** A pending request that an automation created, listed under that automation, stays linked to it. */
function linkRemovable(row: RowNode, parent: RowInput | undefined): boolean {
  if (!parent) return false;
  const rowAwaits = isAwaitingReply({ ...row, archived: row.archived ?? false });
  if (rowAwaits && row.content_json?.automation_id === parent.id) return false;
  const parentAwaits = isAwaitingReply({ ...parent, archived: 'archived' in parent ? (parent.archived ?? false) : false });
  return !(parentAwaits && parent.content_json?.automation_id === row.id);
}

export function menuModel(input: {
  row: RowNode;
  parent: RowInput | undefined;
  relation: Relation;
  reference: ReferenceData;
  me: User;
  standalone: boolean;
  taskGestures: boolean;
  native?: boolean;
}): MenuModel {
  const { row, parent, reference, me } = input;
  const type = reference.types.find((candidate) => candidate.type === row.type);
  const writable = canWriteSpace(reference, me.id, row.workspace);
  const editable = canEditNode(reference, { run_as: row.run_as ?? null, workspace: row.workspace }, me.id);
  return {
    ...input,
    type,
    editable,
    writable,
    mayUnlink: writable || (parent ? canWriteSpace(reference, me.id, parent.workspace) : false),
    linkRemovable: linkRemovable(row, parent),
    awaiting: isAwaitingReply({ ...row, archived: row.archived ?? false }),
    erasable: canErase({ type: row.type, workspace: row.workspace, run_as: row.run_as ?? null }, me.role, editable),
    statuses: typeStatuses(type).length > 0 ? automationStatusOptions(reference, type, { status: row.status, run_as: row.run_as ?? null }, me.id) : [],
    kinds: typeKinds(type),
    targets: writableSpaces(reference, me.id),
    downloads: downloadEntries(row),
    printable: canPrint(row, input.native),
  };
}

/** The sentence under the header when the row may not be changed. */
function readOnlyNote(menu: MenuModel): string | undefined {
  if (menu.editable) return undefined;
  if (menu.writable) return 'Seul celui au nom de qui elle s’exécute peut la modifier.';
  return `Vous n’avez que la lecture dans « ${spaceLabel(menu.reference, menu.row.workspace, menu.me.id)} ».`;
}

export interface NodeRowMenuProps {
  node: RowInput;
  relation: Relation;
  reference: ReferenceData;
  anchor: Anchor;
  reload: () => void;
  standalone: boolean;
  taskGestures?: boolean;
  open?: () => void;
  close: () => void;
  /** When the long touch that opened the menu fired (ms since the epoch): its lift chooses nothing. */
  longTouchAt?: number;
}

const ENABLED_ITEMS = '[role="menuitem"]:not([disabled])';

export function NodeRowMenu({ node, relation, reference, anchor, reload, standalone, taskGestures = false, open, close, longTouchAt = 0 }: NodeRowMenuProps) {
  const app = useApp();
  const { me, mobile, go, favorites, reloadFavorites } = app;
  const [fresh, setFresh] = useState<Node | null>(null);
  const [view, setView] = useState<MenuView>('root');
  const [busy, setBusy] = useState(false);
  const [erasing, setErasing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [hint, setHint] = useState<string | null>(null);
  // The desktop menu is as wide as its entries: placed again whenever its size changes.
  const point = useMemo(() => pointAt(anchor), [anchor.x, anchor.y]);
  const { refs, x, y } = useFloating({ ...MENU_PLACEMENT, elements: { reference: mobile ? null : point }, whileElementsMounted: autoUpdate });
  const menuRef = refs.floating;
  const pressedOutside = useRef(false);
  // A click with no press on the layer since it opened is the lift of the touch that opened it.
  const pressedInLayer = useRef(false);

  const other = relation.other as RowNode;
  useEffect(() => {
    let live = true;
    nodeByKey(other.key).then(
      (found) => live && setFresh(found),
      (cause: unknown) => live && setError(failure(cause).message),
    );
    return () => {
      live = false;
    };
  }, [other.key]);

  const row: RowNode = fresh ? { ...fresh, content_json: fresh.content_json ?? null } : other;
  const parent = standalone ? undefined : node;
  const menu = menuModel({ row, parent, relation, reference, me, standalone, taskGestures });

  useLayoutEffect(() => {
    const root = menuRef.current;
    if (!root) return;
    const first = root.querySelector<HTMLElement>(ENABLED_ITEMS) ?? root.querySelector<HTMLElement>('button:not([disabled])');
    first?.focus({ preventScroll: true });
    setHint(null);
  }, [view]);

  // A second click before the first one's render must not write twice.
  const running = useRef(false);
  const run: MenuActions['run'] = (action, after = 'reload') => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    Promise.resolve()
      .then(action)
      .then(
        () => {
          running.current = false;
          setBusy(false);
          if (after === 'reload') reload();
          if (after !== 'stay') close();
        },
        (cause: unknown) => {
          running.current = false;
          setBusy(false);
          setError(failure(cause).message);
        },
      );
  };
  const actions: MenuActions = { run, view: setView, go, open, reload, erase: () => setErasing(true) };
  const archive = () => run(() => archiveNode(row.id, favorites, reloadFavorites));

  const onKeyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    const items = Array.from(menuRef.current?.querySelectorAll<HTMLElement>(ENABLED_ITEMS) ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const focusAt = (index: number) => items[(index + items.length) % items.length]?.focus();
    switch (event.key) {
      case 'Escape':
        if (view === 'root') close();
        else setView('root');
        break;
      case 'ArrowLeft':
        if (view === 'root') return;
        setView('root');
        break;
      case 'ArrowDown':
        focusAt(at + 1);
        break;
      case 'ArrowUp':
        focusAt(at < 0 ? -1 : at - 1);
        break;
      case 'Home':
        focusAt(0);
        break;
      case 'End':
        focusAt(-1);
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  };

  if (erasing) {
    return (
      <EraseDialog
        documentId={row.id}
        close={close}
        erased={() => {
          reload();
          close();
        }}
      />
    );
  }

  const sheet = mobile;
  const note = view === 'root' ? readOnlyNote(menu) : undefined;
  const headerLine = [kindLabel(menu.type, row.kind), spaceLabel(reference, row.workspace, me.id)].filter(Boolean).join(' · ');

  return createPortal(
    <div
      data-row-menu-layer=""
      onClickCapture={swallowLongTouchLift(() => (pressedInLayer.current ? 0 : longTouchAt))}
      onPointerDownCapture={() => {
        pressedInLayer.current = true;
      }}
      onPointerDown={(event) => {
        if (menuRef.current?.contains(event.target as globalThis.Node)) return;
        if (event.pointerType === 'mouse') close();
        else pressedOutside.current = true;
      }}
      onClick={(event) => {
        if (menuRef.current?.contains(event.target as globalThis.Node)) return;
        if (pressedOutside.current) close();
        pressedOutside.current = false;
      }}
      onContextMenu={(event) => event.preventDefault()}
      style={{ position: 'fixed', inset: 0, zIndex: 60, background: sheet ? 'var(--scrim, rgba(0, 0, 0, .32))' : 'transparent' }}
    >
      <div
        ref={refs.setFloating}
        role="menu"
        // Focusable, so that a click on its text keeps the keys (Escape, arrows) in the menu.
        tabIndex={-1}
        aria-label={`Actions pour ${row.title}`}
        aria-busy={busy}
        onKeyDown={onKeyDown}
        style={{
          position: 'fixed',
          overflowY: 'auto',
          outline: 'none',
          background: 'var(--surface-card)',
          border: 'var(--hairline)',
          boxShadow: 'var(--shadow-card)',
          padding: 6,
          ...(sheet
            ? {
                left: EDGE,
                right: EDGE,
                bottom: EDGE,
                maxHeight: 'calc(88dvh - env(safe-area-inset-bottom))',
                borderRadius: 'var(--radius-lg)',
              }
            : {
                // Unrounded: a menu as wide as its entries has a fractional width, and rounding its left edge
                // to the pixel could push its right edge past the margin.
                left: x,
                top: y,
                width: 'max-content',
                minWidth: MENU_WIDTH,
                maxWidth: `calc(100vw - ${2 * EDGE}px)`,
                borderRadius: 'var(--radius-md)',
              }),
        }}
      >
        {sheet && <div aria-hidden="true" style={{ width: 36, height: 4, margin: '4px auto 8px', borderRadius: 2, background: 'var(--border-strong)' }} />}
        <MenuHeader
          title={view === 'root' ? undefined : viewTitle(view, menu)}
          onBack={() => setView('root')}
          icon={menu.type?.icon ?? undefined}
          rowTitle={row.title}
          line={headerLine}
        />
        {error && <Alert style={{ margin: '0 4px 8px' }}>{error}</Alert>}
        {note && <p style={{ margin: '0 12px 8px', fontSize: 13, color: 'var(--text-secondary)' }}>{note}</p>}
        <MenuBody view={view} menu={menu} actions={actions} busy={busy} hint={hint} setHint={setHint} fresh={fresh} archive={archive} />
      </div>
    </div>,
    document.body,
  );
}

function Rule() {
  return <div role="separator" style={{ borderTop: 'var(--hairline)', margin: '6px 4px' }} />;
}

interface BodyProps {
  view: MenuView;
  menu: MenuModel;
  actions: MenuActions;
  busy: boolean;
  hint: string | null;
  setHint: (key: string | null) => void;
  fresh: Node | null;
  archive: () => void;
}

function MenuBody({ view, menu, actions, busy, hint, setHint, fresh, archive }: BodyProps) {
  const { row, type, reference, me } = menu;
  switch (view) {
    case 'root': {
      const shown = ROOT_ENTRIES.filter((entry) => entry.shown(menu) && (entry.section !== 'change' || hasChoices(menu)));
      const parts: ReactNode[] = [];
      if (isTaskWithGestures(menu)) {
        parts.push(<TaskGestures key="gestures" task={row} type={type} editable={menu.editable} busy={busy} run={actions.run} reload={actions.reload} />);
        parts.push(<Rule key="rule-gestures" />);
      }
      shown.forEach((entry, index) => {
        if (index > 0 && shown[index - 1]!.section !== entry.section) parts.push(<Rule key={`rule-${entry.id}`} />);
        const item = entry.item(menu, actions);
        parts.push(<MenuItem key={entry.id} {...item} disabled={busy || item.disabled} />);
      });
      return <>{parts}</>;
    }
    case 'download': {
      const body = fresh ?? row;
      return (
        <>
          {menu.downloads.map((entry) => (
            <MenuItem
              key={entry.format}
              icon={<Icon name="download" size={18} />}
              label={entry.label}
              detail={entry.detail}
              disabled={busy}
              onClick={() =>
                actions.run(
                  () => (entry.format === 'file' ? downloadFile(row.id, storedFileName(row)) : downloadBody(body, entry.format === 'html')),
                  'close',
                )
              }
            />
          ))}
          {menu.printable && (
            <MenuItem
              icon={<Icon name="printer" size={18} />}
              label="Télécharger en PDF"
              disabled={busy}
              onClick={() => actions.run(() => actions.go(documentRoute(row, 'print')), 'close')}
            />
          )}
        </>
      );
    }
    case 'status':
      return (
        <>
          {menu.statuses.map((option) => (
            <div key={option.key}>
              <MenuItem
                icon={<PhaseDot phase={option.phase} size={10} />}
                label={option.label}
                current={option.key === row.status}
                locked={option.disabled}
                disabled={busy}
                onClick={() => {
                  if (option.disabled) setHint(hint === option.key ? null : option.key);
                  // The confirmation before putting an automation in service joins here once the document view offers it.
                  else actions.run(() => updateNode(row.id, { status: option.key }));
                }}
              />
              {option.disabled && hint === option.key && option.hint && (
                <p role="note" style={{ margin: '0 12px 6px 43px', fontSize: 12.5, color: 'var(--text-secondary)' }}>
                  {option.hint}
                </p>
              )}
            </div>
          ))}
        </>
      );
    case 'kind': {
      const initial = typeSchema(type).initial_kind;
      return (
        <>
          {menu.kinds.map((kind) => (
            <MenuItem
              key={kind.key}
              icon={<Icon name="tag" size={16} />}
              label={kind.label}
              current={kind.key === row.kind}
              trailing={kind.key === initial ? <span style={{ fontFamily: 'var(--font-mono)' }}>défaut</span> : undefined}
              disabled={busy}
              onClick={() => actions.run(() => updateNode(row.id, { kind: kind.key }))}
            />
          ))}
        </>
      );
    }
    case 'workspace':
      return (
        <>
          {menu.targets.map((space) => {
            const current = space.code === row.workspace;
            const own = isPrivateSpace(space);
            const people = spaceUsers(reference, space.code).length;
            return (
              <MenuItem
                key={space.code}
                icon={own ? <Icon name="lock" size={15} /> : <Dot color={spaceDotColor(space.code) ?? 'var(--space-shared)'} size={9} />}
                label={spaceLabel(reference, space.code, me.id)}
                detail={own ? 'vous seulement' : `${people} ${people > 1 ? 'personnes' : 'personne'}`}
                current={current}
                disabled={busy}
                // Who loses access is told by the document view's notice once it is wired here.
                onClick={() => (current ? actions.run(() => undefined, 'close') : actions.run(() => moveNode(row.id, space.code).then(() => undefined)))}
              />
            );
          })}
        </>
      );
    case 'unlink': {
      const parent = menu.parent!;
      return (
        <MenuConfirm
          title={`Retirer « ${row.title} » ?`}
          detail={`Le document reste disponible. Seul son lien avec « ${parent.title} » est retiré.`}
          confirmLabel="Retirer le lien"
          busy={busy}
          onCancel={() => actions.view('root')}
          onConfirm={() => actions.run(() => unlinkNodes(parent.id, menu.relation))}
        />
      );
    }
    case 'archive':
      return (
        <MenuConfirm
          title={`${archiveLabel(menu)} « ${row.title} » ?`}
          detail={
            menu.awaiting
              ? 'Le fil sera archivé. La demande sera abandonnée et les passes reprendront à la prochaine échéance.'
              : 'Le document disparaît des listes courantes, mais pourra être restauré depuis les archives.'
          }
          confirmLabel={archiveLabel(menu)}
          danger
          busy={busy}
          onCancel={() => actions.view('root')}
          onConfirm={archive}
        />
      );
  }
}
