// The company's welcome and news pages and the person's own start page: when each is offered.
import type { User } from './data/records';

type Settings = Record<string, unknown>;
type WelcomeFacts = Pick<User, 'welcomed_at' | 'news_seen_at'>;

export type Intro = 'welcome' | 'news';

const WELCOME_WINDOW_MS = 2_592_000_000; // 30 days
const NEWS_WINDOW_MS = 86_400_000; // 24 hours
const IDLE_AFTER_MS = 120_000; // 2 minutes

function objectOf(value: unknown): Record<string, unknown> | undefined {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
}

function textOf(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** Milliseconds of a stored date; empty or unreadable dates are absent. */
function timeOf(value: string | null | undefined): number | undefined {
  if (!value) return undefined;
  const time = Date.parse(value);
  return Number.isNaN(time) ? undefined : time;
}

/** The user setting naming the person's own start page: an object with the note's `key`, or empty. */
export const START_PAGE_KEY = 'ui.startPage';

/** The node key of the person's own start page. */
export function startPageKey(userSettings: Settings | undefined): string | undefined {
  return textOf(objectOf(userSettings?.[START_PAGE_KEY])?.key);
}

/** The node of the company's welcome page (`company.welcome_page`). */
export function welcomePageNode(companySettings: Settings): string | undefined {
  return textOf(objectOf(companySettings['company.welcome_page'])?.node);
}

export interface NewsPage {
  node: string;
  shownAt: string;
}

/** The company's news page, when both its node and its publication time are set. */
export function newsPage(companySettings: Settings): NewsPage | undefined {
  const value = objectOf(companySettings['company.news_page']);
  const node = textOf(value?.node);
  const shownAt = textOf(value?.shown_at);
  return node && shownAt ? { node, shownAt } : undefined;
}

/** What to show at sign-in: the welcome page to someone never welcomed, else news newer than the last seen. */
export function pendingIntro(user: WelcomeFacts, companySettings: Settings): Intro | undefined {
  const welcomed = timeOf(user.welcomed_at);
  if (welcomed === undefined) return 'welcome';
  const news = newsPage(companySettings);
  const shown = timeOf(news?.shownAt);
  if (shown === undefined) return undefined;
  const since = timeOf(user.news_seen_at) ?? welcomed;
  return shown > since ? 'news' : undefined;
}

/** A welcome page is set and the person was welcomed less than 30 days ago. */
export function welcomeWindow(user: WelcomeFacts, companySettings: Settings, now: number): boolean {
  const welcomed = timeOf(user.welcomed_at);
  return !!welcomePageNode(companySettings) && welcomed !== undefined && now - welcomed < WELCOME_WINDOW_MS;
}

/** A news page is set and not yet seen, seen before it was published, or seen less than 24 hours ago. */
export function newsVisible(user: WelcomeFacts, companySettings: Settings, now: number): boolean {
  const news = newsPage(companySettings);
  if (!news) return false;
  const seen = timeOf(user.news_seen_at);
  const shown = timeOf(news.shownAt);
  return seen === undefined || (shown !== undefined && seen < shown) || now - seen < NEWS_WINDOW_MS;
}

/** The introduction the home screen shows. */
export function introScreen(user: WelcomeFacts, companySettings: Settings, now: number): Intro | undefined {
  const neverWelcomed = timeOf(user.welcomed_at) === undefined;
  if (welcomeWindow(user, companySettings, now) || (neverWelcomed && welcomePageNode(companySettings))) {
    return 'welcome';
  }
  return newsVisible(user, companySettings, now) ? 'news' : undefined;
}

export interface IdleFacts {
  now: number;
  lastInputAt: number;
  hidden: boolean;
  /** Text being typed in a field, an editable element or a frame. */
  typing: boolean;
  /** A document open for editing. */
  writing: boolean;
  modalOpen: boolean;
  welcomeShown: boolean;
}

/** Whether the person may be interrupted (by the news, for example). */
export function isIdle(facts: IdleFacts): boolean {
  if (facts.typing || facts.writing || facts.modalOpen || facts.welcomeShown) return false;
  return facts.hidden || facts.now - facts.lastInputAt >= IDLE_AFTER_MS;
}
