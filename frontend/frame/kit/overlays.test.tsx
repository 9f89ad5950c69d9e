import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ActionMenu, ConfirmDialog, Menu, Modal, PromptDialog, Toast } from './overlays';
import { currentStatus, SpacePicker, StatusPicker } from './pickers';
import { UNTIL_SEEN } from '../../../tests/support/waits';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('Modal', () => {
  it('locks the page scroll while open and gives the focus back on close', async () => {
    document.body.style.overflow = 'auto';
    function Page() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button onClick={() => setOpen(true)}>Ouvrir</button>
          <Modal open={open} onClose={() => setOpen(false)} title="Renommer">
            <button>Dans le dialogue</button>
          </Modal>
        </>
      );
    }
    render(<Page />);
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    expect(screen.getByRole('dialog', { name: 'Renommer' })).toHaveAttribute('aria-modal', 'true');
    expect(screen.getByRole('button', { name: 'Dans le dialogue' })).toHaveFocus();
    expect(document.body.style.overflow).toBe('hidden');
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.body.style.overflow).toBe('auto');
    expect(screen.getByRole('button', { name: 'Ouvrir' })).toHaveFocus();
  });

  it('closes only for a press that starts on the overlay', () => {
    const onClose = vi.fn();
    render(
      <Modal open onClose={onClose} title="Titre">
        Corps
      </Modal>,
    );
    const dialog = screen.getByRole('dialog');
    fireEvent.mouseDown(dialog);
    fireEvent.mouseUp(dialog.parentElement!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialog.parentElement!);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('keeps the focus on a dialog without focusable content', async () => {
    render(
      <Modal open onClose={() => {}} title="Information">
        Rien à faire ici.
      </Modal>,
    );
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveFocus();
    await userEvent.tab();
    expect(dialog).toHaveFocus();
  });

  it('draws the tone’s icon tile', () => {
    const { container } = render(<Modal open onClose={() => {}} tone="warning" title="Attention" />);
    expect(container.ownerDocument.querySelector('.lucide-triangle-alert, .lucide-triangle-exclamation-point')).not.toBeNull();
  });
});

describe('ConfirmDialog and PromptDialog', () => {
  it('offers "Annuler" and a red "Supprimer" for a danger without labels', async () => {
    const onClose = vi.fn();
    const onConfirm = vi.fn();
    render(<ConfirmDialog open danger title="Supprimer le document ?" onClose={onClose} onConfirm={onConfirm} />);
    const remove = screen.getByRole('button', { name: 'Supprimer' });
    expect(remove.style.background).toBe('var(--danger)');
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(onClose).toHaveBeenCalledOnce();
    await userEvent.click(remove);
    expect(onConfirm).toHaveBeenCalledOnce();
  });

  it('says "Confirmer" when not dangerous', () => {
    render(<ConfirmDialog open title="Publier ?" onClose={() => {}} onConfirm={() => {}} />);
    expect(screen.getByRole('button', { name: 'Confirmer' }).style.background).toBe('var(--accent)');
  });

  it('shows the given value again, selected, after a cancelled edit', async () => {
    const onConfirm = vi.fn();
    function Rename() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <button onClick={() => setOpen(true)}>Renommer</button>
          <PromptDialog open={open} onClose={() => setOpen(false)} title="Renommer" label="Nom" value="Budget 2026" onConfirm={onConfirm} />
        </>
      );
    }
    render(<Rename />);
    const field = await screen.findByRole('textbox', { name: 'Nom' });
    await vi.waitFor(() => expect(field).toHaveFocus(), UNTIL_SEEN);
    await userEvent.keyboard('Brouillon');
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    await userEvent.click(screen.getByRole('button', { name: 'Renommer' }));
    const again = screen.getByRole('textbox', { name: 'Nom' }) as HTMLInputElement;
    expect(again).toHaveValue('Budget 2026');
    await vi.waitFor(() => expect([again.selectionStart, again.selectionEnd]).toEqual([0, 11]), UNTIL_SEEN);
    await userEvent.keyboard('Budget 2027{Enter}');
    expect(onConfirm).toHaveBeenCalledWith('Budget 2027');
  });
});

