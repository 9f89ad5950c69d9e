// Which React components render, read in the page through the hook React's developer tools use: each commit
// hands over its tree, and a component rendered in it when its fiber is new to that tree and did its work.
import type { Page } from 'playwright-core';

type RenderWindow = {
  rendersStart(): void;
  rendersTake(ancestor: string): { inside: string[]; outside: string[] };
};

/** Installs the hook before the page's first script; React finds it when it loads. */
export async function watchRenders(page: Page): Promise<void> {
  await page.addInitScript(() => {
    type Fiber = {
      tag: number;
      type: unknown;
      flags: number;
      child: Fiber | null;
      sibling: Fiber | null;
      return: Fiber | null;
    };
    // React's own numbers: function, forward-ref, memo and simple memo components; the flag of a fiber whose
    // function ran.
    const COMPONENT_TAGS = new Set([0, 11, 14, 15]);
    const PERFORMED_WORK = 1;
    const nameOf = (fiber: Fiber): string => {
      const type = fiber.type as { displayName?: string; name?: string; render?: { name?: string }; type?: { name?: string } } | null;
      return type?.displayName || type?.name || type?.render?.name || type?.type?.name || 'Anonymous';
    };
    const fibersOf = (root: Fiber): Set<Fiber> => {
      const found = new Set<Fiber>();
      const stack: Fiber[] = [root];
      while (stack.length > 0) {
        const fiber = stack.pop()!;
        found.add(fiber);
        if (fiber.sibling) stack.push(fiber.sibling);
        if (fiber.child) stack.push(fiber.child);
      }
      return found;
    };

    const previous = new Map<unknown, Set<Fiber>>();
    let counting = false;
    let rendered: Fiber[] = [];
    (window as unknown as { __REACT_DEVTOOLS_GLOBAL_HOOK__: unknown }).__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
      supportsFiber: true,
      renderers: new Map(),
      inject: () => 1,
      onCommitFiberRoot(_renderer: number, root: { current: Fiber }) {
        const fibers = fibersOf(root.current);
        if (counting) {
          // A fiber kept from the last commit was not visited: its flags are that commit's.
          const before = previous.get(root) ?? new Set();
          for (const fiber of fibers) {
            if (!before.has(fiber) && COMPONENT_TAGS.has(fiber.tag) && (fiber.flags & PERFORMED_WORK) !== 0) rendered.push(fiber);
          }
        }
        previous.set(root, fibers);
      },
      onCommitFiberUnmount() {},
      onPostCommitFiberRoot() {},
    };
    const exposed: RenderWindow = {
      rendersStart() {
        counting = true;
        rendered = [];
      },
      rendersTake(ancestor) {
        counting = false;
        const within = (fiber: Fiber) => {
          for (let at: Fiber | null = fiber; at; at = at.return) if (COMPONENT_TAGS.has(at.tag) && nameOf(at) === ancestor) return true;
          return false;
        };
        const inside = new Set<string>();
        const outside = new Set<string>();
        for (const fiber of rendered) (within(fiber) ? inside : outside).add(nameOf(fiber));
        return { inside: [...inside].sort(), outside: [...outside].sort() };
      },
    };
    Object.assign(window, exposed);
  });
}

/** Starts counting the components that render. */
export function startCountingRenders(page: Page): Promise<void> {
  return page.evaluate(() => (window as unknown as RenderWindow).rendersStart());
}

/** The names of the components rendered since counting started, split by whether they sit inside the named component. */
export function takeRenders(page: Page, inside: string): Promise<{ inside: string[]; outside: string[] }> {
  return page.evaluate((name) => (window as unknown as RenderWindow).rendersTake(name), inside);
}
