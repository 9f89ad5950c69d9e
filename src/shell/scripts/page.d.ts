// What the shell's page scripts may rely on in a page; type-checks the scripts of this folder.

interface KelvoShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

interface Window {
  __KELVO_SHELL__?: KelvoShellBridge;
  /** Key of the sign-in link being handled in this page, while one is. */
  __kelvoAuthLinkInFlight?: string;
  /** The call panel's stored access token when its page loaded. */
  __kelvoSession?: string | null;
}

/** The one place of a script template where the shell writes its JSON value. */
declare const __KELVO_ARGS__: unknown;

/**
 * The DOM events of bridge.json: each `__KELVO_EVENTS__.<key>` is written as the event's name, a string,
 * when the script is compiled into the shell.
 */
declare const __KELVO_EVENTS__: typeof import('./bridge.json')['events'];
