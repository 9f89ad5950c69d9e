// The narrow layout, below 1,180 px: the frame switches to its phone form.
export const NARROW_QUERY = '(max-width: 1179px)';
export const NARROW_CLASS = 'narrow';

/**
 * Keeps the root element's `narrow` class in step with the window's width. The style sheet's narrow rules hang
 * on that class rather than on a media query of their own: a media query that flips in a style sheet makes the
 * browser recalculate the style of every element on the page, a class only that of the elements its rules name.
 * The class is set in the media query's own event, before the frame that shows the new width is drawn.
 */
export function installNarrowClass(root: HTMLElement = document.documentElement): void {
  const list = typeof window.matchMedia === 'function' ? window.matchMedia(NARROW_QUERY) : null;
  if (!list) return;
  const apply = () => root.classList.toggle(NARROW_CLASS, list.matches);
  apply();
  list.addEventListener('change', apply);
}
