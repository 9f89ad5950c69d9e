import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AssistantTag, AvatarStack, PersonAvatar } from './people';
import { Button } from './buttons';
import { CountBadge } from './tags';
import { faceUrl, personColor, phaseColors } from './basics';
import { SpacePill, StatusPill } from './spaces';
import { Icon, iconKey } from './icon';
import { ProjectCard, SummaryCard } from './blocks';
import { ComposerInput } from './composer';
import { SidebarPanel } from './navigation';

afterEach(() => {
  cleanup();
  delete window.ASSISTANT_FACES;
});

describe('Icon', () => {
  it.each([
    ['circle-alert', 'CircleAlert'],
    ['loader-2', 'Loader2'],
    ['FileText', 'FileText'],
  ])('looks %s up as %s', (name, key) => {
    expect(iconKey(name)).toBe(key);
  });

  it.each([
    ['the first known name of a list', ['no-such-icon', 'file-text'], true],
    ['an older name of the set', ['AlertCircle'], true],
    ['only unknown names', ['no-such-icon', 'neither-this'], false],
  ])('draws %s', (_case, names, drawn) => {
    const { container } = render(<Icon name={names} size={22} />);
    const svg = container.querySelector('svg');
    if (drawn) {
      expect(svg).toHaveAttribute('width', '22');
      expect(svg).toHaveAttribute('viewBox', '0 0 24 24');
      expect(svg).toHaveAttribute('stroke-linecap', 'round');
    } else {
      expect(svg).toBeNull();
      const box = container.querySelector<HTMLElement>('[data-icon-missing]')!;
      expect([box.style.width, box.style.height]).toEqual(['22px', '22px']);
    }
  });

  // Names from data, outside the first screen's icons: each arrives with its group, older names included
  // (check-square is drawn by square-check-big, filed under another group).
  it.each([
    ['anchor', 'lucide-anchor'],
    ['calculator', 'lucide-calculator'],
    ['check-square', 'lucide-square-check-big'],
    ['workflow', 'lucide-workflow'],
    ['FolderKanban', 'lucide-folder-kanban'],
    ['a-arrow-down', 'lucide-a-arrow-down'],
  ])('draws %s once its group has arrived', async (name, drawnClass) => {
    const { container } = render(<Icon name={name} size={18} />);
    await waitFor(() => expect(container.querySelector('svg')).toHaveAttribute('width', '18'));
    expect(container.querySelector('svg')).toHaveClass(drawnClass);
    expect(container.querySelector('[data-icon-missing]')).toBeNull();
  });

  it.each(['no-such-icon', 'zz-top', '__proto__', 'constructor', 'to-string'])('keeps the placeholder for %s once the groups are known', async (name) => {
    render(<Icon name="anchor" />);
    const { container } = render(<Icon name={name} size={16} />);
    await waitFor(() => expect(document.querySelector('.lucide-anchor')).not.toBeNull());
    expect(container.querySelector('svg')).toBeNull();
    expect(container.querySelector('[data-icon-missing]')).not.toBeNull();
  });

  it('draws the first name of a list that a fetched group holds, not the later one of the first screen', async () => {
    vi.resetModules();
    const { Icon: FreshIcon } = await import('./icon');
    const { container } = render(<FreshIcon name={['anchor', 'file-text']} />);
    expect(container.querySelector('svg')).toHaveClass('lucide-file-text');
    await waitFor(() => expect(container.querySelector('svg')).toHaveClass('lucide-anchor'));
  });

  it('fills instead of stroking when filled', () => {
    const { container } = render(<Icon name="heart" filled color="red" />);
    expect(container.querySelector('svg')).toHaveAttribute('fill', 'red');
    expect(container.querySelector('svg')).toHaveAttribute('stroke', 'none');
  });
});

describe('Button', () => {
  it('loses its class, and so its hover darkening, while disabled', () => {
    render(
      <>
        <Button>Enregistrer</Button>
        <Button disabled>Supprimer</Button>
      </>,
    );
    expect(screen.getByRole('button', { name: 'Enregistrer' })).toHaveClass('ds-button');
    expect(screen.getByRole('button', { name: 'Enregistrer' })).toHaveAttribute('title', 'Enregistrer');
    const disabled = screen.getByRole('button', { name: 'Supprimer' });
    expect(disabled).not.toHaveClass('ds-button');
    expect(disabled).toBeDisabled();
    expect(disabled.style.opacity).toBe('0.4');
  });
});

