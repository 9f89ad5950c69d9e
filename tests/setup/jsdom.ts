import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';
import { WAIT_MS } from '../support/waits';

// `findBy…` and `waitFor` end when the page shows what they wait for, not after Testing Library's one second.
configure({ asyncUtilTimeout: WAIT_MS });

// Testing Library unmounts between tests only when the runner exposes globals; ours does not.
afterEach(() => {
  cleanup();
});
