import { describe, expect, it } from 'vitest';
import { installNarrowClass, NARROW_QUERY } from './narrow';

/** A window whose width crosses the narrow query when the test says so. */
function fakeWidth(matches: boolean) {
  const listeners: (() => void)[] = [];
  const list = {
    matches,
    media: NARROW_QUERY,
    addEventListener: (_: string, listener: () => void) => listeners.push(listener),
    removeEventListener: () => {},
  };
  window.matchMedia = ((query: string) => (query === NARROW_QUERY ? list : { ...list, matches: false })) as unknown as typeof window.matchMedia;
  return (next: boolean) => {
    list.matches = next;
    listeners.forEach((listener) => listener());
  };
}

describe('the narrow class of the root element', () => {
  it.each([true, false])('starts as the width is (narrow: %s) and follows it across the limit both ways', (narrow) => {
    const cross = fakeWidth(narrow);
    const root = document.createElement('html');
    installNarrowClass(root);
    expect(root.classList.contains('narrow')).toBe(narrow);
    cross(!narrow);
    expect(root.classList.contains('narrow')).toBe(!narrow);
    cross(narrow);
    expect(root.classList.contains('narrow')).toBe(narrow);
  });
});
