import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DictatedMessage, MessageBubble } from './MessageBubble';
import { Markdown } from './Markdown';
import { RunStatusPill } from './RunStatusPill';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** A clipboard that records what is written; `rich` adds the formatted-item API. */
function fakeClipboard({ rich, refuse = false }: { rich: boolean; refuse?: boolean }) {
  const written: Record<string, string>[] = [];
  const plain: string[] = [];
  class FakeItem {
    constructor(readonly parts: Record<string, Blob>) {}
  }
  const clipboard = {
    writeText: vi.fn(async (text: string) => {
      if (refuse) throw new DOMException('denied', 'NotAllowedError');
      plain.push(text);
    }),
    write: rich
      ? vi.fn(async (items: FakeItem[]) => {
          if (refuse) throw new DOMException('denied', 'NotAllowedError');
          for (const item of items) {
            const texts: Record<string, string> = {};
            for (const [type, blob] of Object.entries(item.parts)) texts[type] = await blob.text();
            written.push(texts);
          }
        })
      : undefined,
  };
  vi.stubGlobal('navigator', { ...navigator, clipboard });
  if (rich) vi.stubGlobal('ClipboardItem', FakeItem);
  else vi.stubGlobal('ClipboardItem', undefined);
  return { written, plain };
}

describe('MessageBubble copy', () => {
  it('copies the formatted message without the parts marked to leave out, and its plain text', async () => {
    const { written } = fakeClipboard({ rich: true });
    render(
      <MessageBubble from="assistant" author="Léa" copy={{ text: 'Voici **le** plan' }}>
        <Markdown text={'Voici **le** plan\n\n![carte](store/carte.png)'} resolveImage={async () => 'https://s3.fr/carte.png'} />
      </MessageBubble>,
    );
    await screen.findByRole('img', { name: 'carte' });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copier le message' })));
    expect(written).toHaveLength(1);
    expect(written[0]!['text/plain']).toBe('Voici **le** plan');
    expect(written[0]!['text/html']).toContain('<strong');
    expect(written[0]!['text/html']).not.toContain('carte');
    expect(written[0]!['text/html']).not.toContain('Copier');
    expect(screen.getByRole('status')).toHaveTextContent('Copié');
  });

  it('uses the payload’s own HTML when it has one', async () => {
    const { written } = fakeClipboard({ rich: true });
    render(
      <MessageBubble from="own" copy={{ text: 'a', html: '<p>a</p>' }}>
        a
      </MessageBubble>,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copier le message' })));
    expect(written[0]).toEqual({ 'text/html': '<p>a</p>', 'text/plain': 'a' });
  });

  it('falls back to plain text, and says "Copié" for 2 s', async () => {
    vi.useFakeTimers();
    const { plain } = fakeClipboard({ rich: false });
    render(
      <MessageBubble from="other" author="Paul" when="hier" copy={{ text: 'Bonjour' }}>
        Bonjour
      </MessageBubble>,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copier le message' })));
    expect(plain).toEqual(['Bonjour']);
    expect(screen.getByRole('status')).toHaveTextContent('Copié');
    await act(async () => vi.advanceTimersByTime(2000));
    expect(screen.getByRole('status')).toHaveTextContent('');
  });

  it('stays silent when the clipboard refuses', async () => {
    fakeClipboard({ rich: true, refuse: true });
    render(
      <MessageBubble from="own" copy={{ text: 'x' }}>
        x
      </MessageBubble>,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copier le message' })));
    expect(screen.getByRole('status')).toHaveTextContent('');
  });

  it('has no copy button without a payload', () => {
    render(<MessageBubble from="own">x</MessageBubble>);
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('MessageBubble layout', () => {
  it('shows another person’s name, time and avatar', () => {
    render(
      <MessageBubble from="other" author="Paul Martin" when="10:42" avatarName="Paul Martin">
        Salut
      </MessageBubble>,
    );
    expect(screen.getByText(/Paul Martin · 10:42/)).toBeInTheDocument();
    expect(screen.getByTitle('Paul Martin')).toHaveTextContent('PM');
  });

  it('shows the assistant’s face outside mobile only', () => {
    const { rerender } = render(
      <MessageBubble from="assistant" author="Léa" assistantName="Léa" face="avatar-03">
        Réponse
      </MessageBubble>,
    );
    expect(screen.getByRole('img', { name: 'Le visage de Léa' })).toBeInTheDocument();
    rerender(
      <MessageBubble from="assistant" author="Léa" assistantName="Léa" mobile>
        Réponse
      </MessageBubble>,
    );
    expect(screen.queryByRole('img')).toBeNull();
  });

  it.each([
    ['desktop', false, ['14px', '20px', '52px']],
    ['mobile', true, ['12px', '16px', '48px']],
  ] as const)('pads the bubble, 32 px more on the right while it has a copy button (%s)', (_case, mobile, [vertical, side, withCopy]) => {
    const bubble = (copy: boolean) => (
      <MessageBubble from="assistant" author="Léa" mobile={mobile} copy={copy ? { text: 'Réponse' } : undefined}>
        Réponse
      </MessageBubble>
    );
    const { rerender } = render(bubble(false));
    const box = screen.getByText('Réponse').closest<HTMLElement>('.ds-bubble')!;
    const padding = () => [box.style.paddingTop, box.style.paddingRight, box.style.paddingBottom, box.style.paddingLeft];
    expect(padding()).toEqual([vertical, side, vertical, side]);
    rerender(bubble(true));
    expect(padding()).toEqual([vertical, withCopy, vertical, side]);
    rerender(bubble(false));
    expect(padding()).toEqual([vertical, side, vertical, side]);
  });

  it('shows a dictated message with its label', () => {
    render(<DictatedMessage>Rappelle-moi demain</DictatedMessage>);
    expect(screen.getByText('Dicté, puis transcrit')).toBeInTheDocument();
    expect(screen.getByText('Rappelle-moi demain')).toBeInTheDocument();
  });
});

describe('RunStatusPill', () => {
  it.each([
    ['pending', false, 'En file'],
    ['streaming', false, 'En cours'],
    ['completed', false, 'Réponse prête'],
    ['ready', true, 'Réponse prête'],
    ['question', false, 'Question posée'],
    ['error', false, 'Interrompue'],
    ['cancelling', false, 'Arrêt en cours…'],
    ['cancelled', false, 'Arrêtée'],
  ])('%s shows its text', (status, seen, text) => {
    const { container } = render(<RunStatusPill status={status} seen={seen} />);
    expect(container).toHaveTextContent(text);
    expect(container.querySelector('.ds-run-spinner') !== null).toBe(status === 'streaming');
  });

  it.each([
    ['a completed run already seen', 'completed', true],
    ['an unknown status', 'exploding', false],
    ['no status', null, false],
  ])('%s shows nothing', (_case, status, seen) => {
    const { container } = render(<RunStatusPill status={status} seen={seen} />);
    expect(container).toBeEmptyDOMElement();
  });
});
