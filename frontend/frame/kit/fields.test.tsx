import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { foldText, matchesSearch, PasswordField, SearchInput, SelectField, TextField, Toggle, type SearchInputProps } from './fields';
import { Modal } from './overlays';

afterEach(cleanup);

describe('search matching', () => {
  it.each([
    ['ecole', ['École primaire'], true],
    ['', ['anything'], true],
    ['   ', ['anything'], true],
    ['prim eco', ['École primaire'], true],
    ['dupont', ['Marie', 'Dupont'], true],
    ['ecole lycee', ['École primaire'], false],
    ['Œuvre', ['œuvre complète'], true],
  ])('query %j in %j gives %s', (query, texts, expected) => {
    expect(matchesSearch(query, ...texts)).toBe(expected);
  });

  it.each([
    [null, ''],
    [undefined, ''],
    [42, '42'],
    ['ÉTÉ Ça', 'ete ca'],
  ])('folds %j to %j', (value, folded) => {
    expect(foldText(value)).toBe(folded);
  });
});

function ControlledText(props: { type?: string; onCommit?: (value: string) => void; error?: string; hint?: string }) {
  const [value, setValue] = useState('');
  return <TextField label="Montant" value={value} onChange={(event) => setValue(event.target.value)} {...props} />;
}

describe('TextField', () => {
  it('takes "3,5" as typed text in a number field and commits on Enter and again on blur', async () => {
    const onCommit = vi.fn();
    render(<ControlledText type="number" onCommit={onCommit} />);
    const input = screen.getByRole('textbox', { name: 'Montant' });
    expect(input).toHaveAttribute('type', 'text');
    expect(input).toHaveAttribute('inputmode', 'decimal');
    await userEvent.type(input, '3,5{Enter}');
    expect(input).toHaveValue('3,5');
    expect(onCommit).toHaveBeenLastCalledWith('3,5');
    expect(onCommit).toHaveBeenCalledTimes(1);
    await userEvent.tab();
    expect(onCommit).toHaveBeenCalledTimes(2);
  });

  it.each([
    [{ hint: 'En euros' }, ['En euros'], false],
    [{ error: 'Montant invalide' }, ['Montant invalide'], true],
    [{ hint: 'En euros', error: 'Montant invalide' }, ['En euros', 'Montant invalide'], true],
    [{}, [], false],
  ] as [{ hint?: string; error?: string }, string[], boolean][])('describes the field by %j', (props, descriptions, invalid) => {
    render(<ControlledText {...props} />);
    const input = screen.getByRole('textbox', { name: 'Montant' });
    const ids = input.getAttribute('aria-describedby')?.split(' ') ?? [];
    expect(ids.map((id) => document.getElementById(id)!.textContent)).toEqual(descriptions);
    expect(input.getAttribute('aria-invalid')).toBe(invalid ? 'true' : null);
    if (props.error) expect(screen.getByRole('alert')).toHaveTextContent(props.error);
  });
});

describe('PasswordField', () => {
  it('shows and hides the password and calls onEnter', async () => {
    const onEnter = vi.fn();
    function Field() {
      const [value, setValue] = useState('');
      return <PasswordField label="Mot de passe" value={value} onChange={(event) => setValue(event.target.value)} onEnter={onEnter} />;
    }
    render(<Field />);
    const input = screen.getByLabelText('Mot de passe');
    expect(input).toHaveAttribute('type', 'password');
    await userEvent.click(screen.getByRole('button', { name: 'Afficher le mot de passe' }));
    expect(input).toHaveAttribute('type', 'text');
    await userEvent.click(screen.getByRole('button', { name: 'Masquer le mot de passe' }));
    expect(input).toHaveAttribute('type', 'password');
    await userEvent.type(input, 's3cret{Enter}');
    expect(onEnter).toHaveBeenCalledOnce();
  });
});

