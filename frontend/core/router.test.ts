import { afterEach, describe, expect, it } from 'vitest';
import type { ReferenceData } from './data/records';
import {
  composeModeOf,
  contentLinkRoute,
  guardRoute,
  parseNodeUrl,
  parseRoute,
  routeHash,
  startRoute,
  takePublicationPath,
  type Route,
} from './router';

describe('parsing fragments', () => {
  it.each<[string, Route | null]>([
    ['home', { screen: 'home' }],
    ['#tasks', { screen: 'tasks' }],
    ['fiche:rapport-q3', { screen: 'fiche', key: 'rapport-q3' }],
    ['fiche:rapport-q3/reader', { screen: 'fiche', key: 'rapport-q3', view: 'reader' }],
    ['conv:rapport-q3/reader', { screen: 'conv', key: 'rapport-q3' }],
    ['tasks/all', { screen: 'tasks', view: 'all' }],
    ['docs/all', { screen: 'docs' }],
    ['call/voice', { screen: 'call', view: 'voice' }],
    ['tasks/voice', { screen: 'tasks' }],
    ['fiche:k/links/cites', { screen: 'fiche', key: 'k', view: 'links', linkType: 'cites' }],
    ['fiche:k/links', { screen: 'fiche', key: 'k' }],
    ['fiche:k/links/', { screen: 'fiche', key: 'k' }],
    ['fiche:k/edit', { screen: 'fiche', key: 'k', view: 'edit' }],
    ['conv:k/document', { screen: 'conv', key: 'k', view: 'document' }],
    ['fiche:k/bogus', { screen: 'fiche', key: 'k' }],
    ['fiche:', { screen: 'fiche' }],
    ['fiche:k:dropped', { screen: 'fiche', key: 'k' }],
    ['home/voice', { screen: 'home' }],
    ['pub:', null],
    ['pub:equipe/rapport annuel', { screen: 'pub', key: 'equipe/rapport annuel' }],
    ['pub:equipe/rapport%20annuel', { screen: 'pub', key: 'equipe/rapport annuel' }],
    ['', null],
    ['nowhere', null],
    ['fiche%3Ak', null],
    // Malformed escapes from outside links are not routes and never throw.
    ['fiche:%E0%A4%A', null],
    ['fiche:k/links/%', null],
    ['pub:%zz', null],
    ['%', null],
  ])('%j parses to %j', (fragment, expected) => {
    expect(parseRoute(fragment)).toEqual(expected);
  });

  it('decodes keys written by the browser', () => {
    expect(parseRoute('fiche:r%C3%A9union-lundi')).toEqual({ screen: 'fiche', key: 'réunion-lundi' });
  });
});

describe('printing routes', () => {
  it.each<[Route, string]>([
    [{ screen: 'home' }, 'home'],
    [{ screen: 'fiche', key: 'k', view: 'reader' }, 'fiche:k/reader'],
    [{ screen: 'tasks', view: 'all' }, 'tasks/all'],
    [{ screen: 'docs', view: 'all' }, 'docs'],
    [{ screen: 'call', view: 'voice' }, 'call/voice'],
    [{ screen: 'conv', key: 'k', view: 'reader' }, 'conv:k'],
    [{ screen: 'fiche', key: 'k', view: 'links', linkType: 'cites' }, 'fiche:k/links/cites'],
    [{ screen: 'fiche', key: 'k', view: 'links' }, 'fiche:k'],
    [{ screen: 'profile', key: 'mcp' }, 'profile:mcp'],
    [{ screen: 'fiche', key: 'a/b:c%d#e' }, 'fiche:a%2Fb%3Ac%25d%23e'],
    [{ screen: 'pub', key: 'equipe/rapport annuel' }, 'pub:equipe/rapport%20annuel'],
    // Printing on arrival is asked by the route object only: a reload or a shared address never prints.
    [{ screen: 'fiche', key: 'k', view: 'content', print: true }, 'fiche:k/content'],
    [{ screen: 'fiche', key: 'k', view: 'document', print: true }, 'fiche:k/document'],
  ])('%j prints %s', (route, expected) => {
    expect(routeHash(route)).toBe(expected);
  });

  it.each<Route>([
    { screen: 'fiche', key: 'a/b' },
    { screen: 'fiche', key: 'x:y:z', view: 'edit' },
    { screen: 'conv', key: '100%', view: 'document' },
    { screen: 'fiche', key: 'titre#2', view: 'links', linkType: 'a/b:c' },
    { screen: 'type', key: 'réunion' },
    { screen: 'fiche', key: '%E0%A4%A' },
    { screen: 'tasks', view: 'all' },
    { screen: 'pub', key: 'dossier/sous dossier/page%' },
  ])('round trip of %j', (route) => {
    const printed = routeHash(route);
    expect(parseRoute(printed)).toEqual(route);
    expect(parseRoute(`#${printed}`)).toEqual(route);
  });
});

