import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// Testing Library unmounts between tests only when the runner exposes globals; ours does not.
afterEach(() => {
  cleanup();
});

// A screen that loads a chunk on demand (a lazy sheet, an icon group) shows it as soon as it comes, which on
// two busy cores running a test file each can take longer than Testing Library's default second.
configure({ asyncUtilTimeout: 10_000 });
