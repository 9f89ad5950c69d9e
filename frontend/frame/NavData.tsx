// What every piece of the navigation shows (unread count, credit indicator, recent conversations), loaded once
// by the frame and read by the sidebar, the bell, the sheet and the bottom bar.
import { createContext, useContext, useMemo, type ReactNode } from 'react';
import ArrowUpRight from 'lucide-react/icons/arrow-up-right';
import CheckSquare from 'lucide-react/icons/check-square';
import CircleHelp from 'lucide-react/icons/circle-help';
import DoorOpen from 'lucide-react/icons/door-open';
import FolderKanban from 'lucide-react/icons/folder-kanban';
import Gauge from 'lucide-react/icons/gauge';
import House from 'lucide-react/icons/house';
import MenuIcon from 'lucide-react/icons/menu';
import Newspaper from 'lucide-react/icons/newspaper';
import Smartphone from 'lucide-react/icons/smartphone';
import Workflow from 'lucide-react/icons/workflow';
import { useApp } from '../core/app';
import { registerIcons } from './kit';
import { useCreditsBadge, useNotificationCount, useRecentConversations, type CreditsBadge, type RecentConversationEntry } from './navHooks';

// The navigation's own icons, and those of the usual document types, which the favorites and the home's chips
// show: the first screen then needs no fetch of the whole set.
registerIcons({ ArrowUpRight, CheckSquare, CircleHelp, DoorOpen, FolderKanban, Gauge, House, Menu: MenuIcon, Newspaper, Smartphone, Workflow });

export interface NavData {
  unread: number;
  credits: CreditsBadge | null;
  recent: RecentConversationEntry[];
}

const EMPTY: NavData = { unread: 0, credits: null, recent: [] };
const Context = createContext<NavData>(EMPTY);

export function NavDataProvider({ children }: { children: ReactNode }) {
  const app = useApp();
  const unread = useNotificationCount(app);
  const credits = useCreditsBadge(app);
  const recent = useRecentConversations(app);
  // A value made anew on each of the frame's renders would draw every reader again with it.
  const value = useMemo(() => ({ unread, credits, recent }), [unread, credits, recent]);
  return <Context.Provider value={value}>{children}</Context.Provider>;
}

export function useNavData(): NavData {
  return useContext(Context);
}
