import { afterEach, describe, expect, it, vi } from 'vitest';
import { copyText } from './copy';

type Clipboard = 'writes' | 'refuses' | 'missing';
type Command = 'copies' | 'refuses' | 'throws' | 'missing';

/** Installs a clipboard and a copy command that behave as asked, and records what each received. */
function install(clipboard: Clipboard, command: Command) {
  const written: string[] = [];
  const commanded: string[] = [];
  const writeText = vi.fn(async (text: string) => {
    if (clipboard === 'refuses') throw new DOMException('Document is not focused.', 'NotAllowedError');
    written.push(text);
  });
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: clipboard === 'missing' ? undefined : { writeText },
  });
  const execCommand = vi.fn((name: string) => {
    // What the command would copy: the selection inside the focused text area.
    const area = document.activeElement as HTMLTextAreaElement;
    if (command === 'throws') throw new Error('SecurityError');
    if (command === 'refuses') return false;
    commanded.push(`${name}:${area.value.slice(area.selectionStart, area.selectionEnd)}`);
    return true;
  });
  Object.defineProperty(document, 'execCommand', {
    configurable: true,
    value: command === 'missing' ? undefined : execCommand,
  });
  return { written, commanded };
}

afterEach(() => {
  Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });
  Object.defineProperty(document, 'execCommand', { configurable: true, value: undefined });
});

describe('copyText', () => {
  const text = 'kelvo://node/note/a%2Fb?cloud=atelier\nligne 2';

  it.each<[string, Clipboard, Command, { written: string[]; commanded: string[] }]>([
    ['the clipboard interface when it writes', 'writes', 'copies', { written: [text], commanded: [] }],
    ['the copy command when the interface is missing', 'missing', 'copies', { written: [], commanded: [`copy:${text}`] }],
    ['the copy command when the interface refuses', 'refuses', 'copies', { written: [], commanded: [`copy:${text}`] }],
  ])('copies through %s', async (_, clipboard, command, expected) => {
    const seen = install(clipboard, command);
    await expect(copyText(text)).resolves.toBeUndefined();
    expect(seen).toEqual(expected);
  });

  it.each<[Clipboard, Command]>([
    ['missing', 'refuses'],
    ['missing', 'throws'],
    ['missing', 'missing'],
    ['refuses', 'refuses'],
  ])('fails in French when the interface is %s and the command %s', async (clipboard, command) => {
    install(clipboard, command);
    await expect(copyText(text)).rejects.toThrow('Le presse-papier n’est pas disponible ici.');
  });

  it.each<Command>(['copies', 'throws'])(
    'leaves no text area behind and gives focus back to the control when the command %s',
    async (command) => {
      install('missing', command);
      const button = document.createElement('button');
      document.body.append(button);
      button.focus();
      await copyText('x').catch(() => undefined);
      expect(document.querySelector('textarea')).toBeNull();
      expect(document.activeElement).toBe(button);
      button.remove();
    },
  );
});
