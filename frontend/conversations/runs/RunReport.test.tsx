import { act, cleanup, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ME, renderInApp, testReference } from '../../../tests/support/app';
import { useDraft } from '../../core/draft';
import type { Node, NodeType, Run } from '../../core/data/records';
import type { ReportRevision } from '../../core/data/relations';

const data = vi.hoisted(() => ({
  runById: vi.fn(),
  runReportRevisions: vi.fn(),
  runEdgeRevisions: vi.fn(),
  nodesByKeys: vi.fn(),
}));
vi.mock('../../core/data/relations', () => ({
  runById: data.runById,
  runReportRevisions: data.runReportRevisions,
  runEdgeRevisions: data.runEdgeRevisions,
}));
vi.mock('../../core/data/nodes', () => ({ nodesByKeys: data.nodesByKeys }));
vi.mock('../../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

const { default: RunReport, RUN_UNREADABLE, RUN_WITHHELD } = await import('./RunReport');

const CLIENT: NodeType = {
  type: 'client', label: 'Client', label_plural: 'Clients', icon: 'building-2', behaviors: null,
  properties_schema: { statuses: { actif: { label: 'Actif', phase: 'doing' } } }, content_schema: null, deprecated_properties: null,
};
const RUN_ID = '5e1f0c2a-9b7d-4e0f-8a11-2c3d4e5f6a7b';

function node(n: number, title: string, ville: string): Node {
  return {
    id: `n-${n}`, type: 'client', workspace: 'common', key: `client-${n}`, title, status: 'actif', kind: null, origin: 'automation', planned_at: null, cron: null,
    last_run_at: null, failure_count: 0, run_as: null, summary: null, properties: { ville }, version: 1, created_at: '', updated_at: '', archived: false,
  };
}
function revision(of: Node, previous: unknown): ReportRevision {
  return { id: `r-${of.id}`, at: '2026-12-17T09:00:00Z', node_id: of.id, operation: previous ? 'updated' : 'created', previous, changes: {}, node: of };
}

const RUN: Run = {
  id: RUN_ID,
  started_at: '2026-12-17T09:00:00Z',
  finished_at: '2026-12-17T09:01:59.6Z',
  actor: ME.id,
  status: 'ok',
  via: 'form',
  outcome: {
    applied: true,
    created: 2,
    updated: 2,
    failed: 5,
    unchanged: 1,
    types: ['client'],
    errors: [
      { code: 'SAME_TARGET', line: 4, other_line: 2 },
      { code: 'BAD_VALUE', line: 6, field: 'status' },
    ],
    more_errors: 3,
  },
};

function showReport(run: Run | string = RUN) {
  const onClose = vi.fn();
  const view = renderInApp(<RunReport run={run} onClose={onClose} />, testReference({ types: [CLIENT] }));
  return { ...view, onClose };
}

beforeEach(() => {
  data.runReportRevisions.mockResolvedValue([
    revision(node(1, 'Boulangerie Dupont', 'Lyon'), null),
    revision(node(2, 'Atelier Martin', 'Nantes'), null),
    revision(node(3, 'Café du Port', 'Brest'), { title: 'Ancien' }),
  ]);
  data.runEdgeRevisions.mockResolvedValue([]);
  data.nodesByKeys.mockResolvedValue([]);
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('the run report', () => {
  it('reads as the run: title, who, chips, duration rounded as a whole', async () => {
    showReport();
    expect(screen.getByRole('heading', { name: 'Clients : 2 créations, 2 mises à jour' })).toBeInTheDocument();
    expect(screen.getByText(/Vous, depuis l’écran/)).toBeInTheDocument();
    expect(screen.getByText('2 min 0 s')).toBeInTheDocument();
    expect(await screen.findByText('Boulangerie Dupont')).toBeInTheDocument();
  });

  it('counts documents it wrote that the reader cannot see, and those already up to date', async () => {
    showReport();
    expect(await screen.findByText('1 document dans des espaces que vous ne voyez pas')).toBeInTheDocument();
    expect(screen.getByText('1 document était déjà à jour : rien n’y a été écrit.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Voir les 3 documents' })).toBeInTheDocument();
  });

  it('searches the documents and the failed lines, and says when nothing matches', async () => {
    const user = userEvent.setup();
    showReport();
    const list = await screen.findByRole('list', { name: 'Documents de l’exécution' });
    expect(within(list).getAllByRole('listitem')).toHaveLength(5);
    expect(screen.getByText('… et 3 autres non écrites')).toBeInTheDocument();
    await user.type(screen.getByRole('searchbox', { name: 'Rechercher dans les documents' }), 'nantes');
    expect(within(screen.getByRole('list', { name: 'Documents de l’exécution' })).getAllByRole('listitem').map((item) => item.textContent)).toEqual([expect.stringContaining('Atelier Martin')]);
    expect(screen.queryByText('… et 3 autres non écrites')).toBeNull();
    await user.clear(screen.getByRole('searchbox', { name: 'Rechercher dans les documents' }));
    await user.type(screen.getByRole('searchbox', { name: 'Rechercher dans les documents' }), 'zèbre');
    expect(screen.getByText('Aucun document ne correspond à « zèbre ».')).toBeInTheDocument();
    await user.click(screen.getAllByRole('button', { name: 'Effacer la recherche' }).at(-1)!);
    expect(within(screen.getByRole('list', { name: 'Documents de l’exécution' })).getAllByRole('listitem')).toHaveLength(5);
  });

  it('"Non écrites" shows only the failed lines, with their reasons', async () => {
    const user = userEvent.setup();
    showReport();
    await user.click(await screen.findByRole('button', { name: 'Non écrites' }));
    expect(screen.getByText('Afficher les documents non écrits')).toBeInTheDocument();
    const items = within(screen.getByRole('list', { name: 'Documents de l’exécution' })).getAllByRole('listitem');
    expect(items.map((item) => item.textContent)).toEqual([
      'non écriteLigne 4 · vise le même document que la ligne 2',
      'non écriteLigne 6 · Statut : valeur refusée · valeurs possibles : Actif',
    ]);
    expect(screen.getByText('… et 3 autres non écrites')).toBeInTheDocument();
  });

  it('keeps the focus inside, and gives it back on Escape', async () => {
    const user = userEvent.setup();
    function Host() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            Ouvrir le rapport
          </button>
          {open && <RunReport run={RUN} onClose={() => setOpen(false)} />}
        </>
      );
    }
    renderInApp(<Host />, testReference({ types: [CLIENT] }));
    await user.click(screen.getByRole('button', { name: 'Ouvrir le rapport' }));
    const dialog = screen.getByRole('dialog', { name: 'Rapport d’exécution' });
    await screen.findByText('Boulangerie Dupont');
    expect(dialog).toContainElement(document.activeElement as HTMLElement);
    for (let n = 0; n < 30; n++) {
      await user.tab();
      expect(dialog).toContainElement(document.activeElement as HTMLElement);
    }
    await user.tab({ shift: true });
    expect(dialog).toContainElement(document.activeElement as HTMLElement);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Ouvrir le rapport' })).toHaveFocus();
  });

  it('an automation run counts its failed lines without listing them', async () => {
    const user = userEvent.setup();
    showReport({ ...RUN, via: 'automation' });
    await screen.findByText('Boulangerie Dupont');
    expect(screen.queryByRole('button', { name: 'Non écrites' })).toBeNull();
    expect(screen.getByText('… et 5 autres non écrites')).toBeInTheDocument();
    await user.type(screen.getByRole('searchbox', { name: 'Rechercher dans les documents' }), 'vise');
    expect(screen.getByText('Aucun document ne correspond à « vise ».')).toBeInTheDocument();
  });

  it.each([
    ['tool text that is not a run id', 'abc&select=*'],
    ['a run id with more after it', `${RUN_ID}&or=(id.neq.0)`],
  ])('%s is never requested', async (_, id) => {
    showReport(id);
    expect(await screen.findByText(RUN_UNREADABLE)).toBeInTheDocument();
    expect(data.runById).not.toHaveBeenCalled();
  });

  it.each([
    ['withheld by the server (no run answered)', () => data.runById.mockResolvedValue(null), RUN_WITHHELD],
    ['that cannot be read', () => data.runById.mockRejectedValue(new Error('réseau')), RUN_UNREADABLE],
  ])('a run %s says so', async (_, answer, text) => {
    answer();
    showReport(RUN_ID);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.queryByText(text === RUN_WITHHELD ? RUN_UNREADABLE : RUN_WITHHELD)).toBeNull();
  });

  it('a run id reads the run first', async () => {
    data.runById.mockResolvedValue(RUN);
    showReport(RUN_ID);
    expect(await screen.findByRole('heading', { name: 'Clients : 2 créations, 2 mises à jour' })).toBeInTheDocument();
    expect(data.runById).toHaveBeenCalledWith(RUN_ID);
  });

  it('the bilan downloads under the run’s name', async () => {
    const user = userEvent.setup();
    const created: Blob[] = [];
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: (blob: Blob) => (created.push(blob), 'blob:bilan'), revokeObjectURL: () => {} }));
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    showReport();
    await user.click(await screen.findByRole('button', { name: 'Télécharger le bilan (.csv)' }));
    expect(clicked).toEqual(['bilan-5e1f0c2a.csv']);
    const text = await created[0]!.text();
    expect(text.split('\r\n').slice(1, 4)).toEqual(['Boulangerie Dupont;Créé;;;;', 'Atelier Martin;Créé;;;;', 'Café du Port;Modifié;;;;']);
    expect(text).toContain(';Non visibles;;;;1 document dans des espaces que vous ne voyez pas\r\n');
    await act(async () => {});
  });
});

