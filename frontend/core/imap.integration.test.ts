// @vitest-environment node
// The IMAP client and the NAS calls against the stand-in: lookups, refusals answered as values or thrown in the
// server's words, and the untrusted NAS certificate.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { BOXES, PEOPLE } from '../../tests/server/fixtures';
import { startServer, type StandIn } from '../../tests/server/server';
import { stubPageGlobals } from '../../tests/server/page-globals';
import { signIn } from '../../tests/server/testing';
import { STAND_IN_START_MS } from '../../tests/support/waits';

const PAGE_ORIGIN = 'http://localhost:5173';

let server: StandIn;
let core: { api: typeof import('./api'); imap: typeof import('./integrations/imap'); integrations: typeof import('./integrations') };

beforeAll(async () => {
  server = await startServer({ pacingMs: 2 });
  stubPageGlobals(PAGE_ORIGIN);
  vi.stubGlobal('location', { origin: PAGE_ORIGIN, pathname: '/', search: '', hash: '#outils:imap', assign: vi.fn() });
  core = { api: await import('./api'), imap: await import('./integrations/imap'), integrations: await import('./integrations') };
  core.api.setServer(server.url);
}, STAND_IN_START_MS);

afterAll(async () => {
  vi.unstubAllGlobals();
  await server?.close();
});

describe('the IMAP client', () => {
  beforeAll(async () => core.api.setSession(await signIn(server, PEOPLE.sophie.email)));

  it('reads lookups, and a broken one fails as one to retry', async () => {
    expect(await core.imap.discoverImap(`sophie@${BOXES.gmail}`)).toMatchObject({ found: true, provider_name: 'Gmail', app_password: 'required' });
    expect(await core.imap.discoverImap(`sophie@${BOXES.notFound}`)).toEqual({ found: false, provider_name: null, imap: null, app_password: 'unknown', app_password_url: null });
    await expect(core.imap.discoverImap(`sophie@${BOXES.failing}`)).rejects.toMatchObject({ code: 'discovery_failed', retry: true });
  });

  it('answers a connection refusal as a value, then connects, renames and disconnects', async () => {
    const { connectMailbox, loadMailboxes, renameMailbox, setMailboxPassword, deleteMailbox } = core.imap;
    expect(await connectMailbox({ email: `sophie@${BOXES.tlsFailing}`, password: 'x', label: 'OVH' })).toEqual({
      refusal: { code: 'tls_failed', message: expect.stringContaining('ssl0.ovh.net') },
    });
    const connected = await connectMailbox({ email: `sophie@${BOXES.orange}`, password: 'secret', label: 'Orange' });
    expect(connected).toMatchObject({ mailbox: { email: `sophie@${BOXES.orange}`, label: 'Orange' } });
    expect(await connectMailbox({ email: `sophie@${BOXES.orange}`, password: 'secret', label: 'Orange' })).toMatchObject({ refusal: { code: 'already_connected' } });
    const instance = (await loadMailboxes())[0]!.instance;
    expect(await renameMailbox(instance, 'Orange perso')).toMatchObject({ label: 'Orange perso' });
    await expect(setMailboxPassword(instance, BOXES.refusedPassword)).rejects.toMatchObject({ code: 'auth_failed', message: 'Le serveur a refusé ce mot de passe.' });
    await deleteMailbox(instance);
    expect(await loadMailboxes()).toEqual([]);
    await expect(deleteMailbox('..')).rejects.toMatchObject({ code: 'invalid_path' });
  });
});

describe('the NAS calls', () => {
  beforeAll(async () => core.api.setSession(await signIn(server)));

  it('answers an untrusted certificate for the user to accept, and an unreachable NAS in its words', async () => {
    const { putSynologyNas, getSynologyNas } = core.integrations;
    const asked = await putSynologyNas(BOXES.selfSignedNas);
    expect(asked).toMatchObject({ saved: false, untrusted: { reason: 'self_signed' } });
    if (asked.saved) return;
    expect(await putSynologyNas(BOXES.selfSignedNas, asked.untrusted.sha256)).toEqual({ saved: true });
    expect(await getSynologyNas()).toEqual({ server: BOXES.selfSignedNas, certificate: 'accepted' });
    await expect(putSynologyNas(BOXES.offNas)).rejects.toMatchObject({ code: 'nas_unavailable', retry: false });
  });
});
