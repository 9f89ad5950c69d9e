import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, renderHook, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { installFetch, json, makeJwt } from '../../tests/support/fake-fetch';
import { setServer, setSession } from '../core/api';
import { SHARE_RECEIVED } from '../core/shell';
import { SHARE_SIGN_IN_NOTICE, type SharedContact } from '../core/sharedContacts';
import { SharedContactsImport, useSharedContactsNotice } from './SharedContacts';

let waiting: SharedContact[];

beforeEach(() => {
  localStorage.clear();
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 'd' }), refresh_token: 'r' });
  waiting = [];
  vi.stubGlobal('kelvoSharedContacts', {
    take: async () => waiting.splice(0),
    clear: async () => true,
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('contacts shared into the app', () => {
  it('signed out: the person is told to sign in first, on every arrival', async () => {
    const report = vi.fn();
    waiting = [{ name: 'a.vcf', content: 'BEGIN:VCARD' }];
    renderHook(() => useSharedContactsNotice(report));
    await waitFor(() => expect(report).toHaveBeenCalledWith({ message: SHARE_SIGN_IN_NOTICE, retry: false }));
    waiting = [{ name: 'b.vcf', content: 'BEGIN:VCARD' }];
    window.dispatchEvent(new Event(SHARE_RECEIVED));
    await waitFor(() => expect(report).toHaveBeenCalledTimes(2));
  });

  it('signed in: each contact is sent; successes are toasts, failures one line each under one dialog', async () => {
    const user = userEvent.setup();
    const requests = installFetch((request) =>
      String(request.body).includes('Refusé')
        ? json({ message: 'Ce contact existe déjà.' }, 422)
        : json({ message: 'Camille Martin ajoutée à vos contacts.' }),
    );
    waiting = [
      { name: 'camille.vcf', content: 'BEGIN:VCARD\nFN:Camille' },
      { name: 'double.vcf', content: 'BEGIN:VCARD\nFN:Refusé' },
      { name: 'abîmé.vcf', content: null },
    ];
    render(<SharedContactsImport />);
    expect(await screen.findByText('Camille Martin ajoutée à vos contacts.')).toBeInTheDocument();
    const dialog = await screen.findByRole('dialog', { name: 'Contact non ajouté' });
    await waitFor(() => expect(dialog).toHaveTextContent('Ce contact existe déjà.'));
    expect(dialog).toHaveTextContent('Le fichier « abîmé.vcf » n’a pas pu être lu.');
    expect(requests.map((request) => request.headers.get('content-type'))).toEqual(['text/vcard', 'text/vcard']);
    await user.click(screen.getAllByRole('button', { name: 'Fermer' }).at(-1)!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