describe('a script run saved as a calculator', () => {
  const SCRIPT: Run = {
    ...RUN,
    status: 'completed',
    outcome: { script: true, code: 'print(42)', keys: ['devis-a'] },
  };
  function Draft() {
    return <output aria-label="Brouillon">{useDraft().draft}</output>;
  }

  it('puts the request into the composer and closes the report', async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    renderInApp(
      <>
        <RunReport run={SCRIPT} onClose={onClose} />
        <Draft />
      </>,
      testReference({ types: [CLIENT] }),
    );
    await user.click(screen.getByRole('button', { name: 'Enregistrer comme calculateur' }));
    expect(screen.getByLabelText('Brouillon').textContent).toBe(
      'Enregistre ce script comme calculateur.\n\nCode du script :\n```python\nprint(42)\n```\n\nDocuments lus, par clé : devis-a',
    );
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ['a failed run', { status: 'error' }],
    ['someone else’s run', { actor: 'someone-else' }],
    ['a run that is not a script', { outcome: { code: 'print(42)' } }],
    ['a script without code', { outcome: { script: true } }],
  ])('is not offered for %s', (_, change) => {
    renderInApp(<RunReport run={{ ...SCRIPT, ...change } as Run} onClose={vi.fn()} />, testReference({ types: [CLIENT] }));
    expect(screen.queryByRole('button', { name: 'Enregistrer comme calculateur' })).toBeNull();
  });
});

describe('proposed changes in the report', () => {
  it('are drawn by the slot, which can close the report', async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    const slot = (run: Run, close: () => void) => (
      <button type="button" onClick={close}>
        Changements de {run.id.slice(0, 8)}
      </button>
    );
    renderInApp(<RunReport run={{ ...RUN, outcome: { proposed: 2 } }} onClose={onClose} proposedChanges={slot} />, testReference({ types: [CLIENT] }));
    await user.click(screen.getByRole('button', { name: 'Changements de 5e1f0c2a' }));
    expect(onClose).toHaveBeenCalled();
  });
});
