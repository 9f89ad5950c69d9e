// What a document page shows for interactive content: a calculator's forms, or an interactive page run in its
// worker and frames. A stop shows its message, with a diagnostic to copy or hand to the assistant.
import { useEffect, useRef, useState } from 'react';
import { PublicError, isAbortError, onSessionReset } from '../core/api';
import { useApp } from '../core/app';
import { copyText } from '../core/copy';
import type { Node } from '../core/data/records';
import { InteractiveError, interactiveCall, loadInteractive, type CalculatorDocument, type InteractiveDocument } from '../core/interactive';
import { Alert, Button, Text, textSize } from '../frame/kit';
import { CalculatorView } from './CalculatorView';
import { interactiveDiagnostic } from './diagnostic';
import { engineWorker } from './engineWorker';
import { DATA_CODES, type PageDiagnostic } from './protocol';

export const LOADING = 'Chargement du contenu interactif…';
export const SESSION_GONE = 'Votre session a changé. Rouvrez le document pour continuer.';
const LOAD_FAILED = 'Le contenu interactif ne peut pas être chargé.';
const RUNTIME_FAILED = 'Le contenu interactif ne peut pas être chargé. Rouvrez le document.';
export const ASK_FOR_FIX =
  'Corrige cette note interactive existante. Relis son contenu et utilise le diagnostic ci-dessous. Conserve le formulaire, le schéma et les données enregistrées. Ne crée pas une autre note et ne désactive pas les protections du moteur. Republie la même note par l’outil normal de publication interactive et vérifie la correction si tu peux exécuter la page. Sinon, indique cette limite.';

export interface InteractiveContentProps {
  node: Node;
  editable?: boolean;
  onSaved?: () => void;
  onAsk?: (text: string) => void;
  onOpen?: (documentKey: string) => void;
  onRan?: () => void;
}

function configOf(node: Node): Record<string, unknown> {
  const config = node.interactive_config;
  return typeof config === 'object' && config !== null && !Array.isArray(config) ? config : {};
}

/** What, once changed, makes the content another one: it is torn down and loaded again. */
function contentIdentity(node: Node): string {
  const config = configOf(node);
  return JSON.stringify([node.id, node.type, node.archived, config.status ?? null, node.properties?.module ?? null, config.code_hash ?? null, config.schema ?? null]);
}

export default function InteractiveContent(props: InteractiveContentProps) {
  const [sessionGone, setSessionGone] = useState(false);
  useEffect(() => onSessionReset(() => setSessionGone(true)), []);
  if (sessionGone) return <Alert>{SESSION_GONE}</Alert>;
  return <LoadedContent key={contentIdentity(props.node)} {...props} />;
}

interface Stop {
  message: string;
  diagnostic: string | null;
}

/** A running page's stop, and whether its frames failed themselves (a frame that did is not shown any more). */
interface PageStop {
  stop: Stop;
  framesFailed: boolean;
}

type Loaded = { kind: 'loading' } | { kind: 'calculator'; document: CalculatorDocument } | { kind: 'page'; document: InteractiveDocument } | { kind: 'failed'; stop: Stop };