describe('CountBadge', () => {
  it.each([
    [100, '99+', '100', '24px'],
    ['7', '7', '7', '17px'],
    ['Nouveau', 'Nouveau', null, '17px'],
  ])('shows %s as %s', (content, text, title, width) => {
    const { container } = render(<CountBadge>{content}</CountBadge>);
    const badge = container.firstElementChild as HTMLElement;
    expect(badge.textContent).toBe(text);
    expect(badge.getAttribute('title')).toBe(title);
    expect(badge.getAttribute('aria-label')).toBe(title);
    expect(badge.style.minWidth).toBe(width);
  });
});

describe('people', () => {
  it.each([
    ['  émilie   martin ', 'ÉM'],
    ['Zoé', 'Z'],
    ['', ''],
  ])('writes the initials of %j as %j', (name, initials) => {
    const { container } = render(<PersonAvatar name={name} />);
    expect(container.textContent).toBe(initials);
  });

  it('picks the palette colour from the first letter or digit', () => {
    expect(personColor('')).toBe('var(--blue-500)');
    expect(personColor('-- Anne')).toBe(personColor('Anne'));
    expect(personColor('A')).toBe(['var(--blue-500)', 'var(--orange-500)', 'var(--green-600)', 'var(--blue-800)', 'var(--amber-600)'][65 % 5]);
  });

  it('stacks three of five people and counts the rest', () => {
    const people = ['Ana Lima', 'Bruno Roy', 'Chloé Dubois', 'David Petit', 'Eva Klein'].map((name) => ({ name }));
    const { container } = render(<AvatarStack people={people} max={3} />);
    expect(container.firstElementChild!.children).toHaveLength(4);
    expect(container.firstElementChild!.lastElementChild!.textContent).toBe('+2');
  });
});

describe('faces', () => {
  it.each([
    [3, undefined, 'frontend/assets/assistant-avatars/avatar-03-384.png'],
    ['avatar-05', '/faces/', '/faces/avatar-05-384.png'],
  ])('finds face %s without a boot map', (face, base, url) => {
    expect(faceUrl(face, base)).toBe(url);
  });

  it('prefers the boot map to the folder', () => {
    window.ASSISTANT_FACES = { 'avatar-02': '/avatars/avatar-02-384.png' };
    expect(faceUrl(2, '/faces/')).toBe('/avatars/avatar-02-384.png');
    expect(faceUrl('avatar-03', '/faces/')).toBe('/faces/avatar-03-384.png');
  });
});

describe('pills', () => {
  it('shows a clickable workspace as a control with its chevron', () => {
    const onClick = vi.fn();
    const { container } = render(<SpacePill onClick={onClick}>Commercial</SpacePill>);
    const pill = screen.getByRole('button', { name: 'Commercial' });
    expect(pill).toHaveClass('ds-hover');
    expect(pill.style.border).toBe('1px solid var(--border-strong)');
    expect(container.querySelector('.lucide-chevron-down')).not.toBeNull();
    pill.click();
    expect(onClick).toHaveBeenCalledOnce();
  });

  it.each([
    ['doing', 'progress'],
    ['rejected', 'cancelled'],
    ['archivé', 'new'],
  ])('colours phase %s with the %s tokens', (phase, token) => {
    expect(phaseColors(phase).bg).toBe(`var(--status-${token}-bg)`);
    const { container } = render(<StatusPill phase={phase}>Statut</StatusPill>);
    expect((container.firstElementChild as HTMLElement).style.background).toBe(`var(--status-${token}-bg)`);
  });
});

describe('the assistant’s name where none is given', () => {
  it.each([
    ['AssistantTag', () => render(<AssistantTag />), () => screen.getByText('l’assistant')],
    ['ProjectCard', () => render(<ProjectCard name="Refonte" lead="Relancé" byAssistant />), () => screen.getByRole('img', { name: 'Le visage de l’assistant' })],
    ['SummaryCard', () => render(<SummaryCard by="Résumé par">Texte</SummaryCard>), () => screen.getByText('Résumé par l’assistant')],
    ['ComposerInput', () => render(<ComposerInput />), () => screen.getByRole('img', { name: 'Le visage de l’assistant' })],
    ['SidebarPanel', () => render(<SidebarPanel items={[]} />), () => screen.getByText('l’assistant')],
  ])('%s writes it with the typographic apostrophe', (_name, mount, find) => {
    mount();
    expect(find()).toBeInTheDocument();
  });
});
