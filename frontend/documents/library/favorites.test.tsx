import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi, beforeEach } from 'vitest';
import { eraseFile, loadErasure } from '../../core/files';
import { EraseDialog, type ErasurePreview } from './EraseDialog';
import { ArchiveButton, ArchivedNotice, FavoriteButton } from './favorites';
import { canErase } from './keeping';
import { InApp } from '../../../tests/support/company';

vi.mock('../../core/files', async (original) => ({
  ...(await original<typeof import('../../core/files')>()),
  loadErasure: vi.fn(),
  eraseFile: vi.fn(),
}));
vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

const preview = vi.mocked(loadErasure);
const erase = vi.mocked(eraseFile);

const PREVIEW: ErasurePreview = { title: 'Tarifs 2026.pdf', linked: ['Devis Bellecour', 'Catalogue'], linked_hidden: 2, conversations: 3, shared_objects: 1 };

beforeEach(() => {
  preview.mockReset().mockResolvedValue(PREVIEW);
  erase.mockReset().mockResolvedValue(undefined);
});

describe('canErase', () => {
  it.each([
    ['an administrator, an editable file', 'file', 'admin', true, true],
    ['an administrator, an editable dataset', 'dataset', 'superadmin', true, true],
    ['an administrator, a note', 'note', 'admin', true, false],
    ['an administrator who may not edit it', 'file', 'admin', false, false],
    ['a member', 'file', 'member', true, false],
    ['an integrator, who ranks above an administrator', 'dataset', 'integrator', true, true],
    ['an occasional user', 'file', 'occasional', true, false],
    ['no role', 'file', undefined, true, false],
  ] as const)('%s: %s', (_, type, role, editable, allowed) => {
    expect(canErase({ type, workspace: 'common', run_as: null }, role, editable)).toBe(allowed);
  });
});

describe('EraseDialog', () => {
  const open = async () => {
    const erased = vi.fn();
    const close = vi.fn();
    render(<EraseDialog documentId="id-tarifs" close={close} erased={erased} />);
    await screen.findByRole('heading', { name: 'Supprimer définitivement « Tarifs 2026.pdf » ?' });
    return { erased, close, field: screen.getByRole('textbox', { name: 'Recopiez le titre pour confirmer' }), confirm: screen.getByRole('button', { name: 'Supprimer définitivement' }) };
  };

  it('says what is lost and what remains', async () => {
    await open();
    expect(preview).toHaveBeenCalledWith('id-tarifs');
    for (const text of ['Devis Bellecour', 'Catalogue', 'et 2 que vous ne voyez pas', 'les notifications déjà envoyées ;', '1 fichier que d’autres documents citent, et qui restent donc stockés.']) {
      expect(screen.getByText(text)).toBeInTheDocument();
    }
    expect(screen.getByText(/ce que les conversations en ont lu ou reçu en pièce jointe \(3 reliées\) ;/)).toBeInTheDocument();
    expect(screen.getByText('le texte extrait, dans les sauvegardes de la base, jusqu’à leur expiration ;')).toBeInTheDocument();
  });

  it('waits for the exact title: a case change or one character off keeps it disabled', async () => {
    const { field, confirm, erased } = await open();
    for (const typed of ['tarifs 2026.pdf', 'Tarifs 2026.pd', 'Tarifs 2026.pdf ']) {
      fireEvent.change(field, { target: { value: typed } });
      expect(confirm).toBeDisabled();
    }
    fireEvent.change(field, { target: { value: 'Tarifs 2026.pdf' } });
    expect(confirm).toBeEnabled();
    await act(async () => fireEvent.click(confirm));
    expect(erase).toHaveBeenCalledWith('id-tarifs', 'Tarifs 2026.pdf');
    expect(erased).toHaveBeenCalledOnce();
  });

  it('keeps a refused erasure open, with the server’s reason at its top', async () => {
    erase.mockRejectedValueOnce(new Error('Le titre retapé ne correspond pas.'));
    const { field, confirm, erased, close } = await open();
    fireEvent.change(field, { target: { value: 'Tarifs 2026.pdf' } });
    await act(async () => fireEvent.click(confirm));
    expect(screen.getByText('Le titre retapé ne correspond pas.')).toBeInTheDocument();
    expect(erased).not.toHaveBeenCalled();
    expect(close).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('without linked documents, shared files or conversations, lists only what remains', async () => {
    preview.mockResolvedValueOnce({ title: 'Seul.pdf', linked: [], linked_hidden: 0, conversations: 0, shared_objects: 0 });
    render(<EraseDialog documentId="id-seul" close={() => {}} erased={() => {}} />);
    await screen.findByRole('heading', { name: 'Supprimer définitivement « Seul.pdf » ?' });
    expect(screen.queryByText('Perdent ce lien :')).toBeNull();
    expect(screen.getByText('le texte extrait, dans les sauvegardes de la base, jusqu’à leur expiration.')).toBeInTheDocument();
  });
});

describe('ArchiveButton', () => {
  it.each([
    ['a document', false, 'Archiver', 'Archiver', 'Annuler'],
    ['a request awaiting a reply', true, 'Abandonner la demande', 'Oui', 'Garder la demande en attente'],
  ])('%s asks first; "no" archives nothing, confirming archives once', async (_, awaiting, label, yes, no) => {
    const archive = vi.fn();
    render(
      <InApp>
        <ArchiveButton archive={archive} awaiting={awaiting} />
      </InApp>,
    );
    fireEvent.click(screen.getByRole('button', { name: label }));
    fireEvent.click(screen.getByRole('button', { name: no }));
    expect(archive).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: label }));
    const confirms = screen.getAllByRole('button', { name: yes });
    fireEvent.click(confirms[confirms.length - 1]!);
    expect(archive).toHaveBeenCalledOnce();
  });
});

describe('FavoriteButton and ArchivedNotice', () => {
  it.each([
    [true, false, 'Retirer des favoris'],
    [false, false, 'Ajouter aux favoris'],
    [false, true, 'Ajouter le contenu aux favoris'],
  ])('active %s, content only %s: "%s"', (active, contentOnly, label) => {
    const toggle = vi.fn();
    render(<FavoriteButton active={active} toggle={toggle} contentOnly={contentOnly} />);
    fireEvent.click(screen.getByRole('button', { name: label }));
    expect(toggle).toHaveBeenCalledOnce();
  });

  it('offers only the actions it is given', () => {
    const { rerender } = render(<ArchivedNotice restore={() => {}} />);
    expect(screen.getByRole('button', { name: 'Restaurer' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Supprimer définitivement' })).toBeNull();
    rerender(<ArchivedNotice erase={() => {}} />);
    expect(screen.queryByRole('button', { name: 'Restaurer' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Supprimer définitivement' })).toBeInTheDocument();
  });
});
