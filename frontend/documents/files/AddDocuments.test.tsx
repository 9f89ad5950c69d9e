// Adding documents from this device, as a person dropping files on the sheet.
import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../../core/api';
import { useApp } from '../../core/app';
import { WithApp, shellWithDroppedFiles, testReference } from '../../../tests/support/documents';
import { AddDocuments } from './AddDocuments';
import { UNTIL_SEEN } from '../../../tests/support/waits';

const calls = vi.hoisted(() => ({
  uploadDocument: vi.fn(),
  uploadCsvDataset: vi.fn(),
}));
vi.mock('../../core/files', async (original) => ({ ...(await original<typeof import('../../core/files')>()), uploadDocument: calls.uploadDocument }));
vi.mock('../../core/datasets', async (original) => ({ ...(await original<typeof import('../../core/datasets')>()), uploadCsvDataset: calls.uploadCsvDataset }));

const close = vi.fn();
let seen: { screen: string; key?: string; deposited: number } = { screen: '', deposited: 0 };

function Spy() {
  const app = useApp();
  seen = { screen: app.route.screen, key: app.route.key, deposited: app.deposited };
  return null;
}

function show() {
  render(
    <WithApp reference={testReference()}>
      <Spy />
      <AddDocuments open close={close} defaultWorkspace="atelier" library />
    </WithApp>,
  );
}

const file = (name: string) => new File(['contenu'], name, { type: name.endsWith('.csv') ? 'text/csv' : 'application/pdf' });

async function drop(...names: string[]) {
  const zone = await screen.findByRole('button', { name: 'Parcourir les fichiers' });
  fireEvent.drop(zone, { dataTransfer: { files: names.map(file) } });
}

beforeEach(() => {
  window.history.replaceState(null, '', '/');
  close.mockReset();
  calls.uploadDocument.mockReset().mockImplementation(async (sent: File) => ({ key: sent.name, id: sent.name, title: sent.name, existed: false }));
  calls.uploadCsvDataset.mockReset().mockResolvedValue({ id: 'd1', key: 'stock-verre', title: 'stock-verre', type: 'dataset' });
});

describe('adding documents', () => {
  it('sends dropped files one after the other; a refused one fails alone', async () => {
    calls.uploadDocument.mockImplementation(async (sent: File) => {
      if (sent.name === 'b.pdf') throw new PublicError('storage_refused', 'Le stockage a refusé l’envoi (HTTP 403).');
      return { key: sent.name, id: sent.name, title: sent.name, existed: sent.name === 'c.pdf' };
    });
    show();
    await drop('a.pdf', 'b.pdf', 'c.pdf');
    const list = await screen.findByRole('list', { name: 'Dépôts' });
    expect(await within(list).findByText('« b.pdf » : Le stockage a refusé l’envoi (HTTP 403).')).toBeInTheDocument();
    expect(await within(list).findByText('déjà là')).toBeInTheDocument();
    expect(calls.uploadDocument.mock.calls.map(([sent, workspace]) => [(sent as File).name, workspace])).toEqual([['a.pdf', 'atelier'], ['b.pdf', 'atelier'], ['c.pdf', 'atelier']]);
    expect(screen.getByRole('status')).toHaveTextContent('« c.pdf » était déjà là');
    expect(seen.deposited).toBe(1);
    expect(close).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Terminé' })).toBeInTheDocument();
  });

  it('counts two drops whose sending overlaps as two deposits', async () => {
    const answers: (() => void)[] = [];
    calls.uploadDocument.mockImplementation(
      (sent: File) => new Promise((resolve) => answers.push(() => resolve({ key: sent.name, id: sent.name, title: sent.name, existed: false }))),
    );
    show();
    await drop('a.pdf');
    await drop('b.pdf');
    await vi.waitFor(() => expect(answers).toHaveLength(2), UNTIL_SEEN);
    for (const answer of answers) answer();
    await vi.waitFor(() => expect(seen.deposited).toBe(2), UNTIL_SEEN);
  });

  it('a CSV the server refuses as a dataset is deposited as a file, with the reason', async () => {
    calls.uploadCsvDataset.mockRejectedValue(new PublicError('invalid_dataset', 'La ligne 3 de « ventes.csv » a 3 valeurs pour 2 colonnes.'));
    show();
    await drop('ventes.csv');
    expect(await screen.findByText('Déposé comme fichier : La ligne 3 de « ventes.csv » a 3 valeurs pour 2 colonnes.')).toBeInTheDocument();
    expect(calls.uploadDocument).toHaveBeenCalledTimes(1);
    expect(close).not.toHaveBeenCalled();
  });

  it.each([
    ['alone, opens the dataset and closes', ['stock-verre.csv'], true],
    ['beside a failed file, stays open on the failure', ['stock-verre.csv', 'refuse.pdf'], false],
  ])('a created dataset %s', async (_case, names, opens) => {
    calls.uploadDocument.mockRejectedValue(new PublicError('storage_refused', 'Le stockage a refusé l’envoi (HTTP 403).'));
    show();
    await drop(...names);
    await vi.waitFor(() => expect(seen.deposited).toBe(1), UNTIL_SEEN);
    expect(close).toHaveBeenCalledTimes(opens ? 1 : 0);
    expect(seen.screen === 'fiche' && seen.key === 'stock-verre').toBe(opens);
    if (!opens) expect(screen.getByText('« refuse.pdf » : Le stockage a refusé l’envoi (HTTP 403).')).toBeInTheDocument();
  });
});

