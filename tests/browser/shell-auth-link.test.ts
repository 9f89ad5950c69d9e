import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { ServerResponse } from 'node:http';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { startHttpsServer, type HttpsServer } from './https-server';
import { RECORD_FAILURES, fakeShell, shellScript, type ShellCall } from './shell-bridge';

// Every *.test host reaches one loopback HTTPS server, which tells the instances apart by their Host.
const APP = 'https://app.test/';
const A = 'cloud-a.test';
const B = 'cloud-b.test';

const CHANGE_B = 'Ce lien ouvre cloud-b.test. Confirmez-vous le changement de cloud ?';
const REPLACE_ANA = 'Le compte ana@acme.fr est déjà ouvert. Ce lien remplacera cette identité dans ce cloud. Continuer ?';
const REPLACE_ANONYMOUS = 'Une session est déjà ouverte. Ce lien remplacera cette identité dans ce cloud. Continuer ?';
const UNVERIFIABLE = 'Une session existe déjà, mais son compte ne peut pas être vérifié. Ce lien la remplacera. Continuer ?';
const CANNOT_VERIFY = 'Impossible de vérifier la session déjà ouverte. Réessayez quand le réseau sera disponible.';
const EXPIRED = 'Ce lien a expiré ou a déjà été utilisé. Demandez-en un nouveau.';
const SERVER_FAILED = 'Le serveur n’a pas pu traiter le lien. Réessayez dans un instant.';
const NOT_CONNECTED = 'La connexion n’a pas abouti. Vérifiez le réseau et réessayez dans un instant.';

interface Request {
  host: string;
  method: string;
  path: string;
  authorization?: string;
  body?: string;
}

