// Opens the built client in Chromium against the stand-in server and counts what each first screen fetches.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launchChromium } from '../tests/browser/chromium';
import { MCP } from '../tests/server/fixtures';
import { startServer } from '../tests/server/server';
import { signIn } from '../tests/server/testing';

const www = fileURLToPath(new URL('../www', import.meta.url));
const GOAL_GZIP_JS = 300 * 1024;
// The interactive pages' runtime (page builder with the chart library, fonts and kit) loads only with a page:
// a first-screen file holding the renderer page's root is a fault.
const INTERACTIVE_RUNTIME_MARK = 'id="interactive-root"';
const LARGEST = 10;
// What the entry (frontend/main.tsx) loads before it shows any page.
const BOOT_MODULES = ['errors', 'desktop', 'integrations', 'ybug', 'api', 'App'];

interface Sizes {
  raw: number;
  gzip: number;
}

function sizesOf(path: string): Sizes {
  const bytes = readFileSync(join(www, path));
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
}

const kb = (bytes: number) => `${(bytes / 1024).toFixed(1).padStart(8)} KB`;

/** The chunks `roots` import statically, themselves included, as paths under www/. */
function staticImports(roots: string[]): Set<string> {
  const found = new Set<string>();
  const waiting = [...roots];
  while (waiting.length > 0) {
    const path = waiting.pop()!;
    if (found.has(path)) continue;
    found.add(path);
    const code = readFileSync(join(www, path), 'utf8');
    for (const [, name] of code.matchAll(/(?:\bfrom|\bimport)\s*"\.\/([^"]+\.js)"/g)) waiting.push(`assets/${name}`);
  }
  return found;
}

/** One icon's drawing, which the kit loads on demand wherever the icon shows. */
function isIconChunk(path: string): boolean {
  return /^import\{\w+ as \w+\}from"\.\/[^"]+\.js";var \w+=\{name:`[a-z0-9-]+`,size:24,node:/.test(readFileSync(join(www, path), 'utf8'));
}

