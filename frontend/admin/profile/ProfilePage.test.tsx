import { render, screen } from '@testing-library/react';
import { afterEach, describe, it, vi } from 'vitest';
import { AppProvider } from '../../core/app';
import { TEST_PARTS, camille, reference } from '../../documents/testApp';
import ProfilePage from './ProfilePage';
import { PUSH_SETTING } from './profileRules';

afterEach(() => {
  window.location.hash = '';
  vi.unstubAllGlobals();
});

describe('the phone notifications row', () => {
  it.each([
    ['refused on the phone', 'denied', 'Activées dans Kelvo, mais refusées dans les réglages de cet iPhone.'],
    ['allowed on the phone', 'granted', 'Envoi immédiat sur vos appareils autorisés.'],
    ['without the mobile app', undefined, 'Envoi immédiat sur vos appareils autorisés.'],
  ])('tells notifications %s', async (_case, permission, text) => {
    if (permission) vi.stubGlobal('kelvoNotifications', { permission: async () => permission });
    window.location.hash = '#profile';
    const settings = { ...reference.userSettings, [camille.id]: { ...reference.userSettings[camille.id], [PUSH_SETTING]: true } };
    render(
      <AppProvider reference={{ ...reference, me: camille, userSettings: settings }} me={camille} refresh={() => {}} parts={TEST_PARTS}>
        <ProfilePage />
      </AppProvider>,
    );
    await screen.findByText(text);
  });
});
