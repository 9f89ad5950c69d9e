// What the application context takes from the frame, for tests that mount screens without it.
import type { AppParts } from '../../frontend/core/app';
import type { ReferenceData, User } from '../../frontend/core/data/records';

export const TEST_APP_PARTS: AppParts = {
  theme: { preference: 'system', theme: 'light', color: '#FCFCFB', setPreference: async () => {} },
  bottomNav: { bar: ['home', 'tasks', 'docs', 'favorites'], setBar: async () => {} },
  loadSources: async () => ({ tools: [] }),
  isSettingsRoute: () => false,
  Boundary: ({ children }) => <>{children}</>,
};

/** Reference data with only what a test gives. */
export function testReference(me: User, given: Partial<ReferenceData> = {}): ReferenceData {
  return {
    types: [], edgeKinds: [], workspaces: [], users: [me], accounts: [], me, memberships: [],
    settings: {}, userSettings: {}, templates: {}, preferredWorkspaces: {}, mailScreen: false,
    ...given,
  };
}
