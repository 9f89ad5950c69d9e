import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ToolStep } from '../../core/stream';
import { StepRow } from './Steps';

const READ: ToolStep = { id: 'call-1', tool: 'read_node', args: { key: 'procedure-devis' }, done: true, view: null, result: '{"title":"Procédure de devis"}', duration: 1.5 };

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('copying a step’s call', () => {
  // A page without the clipboard interface (an unsecured address, an older engine): the copy command answers.
  it.each([
    ['takes', 'Copié', true],
    ['refuses', 'La copie a échoué', false],
  ])('where the clipboard interface is missing and the copy command %s it, says %j', async (_, said, copied) => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: undefined });
    const command = vi.fn(() => copied);
    document.execCommand = command;
    render(<StepRow step={READ} types={[]} open onToggle={() => {}} />);
    const [asked] = screen.getAllByRole('button', { name: 'Copier' });
    await userEvent.click(asked!);
    expect(await screen.findByRole('button', { name: said })).toBeInTheDocument();
    expect(command).toHaveBeenCalledWith('copy');
  });

  it('writes the arguments through the clipboard interface where there is one', async () => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    render(<StepRow step={READ} types={[]} open onToggle={() => {}} />);
    await userEvent.click(screen.getAllByRole('button', { name: 'Copier' })[0]!);
    expect(await screen.findByRole('button', { name: 'Copié' })).toBeInTheDocument();
    expect(writeText).toHaveBeenCalledWith(JSON.stringify(READ.args, null, 2));
  });
});
