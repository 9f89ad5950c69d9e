// One account: who, their role or deactivation, the invitation to send again, and its menu of role changes,
// history and activation; the history and the confirmation of a raised role open under the row.
import { memo, useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { autoUpdate, useFloating } from '@floating-ui/react-dom';
import { createPortal } from 'react-dom';
import { accountEvents, inviteAccount, setAccountActive, setUserRole } from '../../core/data/admin';
import type { Role, User } from '../../core/data/records';
import type { SsoOption } from '../../core/signin';
import { formatShortDay } from '../../core/dates';
import { ROLE_LABELS, canToggleAccount, roleRank } from '../../core/rules';
import { useLoad } from '../../frame/errors';
import { Alert, Button, Icon, Menu, PersonAvatar, pointAt, RowMenuButton, StatusPill, Tag, Text, textSize, TRUNCATE, type MenuGroup } from '../../frame/kit';
import { ACCOUNT_MENU_PLACEMENT, ACCOUNT_MENU_WIDTH, displayName, historyLine, menuRoles, roleBlurb, roleNeedsConfirmation } from './accountWords';
import { CopyValue } from '../tools/kit';

export interface AccountRowProps {
  account: User;
  /** Bumped by every change, so that an open history reads again. */
  version: number;
  me: User;
  accounts: readonly User[];
  mobile: boolean;
  sso: SsoOption | null;
  neverSignedIn: boolean;
  showCreated: boolean;
  occasionalQuota: number | null;
  /** Runs a change; the section reloads after it and shows its failure. */
  change: (action: () => Promise<unknown>) => void;
}

type MenuAnchor = { x: number; y: number; fromButton: boolean };

/** Drawn again only when its own props change: a keystroke in the search leaves the shown rows alone. */
export const AccountRow = memo(function AccountRow({ account, version, me, accounts, mobile, sso, neverSignedIn, showCreated, occasionalQuota, change }: AccountRowProps) {
  const [menu, setMenu] = useState<MenuAnchor | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [confirming, setConfirming] = useState<Role | null>(null);
  const [sent, setSent] = useState(false);
  const menuButton = useRef<HTMLButtonElement>(null);
  const name = displayName(account);
  const isMe = account.id === me.id;
  const mayResend = Boolean(account.active) && neverSignedIn && !isMe;

  const invite = (via: string | undefined) =>
    change(async () => {
      await inviteAccount(account.email, via, sso?.label);
      setSent(true);
    });

  const chooseRole = (role: Role) => {
    setMenu(null);
    if (role === account.role) return;
    if (roleNeedsConfirmation(account.role, role)) setConfirming(role);
    else change(() => setUserRole(account.id, role));
  };

  const roles = menuRoles(me, account);
  const groups: MenuGroup[] = [];
  if (roles.length) {
    groups.push({
      label: 'Rôle',
      items: roles.map((role) => ({
        label: ROLE_LABELS[role],
        icon: <Icon name="check" size={16} style={{ visibility: role === account.role ? 'visible' : 'hidden' }} />,
        onClick: () => chooseRole(role),
      })),
    });
  }
  const actions: MenuGroup['items'][number][] = [
    { label: 'Historique', onClick: () => (setMenu(null), setHistoryOpen((open) => !open)) },
  ];
  if (sso && mayResend && !sent) actions.push({ label: 'Renvoyer par lien', onClick: () => (setMenu(null), invite('link')) });
  if (canToggleAccount(me, account)) {
    actions.push({
      label: account.active ? 'Désactiver' : 'Réactiver',
      onClick: () => (setMenu(null), change(() => setAccountActive(account.id, !account.active))),
    });
  }
  groups.push({ items: actions });

  const openAt = (x: number, y: number, fromButton: boolean) => setMenu({ x, y, fromButton });
  const onContextMenu = (event: ReactMouseEvent) => {
    event.preventDefault();
    openAt(event.clientX, event.clientY, false);
  };

  const resend = mayResend && (
    <Button
      variant="ghost"
      size="sm"
      disabled={sent}
      label={sent ? 'Invitation envoyée' : 'Renvoyer l’invitation'}
      iconLeft={sent ? <Icon name="check" size={14} /> : undefined}
      onClick={() => invite(sso ? 'sso' : undefined)}
    >
      {sent ? 'Envoyée' : mobile ? 'Renvoyer' : 'Renvoyer l’invitation'}
    </Button>
  );
  const standing = account.active ? (
    <Tag tone={roleRank(account.role) >= 3 ? 'accent' : 'quiet'}>{ROLE_LABELS[account.role ?? 'member'] ?? account.role}</Tag>
  ) : (
    <StatusPill phase="rejected">Désactivé</StatusPill>
  );

  return (
    <div role="listitem" aria-label={name}>
      <div
        onContextMenu={onContextMenu}
        style={{ display: 'flex', alignItems: 'center', gap: 12, minHeight: 60, padding: mobile ? '10px 12px 10px 20px' : '0 12px 0 20px', borderTop: 'var(--hairline)' }}
      >
        <PersonAvatar name={name} size={32} />
        <div style={{ display: 'flex', flexDirection: 'column', minWidth: 0, flex: 1 }}>
          {/* At phone width a long name takes a second line rather than being cut. */}
          <Text weight="semibold" style={mobile ? { overflowWrap: 'anywhere' } : TRUNCATE}>{isMe ? `${name} — vous` : name}</Text>
          <Text size="xs" tone="secondary" style={TRUNCATE}>
            <CopyValue value={account.email} />
          </Text>
          {/* At phone width the name takes the row's width; the role and the invitation go under it. */}
          {mobile && (
            <span style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8, marginTop: 4 }}>
              {standing}
              {resend}
            </span>
          )}
        </div>
        {!mobile && (
          <>
            {resend}
            {showCreated && account.created_at && (
              <Text size="xs" tone="secondary" style={{ whiteSpace: 'nowrap' }}>{`ajouté le ${formatShortDay(account.created_at)}`}</Text>
            )}
            {standing}
          </>
        )}
        <RowMenuButton
          ref={menuButton}
          label={`Actions pour ${name}`}
          size={mobile ? 32 : 30}
          expanded={menu !== null}
          onClick={(event) => {
            const box = event.currentTarget.getBoundingClientRect();
            openAt(box.right - ACCOUNT_MENU_WIDTH, box.bottom + 4, true);
          }}
        />
      </div>
      {menu && (
        <AccountMenu
          anchor={menu}
          groups={groups}
          onClose={() => {
            setMenu(null);
            if (menu.fromButton) menuButton.current?.focus();
          }}
        />
      )}
      {confirming && (
        <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 12, padding: '12px 20px', background: 'var(--accent-soft)' }}>
          <div style={{ display: 'flex', flexDirection: 'column', gap: 2, flex: '1 1 240px' }}>
            <Text weight="semibold">{`Donner le rôle ${ROLE_LABELS[confirming]} à ${name} ?`}</Text>
            <Text size="xs" tone="secondary">{roleBlurb(confirming, occasionalQuota)}</Text>
          </div>
          <Button
            size="sm"
            onClick={() => {
              const role = confirming;
              setConfirming(null);
              change(() => setUserRole(account.id, role));
            }}
          >
            Confirmer
          </Button>
          <Button size="sm" variant="plain" onClick={() => setConfirming(null)}>
            Annuler
          </Button>
        </div>
      )}
      {historyOpen && <AccountHistory account={account} accounts={accounts} version={version} mobile={mobile} />}
    </div>
  );
});

