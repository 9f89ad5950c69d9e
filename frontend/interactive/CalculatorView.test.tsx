import { cleanup, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderInApp } from '../../tests/support/app';
import type { CalculatorDocument } from '../core/interactive';

const server = vi.hoisted(() => ({
  loadInteractive: vi.fn(),
  saveCalculatorParameters: vi.fn(),
  runCalculator: vi.fn(),
  uploadDocument: vi.fn(),
}));
vi.mock('../core/interactive', async (actual) => ({
  ...(await actual<typeof import('../core/interactive')>()),
  loadInteractive: server.loadInteractive,
  saveCalculatorParameters: server.saveCalculatorParameters,
  runCalculator: server.runCalculator,
}));
vi.mock('../core/files', () => ({ uploadDocument: server.uploadDocument }));
vi.mock('../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

const { InteractiveError } = await import('../core/interactive');
const { CalculatorView, CALCULATOR_CHANGED } = await import('./CalculatorView');

const MARGIN: CalculatorDocument = {
  kind: 'calculator',
  version: 3,
  revision: 3,
  published: true,
  status: 'active',
  archived: false,
  source_version: 3,
  draft_changed: false,
  writes: true,
  params_schema: {
    type: 'object',
    required: ['cout', 'taux'],
    properties: {
      cout: { type: 'number', title: 'Coût de revient', 'x-unit': '€' },
      taux: { type: 'string', title: 'Taux', 'x-kind': 'decimal' },
      gamme: { type: 'string', title: 'Gamme', enum: ['standard', 'prestige'], 'x-enum-labels': { standard: 'Standard', prestige: 'Prestige' } },
      pose: { title: 'Pose comprise', anyOf: [{ type: 'boolean' }, { type: 'null' }] },
      devis: { type: 'string', title: 'Devis du fournisseur', 'x-kind': 'file' },
    },
  },
  params: { cout: 420, taux: '35', gamme: 'standard', pose: null, devis: null },
  choices_schema: { type: 'object', properties: { quantite: { type: 'integer', title: 'Quantité', default: 1 }, client: { type: 'string', title: 'Client' } } },
  result_schema: { type: 'object', properties: { prix_total: { type: 'number', title: 'Prix total', 'x-unit': '€', description: 'Toutes taxes.' } } },
  code: 'def calcul(p, c):\n    return {}\n',
};
const NODE = { id: 'calc-1', workspace: 'common' };

function show(document: CalculatorDocument = MARGIN, editable = true) {
  const handlers = { onSaved: vi.fn(), onOpen: vi.fn(), onRan: vi.fn() };
  renderInApp(<CalculatorView node={NODE} document={document} editable={editable} {...handlers} />);
  return handlers;
}
const section = (name: string) => within(screen.getByRole('region', { name }));
const field = (region: string, name: string) => section(region).getByRole('textbox', { name: new RegExp(`^${name}`) });

beforeEach(() => {
  server.saveCalculatorParameters.mockImplementation(async (_id: string, change: { params: object }) => ({ params: change.params, version: 4 }));
  server.runCalculator.mockResolvedValue({ result: { prix_total: 7764.12 }, documents: [{ document: 'prix-bellecour', filename: 'prix.xlsx' }], summary: 'Douze suspensions.' });
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('a calculator’s parameters', () => {
  it('saves “12,5” as 12.5, with the version last read, then reads “Paramètres enregistrés et validés.”', async () => {
    const user = userEvent.setup();
    const { onSaved } = show();
    await user.clear(field('Paramètres', 'Coût de revient'));
    await user.type(field('Paramètres', 'Coût de revient'), '12,5');
    await user.selectOptions(section('Paramètres').getByRole('combobox', { name: 'Pose comprise' }), 'Oui');
    await user.click(section('Paramètres').getByRole('button', { name: 'Enregistrer' }));
    expect(server.saveCalculatorParameters).toHaveBeenCalledWith('calc-1', {
      if_version: 3,
      revision: 3,
      params: { cout: 12.5, taux: '35', gamme: 'standard', pose: true, devis: null },
    });
    expect(await screen.findByText('Paramètres enregistrés et validés.')).toBeTruthy();
    expect(onSaved).toHaveBeenCalledTimes(1);
    // The next save sends the version the server answered.
    await user.click(section('Paramètres').getByRole('button', { name: 'Enregistrer' }));
    expect(server.saveCalculatorParameters.mock.calls[1]![1]).toMatchObject({ if_version: 4 });
  });

  it('stops at “abc” in a number with the field’s name, and sends nothing', async () => {
    const user = userEvent.setup();
    show();
    await user.clear(field('Paramètres', 'Taux'));
    await user.type(field('Paramètres', 'Taux'), 'abc');
    await user.click(section('Paramètres').getByRole('button', { name: 'Enregistrer' }));
    expect(screen.getByRole('alert').textContent).toContain('Le champ « Taux » doit contenir un nombre valide.');
    expect(server.saveCalculatorParameters).not.toHaveBeenCalled();
  });

  it('after someone else changed it, shows the latest calculator and keeps the choices that still exist', async () => {
    const user = userEvent.setup();
    const latest: CalculatorDocument = {
      ...MARGIN,
      version: 5,
      params: { ...MARGIN.params, cout: 500 },
      choices_schema: { type: 'object', properties: { quantite: { type: 'integer', title: 'Quantité' }, delai: { type: 'string', title: 'Délai' } } },
    };
    server.loadInteractive.mockResolvedValue(latest);
    server.saveCalculatorParameters.mockRejectedValueOnce(new InteractiveError('STALE_CALCULATOR', 'Calculateur modifié.', false, 409));
    show();
    await user.clear(field('Calcul', 'Quantité'));
    await user.type(field('Calcul', 'Quantité'), '12');
    await user.clear(field('Paramètres', 'Coût de revient'));
    await user.type(field('Paramètres', 'Coût de revient'), '999');
    await user.click(section('Paramètres').getByRole('button', { name: 'Enregistrer' }));
    expect(await screen.findByText(CALCULATOR_CHANGED)).toBeTruthy();
    expect((field('Paramètres', 'Coût de revient') as HTMLInputElement).value).toBe('500');
    expect((field('Calcul', 'Quantité') as HTMLInputElement).value).toBe('12');
    expect(section('Calcul').queryByRole('textbox', { name: 'Client' })).toBeNull();
    await user.click(section('Paramètres').getByRole('button', { name: 'Enregistrer' }));
    expect(server.saveCalculatorParameters.mock.calls[1]![1]).toMatchObject({ if_version: 5, params: { cout: 500 } });
  });

  it('files a chosen file into the calculator’s space and keeps its key', async () => {
    const user = userEvent.setup();
    server.uploadDocument.mockResolvedValue({ key: 'devis-lumen', id: 'd1', title: 'Devis Lumen', existed: false });
    show();
    const file = new File(['%PDF'], 'devis.pdf', { type: 'application/pdf' });
    await user.upload(section('Paramètres').getByLabelText(/^Devis du fournisseur/), file);
    expect(await screen.findByText('« Devis Lumen » déposé.')).toBeTruthy();
    expect(server.uploadDocument).toHaveBeenCalledWith(file, 'common');
    await user.click(section('Paramètres').getByRole('button', { name: 'Enregistrer' }));
    expect(server.saveCalculatorParameters.mock.calls[0]![1].params).toMatchObject({ devis: 'devis-lumen' });
  });

  it('shows a failed upload’s message', async () => {
    const user = userEvent.setup();
    server.uploadDocument.mockRejectedValue(new Error('Le fichier dépasse la taille autorisée.'));
    show();
    await user.upload(section('Paramètres').getByLabelText(/^Devis du fournisseur/), new File(['x'], 'gros.pdf'));
    expect(await screen.findByText('Le fichier dépasse la taille autorisée.')).toBeTruthy();
  });

  it('greys the parameters out for a reader, who may still compute', async () => {
    show(MARGIN, false);
    expect(field('Paramètres', 'Coût de revient').matches(':disabled')).toBe(true);
    expect(section('Paramètres').getByRole('button', { name: 'Enregistrer' })).toHaveProperty('disabled', true);
    expect(field('Calcul', 'Quantité').matches(':disabled')).toBe(false);
    expect(section('Calcul').getByRole('button', { name: 'Calculer' })).toHaveProperty('disabled', false);
  });
});

describe('a calculator’s run', () => {
  it('computes with the choices and shows the summary, the result with its unit, and the files', async () => {
    const user = userEvent.setup();
    const { onRan, onOpen } = show();
    await user.clear(field('Calcul', 'Quantité'));
    await user.type(field('Calcul', 'Quantité'), '12');
    await user.click(section('Calcul').getByRole('button', { name: 'Calculer' }));
    expect(server.runCalculator).toHaveBeenCalledWith('calc-1', { revision: 3, choices: { quantite: 12, client: '' }, apply: false });
    expect(await screen.findByText('Douze suspensions.')).toBeTruthy();
    const result = within(screen.getByLabelText('Résultat'));
    expect(result.getByText('Prix total')).toBeTruthy();
    expect(result.getByText('7 764,12 €')).toBeTruthy();
    expect(result.getByText('Toutes taxes.')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'prix.xlsx' }));
    expect(onOpen).toHaveBeenCalledWith('prix-bellecour');
    expect(onRan).toHaveBeenCalledTimes(1);
  });

  it('“Appliquer aux documents” runs the same with apply, and cannot be sent twice while it runs', async () => {
    const user = userEvent.setup();
    let finish: (value: unknown) => void = () => {};
    server.runCalculator.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    show();
    await user.click(section('Calcul').getByRole('button', { name: 'Appliquer aux documents' }));
    expect(section('Calcul').getByRole('button', { name: 'Appliquer aux documents' })).toHaveProperty('disabled', true);
    expect(section('Calcul').getByRole('button', { name: 'Calculer' })).toHaveProperty('disabled', true);
    await user.click(section('Calcul').getByRole('button', { name: 'Appliquer aux documents' }));
    expect(server.runCalculator).toHaveBeenCalledTimes(1);
    expect(server.runCalculator.mock.calls[0]![1]).toMatchObject({ apply: true });
    finish({ result: {}, documents: [], summary: 'Appliqué.' });
    expect(await screen.findByText('Appliqué.')).toBeTruthy();
  });

  it('shows a failed run’s message and still tells the page it ran', async () => {
    const user = userEvent.setup();
    server.runCalculator.mockRejectedValue(new InteractiveError('BUDGET_EXCEEDED', 'Le calcul a dépassé son temps.', false, 422));
    const { onRan } = show();
    await user.click(section('Calcul').getByRole('button', { name: 'Calculer' }));
    expect(await screen.findByText('Le calcul a dépassé son temps.')).toBeTruthy();
    expect(onRan).toHaveBeenCalledTimes(1);
  });
});

describe('what a calculator says of its state', () => {
  it.each([
    ['an inactive one without publication', { published: false, status: 'inactive' as const }, 'Ce calculateur est inactif. Aucune publication active n’est accessible.'],
    ['a draft', { published: false }, 'Ce brouillon n’a pas encore de version publiée et vérifiée.'],
  ])('shows only an alert for %s', (_, change, text) => {
    show({ ...MARGIN, ...change });
    expect(screen.getByRole('alert').textContent).toBe(text);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it.each([
    ['inactive', { status: 'inactive' as const }, 'Inactif · version 3'],
    ['archived', { archived: true }, 'Publié · version 3'],
  ])('an %s published calculator asks to be reactivated and cannot be run or saved', (_, change, status) => {
    show({ ...MARGIN, ...change });
    expect(screen.getByText(status)).toBeTruthy();
    expect(screen.getByText('Réactivez ce calculateur pour modifier ses paramètres ou le lancer.')).toBeTruthy();
    for (const name of ['Enregistrer', 'Calculer', 'Appliquer aux documents']) expect(screen.getByRole('button', { name })).toHaveProperty('disabled', true);
  });

  it('tells unpublished code changes, and folds the published code with its line count', () => {
    show({ ...MARGIN, draft_changed: true });
    expect(screen.getByText('Publié · version 3 · le code contient des modifications non publiées')).toBeTruthy();
    expect(screen.getByText('Afficher le code publié (2 lignes)')).toBeTruthy();
  });
});
