import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { MarkdownView } from '.';

describe('MarkdownView', () => {
  it('shows the document read-only, with document links marked for the application and unsafe ones emptied', async () => {
    render(<MarkdownView content={'# Devis\n\nVoir [[catalogue-2027]], [la fiche](KELVO://node/note/devis), [le site](https://example.org/) et [ceci](javascript:alert(1)).\n'} />);
    // The editor's chunk loads on first use, which takes a while in a test run.
    const title = await screen.findByRole('heading', { level: 1, name: 'Devis' });
    const body = title.closest('.ProseMirror')!;
    expect(body).toHaveAttribute('contenteditable', 'false');
    expect(screen.getByRole('link', { name: 'catalogue-2027' })).toHaveAttribute('data-node', 'node:catalogue-2027');
    expect(screen.getByRole('link', { name: 'la fiche' })).toHaveAttribute('data-node', 'KELVO://node/note/devis');
    expect(screen.getByRole('link', { name: 'le site' })).toHaveAttribute('rel', 'noopener noreferrer');
    expect(screen.getByText('ceci')).not.toHaveAttribute('href');
    expect(screen.queryByRole('toolbar')).not.toBeInTheDocument();
  });
});
