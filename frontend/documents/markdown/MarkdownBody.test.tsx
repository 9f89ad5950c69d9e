import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { TEST_APP_PARTS, testReference } from '../../../tests/support/app-parts';
import { AppProvider, NARROW_QUERY, useApp } from '../../core/app';
import type { User } from '../../core/data/records';
import { EditorSaveBar } from './EditorSaveBar';
import { MarkdownBody } from './MarkdownBody';

vi.mock('../../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

const me: User = { id: 'u-camille', email: 'camille@exemple.fr', name: 'Camille', role: 'admin', active: true };

describe('MarkdownBody in source mode', () => {
  function source(markdown: string, editable = true) {
    const onChange = vi.fn();
    const onSave = vi.fn();
    render(
      <>
        <MarkdownBody markdown={markdown} source editable={editable} onChange={onChange} onSave={onSave} />
        <button type="button">Ailleurs</button>
      </>,
    );
    return { onChange, onSave, field: screen.getByRole('textbox', { name: 'Texte Markdown' }), user: userEvent.setup() };
  }

  it('reports each change and saves the new text on blur', async () => {
    const { onChange, onSave, field, user } = source('# Devis');
    expect(field).toHaveFocus();
    expect(field).toHaveClass('body-source');
    expect(field).toHaveAttribute('spellcheck', 'false');
    await user.type(field, '\nPose');
    expect(onChange).toHaveBeenLastCalledWith('# Devis\nPose');
    await user.click(screen.getByRole('button', { name: 'Ailleurs' }));
    expect(onSave).toHaveBeenCalledExactlyOnceWith('# Devis\nPose');
  });

  it('saves nothing on blur when the text is back to the one given', async () => {
    const { onSave, field, user } = source('# Devis');
    await user.type(field, 'x{Backspace}');
    await user.click(screen.getByRole('button', { name: 'Ailleurs' }));
    expect(onSave).not.toHaveBeenCalled();
  });

  it('is disabled and not focused when the body is read-only', () => {
    const { field } = source('# Devis', false);
    expect(field).toBeDisabled();
    expect(field).not.toHaveFocus();
  });
});

describe('EditorSaveBar', () => {
  function Source() {
    return <output aria-label="mode">{useApp().source ? 'source' : 'texte'}</output>;
  }

  it.each([
    [false, ['Markdown', 'Enregistrer']],
    [true, []],
  ])('switches between formatted text and source and saves (mobile: %s)', async (mobile, visibleLabels) => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: mobile && query === NARROW_QUERY, media: query, addEventListener: () => {}, removeEventListener: () => {} }));
    const onSave = vi.fn();
    render(
      <AppProvider reference={testReference(me)} me={me} refresh={() => {}} parts={TEST_APP_PARTS}>
        <EditorSaveBar onSave={onSave} />
        <Source />
      </AppProvider>,
    );
    const user = userEvent.setup();
    expect(Array.from(document.querySelectorAll('.ds-button-label'), (label) => label.textContent)).toEqual(visibleLabels);
    await user.click(screen.getByRole('button', { name: 'Markdown' }));
    expect(screen.getByLabelText('mode')).toHaveTextContent('source');
    await user.click(screen.getByRole('button', { name: 'Texte mis en forme' }));
    expect(screen.getByLabelText('mode')).toHaveTextContent('texte');
    await user.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(onSave).toHaveBeenCalledTimes(1);
    vi.unstubAllGlobals();
  });
});