describe('Menu', () => {
  it('toggles the hint of a disabled item, one hint at a time', async () => {
    render(
      <Menu
        groups={[
          {
            label: 'Document',
            items: [
              { label: 'Publier', disabled: true, hint: 'Réservé aux administrateurs.' },
              { label: 'Archiver', disabled: true, hint: 'Déjà archivé.' },
              { label: 'Dupliquer', onClick: () => {} },
            ],
          },
        ]}
      />,
    );
    const publish = screen.getByRole('menuitem', { name: 'Publier' });
    expect(publish).toHaveAttribute('aria-disabled', 'true');
    expect(publish).toHaveAttribute('title', 'Réservé aux administrateurs.');
    await userEvent.click(publish);
    expect(screen.getByText('Réservé aux administrateurs.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('menuitem', { name: 'Archiver' }));
    expect(screen.queryByText('Réservé aux administrateurs.')).toBeNull();
    expect(screen.getByText('Déjà archivé.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('menuitem', { name: /Archiver/ }));
    expect(screen.queryByText('Déjà archivé.')).toBeNull();
  });

  it('closes the action menu before running the chosen item', async () => {
    const seen: boolean[] = [];
    render(<ActionMenu groups={[{ items: [{ label: 'Exporter', onClick: () => seen.push(screen.queryByRole('menu') !== null) }] }]} />);
    await userEvent.click(screen.getByRole('button', { name: 'Autres actions' }));
    expect(screen.getByRole('menuitem', { name: 'Exporter' })).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    expect(seen).toEqual([true]);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('Toast', () => {
  it.each([
    ['after its duration', 3200, 3200],
    ['never by itself with duration 0', 0, null],
  ])('starts leaving %s', (_case, duration, leavesAt) => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    render(<Toast title="Document publié" duration={duration} onClose={onClose} />);
    const toast = screen.getByRole('status');
    expect(toast).toHaveClass('ds-toast', 'ds-toast-in');
    act(() => vi.advanceTimersByTime(leavesAt ?? 60_000));
    act(() => vi.advanceTimersByTime(240));
    if (leavesAt === null) {
      expect(toast).toHaveClass('ds-toast-in');
      expect(onClose).not.toHaveBeenCalled();
    } else {
      expect(toast).toHaveClass('ds-toast-out');
      expect(onClose).toHaveBeenCalledOnce();
    }
  });

  it('calls onClose 240 ms after its close button', () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    render(<Toast duration={0} onClose={onClose}>Copié</Toast>);
    fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(screen.getByRole('status')).toHaveClass('ds-toast-out');
    act(() => vi.advanceTimersByTime(239));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe('StatusPicker', () => {
  const two = [
    { key: 'open', label: 'À faire', phase: 'todo' },
    { key: 'done', label: 'Fait', phase: 'done' },
  ];

  it('toggles between exactly two statuses', async () => {
    const onPick = vi.fn();
    render(<StatusPicker statuses={two} value="open" onPick={onPick} />);
    const toggle = screen.getByRole('button', { name: 'À faire' });
    expect(toggle).toHaveAttribute('aria-pressed', 'false');
    await userEvent.click(toggle);
    expect(onPick).toHaveBeenCalledWith('done');
  });

  it('refuses a disabled other status and shows its hint as the title', async () => {
    const onPick = vi.fn();
    render(<StatusPicker statuses={[two[0]!, { ...two[1]!, disabled: true, hint: 'Il reste des sous-tâches.' }]} value="open" onPick={onPick} />);
    const toggle = screen.getByRole('button', { name: 'À faire' });
    expect(toggle).toHaveAttribute('title', 'Il reste des sous-tâches.');
    await userEvent.click(toggle);
    expect(onPick).not.toHaveBeenCalled();
  });

  it('turns into a menu with a third status', async () => {
    const onPick = vi.fn();
    const three = [...two, { key: 'dropped', label: 'Abandonné', phase: 'rejected', disabled: true, hint: 'Demandez au responsable.' }];
    render(<StatusPicker statuses={three} value="open" onPick={onPick} />);
    await userEvent.click(screen.getByRole('button', { name: 'À faire' }));
    expect(screen.getByRole('menuitem', { name: /Abandonné/ })).toHaveAttribute('aria-disabled', 'true');
    await userEvent.click(screen.getByRole('menuitem', { name: 'Fait' }));
    expect(onPick).toHaveBeenCalledWith('done');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['done', 'done'],
    ['missing', 'open'],
  ])('names the current status of %s', (value, key) => {
    expect(currentStatus(two, value).key).toBe(key);
  });

  it('falls back to the value itself as a todo status', () => {
    expect(currentStatus([], 'Brouillon')).toEqual({ key: 'Brouillon', label: 'Brouillon', phase: 'todo' });
  });
});

describe('SpacePicker', () => {
  const spaces = [
    { code: 'sales', label: 'Commercial', meta: '12 membres' },
    { code: 'me', label: 'Personnel', private: true },
  ];
  const people = [{ name: 'Ana Lima' }, { name: 'Bruno Roy' }];

  it('picks a workspace and shows who sees a shared one', async () => {
    const onPick = vi.fn();
    render(<SpacePicker spaces={spaces} value="sales" people={people} onPick={onPick} />);
    expect(screen.getByText('Visible par')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Commercial' }));
    expect(screen.getByRole('group', { name: 'Où ce document est rangé' })).toBeInTheDocument();
    expect(screen.getByRole('menuitem', { name: /Commercial/ })).toHaveAttribute('title', 'Commercial — 12 membres');
    await userEvent.click(screen.getByRole('menuitem', { name: /Personnel/ }));
    expect(onPick).toHaveBeenCalledWith('me');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('hides the people of a private workspace', () => {
    render(<SpacePicker spaces={spaces} value="me" people={people} onPick={() => {}} />);
    expect(screen.queryByText('Visible par')).toBeNull();
  });
});
