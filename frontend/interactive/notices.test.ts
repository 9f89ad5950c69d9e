// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import { interactiveNotices } from './notices';

const root = fileURLToPath(new URL('../..', import.meta.url));

describe('the interactive notices', () => {
  it('carries each shipped package once, with its version and licence text, down to the dependencies', () => {
    const text = interactiveNotices(root, ['quickjs-emscripten-core', '@jitl/quickjs-ng-wasmfile-release-sync', 'linkedom']);
    for (const heading of [
      '== linkedom 0.18.15 (ISC)',
      '== quickjs-emscripten-core 0.32.0 (MIT)',
      '== @jitl/quickjs-ng-wasmfile-release-sync 0.32.0 (MIT)',
      '== @jitl/quickjs-ffi-types 0.32.0 (MIT)',
      '== htmlparser2 ',
      '== css-select ',
      '== cssomnom ',
      '== nth-check ',
    ]) {
      expect(text.split(heading)).toHaveLength(2);
    }
    expect(text).toContain('Fabrice Bellard');
  });

  it('refuses a package that is not installed rather than ship without its notice', () => {
    expect(() => interactiveNotices(root, ['no-such-package-here'])).toThrow('no-such-package-here is not installed');
  });
});
