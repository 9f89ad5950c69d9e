import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cardTemplateOf, expandTemplate } from './template';
import { TemplateView } from './TemplateView';

afterEach(cleanup);

const ROWS = { rows: [{ name: 'Alpha' }, { name: 'Bêta' }, { name: 'Gamma' }] };

describe('expandTemplate', () => {
  it.each([
    ['a lone placeholder keeps the value’s type', '${n}', { n: 42 }, 42],
    ['a lone placeholder of a list gives the list', '${l}', { l: [1, 2] }, [1, 2]],
    ['placeholders inside a text become text', '${a} et ${b.c}', { a: 1, b: { c: 'deux' } }, '1 et deux'],
    ['an absent value leaves nothing and keeps both blanks', 'Total ${montant} €', {}, 'Total  €'],
    ['a path never reaches prototypes', '${a.constructor}|${__proto__}', { a: {} }, '|'],
    ['other values stay', 7, {}, 7],
  ])('%s', (_case, template, data, expected) => {
    expect(expandTemplate(template, data)).toEqual(expected);
  });

  it('repeats a block once per item, with item bound, and drops it when the list is missing', () => {
    const template = [{ type: 'text', text: '${item.name}', $repeat: '${rows}' }, { type: 'title', text: 'fin' }];
    expect(expandTemplate(template, ROWS)).toEqual([
      { type: 'text', text: 'Alpha' },
      { type: 'text', text: 'Bêta' },
      { type: 'text', text: 'Gamma' },
      { type: 'title', text: 'fin' },
    ]);
    expect(expandTemplate(template, {})).toEqual([{ type: 'title', text: 'fin' }]);
    expect(expandTemplate([{ type: 'text', $repeat: '${rows.0.name}' }], ROWS)).toEqual([]);
  });
});

describe('cardTemplateOf', () => {
  const note = { type: 'card', children: [] };
  const fallback = { type: 'card', flush: true };
  it.each([
    ['the type’s own card', { 'card.note': note, 'card.default': fallback }, 'note', note],
    ['the default card for another type', { 'card.note': note, 'card.default': fallback }, 'task', fallback],
    ['the default card over a malformed own one', { 'card.note': 'oops', 'card.default': fallback }, 'note', fallback],
    ['nothing without templates', {}, 'note', undefined],
    ['nothing for a prototype name', { 'card.default': 'oops' }, '__proto__', undefined],
  ])('%s', (_case, templates, type, expected) => {
    expect(cardTemplateOf(templates, type)).toBe(expected);
  });
});

describe('TemplateView', () => {
  it('renders one paragraph per repeated row, and none when the list is missing', () => {
    const template = { type: 'group', children: [{ type: 'text', text: '${item.name}', $repeat: '${rows}' }] };
    const { container, rerender } = render(<TemplateView template={template} data={ROWS} />);
    expect(Array.from(container.querySelectorAll('p'), (p) => p.textContent)).toEqual(['Alpha', 'Bêta', 'Gamma']);
    rerender(<TemplateView template={template} data={{}} />);
    expect(container.querySelectorAll('p')).toHaveLength(0);
  });

  it('keeps both blanks around an absent value', () => {
    const { container } = render(<TemplateView template={{ type: 'text', text: 'Total ${montant} €' }} data={{}} />);
    expect(container.querySelector('p')?.textContent).toBe('Total  €');
  });

  it('draws a document card from its template and calls navigate', () => {
    const navigate = vi.fn();
    const template = {
      type: 'card',
      href: 'node:${key}',
      flush: true,
      children: [
        { type: 'header', variant: 'tonal', icon: 'file-text', label: '${type}', status: '${status}', statusPhase: 'doing' },
        {
          type: 'group',
          variant: 'body',
          children: [
            { type: 'title', text: '${title}', variant: 'card' },
            { type: 'text', text: '${summary}', variant: 'summary' },
            {
              type: 'facts',
              variant: 'ruled',
              items: [
                { label: 'Échéance', value: '${due}' },
                { label: 'Responsable', value: '${owner}' },
              ],
            },
            { type: 'chips', items: [{ label: '${workspace}', icon: 'layers' }, 'urgent'] },
            { type: 'button', label: 'Ouvrir', variant: 'link', href: 'node:${key}' },
          ],
        },
      ],
    };
    const data = { key: 'budget-2025', type: 'Note', status: 'En cours', title: 'Budget 2025', summary: 'Le budget.', due: '3 mars', workspace: 'Finance' };
    render(<TemplateView template={template} data={data} navigate={navigate} />);

    expect(screen.getByText('Budget 2025')).toBeInTheDocument();
    expect(screen.getByText('En cours')).toBeInTheDocument();
    const facts = screen.getByRole('term').closest('dl')!;
    expect(within(facts).getAllByRole('term').map((term) => term.textContent)).toEqual(['Échéance']);
    expect(screen.getByText('Finance')).toBeInTheDocument();
    expect(screen.getByText('urgent')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    expect(navigate).toHaveBeenCalledWith('node:budget-2025');
    expect(navigate).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('Budget 2025'));
    expect(navigate).toHaveBeenCalledTimes(2);
  });

  it('draws lists, tables and figures, skipping empty ones', () => {
    const navigate = vi.fn();
    const template = {
      type: 'group',
      children: [
        {
          type: 'list',
          items: [
            { icon: 'user', title: 'Alice', subtitle: 'Finance', href: 'node:alice' },
            { icon: 'user', title: 'Bob' },
          ],
        },
        { type: 'table', columns: ['Mois', { label: 'Total', align: 'right' }], rows: [['Janvier', 12], { cells: ['Février', 7] }] },
        { type: 'table', columns: ['Vide'], rows: [] },
        { type: 'figure', value: '${total}', label: 'Total', delta: { tone: 'up', text: '+3' } },
        { type: 'figure', value: '${absent}', label: 'Rien' },
        { type: 'facts', items: [{ label: 'Seul', value: '' }] },
        { type: 'button', label: '', href: 'node:x' },
        { type: 'inconnu', text: 'jamais' },
      ],
    };
    render(<TemplateView template={template} data={{ total: 19 }} navigate={navigate} />);

    fireEvent.click(screen.getByText('Alice'));
    expect(navigate).toHaveBeenCalledWith('node:alice');
    fireEvent.click(screen.getByText('Bob'));
    expect(navigate).toHaveBeenCalledTimes(1);

    const tables = screen.getAllByRole('table');
    expect(tables).toHaveLength(1);
    expect(within(tables[0]!).getAllByRole('row').map((row) => row.textContent)).toEqual(['MoisTotal', 'Janvier12', 'Février7']);
    expect(screen.getByText('19')).toBeInTheDocument();
    expect(screen.getByText('+3')).toBeInTheDocument();
    expect(screen.queryByText('Rien')).toBeNull();
    expect(screen.queryByText('Seul')).toBeNull();
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.queryByText('jamais')).toBeNull();
  });

  it('renders nothing without a template, and does nothing on a click without navigate', () => {
    const { container, rerender } = render(<TemplateView template={null} />);
    expect(container).toBeEmptyDOMElement();
    rerender(<TemplateView template={{ type: 'button', label: 'Voir', href: 'node:a' }} />);
    fireEvent.click(screen.getByRole('button', { name: 'Voir' }));
  });
});
