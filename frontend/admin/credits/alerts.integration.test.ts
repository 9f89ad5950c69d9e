// @vitest-environment node
// The alert setting as the stand-in stores it: company settings are written by administrators only, and what
// is stored is read back with its defaults.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { PEOPLE } from '../../../tests/server/fixtures';
import { startServer, type StandIn } from '../../../tests/server/server';
import { signIn } from '../../../tests/server/testing';
import { setServer, setSession } from '../../core/api';
import { loadReference, saveCompanySetting } from '../../core/data';
import { ALERTS_SETTING, blockThresholdFrom, readAlertSetting } from './alerts';

let standIn: StandIn;

async function readBack() {
  const reference = await loadReference(PEOPLE.camille.id);
  return readAlertSetting(reference.settings[ALERTS_SETTING], reference.accounts);
}

beforeAll(async () => {
  standIn = await startServer({ port: 0 });
  setServer(standIn.url);
  setSession(await signIn(standIn, PEOPLE.camille.email));
});

afterEach(async () => {
  await standIn.db.pg.query('delete from settings where key = $1', [ALERTS_SETTING]);
});

afterAll(async () => {
  await standIn.close();
});

describe('the credit alert setting, stored', () => {
  it('defaults to the active administrators until a list is stored; an empty list stays empty after a reload', async () => {
    expect(await readBack()).toEqual({ thresholds: [80, 100], block_threshold: 120, recipients: [PEOPLE.camille.id] });
    await saveCompanySetting(ALERTS_SETTING, { ...(await readBack()), recipients: [] });
    expect((await readBack()).recipients).toEqual([]);
  });

  it('a typed "Infinity" taken as a number would be stored as null, switching blocking off: the field stores the default instead', async () => {
    await saveCompanySetting(ALERTS_SETTING, { ...(await readBack()), block_threshold: Number('Infinity') });
    expect((await readBack()).block_threshold).toBeNull();
    await saveCompanySetting(ALERTS_SETTING, { ...(await readBack()), block_threshold: blockThresholdFrom('Infinity') });
    expect((await readBack()).block_threshold).toBe(120);
  });

  it('a member cannot change the company’s alerts', async () => {
    setSession(await signIn(standIn, PEOPLE.julien.email));
    try {
      await expect(saveCompanySetting(ALERTS_SETTING, { thresholds: [], block_threshold: null, recipients: [] })).rejects.toMatchObject({ status: 403 });
    } finally {
      setSession(await signIn(standIn, PEOPLE.camille.email));
    }
    expect((await readBack()).thresholds).toEqual([80, 100]);
  });
});
