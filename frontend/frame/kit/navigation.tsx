// The navigation's generic frames: the sidebar panel, the settings navigation, the top bar, the bottom bar and
// the run-state mark. The frame fills them from the application; they know nothing of routes.
import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { CountBadge } from './tags';
import { DEFAULT_ASSISTANT_NAME, PhaseDot, TRUNCATE } from './basics';
import { Eyebrow } from './surfaces';
import { FaceImage, PersonAvatar } from './people';
import { VISUALLY_HIDDEN } from './composer';
import { Icon } from './icon';
import { Menu, type MenuGroup } from './overlays';
import { Text, textSize } from './text';

const BARE_BUTTON: CSSProperties = {
  border: 0,
  margin: 0,
  background: 'transparent',
  font: 'inherit',
  color: 'inherit',
  cursor: 'pointer',
  textAlign: 'left',
};

/** A text only assistive technology reads. */
export function HiddenText({ children }: { children: ReactNode }) {
  return <span style={VISUALLY_HIDDEN}>{children}</span>;
}

export type RunMarkPhase = 'todo' | 'doing' | 'done' | 'rejected';

/** The mark of a conversation's run phase, or nothing without one. */
export function RunStateMark({ phase, size = 9 }: { phase: RunMarkPhase | null | undefined; size?: number }) {
  if (!phase) return null;
  return (
    <span aria-hidden="true" className={phase === 'doing' ? 'ds-run-mark-doing' : undefined} style={{ display: 'inline-flex' }}>
      <PhaseDot phase={phase} size={size} />
    </span>
  );
}

export interface SidebarChild {
  key: string;
  label: string;
  /** The run's phase and its label, read out instead of the mark. */
  phase?: RunMarkPhase | null;
  stateLabel?: string;
  bold?: boolean;
  active?: boolean;
}

export interface SidebarItem {
  key: string;
  icon: string;
  label: string;
  badge?: ReactNode;
  separatorBefore?: boolean;
  children?: readonly SidebarChild[];
}

export interface SidebarFavorite {
  key: string;
  icon: string;
  label: string;
}

export interface SidebarNote {
  text: string;
  tone: 'neutral' | 'warning' | 'danger';
  onClick?: () => void;
}

export const NOTE_COLORS: Record<SidebarNote['tone'], string> = {
  neutral: 'var(--text-secondary)',
  warning: 'var(--warning)',
  danger: 'var(--danger)',
};

export interface SidebarPanelProps {
  face?: string;
  assistantName?: string;
  companyName?: string;
  tagline?: string;
  items: readonly SidebarItem[];
  activeKey?: string;
  onNavigate?: (key: string) => void;
  onNavigateChild?: (key: string) => void;
  favorites?: readonly SidebarFavorite[];
  onFavorite?: (key: string) => void;
  favoritesFailed?: string;
  onReloadFavorites?: () => void;
  menu?: readonly MenuGroup[];
  user?: { name: string; src?: string | null; note?: SidebarNote | null };
  onAssistantClick?: () => void;
  style?: CSSProperties;
}

function Separator() {
  return <div role="separator" style={{ height: 0, borderTop: 'var(--hairline)', margin: '7px 12px', flex: 'none' }} />;
}

function rowStyle(active: boolean, minHeight: number, fontSize: number): CSSProperties {
  return {
    ...BARE_BUTTON,
    display: 'flex',
    alignItems: 'center',
    gap: 10,
    width: '100%',
    minHeight,
    padding: '0 10px',
    borderRadius: 10,
    fontSize,
    fontWeight: active ? 600 : 500,
    background: active ? 'var(--accent-tonal)' : 'transparent',
    color: active ? 'var(--accent-tonal-text)' : 'var(--text-body)',
  };
}

