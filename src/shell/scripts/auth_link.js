// @ts-check
// Completes a sign-in from a sign-in link in an instance page: checks the session already open, asks the
// user where it matters, trades the link's one-time secret for tokens, stores them and reloads the page.
// A stored access token is only ever sent to the server that issued it (`kelvo.sessionServer`), never to
// the host the link names: a link from outside must not be able to collect the user's token.
//
// Template: the shell replaces the one ARGS token below by a JSON value, {"cloud": "…", "server": "…",
// "servers": ["…"], "secret": "…"}: the instance name from the link, the server address its web client
// uses ("https://" and a host), every address that names the same instance (the default service has two
// hosts), and its secret. JSON is a valid script literal, so no value can change the structure of the
// script.
(function (args) {
  const link = /** @type {{ cloud: string, server: string, servers: string[], secret: string }} */ (args);
  const server = link.server;
  const key = 'kelvo.authLink.' + fnv1a(link.secret).toString(16);

  if (sessionStorage.getItem(key) !== null || window.__kelvoAuthLinkInFlight) return;
  window.__kelvoAuthLinkInFlight = key;
  signIn().finally(function () {
    if (window.__kelvoAuthLinkInFlight === key) delete window.__kelvoAuthLinkInFlight;
  });

  /** 32-bit FNV-1a over UTF-16 code units, unsigned. @param {string} text */
  function fnv1a(text) {
    let hash = 2166136261;
    for (let i = 0; i < text.length; i++) {
      hash = Math.imul(hash ^ text.charCodeAt(i), 16777619) >>> 0;
    }
    return hash;
  }

  /** @param {string} message @param {boolean} ask */
  async function dialog(message, ask) {
    const shell = window.__KELVO_SHELL__;
    if (!shell) throw new Error('no shell bridge');
    return shell.invoke('auth_link_dialog', { message, ask });
  }

  /** The user's answer; a failed call is a refusal. @param {string} message */
  async function ask(message) {
    try {
      return (await dialog(message, true)) === true;
    } catch (e) {
      return false;
    }
  }

  /** @param {string} message */
  async function tell(message) {
    try {
      await dialog(message, false);
    } catch (e) {}
  }

  async function signIn() {
    const sessionServer = localStorage.getItem('kelvo.sessionServer');
    const oldServer = sessionServer ?? localStorage.getItem('kelvo.server') ?? server;
    const access = localStorage.getItem('kelvo.access');

    /** @type {unknown} */
    let identity = null;
    let unverifiable = false;
    if (access) {
      if (sessionServer === null) {
        // Nobody recorded which server issued the token: it cannot be checked without handing it out.
        unverifiable = true;
      } else {
        try {
          const response = await fetch(sessionServer + '/api/auth/me', {
            headers: { authorization: 'Bearer ' + access },
            redirect: 'error',
          });
          if (response.ok) identity = await response.json();
          else unverifiable = true;
        } catch (e) {
          await tell('Impossible de vérifier la session déjà ouverte. Réessayez quand le réseau sera disponible.');
          return;
        }
      }
    }

    if (!link.servers.includes(oldServer) && !(await ask('Ce lien ouvre ' + link.cloud + '. Confirmez-vous le changement de cloud ?'))) {
      return;
    }
    if (identity !== null) {
      const email = typeof identity === 'object' ? /** @type {{ email?: unknown }} */ (identity).email : undefined;
      const label =
        typeof email === 'string' && email !== '' ? 'Le compte ' + email + ' est déjà ouvert.' : 'Une session est déjà ouverte.';
      if (!(await ask(label + ' Ce lien remplacera cette identité dans ce cloud. Continuer ?'))) return;
    } else if (unverifiable) {
      if (!(await ask('Une session existe déjà, mais son compte ne peut pas être vérifié. Ce lien la remplacera. Continuer ?'))) {
        return;
      }
    }

    try {
      const response = await fetch(server + '/api/auth/magic-link/validate', {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ secret: link.secret }),
        redirect: 'error',
      });
      if (!response.ok) {
        await tell(
          response.status === 401
            ? 'Ce lien a expiré ou a déjà été utilisé. Demandez-en un nouveau.'
            : 'Le serveur n’a pas pu traiter le lien. Réessayez dans un instant.',
        );
        return;
      }
      const body = /** @type {{ access_token?: unknown, refresh_token?: unknown, intent?: unknown } | null} */ (
        await response.json()
      );
      if (typeof body?.access_token !== 'string' || typeof body.refresh_token !== 'string') return;
      const intent = body.intent === 'reset' || body.intent === 'invitation' ? body.intent : 'login';
      localStorage.setItem('kelvo.server', server);
      localStorage.setItem('kelvo.sessionServer', server);
      localStorage.setItem('kelvo.access', body.access_token);
      localStorage.setItem('kelvo.refresh', body.refresh_token);
      localStorage.setItem('kelvo.authIntent', intent);
      sessionStorage.setItem(key, '1');
    } catch (e) {
      await tell('La connexion n’a pas abouti. Vérifiez le réseau et réessayez dans un instant.');
      return;
    }
    location.reload();
  }
})(__KELVO_ARGS__);
