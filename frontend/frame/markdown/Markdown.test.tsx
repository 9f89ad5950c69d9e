import { act, cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Root } from 'mdast';
import { Markdown } from './Markdown';
import { nodeLinkKeys, wikiLinks } from './plugins';

afterEach(cleanup);

function renderText(text: string, props: Partial<Parameters<typeof Markdown>[0]> = {}) {
  return render(<Markdown text={text} {...props} />);
}

const card = (key: string) => <article aria-label={`Document ${key}`}>{key}</article>;

describe('wiki links', () => {
  it.each([
    ['a key in a sentence', 'Voir [[rapport-2025]] ici.', 'rapport-2025', 'node:rapport-2025'],
    ['a label with node:', 'Voir [[ Le rapport annuel |node:rapport-2025]].', 'Le rapport annuel', 'node:rapport-2025'],
    ['a label with note:', 'Voir [[Compte rendu|note:cr-12]].', 'Compte rendu', 'node:cr-12'],
    ['at the start of a line', '[[a1]] en tête', 'a1', 'node:a1'],
  ])('%s becomes an in-place document link', (_case, text, name, href) => {
    renderText(text);
    const link = screen.getByRole('link', { name });
    expect(link).toHaveAttribute('href', href);
    expect(link).not.toHaveAttribute('target');
    expect(document.body.textContent).not.toContain('[[');
  });

  it.each([
    ['glued to a letter', 'voirx[[rapport]]'],
    ['glued to a digit', '2025[[rapport]]'],
    ['glued to an underscore', 'a_[[rapport]]'],
    ['with an upper-case key', '[[Rapport]]'],
  ])('%s stays plain text', (_case, text) => {
    renderText(text);
    expect(screen.queryByRole('link')).toBeNull();
    expect(document.body.textContent).toContain(text);
  });

  it('stays text inside an existing link', () => {
    renderText('[lien [[rapport]]](https://exemple.fr/a)');
    const links = screen.getAllByRole('link');
    expect(links).toHaveLength(1);
    expect(links[0]).toHaveAccessibleName('lien [[rapport]]');
    expect(links[0]).toHaveAttribute('href', 'https://exemple.fr/a');
  });

  it.each([
    ['two brackets', 'Voir le [[', 'Voir le'],
    ['the start of a key', 'Voir le [[rapport-20', 'Voir le'],
    ['a label, a bar and "no"', 'Voir le [[Le rapport|no', 'Voir le'],
    ['a label, a bar and part of a key', 'Voir le [[Le rapport|node:rapp', 'Voir le'],
  ])('an answer streaming in hides %s at its end', (_case, text, shown) => {
    renderText(text);
    expect(document.body.textContent?.trim()).toBe(shown);
  });

  it('shows the complete link once the closing brackets arrive', () => {
    const { rerender } = renderText('Voir le [[Le rapport|node:rapp');
    expect(screen.queryByRole('link')).toBeNull();
    rerender(<Markdown text="Voir le [[Le rapport|node:rapport]]" />);
    expect(screen.getByRole('link', { name: 'Le rapport' })).toHaveAttribute('href', 'node:rapport');
  });

  it('keeps an unfinished wiki link that is not at the end of the message', () => {
    renderText('Un [[rap\n\nSuite.');
    expect(document.body.textContent).toContain('Un [[rap');
  });

  it('the plug-in alone (the document editor) keeps an unfinished link', () => {
    const tree: Root = {
      type: 'root',
      children: [{ type: 'paragraph', children: [{ type: 'text', value: 'Lire [[a-b]] puis [[c' }] }],
    };
    wikiLinks()(tree);
    expect(tree.children[0]).toEqual({
      type: 'paragraph',
      children: [
        { type: 'text', value: 'Lire ' },
        { type: 'link', url: 'node:a-b', title: null, children: [{ type: 'text', value: 'a-b' }] },
        { type: 'text', value: ' puis [[c' },
      ],
    });
  });
});