/** The desktop sidebar: the assistant, the destinations with their children, favorites and the account menu. */
export function SidebarPanel({
  face = 'avatar-01',
  assistantName = DEFAULT_ASSISTANT_NAME,
  companyName,
  tagline,
  items,
  activeKey,
  onNavigate,
  onNavigateChild,
  favorites = [],
  onFavorite,
  favoritesFailed,
  onReloadFavorites,
  menu,
  user,
  onAssistantClick,
  style,
}: SidebarPanelProps) {
  const [menuOpen, setMenuOpen] = useState(false);

  // Escape closes the account menu before any other listener sees the key.
  useEffect(() => {
    if (!menuOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopImmediatePropagation();
      event.preventDefault();
      setMenuOpen(false);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [menuOpen]);

  const menuGroups = (menu ?? []).map((group) => ({
    ...group,
    items: group.items.map((item) => ({
      ...item,
      onClick: item.onClick && (() => {
        setMenuOpen(false);
        item.onClick!();
      }),
    })),
  }));
  const note = user?.note;

  return (
    <aside
      aria-label="Navigation"
      style={{
        display: 'flex',
        flexDirection: 'column',
        width: 'var(--sidebar-w)',
        flex: 'none',
        height: '100vh',
        position: 'sticky',
        top: 0,
        background: 'var(--surface-card)',
        borderRight: 'var(--hairline)',
        ...style,
      }}
    >
      <button
        type="button"
        onClick={onAssistantClick}
        style={{ ...BARE_BUTTON, display: 'flex', alignItems: 'center', gap: 10, padding: '20px 14px 16px' }}
      >
        <FaceImage face={face} size={36} />
        <span style={{ display: 'flex', flexDirection: 'column', minWidth: 0 }}>
          <span style={{ ...TRUNCATE, fontSize: 19, fontWeight: 700, color: 'var(--text-primary)' }}>{assistantName}</span>
          {companyName && <span style={{ ...TRUNCATE, fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)' }}>{companyName}</span>}
          {tagline && <Text size="3xs" tone="tertiary">{tagline}</Text>}
        </span>
      </button>
      <nav aria-label="Destinations" style={{ flex: 1, minHeight: 0, overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 2, padding: '0 8px 12px' }}>
        {items.map((item) => {
          const active = item.key === activeKey;
          return (
            <div key={item.key} className="ds-column ds-gap-2">
              {item.separatorBefore && <Separator />}
              <button
                type="button"
                className={active ? undefined : 'ds-hover'}
                aria-current={active ? 'page' : undefined}
                onClick={() => onNavigate?.(item.key)}
                style={rowStyle(active, 40, 15)}
              >
                <Icon name={item.icon} size={19} strokeWidth={active ? 2.2 : 1.9} />
                <span style={{ ...TRUNCATE, flex: 1 }}>{item.label}</span>
                {item.badge !== undefined && item.badge !== null && <CountBadge>{item.badge}</CountBadge>}
              </button>
              {item.children?.map((child) => (
                <button
                  key={child.key}
                  type="button"
                  className={child.active ? undefined : 'ds-hover'}
                  aria-current={child.active ? 'page' : undefined}
                  onClick={() => onNavigateChild?.(child.key)}
                  style={{ ...rowStyle(!!child.active, 32, 13.5), fontWeight: child.bold ? 600 : 500, color: child.active ? 'var(--accent-tonal-text)' : 'var(--text-secondary)' }}
                >
                  <span style={{ display: 'inline-flex', alignItems: 'center', justifyContent: 'center', width: 19, flex: 'none' }}>
                    <RunStateMark phase={child.phase} />
                  </span>
                  <span style={{ ...TRUNCATE, flex: 1 }}>{child.label}</span>
                  {child.stateLabel && <HiddenText>{` (${child.stateLabel})`}</HiddenText>}
                </button>
              ))}
            </div>
          );
        })}
        {(favorites.length > 0 || favoritesFailed) && (
          <div style={{ display: 'flex', flexDirection: 'column', gap: 2, marginTop: 14 }}>
            <Eyebrow style={{ padding: '4px 10px' }}>Favoris</Eyebrow>
            {favorites.map((favorite) => (
              <button key={favorite.key} type="button" className="ds-hover" onClick={() => onFavorite?.(favorite.key)} style={rowStyle(false, 34, 14)}>
                <Icon name={favorite.icon} size={17} />
                <span style={{ ...TRUNCATE, flex: 1 }}>{favorite.label}</span>
              </button>
            ))}
            {favoritesFailed &&
              (onReloadFavorites ? (
                <button type="button" onClick={onReloadFavorites} style={{ ...BARE_BUTTON, padding: '4px 10px', fontSize: textSize('xs'), color: 'var(--danger)' }}>
                  {favoritesFailed}
                </button>
              ) : (
                <span style={{ padding: '4px 10px', fontSize: textSize('xs'), color: 'var(--danger)' }}>{favoritesFailed}</span>
              ))}
          </div>
        )}
      </nav>
      {user && (
        <div style={{ position: 'relative', borderTop: 'var(--hairline)' }}>
          {menu && menuOpen && (
            <>
              <div aria-hidden="true" onClick={() => setMenuOpen(false)} style={{ position: 'fixed', inset: 0, zIndex: 40 }} />
              <div style={{ position: 'absolute', left: 8, bottom: 'calc(100% + 6px)', minWidth: 'calc(100% - 16px)', zIndex: 41 }}>
                <Menu groups={menuGroups} width="100%" />
              </div>
            </>
          )}
          <div
            role={menu ? 'button' : undefined}
            tabIndex={menu ? 0 : undefined}
            aria-expanded={menu ? menuOpen : undefined}
            aria-haspopup={menu ? 'menu' : undefined}
            onClick={menu ? () => setMenuOpen((open) => !open) : undefined}
            onKeyDown={
              menu
                ? (event) => {
                    if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
                    event.preventDefault();
                    setMenuOpen((open) => !open);
                  }
                : undefined
            }
            style={{
              display: 'flex',
              alignItems: 'center',
              gap: 10,
              padding: '12px 14px',
              cursor: menu ? 'pointer' : undefined,
              background: menuOpen ? 'var(--accent-soft)' : undefined,
            }}
          >
            {/* The name beside it says who: the initials would only repeat it to screen readers. */}
            <span aria-hidden="true" style={{ display: 'inline-flex', flex: 'none' }}>
              <PersonAvatar name={user.name} src={user.src} size={30} />
            </span>
            <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
              {/* The menu icon ends the name's line: the note below has the footer's whole width. */}
              <span style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
                <span style={{ ...TRUNCATE, flex: 1, fontSize: textSize('sm'), fontWeight: menuOpen ? 600 : 500, color: 'var(--text-primary)' }}>{user.name}</span>
                {menu && <Icon name={menuOpen ? 'chevron-down' : 'menu'} size={18} color={menuOpen ? 'var(--accent)' : 'var(--icon-quiet)'} />}
              </span>
              {note && (
                <span
                  role={note.onClick ? 'link' : undefined}
                  tabIndex={note.onClick ? 0 : undefined}
                  data-tone={note.tone}
                  onClick={
                    note.onClick
                      ? (event) => {
                          event.stopPropagation();
                          note.onClick!();
                        }
                      : undefined
                  }
                  onKeyDown={
                    note.onClick
                      ? (event) => {
                          if (event.key !== 'Enter') return;
                          event.stopPropagation();
                          note.onClick!();
                        }
                      : undefined
                  }
                  // Whole, wrapping if it must: the credit line is never cut.
                  style={{ fontSize: textSize('2xs'), color: NOTE_COLORS[note.tone], cursor: note.onClick ? 'pointer' : undefined }}
                >
                  {note.text}
                </span>
              )}
            </span>
          </div>
        </div>
      )}
    </aside>
  );
}

export interface SettingsNavGroup {
  title: string;
  items: readonly { key: string; icon: string; label: string }[];
}

export interface SettingsNavProps {
  groups: readonly SettingsNavGroup[];
  activeKey?: string;
  onSelect?: (key: string) => void;
  onBack?: () => void;
  style?: CSSProperties;
}

/** The sidebar of the preferences: their groups, the active item, and the way out. */
export function SettingsNav({ groups, activeKey, onSelect, onBack, style }: SettingsNavProps) {
  return (
    <nav
      aria-label="Préférences"
      style={{
        display: 'flex',
        flexDirection: 'column',
        gap: 16,
        width: 'var(--sidebar-w)',
        flex: 'none',
        height: '100vh',
        position: 'sticky',
        top: 0,
        overflowY: 'auto',
        padding: '18px 10px',
        background: 'var(--surface-card)',
        borderRight: 'var(--hairline)',
        ...style,
      }}
    >
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, padding: '0 6px' }}>
        <button type="button" onClick={onBack} style={{ ...BARE_BUTTON, display: 'inline-flex', alignItems: 'center', gap: 6, fontSize: textSize('md'), color: 'var(--accent)' }}>
          <Icon name="arrow-left" size={17} />
          Retour
        </button>
        <div style={{ fontSize: 19, fontWeight: 700, color: 'var(--text-primary)' }}>Préférences</div>
      </div>
      {groups.map((group) => (
        <div key={group.title} className="ds-column ds-gap-2">
          <Eyebrow style={{ padding: '4px 10px' }}>{group.title}</Eyebrow>
          {group.items.map((item) => {
            const active = item.key === activeKey;
            return (
              <a
                key={item.key}
                href="#"
                role="link"
                aria-current={active ? 'page' : undefined}
                className={active ? undefined : 'ds-hover'}
                onClick={(event) => {
                  event.preventDefault();
                  onSelect?.(item.key);
                }}
                onKeyDown={(event) => {
                  if (event.key !== ' ') return;
                  event.preventDefault();
                  onSelect?.(item.key);
                }}
                style={{ ...rowStyle(active, 34, 14), textDecoration: 'none' }}
              >
                <Icon name={item.icon} size={17} />
                <span style={{ ...TRUNCATE, flex: 1 }}>{item.label}</span>
              </a>
            );
          })}
        </div>
      ))}
    </nav>
  );
}

/** The desktop top bar: left, centre and right slots above the content. */
export function TopBarFrame({ left, center, right, style }: { left?: ReactNode; center?: ReactNode; right?: ReactNode; style?: CSSProperties }) {
  return (
    <header
      style={{
        position: 'sticky',
        top: 0,
        zIndex: 5,
        display: 'flex',
        alignItems: 'center',
        gap: 16,
        height: 'var(--topbar-h)',
        padding: '0 24px',
        background: 'var(--surface-card)',
        borderBottom: 'var(--hairline)',
        ...style,
      }}
    >
      {left}
      <div style={{ flex: 1, minWidth: 0 }}>{center}</div>
      {right && <div style={{ display: 'flex', alignItems: 'center', gap: 14 }}>{right}</div>}
    </header>
  );
}

export interface BottomBarItem {
  icon: string;
  label: string;
  badge?: ReactNode;
}

/** The phone's bottom bar: a blurred pill of destinations. */
export function BottomBar({ items, active = 0, onChange, style }: { items: readonly BottomBarItem[]; active?: number; onChange?: (index: number) => void; style?: CSSProperties }) {
  return (
    <nav
      aria-label="Barre de navigation"
      style={{
        display: 'flex',
        padding: '8px 10px',
        borderRadius: 'var(--radius-pill)',
        background: 'var(--surface-blur-strong)',
        backdropFilter: 'blur(16px)',
        WebkitBackdropFilter: 'blur(16px)',
        boxShadow: 'var(--shadow-card)',
        ...style,
      }}
    >
      {items.map((item, index) => {
        const selected = index === active;
        const edge = index === 0 || index === items.length - 1;
        return (
          <button
            key={item.label}
            type="button"
            aria-current={selected ? 'page' : undefined}
            onClick={() => onChange?.(index)}
            style={{
              ...BARE_BUTTON,
              flex: edge ? 0.85 : 1,
              minWidth: 0,
              display: 'flex',
              flexDirection: 'column',
              alignItems: 'center',
              gap: 2,
              padding: '6px 2px',
              borderRadius: 'var(--radius-pill)',
              fontSize: textSize('xs'),
              fontWeight: selected ? 700 : 500,
              background: selected ? 'var(--accent-tonal)' : 'transparent',
              color: selected ? 'var(--accent-tonal-text)' : 'var(--text-secondary)',
            }}
          >
            <span style={{ position: 'relative', display: 'inline-flex' }}>
              <Icon name={item.icon} size={22} />
              {item.badge !== undefined && item.badge !== null && (
                <CountBadge size={16} ring="var(--surface-card)" style={{ position: 'absolute', top: -6, right: -10 }}>
                  {item.badge}
                </CountBadge>
              )}
            </span>
            <span style={{ ...TRUNCATE, maxWidth: '100%' }}>{item.label}</span>
          </button>
        );
      })}
    </nav>
  );
}