describe('a drop from a file manager in the Linux shell', () => {
  let removeShell = () => {};
  afterEach(() => removeShell());

  it('sends the files the shell hands over and lists the ones it refused as failed', async () => {
    const { invoke, remove } = shellWithDroppedFiles([
      { name: 'plan.pdf', type: 'application/pdf', content: '%PDF-1.4 plan' },
      { name: 'film.mp4', error: 'Le fichier dépasse 50 Mo.' },
    ]);
    removeShell = remove;
    show();
    const zone = await screen.findByRole('button', { name: 'Parcourir les fichiers' });
    fireEvent.drop(zone, { dataTransfer: { types: ['text/uri-list', 'text/html'], files: [], getData: () => '' } });
    await vi.waitFor(() => expect(seen.deposited).toBe(1), UNTIL_SEEN);
    expect(invoke).toHaveBeenCalledWith('take_dropped_files');
    const [[sent, workspace]] = calls.uploadDocument.mock.calls as [[File, string]];
    expect([sent.name, sent.type, await sent.text(), workspace]).toEqual(['plan.pdf', 'application/pdf', '%PDF-1.4 plan', 'atelier']);
    expect(screen.getByText('« film.mp4 » : Le fichier dépasse 50 Mo.')).toBeInTheDocument();
  });
});

describe('on a phone', () => {
  beforeEach(() => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: true, media: query, addEventListener: () => {}, removeEventListener: () => {} }));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('offers the camera, the photo library and the files, each opening its own chooser, and sends what is chosen', async () => {
    const opened: HTMLInputElement[] = [];
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      opened.push(this);
    });
    show();
    const rows = [
      ['Appareil photo', 'ouvre la caméra, cadrez le document'],
      ['Photothèque', 'une photo déjà prise'],
      ['Fichiers', 'PDF, tableur, tout document'],
    ];
    for (const [label, detail] of rows) {
      const row = await screen.findByRole('button', { name: new RegExp(`^${label}`) });
      expect(row).toHaveTextContent(detail!);
      fireEvent.click(row);
    }
    expect(opened.map((input) => [input.accept, input.getAttribute('capture'), input.multiple])).toEqual([
      ['image/*', 'environment', false],
      ['image/*', null, true],
      ['', null, true],
    ]);
    expect(screen.queryByRole('button', { name: 'Parcourir les fichiers' })).not.toBeInTheDocument();

    const photo = new File(['jpeg'], 'devis-signe.jpg', { type: 'image/jpeg' });
    fireEvent.change(opened[0]!, { target: { files: [photo] } });
    await vi.waitFor(() => expect(calls.uploadDocument).toHaveBeenCalledWith(photo, 'atelier', expect.anything(), expect.anything()));
  });
});
