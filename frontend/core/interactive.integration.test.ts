// @vitest-environment node
// The interactive calls of the web client against the stand-in: a page's save and its refusals as the page
// sees them, and a run's changes applied once, found afterwards as the run's follow-up.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from '../../tests/server/server';
import { INTERACTIVE, NODES, PEOPLE } from '../../tests/server/fixtures';
import { setServer, setSession } from './api';
import { followUpRun } from './data';
import { applyRunChanges, interactiveCall, loadInteractive, runCalculator, type CalculatorDocument, type InteractiveDocument } from './interactive';
import { STAND_IN_START_MS } from '../../tests/support/waits';

let standIn: StandIn;

async function signInAs(email: string) {
  const response = await fetch(`${standIn.url}/api/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email, password: standIn.settings.password }),
  });
  setSession(await response.json());
}

beforeAll(async () => {
  standIn = await startServer({ port: 0 });
  setServer(standIn.url);
}, STAND_IN_START_MS);
afterAll(() => standIn.close());

describe('a page’s requests', () => {
  it('saves once at the version read; a second save from the same reading is a conflict; a reader is refused', async () => {
    await signInAs(PEOPLE.camille.email);
    const page = (await loadInteractive(INTERACTIVE.formNote.id)) as InteractiveDocument;
    const read = (await interactiveCall(INTERACTIVE.formNote.id, page.hash, 'self.read', {})) as { version: number };
    const changes = { visite: { titre: 'Visite à Lyon', ville: 'Lyon', suite: false, notes: '' } };
    expect(await interactiveCall(INTERACTIVE.formNote.id, page.hash, 'self.patch', { changes, ifVersion: read.version })).toMatchObject({ version: read.version + 1 });
    await expect(interactiveCall(INTERACTIVE.formNote.id, page.hash, 'self.patch', { changes, ifVersion: read.version }))
      .rejects.toMatchObject({ code: 'CONFLICT', bug: false, message: 'Ce document a changé depuis votre lecture.' });

    await signInAs(PEOPLE.sophie.email);
    await expect(interactiveCall(INTERACTIVE.formNote.id, page.hash, 'self.patch', { changes, ifVersion: read.version + 1 }))
      .rejects.toMatchObject({ code: 'FORBIDDEN', bug: false });
  });
});

describe('calculators', () => {
  it('runs the margin calculator and applies a run’s proposed changes once', async () => {
    await signInAs(PEOPLE.camille.email);
    const calculator = (await loadInteractive(NODES.calculator.key)) as CalculatorDocument;
    expect(calculator).toMatchObject({ kind: 'calculator', writes: true });
    const run = await runCalculator(NODES.calculator.id, { revision: calculator.revision, choices: { quantite: 3 }, apply: false });
    expect(run.result).toEqual({ prix_unitaire: 567, prix_total: 1701, marge: 441 });

    expect(await followUpRun(INTERACTIVE.proposedRun)).toBeNull();
    expect(await applyRunChanges(INTERACTIVE.proposedRun)).toEqual({ summary: '2 documents écrits : 1 créé, 1 mis à jour.' });
    expect(await followUpRun(INTERACTIVE.proposedRun)).toMatchObject({ status: 'completed', outcome: { from_run: INTERACTIVE.proposedRun } });
    await expect(applyRunChanges(INTERACTIVE.proposedRun)).rejects.toMatchObject({ code: 'ALREADY_APPLIED', status: 409 });
  });
});