function LoadedContent({ node, editable = true, onSaved, onAsk, onOpen, onRan }: InteractiveContentProps) {
  const { theme } = useApp();
  const [loaded, setLoaded] = useState<Loaded>({ kind: 'loading' });
  const [painted, setPainted] = useState(false);
  const [pageStop, setPageStop] = useState<PageStop | null>(null);
  const frame = useRef<HTMLIFrameElement>(null);
  const engine = useRef<Worker | null>(null);
  // The callbacks of the latest render, so the mounted page never calls a stale one.
  const latest = useRef({ node, onSaved });
  latest.current = { node, onSaved };

  useEffect(() => {
    let live = true;
    // A page's runtime and its engine (the worker loads and sets the engine up) come while its content does.
    if (configOf(node).kind !== 'calculator') {
      import('./mount').catch(() => {});
      engine.current = engineWorker();
    }
    // A worker no page takes is ended; a page's own stop ends the one it took.
    const releaseEngine = () => {
      engine.current?.terminate();
      engine.current = null;
    };
    loadInteractive(node.id).then(
      (document) => {
        if (!live) return;
        if (document.kind === 'calculator') {
          releaseEngine();
          setLoaded({ kind: 'calculator', document });
        } else setLoaded({ kind: 'page', document: document as InteractiveDocument });
      },
      (error: unknown) => {
        if (!live || isAbortError(error)) return;
        releaseEngine();
        const message = error instanceof Error && error.message ? error.message : LOAD_FAILED;
        // An expected refusal (no access, gone) is told as it is; a fault of ours or of the server is diagnosed.
        const diagnosed = !(error instanceof PublicError) || (error instanceof InteractiveError && error.bug);
        setLoaded({ kind: 'failed', stop: { message, diagnostic: diagnosed ? interactiveDiagnostic(latest.current.node, message, { phase: 'loading' }, null) : null } });
      },
    );
    return () => {
      live = false;
      releaseEngine();
    };
    // The key of this component changes with the content's identity.
  }, []);

  const page = loaded.kind === 'page' ? loaded.document : null;
  useEffect(() => {
    if (!page) return;
    let live = true;
    let dispose: (() => void) | null = null;
    const stop = (message: string, diagnostic?: PageDiagnostic) => {
      if (!live) return;
      const diagnosed = diagnostic && !(diagnostic.code && DATA_CODES.has(diagnostic.code));
      const text = diagnosed ? interactiveDiagnostic(latest.current.node, message, diagnostic, page) : null;
      setPageStop({ stop: { message, diagnostic: text }, framesFailed: diagnostic?.phase === 'render' });
    };
    import('./mount').then(
      ({ mountInteractive }) => {
        if (!live || !frame.current) return;
        dispose = mountInteractive(
          frame.current,
          page,
          async (method, args) => {
            const answer = await interactiveCall(node.id, page.hash, method, args);
            if (method === 'self.patch') latest.current.onSaved?.();
            return answer;
          },
          stop,
          () => live && setPainted(true),
          { theme, createWorker: () => engine.current ?? engineWorker() },
        );
      },
      () => stop(RUNTIME_FAILED, undefined),
    );
    return () => {
      live = false;
      dispose?.();
    };
    // The theme is the page's at mount; a later change reaches it when the content is opened again.
  }, [page]);

  if (loaded.kind === 'calculator') {
    return <CalculatorView node={node} document={loaded.document} editable={editable} onSaved={onSaved} onOpen={onOpen} onRan={onRan} />;
  }
  if (loaded.kind === 'failed') return <StopNotice stop={loaded.stop} onAsk={onAsk} />;
  // A stopped page that was drawn stays in view, its engine gone, so that what the person typed there is not lost.
  const frameShown = page !== null && (pageStop === null || (painted && !pageStop.framesFailed));
  return (
    <div className="ds-column ds-gap-8">
      {pageStop && <StopNotice stop={pageStop.stop} onAsk={onAsk} />}
      {!painted && !pageStop && (
        <p role="status" style={{ margin: 0, color: 'var(--text-secondary)' }}>
          {LOADING}
        </p>
      )}
      {frameShown && (
        <iframe
          ref={frame}
          title={node.title}
          sandbox="allow-scripts allow-forms"
          referrerPolicy="no-referrer"
          style={{ width: '100%', height: 80, border: 0, display: 'block', background: 'transparent' }}
        />
      )}
    </div>
  );
}

function StopNotice({ stop, onAsk }: { stop: Stop; onAsk?: (text: string) => void }) {
  const [copy, setCopy] = useState<'copied' | 'failed' | null>(null);
  const [asked, setAsked] = useState(false);
  const [open, setOpen] = useState(false);
  const { diagnostic } = stop;
  return (
    <div className="ds-column ds-gap-10">
      <Alert>{stop.message}</Alert>
      {diagnostic !== null && (
        <>
          <div className="ds-wrap ds-gap-8">
            <Button
              variant="plain"
              size="sm"
              onClick={() =>
                copyText(diagnostic).then(
                  () => setCopy('copied'),
                  () => {
                    setCopy('failed');
                    setOpen(true);
                  },
                )
              }
            >
              Copier le diagnostic
            </Button>
            {onAsk && (
              <Button
                variant="plain"
                size="sm"
                onClick={() => {
                  onAsk(`${ASK_FOR_FIX}\n\n${diagnostic}`);
                  setAsked(true);
                }}
              >
                Demander une correction à l’assistant
              </Button>
            )}
          </div>
          {copy && (
            <p role="status" style={{ margin: 0, fontSize: textSize('xs') }}>
              {copy === 'copied' ? 'Diagnostic copié.' : 'La copie a échoué. Sélectionnez le diagnostic ci-dessous pour le copier.'}
            </p>
          )}
          {asked && <Text as="p" size="xs">La demande est préparée dans la conversation ; vous choisissez de l’envoyer.</Text>}
          <details open={open} onToggle={(event) => setOpen(event.currentTarget.open)}>
            <summary style={{ cursor: 'pointer', fontSize: textSize('xs') }}>Afficher le diagnostic</summary>
            <pre style={{ margin: '8px 0 0', padding: 12, whiteSpace: 'pre-wrap', fontFamily: 'var(--font-mono)', fontSize: textSize('2xs'), background: 'var(--surface-sunken)', borderRadius: 'var(--radius-sm)', userSelect: 'text' }}>{diagnostic}</pre>
          </details>
        </>
      )}
    </div>
  );
}
