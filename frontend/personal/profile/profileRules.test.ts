import { describe, expect, it } from 'vitest';
import { passwordFits } from '../../core/signin';
import { confirmsOwnAddress, deviceOf, notificationOn, passwordHint } from './profileRules';

const RULES = { min_length: 10, max_length: 128 };

describe('profile rules', () => {
  it.each([
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15', 'iPhone', 'smartphone'],
    ['Mozilla/5.0 (iPad; CPU OS 17_4 like Mac OS X)', 'iPad', 'smartphone'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36', 'Android', 'smartphone'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15', 'Mac', 'monitor'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Windows', 'monitor'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'Linux', 'monitor'],
    ['curl/8.5.0', 'Appareil inconnu', 'monitor'],
    ['', 'Appareil inconnu', 'monitor'],
    [undefined, 'Appareil inconnu', 'monitor'],
  ])('the user agent %j is a %s', (agent, name, icon) => {
    expect(deviceOf(agent)).toEqual({ name, icon });
  });

  it.each([
    ['own true over company false', true, false, true],
    ['own false over company true', false, true, false],
    ['a text counts as on', 'oui', false, true],
    ['a number counts as on', 0, undefined, true],
    ['nothing own: the company’s false', undefined, false, false],
    ['a null own value: the company’s false', null, false, false],
    ['nothing anywhere', undefined, undefined, true],
  ])('notifications: %s', (_case, own, company, on) => {
    expect(notificationOn(own, company)).toBe(on);
  });

  it.each([
    [0, false, ''],
    [9, false, '9 caractères, minimum 10, maximum 128'],
    [10, true, 'C’est bon.'],
    [128, true, 'C’est bon.'],
    [129, false, '129 caractères, minimum 10, maximum 128'],
  ])('a new password of %i characters: allowed %s, hint %j', (length, fits, hint) => {
    expect(passwordFits(length, RULES)).toBe(fits);
    expect(passwordHint(length, RULES)).toBe(hint);
  });

  it('knows no length is allowed before the rules are loaded', () => {
    expect(passwordFits(20, null)).toBe(false);
    expect(passwordHint(20, null)).toBe('Chargement des règles…');
  });

  it.each([
    [' JULIEN.BERNARD@ATELIER-LUMIERE.FR ', true],
    ['julien.bernard@atelier-lumiere.fr', true],
    ['julien.bernard@atelier-lumiere.f', false],
    ['', false],
  ])('the deletion check takes %j: %s', (typed, accepted) => {
    expect(confirmsOwnAddress(typed, 'Julien.Bernard@atelier-lumiere.fr')).toBe(accepted);
  });
});
