// Opens the built client in Chromium against the stand-in server and counts what each first screen fetches.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launchChromium } from '../tests/browser/chromium';
import { startServer } from '../tests/server/server';
import { signIn } from '../tests/server/testing';

const www = fileURLToPath(new URL('../www', import.meta.url));
const GOAL_GZIP_JS = 300 * 1024;
// The interactive pages' runtime (page builder with the chart library, fonts and kit) loads only with a page:
// a first-screen file holding the renderer page's root is a fault.
const INTERACTIVE_RUNTIME_MARK = 'id="interactive-root"';
const LARGEST = 10;

interface Sizes {
  raw: number;
  gzip: number;
}

function sizesOf(path: string): Sizes {
  const bytes = readFileSync(join(www, path));
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
}

const kb = (bytes: number) => `${(bytes / 1024).toFixed(1).padStart(8)} KB`;

function sum(paths: string[]): Sizes {
  return paths.map(sizesOf).reduce((total, sizes) => ({ raw: total.raw + sizes.raw, gzip: total.gzip + sizes.gzip }), { raw: 0, gzip: 0 });
}

async function main() {
  const server = await startServer({ staticDir: www });
  const chromium = await launchChromium();
  const tokens = await signIn(server);
  // The graph views' canvas and its libraries come only with the graph screen or a document's mini graph.
  const GRAPH_CHUNK = /(^|\/)Graph-/;
  // The assistant's settings and the monthly review sheet come with their screen, or when the review is due.
  const SETTINGS_CHUNKS = /(^|\/)(SettingsPage|ReviewSheet)-/;
  // The document types' screens come only with their routes; they alone may fetch the whole icon set.
  const TYPES_CHUNKS = /(^|\/)Type(s)?Page-/;
  const FULL_ICON_SET = /(^|\/)lucide-react-/;
  // The consumption and footprint screens come only with their routes.
  const CREDITS_CHUNKS = /(^|\/)(MyConsumption|CompanyConsumption|CompanyFootprint)-/;
  // Accounts and workspaces administration comes with its own routes only.
  const ACCOUNTS_CHUNKS = /(^|\/)(AccountsAdmin|WorkspacesPage|PersonPicker)-/;
  // The company screen, its sections and the home page row come with their own screens only.
  const COMPANY_CHUNKS = /(^|\/)(CompanyScreen|CompanyPage|PublicationsAdmin|PartnerKeys|HomePageSetting)-/;
  // The mail screen comes with its own route only.
  const MAIL_CHUNKS = /(^|\/)MailPage-/;
  const HOME_NEVER = new RegExp([GRAPH_CHUNK, SETTINGS_CHUNKS, TYPES_CHUNKS, FULL_ICON_SET, CREDITS_CHUNKS, ACCOUNTS_CHUNKS, COMPANY_CHUNKS, MAIL_CHUNKS].map((chunk) => chunk.source).join('|'));
  // `apart`: fetched here by design, reported beside the goal rather than counted in it.
  const screens: Array<{ name: string; session: boolean; ready: string; hash?: string; never?: RegExp; apart?: { label: string; files: RegExp } }> = [
    { name: 'signed in (home)', session: true, ready: "document.title.startsWith('Chat — ')", never: HOME_NEVER },
    { name: 'assistant settings (#settings)', session: true, hash: '#settings', ready: "document.title.startsWith('Réglages — ')", never: GRAPH_CHUNK },
    { name: 'library (#docs)', session: true, hash: '#docs', ready: "document.title.startsWith('Bibliothèque — ')", never: GRAPH_CHUNK },
    { name: 'company tools (#company:tools)', session: true, hash: '#company:tools', ready: "document.querySelector('.tools-row') !== null", never: GRAPH_CHUNK },
    // The company's name and sign-in pages: without the tools or the consumption.
    {
      name: 'company general (#company)',
      session: true,
      hash: '#company',
      ready: "[...document.querySelectorAll('h3')].some((title) => title.textContent === 'Page d’actualité')",
      never: new RegExp([GRAPH_CHUNK, CREDITS_CHUNKS, /(^|\/)(CompanyTools|ToolStore|PublicationsAdmin)-/].map((chunk) => chunk.source).join('|')),
    },
    { name: 'signed out (sign-in page)', session: false, ready: "document.querySelector('input[type=email], input[autocomplete=email]') !== null" },
    { name: 'document types (#types)', session: true, hash: '#types', ready: "document.querySelector('[role=list][aria-label=\"Types de documents\"] [role=listitem]') !== null", never: GRAPH_CHUNK, apart: { label: 'Whole icon set, for the types’ own icons', files: FULL_ICON_SET } },
    // The company's consumption: its own chunk, without the graph.
    {
      name: 'company consumption (#company:credits)',
      session: true,
      hash: '#company:credits',
      ready: "[...document.querySelectorAll('h2')].some((title) => title.textContent === 'Consommation de l’entreprise')",
      never: GRAPH_CHUNK,
    },
    // The mail screen: its own chunk, without the graph nor the whole icon set.
    {
      name: 'mail (#mail)',
      session: true,
      hash: '#mail',
      ready: "document.querySelector('[role=list][aria-label=\"Mails\"] [role=listitem]') !== null",
      never: new RegExp([GRAPH_CHUNK, FULL_ICON_SET].map((chunk) => chunk.source).join('|')),
    },
    // The call panel is one field: it must not bring the conversation view.
    { name: 'call panel (#call)', session: true, hash: '#call', ready: "document.querySelector('textarea[name=draft]') !== null", never: /Conversation(Page|View)/ },
  ];
  let failed = false;
  try {
    for (const screen of screens) {
      const page = await chromium.context.newPage();
      const fetched = new Set<string>();
      page.on('response', (response) => {
        const path = new URL(response.url()).pathname;
        if (response.ok() && /\.(js|css)$/.test(path)) fetched.add(path.replace(/^\//, ''));
      });
      await page.addInitScript(
        ([session, origin]) => {
          localStorage.clear();
          localStorage.setItem('kelvo.device', '1');
          if (session) {
            localStorage.setItem('kelvo.access', session.access_token);
            localStorage.setItem('kelvo.refresh', session.refresh_token);
            localStorage.setItem('kelvo.sessionServer', origin);
          }
        },
        [screen.session ? tokens : null, server.url] as const,
      );
      await page.goto(`${server.url}/${screen.hash ?? ''}`);
      await page.waitForFunction(screen.ready);
      await page.waitForLoadState('networkidle');
      await page.close();
      const files = [...fetched].sort();
      const apart = screen.apart ? files.filter((file) => screen.apart!.files.test(file)) : [];
      const js = sum(files.filter((file) => file.endsWith('.js') && !apart.includes(file)));
      const css = sum(files.filter((file) => file.endsWith('.css')));
      console.log(`First screen, ${screen.name}: ${files.length} files`);
      if (screen.apart && apart.length > 0) {
        const aside = sum(apart);
        console.log(`  ${screen.apart.label}: ${kb(aside.raw)} raw ${kb(aside.gzip)} gzip, not counted below`);
      }
      console.log(`  JavaScript ${kb(js.raw)} raw ${kb(js.gzip)} gzip${js.gzip > GOAL_GZIP_JS ? '   (over the 300 KB goal)' : ''}`);
      console.log(`  CSS        ${kb(css.raw)} raw ${kb(css.gzip)} gzip`);
      if (js.gzip > GOAL_GZIP_JS) failed = true;
      const unwanted = screen.never ? files.filter((file) => screen.never!.test(file)) : [];
      if (unwanted.length > 0) {
        console.log(`  fetched what it should not: ${unwanted.join(', ')}`);
        failed = true;
      }
      const runtime = files.filter((file) => readFileSync(join(www, file), 'utf8').includes(INTERACTIVE_RUNTIME_MARK));
      console.log(`  Interactive page runtime: ${runtime.length === 0 ? 'not loaded' : `loaded by ${runtime.join(', ')}   (a fault)`}`);
      if (runtime.length > 0) failed = true;
    }
  } finally {
    await chromium.close();
    await server.close();
  }

  const chunks = readdirSync(join(www, 'assets'))
    .filter((file) => /\.(js|css)$/.test(file))
    .map((file) => ({ file: `assets/${file}`, ...sizesOf(`assets/${file}`) }))
    .sort((a, b) => b.gzip - a.gzip)
    .slice(0, LARGEST);
  console.log(`Largest chunks:`);
  for (const chunk of chunks) console.log(`  ${kb(chunk.raw)} raw ${kb(chunk.gzip)} gzip  ${chunk.file}`);
  process.exitCode = failed ? 1 : 0;
}

await main();
