import { describe, expect, it } from 'vitest';
import type { User } from '../../core/data';
import { blockThresholdFrom, readAlertSetting, withThreshold } from './alerts';

const account = (id: string, role: User['role'], active = true): User => ({ id, email: `${id}@exemple.fr`, name: id, role, active });
const ACCOUNTS = [account('ana', 'admin'), account('bob', 'member'), account('cy', 'admin', false), account('dee', 'superadmin')];

describe('readAlertSetting', () => {
  it.each([
    ['nothing stored', undefined, { thresholds: [80, 100], block_threshold: 120, recipients: ['ana'] }],
    ['a stored array is no setting', [1, 2], { thresholds: [80, 100], block_threshold: 120, recipients: ['ana'] }],
    ['blocking switched off', { block_threshold: null }, { thresholds: [80, 100], block_threshold: null, recipients: ['ana'] }],
    ['nobody to tell stays nobody', { recipients: [] }, { thresholds: [80, 100], block_threshold: 120, recipients: [] }],
    ['thresholds sorted, junk dropped', { thresholds: [100, 'x', 80, 50] }, { thresholds: [50, 80, 100], block_threshold: 120, recipients: ['ana'] }],
    ['a stored non-number blocks nothing', { block_threshold: 'abc', recipients: ['bob', 7] }, { thresholds: [80, 100], block_threshold: null, recipients: ['bob'] }],
  ])('%s', (_case, stored, expected) => expect(readAlertSetting(stored, ACCOUNTS)).toEqual(expected));
});

describe('withThreshold', () => {
  it.each([
    [[100], 80, true, [80, 100]],
    [[80, 100], 80, false, [100]],
    [[80], 80, true, [80]],
    [[], 100, false, []],
  ])('%j with %s %s → %j', (thresholds, threshold, on, expected) => expect(withThreshold(thresholds, threshold, on)).toEqual(expected));
});

describe('blockThresholdFrom', () => {
  it.each([
    ['90', 100],
    ['150', 150],
    [' 135,5 ', 135.5],
    ['abc', 120],
    ['', 120],
    ['Infinity', 120],
    ['-Infinity', 120],
    ['1e400', 120],
    ['NaN', 120],
  ])('"%s" → %s', (typed, threshold) => expect(blockThresholdFrom(typed)).toBe(threshold));
});
