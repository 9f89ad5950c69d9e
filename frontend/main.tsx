// The boot module: marks the page, installs the reload after a failed module load, then decides what the page
// shows. Everything else is loaded on demand, so the sign-in link page never fetches the application.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installNarrowClass } from './core/narrow';
import { installFrenchSpacing } from './frame/boot/frenchSpacing';
import { installPreloadReload } from './frame/boot/preloadReload';
import { FACE_IDS } from './frame/kit/basics';
import './frame/app.css';

// The sign-in link page's path (its module holds the same prefix; importing it here would load that page).
const AUTH_LINK_PATH = '/connexion/ouvrir/';

const root = document.getElementById('root')!;

if (window.location.hash.startsWith('#call')) document.documentElement.setAttribute('data-call', '');
installPreloadReload();
installNarrowClass();
installFrenchSpacing();
window.ASSISTANT_FACES = Object.fromEntries(FACE_IDS.map((id) => [id, `/avatars/${id}-384.png`]));

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

async function boot(): Promise<void> {
  if (window.location.pathname.startsWith(AUTH_LINK_PATH)) {
    const { takeAuthLink, AuthLinkPage } = await import('./signin/AuthLinkPage');
    const link = takeAuthLink();
    document.title = 'Continuer sur Kelvo';
    createRoot(root).render(
      <StrictMode>
        <AuthLinkPage link={link} />
      </StrictMode>,
    );
    return;
  }

  const [errors, desktop, integrations, feedback, server] = await Promise.all([
    import('./frame/errors'),
    import('./frame/boot/desktop'),
    import('./core/integrations'),
    import('./frame/boot/ybug'),
    // Server access and the client configuration live in one module.
    import('./core/api'),
  ]);

  if (desktop.DESKTOP_SHELL) document.body.classList.add('shell-desktop');
  if (!desktop.BACKDROP_BLUR) document.body.classList.add('no-backdrop-blur');
  desktop.installExternalLinks();

  try {
    const apiUrl = await server.loadClientConfig();
    if (apiUrl !== null) server.setClientServer(apiUrl);
  } catch (error) {
    root.textContent = `Configuration invalide : ${messageOf(error)}`;
    return;
  }

  integrations.takeConnectReturn();
  const { App } = await import('./frame/App');
  feedback.installYbug();
  errors.installGlobalErrorReporting();

  const { Boundary } = errors;
  const { TitleBar, PageLinks } = desktop;
  createRoot(root).render(
    <StrictMode>
      <TitleBar />
      <Boundary>
        <App />
        <PageLinks />
      </Boundary>
    </StrictMode>,
  );
}

void boot();