describe('compose mode', () => {
  it.each([
    ['home/voice', 'voice'],
    ['#home/text', 'text'],
    ['home', undefined],
    ['tasks/voice', undefined],
    ['home/voice/x', undefined],
  ])('%s gives %s', (fragment, expected) => {
    expect(composeModeOf(fragment)).toBe(expected);
  });
});

describe('links in content', () => {
  it.each<[string, Route | null]>([
    ['node:rapport-q3', { screen: 'fiche', key: 'rapport-q3' }],
    ['NODE:rapport-q3', { screen: 'fiche', key: 'rapport-q3' }],
    ['node:tmp_0123456789abcdef', null],
    ['node:tmp_0123456789ABCDEF', { screen: 'fiche', key: 'tmp_0123456789ABCDEF' }],
    ['node:', null],
    ['kelvo://node/conversation/suivi-client', { screen: 'conv', key: 'suivi-client' }],
    ['kelvo://node/note/suivi-client', { screen: 'fiche', key: 'suivi-client' }],
    ['kelvo://node/suivi-client', { screen: 'fiche', key: 'suivi-client' }],
    ['kelvo://node/conversation/suivi?cloud=acme', { screen: 'conv', key: 'suivi' }],
    ['kelvo://node/a/b/c', null],
    ['kelvo://node/%zz', null],
    ['https://exemple.fr', null],
    ['', null],
  ])('%j opens %j', (target, expected) => {
    expect(contentLinkRoute(target)).toEqual(expected);
  });

  it('reads kelvo links alone', () => {
    expect(parseNodeUrl('kelvo://node/conversation/k')).toEqual({ screen: 'conv', key: 'k' });
    expect(parseNodeUrl('node:k')).toBeNull();
  });
});

describe('access and start', () => {
  it.each([
    ['member', 'users', 'home'],
    ['occasional', 'users', 'home'],
    ['admin', 'users', 'users'],
    ['member', 'tasks', 'tasks'],
  ])('a %s asking for %s sees %s', (role, screen, expected) => {
    expect(guardRoute({ screen: screen as Route['screen'] }, role).screen).toBe(expected);
  });

  const reference = (value: unknown) => ({ userSettings: { u1: { 'ui.startPage': value } } }) as unknown as ReferenceData;
  it.each([
    [{ key: 'accueil' }, 'start'],
    [{ key: '' }, 'home'],
    [null, 'home'],
    [undefined, 'home'],
  ])('a start page %j starts on %s', (value, expected) => {
    expect(startRoute(reference(value), 'u1').screen).toBe(expected);
  });
});

describe('public links', () => {
  afterEach(() => {
    window.sessionStorage.clear();
    window.location.hash = '';
  });

  it('keeps the public path for the rest of the tab’s life', () => {
    window.location.hash = 'pub:equipe/rapport';
    expect(takePublicationPath()).toBe('equipe/rapport');
    window.location.hash = 'home';
    expect(takePublicationPath()).toBe('equipe/rapport');
  });

  it('keeps nothing without a public link', () => {
    window.location.hash = 'home';
    expect(takePublicationPath()).toBeUndefined();
  });
});