/** A chunk of one screen, by the name of its module. */
function chunkOf(module: string): string {
  const file = readdirSync(join(www, 'assets')).find((name) => name.startsWith(`${module}-`) && name.endsWith('.js'));
  if (!file) throw new Error(`No chunk for ${module} in www/assets`);
  return `assets/${file}`;
}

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
  // The document types' screens come only with their routes.
  const TYPES_CHUNKS = /(^|\/)Type(s)?Page-/;
  // The list of the icon set's groups comes with the first icon named by data (a document type's).
  const ICON_GROUPS = /(^|\/)_virtual_icon-groups-/;
  // The consumption and footprint screens come only with their routes.
  const CREDITS_CHUNKS = /(^|\/)(MyConsumption|CompanyConsumption|CompanyFootprint)-/;
  // Accounts and workspaces administration comes with its own routes only.
  const ACCOUNTS_CHUNKS = /(^|\/)(AccountsAdmin|WorkspacesPage|PersonPicker)-/;
  // The company screen, its sections and the home page row come with their own screens only.
  const COMPANY_CHUNKS = /(^|\/)(CompanyScreen|CompanyPage|PublicationsAdmin|PartnerKeys|HomePageSetting)-/;
  // The mail screen comes with its own route only.
  const MAIL_CHUNKS = /(^|\/)MailPage-/;
  // The tools screens and the page an outside AI sends a person to come with their own routes only.
  const TOOLS_CHUNKS = /(^|\/)(CompanyTools|ToolStore|PersonalTools|McpAccess|McpConsentPage)-/;
  const HOME_NEVER = new RegExp(
    [GRAPH_CHUNK, SETTINGS_CHUNKS, TYPES_CHUNKS, ICON_GROUPS, CREDITS_CHUNKS, ACCOUNTS_CHUNKS, COMPANY_CHUNKS, MAIL_CHUNKS, TOOLS_CHUNKS]
      .map((chunk) => chunk.source)
      .join('|'),
  );
  // The consent page stands alone: the boot (entry and application root), its own chunk, what these import,
  // and the icons it draws; no frame, sign-in or other screen.
  const entry = [...readFileSync(join(www, 'index.html'), 'utf8').matchAll(/<script type="module"[^>]* src="\/(assets\/[^"]+\.js)"/g)].map((found) => found[1]!);
  const consentOwn = staticImports([...entry, ...BOOT_MODULES.map(chunkOf), chunkOf('McpConsentPage')]);
  // `only`: every script fetched must be one of these, or an icon's drawing.
  const screens: Array<{
    name: string; session: boolean; ready: string; hash?: string; path?: string; never?: RegExp; only?: Set<string>;
  }> = [
    { name: 'signed in (home)', session: true, ready: "document.title.startsWith('Chat — ')", never: HOME_NEVER },
    { name: 'assistant settings (#settings)', session: true, hash: '#settings', ready: "document.title.startsWith('Réglages — ')", never: GRAPH_CHUNK },
    // Ready once its rows are drawn: their type icons come from data, and may fetch icons of their own.
    {
      name: 'library (#docs)',
      session: true,
      hash: '#docs',
      ready: "document.querySelector('[aria-label=\"Documents de la bibliothèque\"][aria-busy=false] section') !== null",
      never: GRAPH_CHUNK,
    },
    { name: 'company tools (#company:tools)', session: true, hash: '#company:tools', ready: "document.querySelector('.tools-row') !== null", never: GRAPH_CHUNK },
    // The company's name and sign-in pages: without the tools or the consumption.
    {
      name: 'company general (#company)',
      session: true,
      hash: '#company',
      ready: "[...document.querySelectorAll('h3')].some((title) => title.textContent === 'Page d’actualité')",
      never: new RegExp([GRAPH_CHUNK, CREDITS_CHUNKS, /(^|\/)(CompanyTools|ToolStore|PublicationsAdmin)-/].map((chunk) => chunk.source).join('|')),
    },
    { name: 'personal tools (#outils)', session: true, hash: '#outils', ready: "document.body.innerText.includes('Ce dont votre assistant se sert, pour vous seul.')", never: /(^|\/)(Graph|CompanyScreen|CompanyTools|ToolStore|McpConsentPage)-/ },
    {
      name: 'MCP consent page (/reglages/consentement-mcp)',
      session: true,
      path: `reglages/consentement-mcp?demande=${MCP.consent.plain}`,
      ready: "[...document.querySelectorAll('h1, h2')].some((title) => title.textContent === 'Brancher Claude sur votre Kelvo ?')",
      only: consentOwn,
    },
    { name: 'signed out (sign-in page)', session: false, ready: "document.querySelector('input[type=email], input[autocomplete=email]') !== null" },
    { name: 'document types (#types)', session: true, hash: '#types', ready: "document.querySelector('[role=list][aria-label=\"Types de documents\"] [role=listitem]') !== null", never: GRAPH_CHUNK },
    // The company's consumption: its own chunk, without the graph.
    {
      name: 'company consumption (#company:credits)',
      session: true,
      hash: '#company:credits',
      ready: "[...document.querySelectorAll('h2')].some((title) => title.textContent === 'Consommation de l’entreprise')",
      never: GRAPH_CHUNK,
    },
    // The mail screen: its own chunk, without the graph nor any icon named by data.
    {
      name: 'mail (#mail)',
      session: true,
      hash: '#mail',
      ready: "document.querySelector('[role=list][aria-label=\"Mails\"] [role=listitem]') !== null",
      never: new RegExp([GRAPH_CHUNK, ICON_GROUPS].map((chunk) => chunk.source).join('|')),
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
      await page.goto(`${server.url}/${screen.path ?? ''}${screen.hash ?? ''}`);
      await page.waitForFunction(screen.ready);
      await page.waitForLoadState('networkidle');
      await page.close();
      const files = [...fetched].sort();
      const js = sum(files.filter((file) => file.endsWith('.js')));
      const css = sum(files.filter((file) => file.endsWith('.css')));
      console.log(`First screen, ${screen.name}: ${files.length} files`);
      console.log(`  JavaScript ${kb(js.raw)} raw ${kb(js.gzip)} gzip${js.gzip > GOAL_GZIP_JS ? '   (over the 300 KB goal)' : ''}`);
      console.log(`  CSS        ${kb(css.raw)} raw ${kb(css.gzip)} gzip`);
      if (js.gzip > GOAL_GZIP_JS) failed = true;
      const unwanted = screen.never ? files.filter((file) => screen.never!.test(file)) : [];
      if (unwanted.length > 0) {
        console.log(`  fetched what it should not: ${unwanted.join(', ')}`);
        failed = true;
      }
      const strangers = screen.only ? files.filter((file) => file.endsWith('.js') && !screen.only!.has(file) && !isIconChunk(file)) : [];
      if (strangers.length > 0) {
        console.log(`  fetched other screens' chunks: ${strangers.join(', ')}`);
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
