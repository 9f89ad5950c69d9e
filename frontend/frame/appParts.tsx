// What the application context takes from the frame: the theme and bottom bar settings, the integrations'
// sources, which routes are the settings, and the boundary around each screen.
import { Suspense, type ReactNode } from 'react';
import type { AppParts } from '../core/app';
import { useBottomNav } from '../core/bottomNav';
import type { ReferenceData } from '../core/data/records';
import { loadSources } from '../core/integrations';
import { isSettingsRoute } from '../core/settingsMenu';
import { useTheme } from '../core/theme';
import { Boundary } from './errors';

function ScreenBoundary({ screen, view, children }: { screen: string; view?: string; children: ReactNode }) {
  return (
    <Boundary screen={screen} view={view}>
      <Suspense fallback={null}>{children}</Suspense>
    </Boundary>
  );
}

export function useAppParts(reference: ReferenceData, reload: () => Promise<void>): AppParts {
  const theme = useTheme(reference, reference.me.id, reload);
  const bottomNav = useBottomNav(reference, reference.me.id, reload);
  return { theme, bottomNav, loadSources, isSettingsRoute, Boundary: ScreenBoundary };
}
