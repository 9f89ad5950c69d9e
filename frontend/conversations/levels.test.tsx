import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { LevelBadge, LevelPicker, durationText, initLevel, levelOf, setLevel } from './levels';
import { setSession } from '../core/api';

const agent = vi.hoisted(() => ({ levels: ['everyday', 'analysis', 'in_depth'] as string[] }));
vi.mock('../core/stream', async (original) => ({
  ...(await original<typeof import('../core/stream')>()),
  loadAgentLevels: () => Promise.resolve(agent.levels),
}));

beforeEach(() => {
  agent.levels = ['everyday', 'analysis', 'in_depth'];
});

afterEach(() => {
  cleanup();
  setSession(null); // empties every slot
});

describe('durations', () => {
  it.each([
    [0.2, '1 s'],
    [12.4, '12 s'],
    [59.6, '1 min 0 s'],
    [75, '1 min 15 s'],
    [3600, '60 min 0 s'],
  ])('%s seconds read %s', (seconds, text) => {
    expect(durationText(seconds)).toBe(text);
  });
});

describe('slots', () => {
  it('start at everyday, forget a return to it, and take a first level only once', () => {
    expect(levelOf('devis')).toBe('everyday');
    initLevel('devis', 'analysis');
    initLevel('devis', 'in_depth');
    expect(levelOf('devis')).toBe('analysis');
    setLevel('devis', 'everyday');
    initLevel('devis', 'in_depth');
    expect(levelOf('devis')).toBe('in_depth');
    setSession(null);
    expect(levelOf('devis')).toBe('everyday');
  });
});

describe('the level badge', () => {
  it.each([
    ['analysis', 75, ['everyday', 'analysis'], 'Analyse · 1 min 15 s'],
    ['in_depth', undefined, ['everyday', 'in_depth'], 'Grand dossier'],
    ['everyday', 12, ['everyday', 'analysis'], null],
    ['unknown', 12, ['everyday', 'analysis'], null],
    ['analysis', 12, ['everyday'], null],
    ['analysis', 12, [], null],
  ])('%s in %s s with the agent offering %j: %s', async (level, duration, offered, text) => {
    agent.levels = offered;
    const { container } = render(<LevelBadge level={level} duration={duration} />);
    await act(() => Promise.resolve());
    expect(container.textContent || null).toBe(text);
  });
});

describe('the level picker', () => {
  function picker(slot = '', mobile = false) {
    render(
      <>
        <textarea name="draft" aria-label="Message" />
        <LevelPicker slot={slot} mobile={mobile} assistantName="Lumi" />
      </>,
    );
  }

  it('picks a level from its menu, then gives the focus back to the field', async () => {
    const user = userEvent.setup();
    picker('devis');
    const trigger = await screen.findByRole('button', { name: 'Niveau de réflexion : Au quotidien' });
    expect(trigger.className).toBe('level-trigger');
    await user.click(trigger);
    const menu = screen.getByRole('menu', { name: 'Niveau de réflexion' });
    expect(menu).toHaveTextContent('Comparer, synthétiser, conseiller : Lumi prend le temps.');
    expect(screen.getByRole('menuitemradio', { name: /Au quotidien/ })).toHaveAttribute('aria-checked', 'true');
    await user.click(screen.getByRole('menuitemradio', { name: /Analyse/ }));
    expect(levelOf('devis')).toBe('analysis');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByRole('textbox', { name: 'Message' })).toHaveFocus();
    expect(screen.getByRole('button', { name: 'Niveau de réflexion : Analyse' }).className).toBe('level-trigger on');
  });

  it('opened from the keyboard, focuses the shown level; Escape closes and returns to the trigger', async () => {
    const user = userEvent.setup();
    setLevel('', 'in_depth');
    picker();
    const trigger = await screen.findByRole('button', { name: 'Niveau de réflexion : Grand dossier' });
    trigger.focus();
    await user.keyboard('{Enter}');
    expect(screen.getByRole('menuitemradio', { name: /Grand dossier/ })).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(trigger).toHaveFocus();
  });

  it('closes on a press outside, and shows the first offered level when the chosen one is not offered', async () => {
    const user = userEvent.setup();
    agent.levels = ['analysis', 'in_depth'];
    picker('', true);
    const trigger = await screen.findByRole('button', { name: 'Niveau de réflexion : Analyse' });
    expect(trigger.className).toBe('level-trigger on compact');
    expect(trigger).not.toHaveTextContent('Analyse');
    await user.click(trigger);
    expect(screen.getByRole('menu')).toBeInTheDocument();
    await user.click(screen.getByRole('textbox', { name: 'Message' }));
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([[['everyday']], [[]]])('is absent when the agent offers %j', async (offered) => {
    agent.levels = offered;
    picker();
    await act(() => Promise.resolve());
    expect(screen.queryByRole('button', { name: /Niveau de réflexion/ })).toBeNull();
  });
});