describe('SelectField', () => {
  it('offers the placeholder only as the empty start and reports the chosen value', async () => {
    const onChange = vi.fn();
    render(
      <SelectField
        label="Rôle"
        placeholder="Choisir…"
        options={[
          { value: 'admin', label: 'Administrateur' },
          { value: 'member', label: 'Membre' },
        ]}
        onChange={onChange}
      />,
    );
    const select = screen.getByRole('combobox', { name: 'Rôle' });
    expect(select).toHaveAttribute('title', 'Choisir…');
    expect(screen.getByRole('option', { name: 'Choisir…' })).toBeDisabled();
    await userEvent.selectOptions(select, 'member');
    expect(onChange).toHaveBeenCalledWith('member');
  });
});

describe('Toggle', () => {
  it('toggles by click and by keyboard, and reports the new state', async () => {
    function Box() {
      const [checked, setChecked] = useState(false);
      return <Toggle label="Recevoir le résumé" hint="Chaque lundi" checked={checked} onChange={setChecked} />;
    }
    render(<Box />);
    const box = screen.getByRole('checkbox', { name: 'Recevoir le résumé' });
    expect(box).toHaveAccessibleDescription('Chaque lundi');
    await userEvent.click(screen.getByText('Recevoir le résumé'));
    expect(box).toBeChecked();
    await userEvent.keyboard(' ');
    expect(box).not.toBeChecked();
  });

  it('does nothing while disabled', async () => {
    const onChange = vi.fn();
    render(<Toggle label="Archiver" disabled onChange={onChange} />);
    await userEvent.click(screen.getByText('Archiver'));
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe('SearchInput', () => {
  function Search({ onClose, closeButton }: { onClose?: () => void; closeButton?: boolean }) {
    const [value, setValue] = useState('');
    return <SearchInput value={value} onChange={setValue} placeholder="Rechercher un document…" onClose={onClose} closeButton={closeButton} />;
  }

  it('is named by its placeholder without the ellipsis and clears by button, keeping the focus', async () => {
    render(<Search />);
    const input = screen.getByRole('searchbox', { name: 'Rechercher un document' });
    expect(screen.queryByRole('button', { name: 'Effacer la recherche' })).toBeNull();
    await userEvent.type(input, 'budget');
    await userEvent.click(screen.getByRole('button', { name: 'Effacer la recherche' }));
    expect(input).toHaveValue('');
    expect(input).toHaveFocus();
  });

  it('clears on Escape without closing the dialog around it, and a second Escape closes the dialog', async () => {
    const onDialogClose = vi.fn();
    render(
      <Modal open onClose={onDialogClose} title="Chercher">
        <Search />
      </Modal>,
    );
    const input = screen.getByRole('searchbox');
    await userEvent.type(input, 'x');
    await userEvent.keyboard('{Escape}');
    expect(input).toHaveValue('');
    expect(input).toHaveFocus();
    expect(onDialogClose).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    expect(onDialogClose).toHaveBeenCalledOnce();
  });

  it('keeps its own typing and Escape handling whatever extra attributes the input is given', async () => {
    const extra = { onChange: vi.fn(), onKeyDown: vi.fn(), role: 'combobox', 'aria-expanded': true } as SearchInputProps['inputProps'];
    function Combo() {
      const [value, setValue] = useState('');
      return <SearchInput value={value} onChange={setValue} label="Chercher un type" inputProps={extra} />;
    }
    render(<Combo />);
    const input = screen.getByRole('combobox', { name: 'Chercher un type' });
    await userEvent.type(input, 'devis');
    expect(input).toHaveValue('devis');
    await userEvent.keyboard('{Escape}');
    expect(input).toHaveValue('');
  });

  it('closes through onClose on Escape, and offers the close button when asked', async () => {
    const onClose = vi.fn();
    render(<Search onClose={onClose} closeButton />);
    fireEvent.keyDown(screen.getByRole('searchbox'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
    await userEvent.click(screen.getByRole('button', { name: 'Fermer la recherche' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
