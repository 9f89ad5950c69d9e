import { describe, expect, it } from 'vitest';
import {
  introScreen,
  isIdle,
  newsPage,
  newsVisible,
  pendingIntro,
  startPageKey,
  welcomePageNode,
  welcomeWindow,
  type IdleFacts,
} from './startPages';

const NOW = Date.parse('2026-03-15T12:00:00+01:00');
const DAY = 86_400_000;
const at = (daysAgo: number) => new Date(NOW - daysAgo * DAY).toISOString();

const WELCOME = { 'company.welcome_page': { node: 'n-welcome' } };
const NEWS = (daysAgo: number) => ({ 'company.news_page': { node: 'n-news', shown_at: at(daysAgo) } });

describe('page settings', () => {
  it.each([
    [{ 'ui.startPage': { key: 'ma-note' } }, 'ma-note'],
    [{ 'ui.startPage': {} }, undefined],
    [{ 'ui.startPage': { key: '' } }, undefined],
    [{ 'ui.startPage': 'ma-note' }, undefined],
    [undefined, undefined],
  ])('startPageKey of %j is %j', (settings, key) => {
    expect(startPageKey(settings)).toBe(key);
  });

  it('reads the welcome page and needs both fields of the news page', () => {
    expect(welcomePageNode(WELCOME)).toBe('n-welcome');
    expect(welcomePageNode({})).toBeUndefined();
    expect(newsPage(NEWS(1))).toEqual({ node: 'n-news', shownAt: at(1) });
    expect(newsPage({ 'company.news_page': { node: 'n-news' } })).toBeUndefined();
    expect(newsPage({ 'company.news_page': { shown_at: at(1) } })).toBeUndefined();
  });
});

describe('pendingIntro', () => {
  it.each([
    ['never welcomed', { welcomed_at: null, news_seen_at: null }, { ...NEWS(1) }, 'welcome'],
    ['news shown after the last news seen', { welcomed_at: at(40), news_seen_at: at(10) }, NEWS(2), 'news'],
    ['news shown before the last news seen', { welcomed_at: at(40), news_seen_at: at(1) }, NEWS(2), undefined],
    ['no news seen yet, news after the welcome', { welcomed_at: at(5), news_seen_at: null }, NEWS(2), 'news'],
    ['no news seen yet, news before the welcome', { welcomed_at: at(5), news_seen_at: null }, NEWS(8), undefined],
    ['no news page', { welcomed_at: at(5), news_seen_at: null }, {}, undefined],
  ])('%s', (_case, user, company, expected) => {
    expect(pendingIntro(user, company)).toBe(expected);
  });
});

describe('welcome and news windows', () => {
  it.each([
    ['welcomed 29 days ago', 29, true],
    ['welcomed 31 days ago', 31, false],
  ])('the welcome screen for someone %s: %s', (_case, days, shown) => {
    const user = { welcomed_at: at(days), news_seen_at: null };
    expect(welcomeWindow(user, WELCOME, NOW)).toBe(shown);
    expect(introScreen(user, WELCOME, NOW)).toBe(shown ? 'welcome' : undefined);
  });

  it('welcomes someone never welcomed while a welcome page is set, and not without one', () => {
    const user = { welcomed_at: null, news_seen_at: null };
    expect(welcomeWindow(user, WELCOME, NOW)).toBe(false);
    expect(introScreen(user, WELCOME, NOW)).toBe('welcome');
    expect(introScreen(user, {}, NOW)).toBeUndefined();
  });

  it.each([
    ['never seen', null, 10, true],
    ['seen before they were shown', at(12), 10, true],
    ['seen 23 hours ago', new Date(NOW - 23 * 3_600_000).toISOString(), 10, true],
    ['seen 25 hours ago, after they were shown', new Date(NOW - 25 * 3_600_000).toISOString(), 10, false],
  ])('news %s are visible: %s', (_case, seen, shownDaysAgo, visible) => {
    const user = { welcomed_at: at(60), news_seen_at: seen };
    expect(newsVisible(user, NEWS(shownDaysAgo), NOW)).toBe(visible);
    expect(introScreen(user, NEWS(shownDaysAgo), NOW)).toBe(visible ? 'news' : undefined);
  });

  it('the welcome screen comes before the news', () => {
    const user = { welcomed_at: at(3), news_seen_at: null };
    expect(introScreen(user, { ...WELCOME, ...NEWS(1) }, NOW)).toBe('welcome');
  });
});

describe('isIdle', () => {
  const calm: IdleFacts = {
    now: NOW,
    lastInputAt: NOW - 120_000,
    hidden: false,
    typing: false,
    writing: false,
    modalOpen: false,
    welcomeShown: false,
  };
  it.each<[string, Partial<IdleFacts>, boolean]>([
    ['two minutes without input', {}, true],
    ['an input a moment ago', { lastInputAt: NOW - 119_999 }, false],
    ['a hidden page right after an input', { hidden: true, lastInputAt: NOW }, true],
    ['typing', { typing: true }, false],
    ['writing a document', { writing: true }, false],
    ['a modal open on a hidden page', { modalOpen: true, hidden: true }, false],
    ['the welcome page shown', { welcomeShown: true }, false],
  ])('%s', (_case, facts, idle) => {
    expect(isIdle({ ...calm, ...facts })).toBe(idle);
  });
});
