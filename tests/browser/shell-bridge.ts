import type { BrowserContext } from 'playwright-core';
import { readFileSync } from 'node:fs';
import bridge from '../../src/shell/scripts/bridge.json';

export interface ShellCall {
  command: string;
  args: Record<string, unknown> | null;
}

export type ShellAnswer = (call: ShellCall) => unknown;

/**
 * Stands in for the shell's page bridge in the top frame of every page of the context, as the shell
 * defines it, under the name both halves read from the bridge definition. Calls are recorded on the Node
 * side, so they survive reloads; `answer` resolves them (a throw rejects the page's promise with its text).
 */
export async function fakeShell(context: BrowserContext, answer: ShellAnswer = () => null): Promise<ShellCall[]> {
  const calls: ShellCall[] = [];
  await context.exposeBinding('__kelvoTestShell', (_source, command: string, args: Record<string, unknown> | null) => {
    const call = { command, args };
    calls.push(call);
    return answer(call);
  });
  await context.addInitScript(
    ({ name }) => {
      if (window !== window.top) return;
      const record = (window as unknown as { __kelvoTestShell(c: string, a: unknown): Promise<unknown> }).__kelvoTestShell;
      Object.defineProperty(window, name, { value: { invoke: (command: string, args?: unknown) => record(command, args ?? null) } });
    },
    { name: bridge.global },
  );
  return calls;
}

/**
 * A shell page script as the shell evaluates it: its events named as the build writes them from the
 * bridge definition, and the template's one ARGS token replaced by JSON.
 */
export function shellScript(name: string, args?: unknown): string {
  const events: Record<string, string> = bridge.events;
  const text = readFileSync(new URL(`../../src/shell/scripts/${name}.js`, import.meta.url), 'utf8').replace(
    /__KELVO_EVENTS__\.(\w+)/g,
    (token, key: string) => {
      if (!Object.hasOwn(events, key)) throw new Error(`${name}.js: ${token} names no event of bridge.json`);
      return `'${events[key]}'`;
    },
  );
  return args === undefined ? text : text.replace('__KELVO_ARGS__', () => JSON.stringify(args));
}

/** Collects what a page would otherwise only print: uncaught errors and unhandled rejections. */
export const RECORD_FAILURES = `
  window.__failures = [];
  addEventListener('error', (event) => window.__failures.push(String(event.message)));
  addEventListener('unhandledrejection', (event) => window.__failures.push(String(event.reason)));
`;