function json(response: ServerResponse, status: number, body: unknown) {
  response.writeHead(status, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
  response.end(JSON.stringify(body));
}

/** What the instances' servers answer: `/auth/me` by bearer token, the link validation by secret. */
function instanceServer(requests: Request[]) {
  return startHttpsServer((request, body, response) => {
    const host = (request.headers.host ?? '').replace(/:\d+$/, '');
    const path = request.url ?? '/';
    if (request.method === 'OPTIONS') {
      response.writeHead(204, {
        'access-control-allow-origin': '*',
        'access-control-allow-headers': 'authorization, content-type',
        'access-control-allow-methods': 'GET, POST',
      });
      response.end();
      return;
    }
    if (!path.startsWith('/api/')) {
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end('<!doctype html><title>Kelvo</title><p>page</p>');
      return;
    }
    requests.push({
      host,
      method: request.method ?? '',
      path,
      ...(request.headers.authorization ? { authorization: request.headers.authorization } : {}),
      ...(body ? { body } : {}),
    });
    if (path === '/api/auth/me') {
      const auth = request.headers.authorization;
      if (auth === 'Bearer tok-ana') return json(response, 200, { id: 'u1', email: 'ana@acme.fr' });
      if (auth === 'Bearer tok-anonymous') return json(response, 200, { id: 'u2', email: '' });
      if (auth === 'Bearer tok-redirect') {
        response.writeHead(302, { location: `https://${B}/api/auth/me`, 'access-control-allow-origin': '*' });
        return response.end();
      }
      return json(response, 401, { message: 'expired' });
    }
    if (path === '/api/auth/magic-link/validate' && request.method === 'POST') {
      const secret = (JSON.parse(body) as { secret: string }).secret;
      if (secret === 'used') return json(response, 401, { message: 'used' });
      if (secret === 'broken') return json(response, 500, { message: 'oops' });
      if (secret === 'partial') return json(response, 200, { access_token: 'new-access' });
      if (secret === 'garbled') {
        response.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
        return response.end('{not json');
      }
      const intent = secret === 'odd-intent' ? 'admin' : secret === 'reset' ? 'reset' : undefined;
      return json(response, 200, { access_token: `access-${host}`, refresh_token: `refresh-${host}`, intent });
    }
    json(response, 404, {});
  });
}

type Storage = Record<string, string>;

describe('sign-in link script in Chromium against HTTPS instances', () => {
  let server: HttpsServer;
  let chromium: LaunchedChromium;
  let page: Page;
  let calls: ShellCall[];
  const requests: Request[] = [];
  /** The user's answers to the script's questions, by message; a question not listed is accepted. */
  let answers: Record<string, boolean | 'fail' | Promise<boolean>>;

  beforeAll(async () => {
    server = await instanceServer(requests);
    chromium = await launchChromium([`--host-resolver-rules=MAP *.test 127.0.0.1:${server.port}`, '--ignore-certificate-errors']);
    await chromium.context.addInitScript(RECORD_FAILURES);
    calls = await fakeShell(chromium.context, ({ command, args }) => {
      if (command !== 'auth_link_dialog' || !args?.ask) return null;
      const answer = answers[args.message as string] ?? true;
      if (answer === 'fail') throw new Error('dialogue indisponible');
      return answer;
    });
  });
  afterAll(async () => {
    await chromium?.close();
    await server?.close();
  });
  beforeEach(async () => {
    requests.length = 0;
    calls.length = 0;
    answers = {};
    page = await chromium.context.newPage();
    await page.goto(APP);
  });
  afterEach(async () => {
    expect(await page.evaluate(() => (window as unknown as { __failures: string[] }).__failures)).toEqual([]);
    await page.evaluate(() => {
      localStorage.clear();
      sessionStorage.clear();
    });
    await page.close();
  });

  async function store(storage: Storage) {
    await page.evaluate((entries) => {
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, storage);
  }
  const storage = () => page.evaluate(() => ({ ...localStorage }) as Storage);
  const dialogs = () => calls.filter((call) => call.command === 'auth_link_dialog').map((call) => call.args);

  /**
   * Runs the script as the shell does and waits until it has ended: by reloading the page when a reload is
   * expected, else by clearing its in-flight mark. Tells whether the page reloaded.
   */
  async function signIn(cloud: string, secret: string, expectReload: boolean, servers = [`https://${cloud}`]): Promise<boolean> {
    let reloaded = false;
    const onLoad = () => (reloaded = true);
    page.on('load', onLoad);
    const load = expectReload ? page.waitForEvent('load', { timeout: 20_000 }) : null;
    await page.addScriptTag({ content: shellScript('auth_link', { cloud, server: servers[0], servers, secret }) });
    if (load) await load.catch(() => {});
    else {
      await page.waitForFunction(() => !(window as { __kelvoAuthLinkInFlight?: string }).__kelvoAuthLinkInFlight);
      await page.waitForTimeout(300); // a reload would start right after the script ends
    }
    await page.waitForLoadState('load');
    page.off('load', onLoad);
    return reloaded;
  }

  const ask = (message: string) => ({ message, ask: true });
  const tell = (message: string) => ({ message, ask: false });
  const validate = (host: string, secret: string) => ({
    host,
    method: 'POST',
    path: '/api/auth/magic-link/validate',
    body: JSON.stringify({ secret }),
  });
  const me = (host: string, token: string) => ({ host, method: 'GET', path: '/api/auth/me', authorization: `Bearer ${token}` });
  const signedInTo = (host: string, intent = 'login'): Storage => ({
    'kelvo.server': `https://${host}`,
    'kelvo.sessionServer': `https://${host}`,
    'kelvo.access': `access-${host}`,
    'kelvo.refresh': `refresh-${host}`,
    'kelvo.authIntent': intent,
  });

  it.each<[string, Storage, string, string, Request[], object[], Storage | 'unchanged']>([
    ['a first sign-in on the window’s own instance', { 'kelvo.server': `https://${A}` }, A, 'fresh',
      [validate(A, 'fresh')], [], signedInTo(A)],
    ['a first sign-in in a window that knows no server yet', {}, A, 'reset',
      [validate(A, 'reset')], [], signedInTo(A, 'reset')],
    ['a session open elsewhere: its token is checked only with its own server', { 'kelvo.server': `https://${A}`, 'kelvo.sessionServer': `https://${A}`, 'kelvo.access': 'tok-ana' }, B, 'fresh',
      [me(A, 'tok-ana'), validate(B, 'fresh')], [ask(CHANGE_B), ask(REPLACE_ANA)], signedInTo(B)],
    ['a token whose server nobody recorded is sent nowhere', { 'kelvo.server': `https://${A}`, 'kelvo.access': 'tok-ana' }, B, 'fresh',
      [validate(B, 'fresh')], [ask(CHANGE_B), ask(UNVERIFIABLE)], signedInTo(B)],
    ['a stored token is never sent to the host the link names', { 'kelvo.access': 'tok-ana' }, B, 'fresh',
      [validate(B, 'fresh')], [ask(UNVERIFIABLE)], signedInTo(B)],
    ['a session whose account has no address', { 'kelvo.sessionServer': `https://${A}`, 'kelvo.access': 'tok-anonymous' }, A, 'fresh',
      [me(A, 'tok-anonymous'), validate(A, 'fresh')], [ask(REPLACE_ANONYMOUS)], signedInTo(A)],
    ['a session its server no longer accepts', { 'kelvo.sessionServer': `https://${A}`, 'kelvo.access': 'tok-old' }, A, 'fresh',
      [me(A, 'tok-old'), validate(A, 'fresh')], [ask(UNVERIFIABLE)], signedInTo(A)],
    ['a session server that cannot be reached', { 'kelvo.sessionServer': 'https://127.0.0.1:9', 'kelvo.access': 'tok-ana' }, A, 'fresh',
      [], [tell(CANNOT_VERIFY)], 'unchanged'],
    ['a session check answered by a redirect', { 'kelvo.sessionServer': `https://${A}`, 'kelvo.access': 'tok-redirect' }, A, 'fresh',
      [me(A, 'tok-redirect')], [tell(CANNOT_VERIFY)], 'unchanged'],
    ['a used or expired link', { 'kelvo.server': `https://${A}` }, A, 'used',
      [validate(A, 'used')], [tell(EXPIRED)], 'unchanged'],
    ['a server failure', { 'kelvo.server': `https://${A}` }, A, 'broken',
      [validate(A, 'broken')], [tell(SERVER_FAILED)], 'unchanged'],
    ['an answer without both tokens', { 'kelvo.server': `https://${A}` }, A, 'partial',
      [validate(A, 'partial')], [], 'unchanged'],
    ['an answer that is not JSON', { 'kelvo.server': `https://${A}` }, A, 'garbled',
      [validate(A, 'garbled')], [tell(NOT_CONNECTED)], 'unchanged'],
    ['an answer with an unknown intent', { 'kelvo.server': `https://${A}` }, A, 'odd-intent',
      [validate(A, 'odd-intent')], [], signedInTo(A)],
  ])('%s', async (_, before, cloud, secret, expectedRequests, expectedDialogs, after) => {
    await store(before);
    const reloaded = await signIn(cloud, secret, after !== 'unchanged');
    expect(requests).toEqual(expectedRequests);
    expect(dialogs()).toEqual(expectedDialogs);
    expect(await storage()).toEqual(after === 'unchanged' ? before : after);
    expect(reloaded).toBe(after !== 'unchanged');
  });

  it.each<[string, Record<string, false | 'fail'>]>([
    ['the change of instance is refused', { [CHANGE_B]: false }],
    ['the replacement of the open session is refused', { [REPLACE_ANA]: false }],
    ['the question cannot be shown', { [CHANGE_B]: 'fail' }],
  ])('nothing is sent nor stored when %s', async (_, refusals) => {
    const before = { 'kelvo.server': `https://${A}`, 'kelvo.sessionServer': `https://${A}`, 'kelvo.access': 'tok-ana' };
    await store(before);
    answers = refusals;
    expect(await signIn(B, 'fresh', false)).toBe(false);
    expect(requests).toEqual([me(A, 'tok-ana')]);
    expect(await storage()).toEqual(before);
  });

  it('signs in on the server the shell names, asking about the instance by its name', async () => {
    const named = 'Kelvo (service web)';
    await store({ 'kelvo.server': `https://${A}` });
    expect(await signIn(named, 'fresh', true, [`https://${B}`])).toBe(true);
    expect(requests).toEqual([validate(B, 'fresh')]);
    expect(dialogs()).toEqual([ask(`Ce lien ouvre ${named}. Confirmez-vous le changement de cloud ?`)]);
    expect(await storage()).toEqual(signedInTo(B));
  });

  // The default service: its web client talks to its web host, and a page may still hold its API host.
  const WEB = 'web.service.test';
  const API = 'api.service.test';
  it.each<[string, Storage, Request[], object[]]>([
    ['a page on its web host', { 'kelvo.server': `https://${WEB}` }, [validate(WEB, 'fresh')], []],
    ['a page on its API host', { 'kelvo.server': `https://${API}` }, [validate(WEB, 'fresh')], []],
    ['a session of its API host', { 'kelvo.sessionServer': `https://${API}`, 'kelvo.access': 'tok-none' },
      [me(API, 'tok-none'), validate(WEB, 'fresh')], [ask(UNVERIFIABLE)]],
  ])('the default service under either of its hosts is no change of instance: %s', async (_, before, expectedRequests, expectedDialogs) => {
    await store(before);
    expect(await signIn('Kelvo (service web)', 'fresh', true, [`https://${WEB}`, `https://${API}`])).toBe(true);
    expect(requests).toEqual(expectedRequests);
    expect(dialogs()).toEqual(expectedDialogs);
    expect(await storage()).toEqual(signedInTo(WEB));
  });

  it('uses a link once per window, but lets a failed one be tried again', async () => {
    await store({ 'kelvo.server': `https://${A}` });
    expect(await signIn(A, 'used', false)).toBe(false);
    expect(await signIn(A, 'used', false)).toBe(false);
    expect(requests).toEqual([validate(A, 'used'), validate(A, 'used')]);

    requests.length = 0;
    expect(await signIn(A, 'foobar', true)).toBe(true);
    // 32-bit FNV-1a of "foobar" is bf9cf968.
    expect(await page.evaluate(() => sessionStorage.getItem('kelvo.authLink.bf9cf968'))).toBe('1');
    expect(await signIn(A, 'foobar', false)).toBe(false);
    expect(requests).toEqual([validate(A, 'foobar')]);
  });

  it('ignores another link while one is being handled', async () => {
    await store({ 'kelvo.server': `https://${A}`, 'kelvo.sessionServer': `https://${A}`, 'kelvo.access': 'tok-ana' });
    let accept!: (answer: boolean) => void;
    answers = { [CHANGE_B]: new Promise<boolean>((resolve) => (accept = resolve)) };
    await page.addScriptTag({ content: shellScript('auth_link', { cloud: B, server: `https://${B}`, servers: [`https://${B}`], secret: 'first' }) });
    await expect.poll(() => dialogs()).toEqual([ask(CHANGE_B)]);
    await page.addScriptTag({ content: shellScript('auth_link', { cloud: A, server: `https://${A}`, servers: [`https://${A}`], secret: 'second' }) });
    const reloaded = page.waitForEvent('load');
    accept(true);
    await reloaded;
    expect(requests).toEqual([me(A, 'tok-ana'), validate(B, 'first')]);
  });
});
