// The phone's navigation: the bottom bar and the side sheet.
import type { CSSProperties, ReactNode } from 'react';
import { useApp } from '../core/app';
import { BOTTOM_NAV_ITEMS } from '../core/bottomNav';
import { isApp } from '../core/session';
import { INTEGRATOR_DOCS_URL } from '../core/settingsMenu';
import { openDownloadPage, openUrl } from '../core/shell';
import { BottomBar, CountBadge, FaceImage, HiddenText, Icon, IconButton, PersonAvatar, RunStateMark, textSize, TRUNCATE, NOTE_COLORS } from './kit';
import { focusComposer } from '../documents/discussion';
import { useNavData } from './NavData';
import {
  HELP_PROMPT,
  MOBILE_NAV_ITEMS,
  activeNavKey,
  extraNavItems,
  navKeyOfRoute,
  navRoute,
  runStateLabel,
  runStatePhase,
} from './navigation';

export function BottomNav() {
  const app = useApp();
  const keys = app.bottomNav;
  const items = keys.map((key) => BOTTOM_NAV_ITEMS.find((item) => item.key === key)).filter((item) => item !== undefined);
  const activeKey = navKeyOfRoute(app.route);
  return (
    <div style={{ position: 'sticky', bottom: 0, zIndex: 5, padding: '8px 14px 14px' }}>
      <BottomBar
        items={items.map((item) => ({ icon: item.icon, label: item.label }))}
        active={items.findIndex((item) => item.key === activeKey)}
        onChange={(index) => {
          app.set({ sheet: false });
          app.goRoot(navRoute(items[index]!.key));
        }}
      />
    </div>
  );
}

function SheetRow({ icon, label, active = false, badge, onClick, children }: { icon?: string; label: string; active?: boolean; badge?: ReactNode; onClick: () => void; children?: ReactNode }) {
  return (
    <button
      type="button"
      aria-current={active ? 'page' : undefined}
      onClick={onClick}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 12,
        width: '100%',
        minHeight: 44,
        padding: '0 12px',
        border: 0,
        borderRadius: 10,
        font: 'inherit',
        fontSize: textSize('md'),
        textAlign: 'left',
        cursor: 'pointer',
        fontWeight: active ? 700 : 500,
        background: active ? 'var(--accent-tonal)' : 'transparent',
        color: active ? 'var(--accent-tonal-text)' : 'var(--text-body)',
      }}
    >
      {icon && <Icon name={icon} size={20} />}
      {children}
      <span style={{ ...TRUNCATE, flex: 1 }}>{label}</span>
      {badge}
    </button>
  );
}

const SEPARATOR: CSSProperties = { height: 0, borderTop: 'var(--hairline)', margin: '7px 12px' };

/** The side sheet of the phone, open while the application's `sheet` flag is set. */
export function NavSheet() {
  const app = useApp();
  const { unread, credits, recent } = useNavData();
  if (!app.sheet) return null;
  const close = () => app.set({ sheet: false });
  const goRoot = (key: string) => {
    close();
    app.goRoot(navRoute(key));
  };
  const highlighted = activeNavKey(app.route, recent.some((entry) => entry.active));
  const items = [...extraNavItems(app.me, app.reference.userSettings[app.me.id], app.reference.settings, Date.now()), ...MOBILE_NAV_ITEMS];
  return (
    <div style={{ position: 'fixed', inset: 0, zIndex: 60 }}>
      <div aria-hidden="true" onClick={close} style={{ position: 'absolute', inset: 0, background: 'var(--surface-overlay)' }} />
      <nav
        aria-label="Menu"
        style={{
          position: 'absolute',
          top: 0,
          bottom: 0,
          left: 0,
          width: 'min(298px, 84vw)',
          overflowY: 'auto',
          display: 'flex',
          flexDirection: 'column',
          gap: 2,
          background: 'var(--surface-card)',
          padding: 'calc(14px + env(safe-area-inset-top, 0px)) 10px calc(14px + env(safe-area-inset-bottom, 0px)) calc(10px + env(safe-area-inset-left, 0px))',
        }}
      >
        <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '0 4px 10px' }}>
          <FaceImage face={app.avatar} size={40} />
          <span style={{ ...TRUNCATE, flex: 1, fontSize: textSize('lg'), fontWeight: 700 }}>{app.assistantName}</span>
          <IconButton label="Fermer" size={36} onClick={close}>
            <Icon name="x" size={20} />
          </IconButton>
        </div>
        {credits && (
          <button
            type="button"
            onClick={() => {
              close();
              credits.onClick();
            }}
            style={{ display: 'flex', alignItems: 'center', gap: 10, minHeight: 40, padding: '0 12px', border: 0, background: 'transparent', font: 'inherit', fontSize: textSize('sm'), color: NOTE_COLORS[credits.tone], cursor: 'pointer' }}
          >
            <Icon name="gauge" size={18} />
            {credits.text}
          </button>
        )}
        {items.map((item) => (
          <div key={item.key}>
            {item.separatorBefore && <div style={SEPARATOR} />}
            <SheetRow
              icon={item.icon}
              label={item.label}
              active={item.key === highlighted}
              badge={item.key === 'notifs' && unread > 0 ? <CountBadge>{unread}</CountBadge> : undefined}
              onClick={() => goRoot(item.key)}
            />
            {item.key === 'home' &&
              recent.map((entry) => (
                <SheetRow
                  key={entry.key}
                  label={entry.title}
                  active={entry.active}
                  onClick={() => {
                    close();
                    app.go({ screen: 'conv', key: entry.key });
                  }}
                >
                  <span style={{ display: 'inline-flex', justifyContent: 'center', width: 20, fontWeight: entry.state === 'ready' ? 700 : undefined }}>
                    <RunStateMark phase={runStatePhase(entry.state)} />
                    {runStateLabel(entry.state) && <HiddenText>{runStateLabel(entry.state)}</HiddenText>}
                  </span>
                </SheetRow>
              ))}
          </div>
        ))}
        <SheetRow
          icon="circle-help"
          label="Aide"
          onClick={() => {
            close();
            app.goRoot({ screen: 'home' });
            focusComposer(app.set, HELP_PROMPT);
          }}
        />
        <div style={{ marginTop: 'auto', paddingTop: 12, borderTop: 'var(--hairline)', display: 'flex', flexDirection: 'column', gap: 2 }}>
          <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '6px 12px' }}>
            <PersonAvatar name={app.me.name ?? ''} size={30} />
            <span style={{ ...TRUNCATE, fontSize: textSize('sm'), fontWeight: 600 }}>{app.me.name || app.me.email}</span>
          </div>
          <SheetRow icon="settings" label="Préférences" onClick={() => app.go({ screen: 'preferences' })} />
          <SheetRow
            icon="book-open"
            label="Documentation"
            onClick={() => {
              close();
              openUrl(INTEGRATOR_DOCS_URL);
            }}
          />
          {!isApp() && (
            <SheetRow
              icon="download"
              label="Télécharger l’app"
              onClick={() => {
                close();
                openDownloadPage();
              }}
            />
          )}
          <SheetRow icon="info" label="À propos" onClick={() => app.go({ screen: 'about' })} />
        </div>
      </nav>
    </div>
  );
}