function AccountMenu({ anchor, groups, onClose }: { anchor: MenuAnchor; groups: readonly MenuGroup[]; onClose: () => void }) {
  const point = useMemo(() => pointAt(anchor), [anchor.x, anchor.y]);
  const { refs, floatingStyles } = useFloating({ ...ACCOUNT_MENU_PLACEMENT, transform: false, elements: { reference: point }, whileElementsMounted: autoUpdate });
  const box = refs.floating;
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    box.current?.querySelector<HTMLElement>('button')?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close.current();
    };
    const onPointer = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) close.current();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPointer, true);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPointer, true);
    };
  }, []);
  return createPortal(
    <div ref={refs.setFloating} style={{ ...floatingStyles, zIndex: 40 }}>
      <Menu groups={groups} width={ACCOUNT_MENU_WIDTH} />
    </div>,
    document.body,
  );
}

export interface AccountHistoryProps {
  account: User;
  accounts: readonly User[];
  version: number;
  mobile?: boolean;
}

/** The account's 50 latest events, read again whenever the section changes something. */
export function AccountHistory({ account, accounts, version, mobile = false }: AccountHistoryProps) {
  const events = useLoad(() => accountEvents(50, account.id), [account.id, version]);
  const lines = (events.data ?? []).map((event) => ({ id: event.id, text: historyLine(event, accounts) })).filter((line) => line.text !== null);
  return (
    <div role="region" aria-label={`Historique de ${displayName(account)}`} style={{ padding: `4px 20px 14px ${mobile ? 20 : 80}px`, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
      {events.failed ? (
        <Alert onRetry={events.failed.retry ? events.reload : undefined}>{events.failed.message}</Alert>
      ) : events.data && lines.length === 0 ? (
        <p style={{ margin: 0 }}>Aucun changement enregistré : ce compte existe depuis l’installation.</p>
      ) : (
        <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 4 }}>
          {lines.map((line) => (
            <li key={line.id}>{line.text}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