describe('citations', () => {
  it('shows the cited documents as cards after their paragraph, in citation order', () => {
    renderText('Selon [[node:budget-2025]] et [[NOTE:plan_b]], tout va bien.\n\nSecond paragraphe.', {
      renderNode: card,
    });
    const cards = screen.getAllByRole('article');
    expect(cards.map((element) => element.getAttribute('aria-label'))).toEqual([
      'Document budget-2025',
      'Document plan_b',
    ]);
    const first = screen.getByText(/Selon/);
    const second = screen.getByText('Second paragraphe.');
    expect(first.compareDocumentPosition(cards[0]!) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(cards[1]!.compareDocumentPosition(second) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(document.body.textContent).not.toContain('[[');
  });

  it('stays as written without renderNode', () => {
    renderText('Selon [[node:budget-2025]].');
    expect(screen.queryByRole('article')).toBeNull();
    expect(document.body.textContent).toContain('Selon [[node:budget-2025]].');
  });

  it('takes citations out of inline code, leaving plain text', () => {
    const { container } = renderText('Voir `[[note:k2]]` ici', { renderNode: card });
    expect(screen.getByRole('article', { name: 'Document k2' })).toBeInTheDocument();
    expect(container.querySelector('code')).toBeNull();
  });

  it('drops a paragraph made only of citations, keeping its cards', () => {
    const { container } = renderText('[[node:a]] [[node:b]]', { renderNode: card });
    expect(screen.getAllByRole('article')).toHaveLength(2);
    expect(container.querySelector('p')).toBeNull();
  });

  it.each(['Voir [[', 'Voir [[no', 'Voir [[node:', 'Voir [[node:abc'])('hides the unfinished citation in %j', (text) => {
    renderText(text, { renderNode: card });
    expect(document.body.textContent?.trim()).toBe('Voir');
  });

  it('nodeLinkKeys lists the cited keys in order', () => {
    expect(nodeLinkKeys('a [[node:x-1]] b [[Note:Y_2]] c [[z]] [[label|node:w]]')).toEqual(['x-1', 'Y_2']);
  });
});

describe('addresses and hostile input', () => {
  it.each([
    ['a script link', '[clic](javascript:alert(1))'],
    ['a script link in capitals', '[clic](JAVASCRIPT:alert(1))'],
    ['a vbscript link', '[clic](vbscript:msgbox(1))'],
    ['an HTML data link', '[clic](data:text/html,<script>alert(1)</script>)'],
    ['a reference to a script link', '[clic][r]\n\n[r]: javascript:alert(1)'],
  ])('%s loses its address and shows as plain text', (_case, text) => {
    const { container } = renderText(text);
    expect(screen.getByText('clic').tagName).toBe('SPAN');
    expect(screen.queryByRole('link')).toBeNull();
    expect(container.querySelector('[href]')).toBeNull();
  });

  it('an autolink with a script scheme is no link', () => {
    renderText('<javascript:alert(1)>');
    expect(screen.queryByRole('link')).toBeNull();
  });

  it.each([
    ['a script element', '<script>window.pwned = 1</script>', 'script'],
    ['an image with an error handler', 'Avant <img src="x" onerror="window.pwned = 1"> après', 'img'],
    ['a frame', '<iframe src="https://exemple.fr"></iframe>', 'iframe'],
    ['an event handler on a block', '<div onmouseover="window.pwned = 1">survol</div>', 'div[onmouseover]'],
  ])('raw HTML with %s shows as text, never as an element', (_case, text, selector) => {
    const { container } = renderText(text);
    expect(container.querySelector(selector)).toBeNull();
    expect(container.textContent).toContain(text.includes('Avant') ? '<img' : text.slice(0, 8));
    expect((window as { pwned?: number }).pwned).toBeUndefined();
  });

  it('a hostile label in a wiki link stays text', () => {
    const { container } = renderText('[[<b onclick=x>gras</b>|node:k]]');
    expect(container.querySelector('b')).toBeNull();
  });

  it.each([
    ['node:', '[le budget](node:budget-2025)', 'node:budget-2025'],
    ['kelvo://node/', '[la conversation](KELVO://node/conversation/c-1)', 'KELVO://node/conversation/c-1'],
  ])('a %s link keeps its address and opens in place', (_case, text, href) => {
    renderText(text);
    const link = screen.getByRole('link');
    expect(link).toHaveAttribute('href', href);
    expect(link).not.toHaveAttribute('target');
  });

  it('a web link opens in a new tab without opener or referrer', () => {
    renderText('[site](https://exemple.fr)');
    const link = screen.getByRole('link', { name: 'site' });
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveAttribute('rel', 'noopener noreferrer');
  });
});

describe('GitHub extensions and code', () => {
  it('renders a table with its headers and cells', () => {
    renderText('| Mois | Total |\n|---|--:|\n| Janvier | 12 |\n| Février | 7 |');
    const table = screen.getByRole('table');
    expect(within(table).getAllByRole('columnheader').map((cell) => cell.textContent)).toEqual(['Mois', 'Total']);
    expect(within(table).getByRole('cell', { name: 'Février' })).toBeInTheDocument();
    expect(within(table).getByRole('cell', { name: '12' })).toHaveStyle({ textAlign: 'right' });
    expect(within(table).getByRole('columnheader', { name: 'Total' })).toHaveStyle({ textAlign: 'left' });
  });

  it('renders strike-through, task lists and autolinks', () => {
    const { container } = renderText('~~barré~~\n\n- [x] fait\n- [ ] à faire\n\nVoir https://exemple.fr');
    expect(container.querySelector('del')).toHaveTextContent('barré');
    expect(screen.getAllByRole('checkbox').map((box) => (box as HTMLInputElement).checked)).toEqual([true, false]);
    expect(screen.getByRole('link', { name: 'https://exemple.fr' })).toHaveAttribute('target', '_blank');
  });

  it.each([
    ['a fenced block with a language', '```ts\nconst a = 1;\n```', 'const a = 1;', 'block'],
    ['a fenced block without language', '```\nligne 1\nligne 2\n```', 'ligne 1\nligne 2', 'block'],
    ['inline code', 'Lancer `make test` maintenant', 'make test', 'inline'],
  ])('%s is drawn as block or inline code', (_case, text, code, kind) => {
    const { container } = renderText(text);
    const element = container.querySelector('code')!;
    expect(element.textContent?.trimEnd()).toBe(code);
    expect(element.style.display).toBe(kind === 'block' ? 'block' : '');
    expect(element.style.whiteSpace).toBe(kind === 'block' ? 'pre' : '');
  });

  it('renders headings, quotes and lists', () => {
    renderText('## Titre\n\n> cité\n\n1. un\n2. deux');
    expect(screen.getByRole('heading', { level: 2, name: 'Titre' })).toBeInTheDocument();
    expect(screen.getByText('cité').closest('blockquote')).not.toBeNull();
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual(['un', 'deux']);
  });

  it('renders nothing for an absent text', () => {
    const { container } = render(<Markdown text={null} />);
    expect(container.textContent).toBe('');
  });
});

describe('images', () => {
  it('shows a web image at once, without the copy exclusion', () => {
    renderText('![Le logo](https://cdn.exemple.fr/logo.png)');
    const image = screen.getByRole('img', { name: 'Le logo' });
    expect(image).toHaveAttribute('src', 'https://cdn.exemple.fr/logo.png');
    expect(image.closest('.ds-img-wrap')).not.toHaveAttribute('data-copy-ignore');
    expect(screen.getByRole('button', { name: 'Télécharger' })).toBeInTheDocument();
  });

  it.each([
    ['its alternative text', '![Plan du site](store/plan.png)', 'Plan du site'],
    ['"image indisponible" without one', '![](store/plan.png)', 'image indisponible'],
    ['its alternative text for a script source', '![piège](javascript:alert(1))', 'piège'],
  ])('a stored image without a resolver shows %s', (_case, text, shown) => {
    renderText(text);
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByText(shown)).toBeInTheDocument();
  });

  it('resolves a stored image, showing "…" meanwhile, and keeps it out of copies', async () => {
    let resolve!: (url: string) => void;
    const resolveImage = vi.fn(() => new Promise<string>((done) => (resolve = done)));
    renderText('![Photo](store/photo.png)', { resolveImage });
    expect(screen.getByText('…')).toBeInTheDocument();
    expect(resolveImage).toHaveBeenCalledWith('store/photo.png');
    await act(async () => resolve('https://s3.exemple.fr/signed/photo.png?sig=1'));
    const image = screen.getByRole('img', { name: 'Photo' });
    expect(image).toHaveAttribute('src', 'https://s3.exemple.fr/signed/photo.png?sig=1');
    expect(image.closest('.ds-img-wrap')).toHaveAttribute('data-copy-ignore');
  });

  it('shows the alternative text when resolving fails', async () => {
    renderText('![Photo](store/photo.png)', { resolveImage: () => Promise.reject(new Error('gone')) });
    expect(await screen.findByText('Photo')).toBeInTheDocument();
    expect(screen.queryByRole('img')).toBeNull();
  });
});
