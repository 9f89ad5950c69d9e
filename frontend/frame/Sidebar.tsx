// The desktop sidebar: the settings navigation on settings routes, else the assistant, the destinations with
// the recent conversations and the unread count, the favorites and the account menu.
import './navigation.css';
import { useApp, type AppContext } from '../core/app';
import { isApp } from '../core/session';
import { hasCapability } from '../core/rules';
import { INTEGRATOR_DOCS_URL, isSettingsRoute, settingsItemOf, settingsMenu } from '../core/settingsMenu';
import { openDownloadPage, openUrl } from '../core/shell';
import { Icon, SettingsNav, SidebarPanel, type MenuGroup, type SidebarItem } from './kit';
import { useNavData } from './NavData';
import { useActiveFavorites } from './navHooks';
import {
  NAV_ITEMS,
  activeNavKey,
  extraNavItems,
  favoriteRoute,
  navRoute,
  runStateLabel,
  runStatePhase,
  taglineOfDay,
} from './navigation';

/** "Préférences", then the documentation, the download page (in a browser) and "À propos". */
export function accountMenu(app: Pick<AppContext, 'go'>): MenuGroup[] {
  const links = [
    {
      icon: <Icon name="book-open" size={17} />,
      label: 'Documentation',
      trailing: <Icon name="arrow-up-right" size={14} />,
      onClick: () => openUrl(INTEGRATOR_DOCS_URL),
    },
    ...(isApp() ? [] : [{ icon: <Icon name="download" size={17} />, label: 'Télécharger l’app', onClick: openDownloadPage }]),
    { icon: <Icon name="info" size={17} />, label: 'À propos', onClick: () => app.go({ screen: 'about' }) },
  ];
  return [{ items: [{ icon: <Icon name="settings" size={17} />, label: 'Préférences', onClick: () => app.go({ screen: 'profile' }) }] }, { items: links }];
}

function typeIcon(app: AppContext, type: string): string {
  return app.reference.types.find((candidate) => candidate.type === type)?.icon || 'file';
}

export function Sidebar() {
  const app = useApp();
  const { route, me, reference } = app;
  const { unread, credits, recent } = useNavData();
  const favorites = useActiveFavorites(app);

  if (isSettingsRoute(route)) {
    const menu = settingsMenu({ admin: hasCapability(me.role, 'administer'), mobile: false, mailScreen: reference.mailScreen });
    const items = menu.flatMap((group) => group.items);
    return (
      <SettingsNav
        groups={menu.map((group) => ({ title: group.label, items: group.items.map((item) => ({ key: item.id, icon: item.icon, label: item.label })) }))}
        activeKey={settingsItemOf(route)}
        onSelect={(key) => {
          const item = items.find((candidate) => candidate.id === key);
          if (item) app.go(item.route);
        }}
        onBack={app.leavePreferences}
      />
    );
  }

  const items: SidebarItem[] = [...extraNavItems(me, reference.userSettings[me.id], reference.settings, Date.now()), ...NAV_ITEMS].map((item) => ({
    ...item,
    badge: item.key === 'notifs' && unread > 0 ? unread : undefined,
    children:
      item.key === 'home'
        ? recent.map((entry) => ({
            key: entry.key,
            label: entry.title,
            phase: runStatePhase(entry.state),
            stateLabel: runStateLabel(entry.state),
            bold: entry.state === 'ready',
            active: entry.active,
          }))
        : undefined,
  }));
  const failed = app.favoritesFailed;
  return (
    <SidebarPanel
      face={app.avatar}
      assistantName={app.assistantName}
      companyName={app.companyName}
      tagline={taglineOfDay()}
      items={items}
      activeKey={activeNavKey(route, recent.some((entry) => entry.active))}
      onNavigate={(key) => app.goRoot(navRoute(key))}
      onNavigateChild={(key) => app.go({ screen: 'conv', key })}
      favorites={favorites.map((favorite) => ({ key: favorite.key, icon: typeIcon(app, favorite.type), label: favorite.title }))}
      onFavorite={(key) => {
        const favorite = favorites.find((candidate) => candidate.key === key);
        if (favorite) app.go(favoriteRoute(favorite));
      }}
      favoritesFailed={failed?.message}
      onReloadFavorites={failed?.retry ? app.reloadFavorites : undefined}
      menu={accountMenu(app)}
      user={{ name: me.name || me.email, note: credits }}
      onAssistantClick={() => app.goRoot({ screen: 'home' })}
    />
  );
}
