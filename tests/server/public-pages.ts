// The public page of a published document, at /pub/<path>, as an instance's server serves it: a public
// publication to every reader, the others to a reader who brings the proof the signed-in client asks for when
// it follows a public link (`?proof=`). Nothing of the signed-in client is served here.
import { timingSafeEqual } from 'node:crypto';
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import Markdown from 'react-markdown';
import remarkGfm from 'remark-gfm';
import type { Context } from './context';
import type { Exchange } from './exchange';
import { publicationProof } from './publication-routes';

interface Published {
  folder: string;
  ends_at: string | null;
  removing: boolean;
  title: string;
  content: string | null;
  content_html: string | null;
}

const escape = (text: string) =>
  text.replace(/[&<>"']/g, (character) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[character]!);

const STYLE = `
  :root { color-scheme: light dark; --ink: #1c1c1a; --muted: #5f5f5a; --page: #fcfcfb; --card: #fff; --line: #e7e6e2; }
  @media (prefers-color-scheme: dark) { :root { --ink: #f1f0ec; --muted: #a9a8a2; --page: #131312; --card: #1f1f1d; --line: #33332f; } }
  body { margin: 0; background: var(--page); color: var(--ink); font: 17px/1.6 'IBM Plex Sans', system-ui, sans-serif; }
  main { max-width: 760px; margin: 0 auto; padding: 48px 20px 64px; }
  article { background: var(--card); border: 1px solid var(--line); border-radius: 16px; padding: 40px 44px; }
  h1 { font-size: 34px; line-height: 1.2; margin: 0 0 24px; }
  .body h1 { font-size: 26px; margin: 28px 0 12px; }
  iframe { width: 100%; min-height: 70vh; border: 0; background: #fff; border-radius: 10px; }
  footer, .notice { color: var(--muted); font-size: 14px; }
  footer { margin-top: 20px; text-align: center; }
  @media (max-width: 640px) { main { padding: 16px 12px 40px; } article { padding: 24px 20px; } h1 { font-size: 28px; } .body h1 { font-size: 22px; } }
`;

/** A whole page; every text put in it is escaped, and it runs no script of its own. */
function page(title: string, body: string): string {
  return `<!doctype html><html lang="fr"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>${escape(title)}</title><style>${STYLE}</style></head><body><main>${body}</main></body></html>`;
}

const HEADERS = {
  'content-type': 'text/html; charset=utf-8',
  // The page runs no script, and neither does an HTML document's frame, which inherits this policy.
  'content-security-policy': "default-src 'none'; style-src 'unsafe-inline'; img-src https: data:; frame-ancestors 'none'",
  'referrer-policy': 'no-referrer',
  'x-content-type-options': 'nosniff',
};

function notice(exchange: Exchange, status: number, title: string, text: string, extra: Record<string, string> = {}) {
  exchange.send(status, page(title, `<article><h1>${escape(title)}</h1><p class="notice">${text}</p></article>`), { ...HEADERS, ...extra });
}

function documentBody(found: Published): string {
  if (found.content_html) {
    // An HTML document keeps its own page, in a sandboxed frame that can neither reach this origin nor leave.
    return `<iframe title="${escape(found.title)}" sandbox="" srcdoc="${escape(found.content_html)}"></iframe>`;
  }
  // Raw HTML in the Markdown stays text, as in the client's own reader.
  return renderToStaticMarkup(createElement(Markdown, { remarkPlugins: [remarkGfm] }, found.content ?? ''));
}

function sameProof(given: string | null, expected: string): boolean {
  if (!given) return false;
  const [a, b] = [Buffer.from(given), Buffer.from(expected)];
  return a.length === b.length && timingSafeEqual(a, b);
}

/** Answers GET /pub/<path>; `encodedPath` is the address's path after /pub/, each segment percent-encoded. */
export async function servePublication(context: Context, exchange: Exchange, encodedPath: string): Promise<void> {
  let path: string;
  try {
    path = encodedPath.split('/').map(decodeURIComponent).join('/');
  } catch {
    path = '';
  }
  // Read as the server itself: the reader has no account here.
  const found = path
    ? (
        await context.db.pg.query<Published>(
          `select p.folder, p.ends_at, p.removing, n.title, n.content, n.content_html
             from publications p join nodes n on n.id = p.node
            where p.path = $1 and not p.removing and (p.ends_at is null or p.ends_at > now()) and not n.archived`,
          [path],
        )
      ).rows[0]
    : undefined;
  if (!found) {
    return notice(exchange, 404, 'Publication introuvable', 'Cette publication n’existe pas ou n’est plus en ligne.');
  }
  if (found.folder !== 'public' && !sameProof(exchange.url.searchParams.get('proof'), publicationProof(context.settings.jwtSecret, path))) {
    return notice(
      exchange,
      403,
      'Publication réservée',
      `Ce document est réservé aux collaborateurs de l’entreprise. <a href="/#pub:${escape(encodeURIComponent(path))}">Connectez-vous pour le lire.</a>`,
      { 'cache-control': 'no-store' },
    );
  }
  const headers: Record<string, string> = found.folder === 'public' ? HEADERS : { ...HEADERS, 'cache-control': 'no-store', 'x-robots-tag': 'noindex' };
  exchange.send(200, page(found.title, `<article><h1>${escape(found.title)}</h1><div class="body">${documentBody(found)}</div></article><footer>Publié avec Kelvo</footer>`), headers);
}
