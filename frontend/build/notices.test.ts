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

  it('carries the charts and what they bring, whose package also holds a folder named like a licence', () => {
    const text = interactiveNotices(root, ['echarts']);
    expect(text.split('== echarts 6.1.0 (Apache-2.0)')).toHaveLength(2);
    expect(text).toContain('== zrender ');
  });

  it('refuses a package that is not installed rather than ship without its notice', () => {
    expect(() => interactiveNotices(root, ['no-such-package-here'])).toThrow('no-such-package-here is not installed');
  });
});
