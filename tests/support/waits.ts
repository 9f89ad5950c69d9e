/**
 * How long a jsdom or integration test waits for what it expects: until shortly before the test's own 20 s
 * are up. On two busy cores, loading a lazy chunk or answering a request can take seconds; a wait still ends
 * as soon as the thing is there, and one that never comes fails with what was there instead.
 */
export const WAIT_MS = 15_000;

/** The same limit for `vi.waitFor`, which has no setting of its own. */
export const UNTIL_SEEN = { timeout: WAIT_MS };

/**
 * How long a file may take to start its stand-in, an embedded Postgres seeded anew: a limit on readiness,
 * reached only when the start fails. On two cores shared with other suites a start has taken over a minute.
 */
export const STAND_IN_START_MS = 180_000;
