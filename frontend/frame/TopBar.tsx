// The desktop top bar (back button and breadcrumbs) and the phone's headers, shared by the frame's screens and
// the document pages.
import type { CSSProperties, ReactNode } from 'react';
import { useApp, useNavigation } from '../core/app';
import type { Route } from '../core/router';
import { CountBadge, CrumbTrail, Icon, IconButton, textSize, TopBarFrame } from './kit';
import { useNavData } from './NavData';
import { defaultCrumb } from './navigation';

export interface Crumb {
  label: string;
  /** Where the crumb leads; without it (or `onClick`) the crumb is plain text. */
  go?: Route;
  onClick?: () => void;
  icon?: string;
  dot?: string;
}

const BORDERED: CSSProperties = {
  display: 'inline-flex',
  alignItems: 'center',
  justifyContent: 'center',
  flex: 'none',
  width: 38,
  height: 38,
  borderRadius: 'var(--radius-md)',
  border: 'var(--hairline)',
  background: 'var(--surface-card)',
  color: 'var(--text-body)',
  cursor: 'pointer',
  padding: 0,
};

export function BackButton({ onClick, size = 38 }: { onClick?: () => void; size?: number }) {
  const { back } = useNavigation();
  return (
    <button type="button" aria-label="Retour" title="Retour" onClick={onClick ?? back} style={{ ...BORDERED, width: size, height: size }}>
      <Icon name="chevron-left" size={20} />
    </button>
  );
}

export function Breadcrumbs({ scope, crumbs }: { scope?: ReactNode; crumbs?: readonly Crumb[] }) {
  const { go, route } = useNavigation();
  const items = (crumbs ?? [{ label: defaultCrumb(route.screen) }]).map((crumb) => ({
    label: crumb.label,
    icon: crumb.icon,
    dot: crumb.dot,
    onClick: crumb.onClick ?? (crumb.go ? () => go(crumb.go!) : undefined),
  }));
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 9, minWidth: 0, fontSize: textSize('sm'), color: 'var(--text-secondary)' }}>
      {scope}
      {scope && items.length > 0 && (
        <span aria-hidden="true" style={{ color: 'var(--icon-quiet)' }}>
          ›
        </span>
      )}
      <CrumbTrail items={items} />
    </div>
  );
}

export interface TopBarProps {
  crumbs?: readonly Crumb[];
  scope?: ReactNode;
  action?: ReactNode;
  right?: ReactNode;
}

export function TopBar({ crumbs, scope, action, right }: TopBarProps) {
  const { depth } = useNavigation();
  return (
    <TopBarFrame
      left={depth > 0 ? <BackButton /> : undefined}
      center={<Breadcrumbs scope={scope} crumbs={crumbs} />}
      right={action || right ? (
        <>
          {action}
          {right}
        </>
      ) : undefined}
    />
  );
}

// ---- Phone headers

export function MobileHeaderBar({ children }: { children: ReactNode }) {
  return (
    <header
      style={{
        position: 'sticky',
        top: 0,
        zIndex: 5,
        width: '100%',
        background: 'var(--surface-card)',
        borderBottom: 'var(--hairline)',
        paddingTop: 'max(0px, calc(env(safe-area-inset-top, 0px) - 14px))',
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 6, minHeight: 52, maxWidth: 900, margin: '0 auto', padding: '0 8px' }}>{children}</div>
    </header>
  );
}

export function MenuButton() {
  const { set } = useApp();
  return (
    <IconButton label="Menu" size={40} onClick={() => set({ sheet: true })}>
      <Icon name="menu" size={22} />
    </IconButton>
  );
}

export function NotificationBell() {
  const { goRoot } = useNavigation();
  const { unread } = useNavData();
  return (
    <span style={{ position: 'relative', display: 'inline-flex' }}>
      <IconButton label="Notifications" size={40} onClick={() => goRoot({ screen: 'notifs' })}>
        <Icon name="bell" size={21} />
      </IconButton>
      {unread > 0 && (
        <CountBadge size={16} ring="var(--surface-card)" style={{ position: 'absolute', top: 2, right: 0, pointerEvents: 'none' }}>
          {unread}
        </CountBadge>
      )}
    </span>
  );
}

const SPACER = <span style={{ flex: 1 }} />;

export function MobileHeader({ onSearch }: { onSearch?: () => void }) {
  return (
    <MobileHeaderBar>
      <MenuButton />
      {SPACER}
      {onSearch && (
        <IconButton label="Rechercher" size={40} onClick={onSearch}>
          <Icon name="search" size={20} />
        </IconButton>
      )}
      <NotificationBell />
    </MobileHeaderBar>
  );
}

export interface MobileTitleHeaderProps {
  title: string;
  editing?: boolean;
  value?: string;
  onChange?: (value: string) => void;
  onEdit?: () => void;
  onSave?: () => void;
}

export function MobileTitleHeader({ title, editing = false, value = '', onChange, onEdit, onSave }: MobileTitleHeaderProps) {
  const titleStyle: CSSProperties = { flex: 1, minWidth: 0, fontSize: textSize('lg'), fontWeight: 700, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' };
  return (
    <MobileHeaderBar>
      <MenuButton />
      {editing ? (
        <input
          className="editable-title-input"
          autoFocus
          value={value}
          aria-label="Titre"
          onChange={(event) => onChange?.(event.target.value)}
          onBlur={() => onSave?.()}
          onKeyDown={(event) => {
            if (event.key === 'Enter') event.currentTarget.blur();
          }}
          style={{ ...titleStyle, font: 'inherit', fontSize: textSize('lg'), fontWeight: 700 }}
        />
      ) : onEdit ? (
        <span className="editable-title" title="Renommer" onClick={onEdit} style={{ ...titleStyle, cursor: 'text' }}>
          {title}
        </span>
      ) : (
        <span style={titleStyle}>{title}</span>
      )}
      <BackButton size={40} />
      <NotificationBell />
    </MobileHeaderBar>
  );
}

export function MobileSheetHeader({ title, onBack, onClose }: { title: string; onBack?: () => void; onClose?: () => void }) {
  return (
    <MobileHeaderBar>
      <div style={{ display: 'grid', gridTemplateColumns: '40px 1fr 40px', alignItems: 'center', width: '100%' }}>
        {onBack ? <BackButton size={40} onClick={onBack} /> : <span />}
        <span style={{ textAlign: 'center', fontSize: textSize('lg'), fontWeight: 700 }}>{title}</span>
        {onClose ? (
          <IconButton label="Fermer" size={40} onClick={onClose}>
            <Icon name="x" size={20} />
          </IconButton>
        ) : (
          <span />
        )}
      </div>
    </MobileHeaderBar>
  );
}

/** "Retour" first, at the edge as on the settings' sheets, rather than between the document's action and the bell. */
export function MobileNodeHeader({ scope, action }: { scope?: ReactNode; action?: ReactNode }) {
  return (
    <MobileHeaderBar>
      <BackButton size={40} />
      <MenuButton />
      <div style={{ flex: 1, minWidth: 0, display: 'flex', alignItems: 'center' }}>{scope}</div>
      {action}
      <NotificationBell />
    </MobileHeaderBar>
  );
}
