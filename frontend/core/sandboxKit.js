// @ts-check
// Runs inside a sandboxed HTML page shown in a frame: hands what the page must not do itself (leaving
// it, opening the palette) to the application by postMessage, and keeps printing, scroll and height in
// step with the frame. `sandboxHtml` writes the options as JSON at the one ARGS token below.
(function (args) {
  const options = /** @type {{ print: boolean, scroll: boolean, preserveScroll: boolean, fit: boolean }} */ (args);
  const OUTSIDE = ['http://', 'https://', 'mailto:', 'tel:', 'sms:', 'kelvo://node/'];

  /** @param {unknown} message */
  function post(message) {
    parent.postMessage(message, '*');
  }

  /** @param {EventTarget | null} target */
  function anchorOf(target) {
    return target instanceof Element ? target.closest('a') : null;
  }

  document.addEventListener(
    'click',
    function (event) {
      const anchor = anchorOf(event.target);
      const href = anchor?.getAttribute('href');
      if (!href || !href.startsWith('#')) return;
      event.preventDefault();
      if (!options.scroll) return;
      let id = href.slice(1);
      try {
        id = decodeURIComponent(id);
      } catch (e) {}
      if (id === '') {
        scrollTo(0, 0);
        return;
      }
      (document.getElementById(id) ?? document.getElementsByName(id)[0])?.scrollIntoView();
    },
    true,
  );

  document.addEventListener('click', function (event) {
    if (event.defaultPrevented) return;
    const href = anchorOf(event.target)?.getAttribute('href')?.trim();
    if (!href) return;
    const lower = href.toLowerCase();
    if (!OUTSIDE.some((prefix) => lower.startsWith(prefix))) return;
    event.preventDefault();
    post({ type: 'kelvo:open-link', href });
  });

  document.addEventListener('keydown', function (event) {
    if (event.defaultPrevented || event.metaKey === event.ctrlKey) return;
    const key = event.key.toLowerCase();
    if (key !== 'k' && key !== 'n') return;
    event.preventDefault();
    post({ type: 'kelvo:shortcut', mode: key === 'k' ? 'search' : 'discuss' });
  });

  if (options.print) {
    addEventListener('message', function (event) {
      if (event.data === 'kelvo:print') print();
    });
  }

  if (options.preserveScroll) {
    const root = document.scrollingElement ?? document.documentElement;
    const scrollable = () => root.scrollHeight - innerHeight;

    /**
     * Where each element with an id starts in the document (not the view), sorted, for a binary search on
     * every scroll frame; measured again once the content or the layout changed.
     * @type {{ element: Element, top: number }[] | null}
     */
    let tops = null;
    const stale = () => {
      tops = null;
    };
    new MutationObserver(stale).observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
    new ResizeObserver(stale).observe(document.documentElement);
    addEventListener('resize', stale);
    const measuredTops = () => {
      const scrolled = root.scrollTop;
      // A stable sort: elements starting on the same line keep the document's order.
      tops ??= Array.from(document.querySelectorAll('[id]'), (element) => ({ element, top: element.getBoundingClientRect().top + scrolled })).sort(
        (a, b) => a.top - b.top,
      );
      return tops;
    };

    /**
     * Headings usually carry the ids, not the paragraphs under them: the last element with an id that starts
     * above the line being read.
     * @param {number} line
     */
    const headingAbove = (line) => {
      const sorted = measuredTops();
      const target = line + root.scrollTop;
      let low = 0;
      let high = sorted.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if ((sorted[middle]?.top ?? Infinity) > target) high = middle;
        else low = middle + 1;
      }
      return sorted[low - 1]?.element ?? null;
    };

    const position = () => {
      const top = root.scrollTop;
      const range = scrollable();
      /** @type {{ top: number, ratio: number, anchor?: { id: string, offset: number } }} */
      const result = { top, ratio: range > 0 ? top / range : 0 };
      const line = Math.min(120, innerHeight / 3);
      const anchor = document.elementFromPoint(innerWidth / 2, line)?.closest('[id]') ?? headingAbove(line);
      if (anchor) result.anchor = { id: anchor.id, offset: anchor.getBoundingClientRect().top };
      return result;
    };

    let frame = 0;
    addEventListener(
      'scroll',
      function () {
        cancelAnimationFrame(frame);
        frame = requestAnimationFrame(() => post({ type: 'kelvo:html-scroll', position: position() }));
      },
      { passive: true },
    );

    addEventListener('message', function (event) {
      const data = event.data;
      if (event.source !== parent || data?.type !== 'kelvo:html-scroll-restore') return;
      const saved = data.position;
      if (!Number.isFinite(saved?.top) || !Number.isFinite(saved?.ratio)) return;
      const element = typeof saved.anchor?.id === 'string' ? document.getElementById(saved.anchor.id) : null;
      if (element && Number.isFinite(saved.anchor.offset)) {
        root.scrollTop += element.getBoundingClientRect().top - saved.anchor.offset;
      } else {
        const byRatio = saved.ratio * scrollable();
        root.scrollTop = Number.isFinite(byRatio) ? byRatio : saved.top;
      }
      post({ type: 'kelvo:html-scroll', position: position() });
    });

    addEventListener('load', () => post({ type: 'kelvo:html-scroll-ready' }), { once: true });
  }

  if (options.fit) {
    /** @type {{ view: number, gap: number } | null} */
    let last = null;
    new ResizeObserver(function () {
      const height = document.documentElement.scrollHeight;
      const view = innerHeight;
      if (last && last.view !== view && last.gap === height - view) return;
      last = { view, gap: height - view };
      post({ type: 'kelvo:html-height', height });
    }).observe(document.documentElement);
  }
})(__KELVO_ARGS__);
