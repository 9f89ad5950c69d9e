// The application context around a component under test: a small company's reference data and no server.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { vi } from 'vitest';
import { AppProvider } from '../../frontend/core/app';
import type { ReferenceData, User } from '../../frontend/core/data/records';
import { TEST_APP_PARTS } from './app-parts';

export const ME: User = { id: '00000000-0000-4000-8000-0000000000aa', email: 'camille@exemple.fr', name: 'Camille', role: 'member', active: true };

export function testReference(patch: Partial<ReferenceData> = {}): ReferenceData {
  return {
    types: [], edgeKinds: [], workspaces: [], users: [ME], accounts: [], me: ME, memberships: [],
    settings: {}, userSettings: { [ME.id]: { 'assistant.name': 'Nina' } }, templates: {}, preferredWorkspaces: {}, mailScreen: false,
    ...patch,
  };
}

/** Renders inside the application context; `refresh` is a spy. */
export function renderInApp(ui: ReactElement, reference: ReferenceData = testReference()) {
  const refresh = vi.fn();
  const result = render(
    <AppProvider reference={reference} me={reference.me} refresh={refresh} parts={TEST_APP_PARTS}>
      {ui}
    </AppProvider>,
  );
  return { ...result, refresh };
}
