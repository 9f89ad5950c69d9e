// Typing in the home composer, in Chromium: a keystroke renders the composer and nothing around it (the frame,
// the side bar, the home screen's lists), whatever else reads the application's context.
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { clientSuite } from './client';
import { startCountingRenders, takeRenders, watchRenders } from './renders';

describe('the home composer, in Chromium', () => {
  const suite = clientSuite(join(tmpdir(), 'kelvo-composer-renders'), { development: true });

  it('renders only the composer on each keystroke', async () => {
    const page = await suite.signedIn(undefined, '#home', { prepare: watchRenders });
    const field = page.locator('textarea[name="draft"]');
    await field.waitFor();
    // The home screen's recent conversations have come: what renders from here on is the typing's.
    await page.getByText('Devis de l’hôtel Bellecour').first().waitFor();
    await field.fill('Où en est');
    await startCountingRenders(page);
    await field.pressSequentially(' le devis');
    expect(await field.inputValue()).toBe('Où en est le devis');
    const renders = await takeRenders(page, 'Composer');
    expect(renders.inside).toContain('Composer');
    expect(renders.outside).toEqual([]);
  });
});
