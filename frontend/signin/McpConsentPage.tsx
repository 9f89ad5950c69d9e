// The page an outside AI client sends a person to: allow it into their Kelvo, or refuse. The client names
// itself and chooses its return address, so the page shows the real host and never follows an address that
// would run code here.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { failure, type Failure } from '../core/api';
import { useNarrow } from '../core/app';
import {
  decideMcpConsent,
  dropMcpConsent,
  isSafeReturnAddress,
  keepMcpConsent,
  loadMcpConsent,
  logout,
  urlHost,
  type ConsentStatus,
  type McpConsentDecision,
  type McpConsentRequest,
} from '../core/signin';
import { Alert, Button, Card, Icon } from '../frame/kit';
import { Mascot, McpBridge, type MascotPose } from '../admin/tools/McpBridge';

export const INVALID_RETURN = 'L’adresse de retour reçue est invalide.';

type View =
  | { kind: 'loading' }
  | { kind: 'failed'; failure: Failure }
  | { kind: 'status'; status: ConsentStatus }
  | { kind: 'consent'; request: McpConsentRequest }
  | { kind: 'leaving'; approved: boolean; decision: McpConsentDecision };

function openKelvo(requestId: string | null) {
  if (requestId) dropMcpConsent(requestId);
  window.location.assign('/');
}

/** Signs out and starts again, so the person can answer with another account; the request is kept meanwhile. */
async function changeAccount(requestId: string) {
  keepMcpConsent(requestId);
  await logout();
  window.location.reload();
}

function ProductMark({ size = 'small' }: { size?: 'small' | 'large' }) {
  return (
    <div
      style={{
        textTransform: 'uppercase', letterSpacing: '.16em', fontWeight: 700, textAlign: 'center',
        fontSize: size === 'small' ? 11 : 15, color: size === 'small' ? 'var(--text-tertiary)' : 'var(--text-primary)',
      }}
    >
      Kelvo
    </div>
  );
}

/** A state page: the mascot, a title, a text, buttons, and the product name under them. */
function StatePage({ pose, mobile, title, children, actions }: { pose: MascotPose; mobile: boolean; title: string; children?: ReactNode; actions?: ReactNode }) {
  return (
    <>
      <Mascot pose={pose} size={mobile ? 112 : 124} />
      <h1 style={{ margin: 0, fontSize: 24, textAlign: 'center' }}>{title}</h1>
      {children}
      {actions && <div style={{ display: 'flex', flexDirection: 'column', gap: 10, width: '100%', maxWidth: 320 }}>{actions}</div>}
      <ProductMark />
    </>
  );
}

const centredText = { margin: 0, textAlign: 'center', color: 'var(--text-secondary)', fontSize: 15, lineHeight: 1.5 } as const;

export function McpConsentPage({ requestId, email }: { requestId: string | null; email: string }) {
  const mobile = useNarrow();
  const [view, setView] = useState<View>({ kind: 'loading' });
  const [answering, setAnswering] = useState<'approve' | 'deny' | null>(null);
  const [answerFailure, setAnswerFailure] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!requestId) return;
    let live = true;
    setView({ kind: 'loading' });
    loadMcpConsent(requestId).then(
      (loaded) => {
        if (!live) return;
        if ('status' in loaded) {
          dropMcpConsent(requestId);
          setView({ kind: 'status', status: loaded.status });
        } else setView({ kind: 'consent', request: loaded.answer as McpConsentRequest });
      },
      (error: unknown) => {
        if (live) setView({ kind: 'failed', failure: failure(error) });
      },
    );
    return () => {
      live = false;
    };
  }, [requestId, attempt]);

  const answer = useCallback(
    async (decision: 'approve' | 'deny') => {
      if (!requestId || answering) return;
      setAnswering(decision);
      setAnswerFailure(null);
      try {
        const answered = await decideMcpConsent(requestId, decision);
        dropMcpConsent(requestId);
        if ('status' in answered) {
          setView({ kind: 'status', status: answered.status });
          return;
        }
        const decided = answered.answer as McpConsentDecision;
        if (typeof decided.redirect_to !== 'string' || !isSafeReturnAddress(decided.redirect_to)) {
          setAnswerFailure(INVALID_RETURN);
          return;
        }
        setView({ kind: 'leaving', approved: decision === 'approve', decision: decided });
        window.location.assign(decided.redirect_to);
      } catch (error) {
        setAnswerFailure(failure(error).message);
      } finally {
        setAnswering(null);
      }
    },
    [requestId, answering],
  );

  let content: ReactNode;
  if (!requestId) {
    content = (
      <StatePage pose="open-hands" mobile={mobile} title="Demande incomplète" actions={<Button onClick={() => openKelvo(null)}>Ouvrir Kelvo</Button>}>
        <p style={centredText}>Relancez la connexion depuis l’assistant qui vous a envoyé ici : Claude, ChatGPT ou un autre.</p>
      </StatePage>
    );
  } else if (view.kind === 'loading') {
    content = (
      <>
        <Mascot pose="pondering" size={mobile ? 88 : 104} />
        <Card style={{ width: '100%', display: 'flex', flexDirection: 'column', gap: 12 }}>
          {[70, 100, 85].map((width) => (
            <span key={width} className="mcp-consent-pulse" style={{ display: 'block', height: 14, width: `${width}%`, borderRadius: 7, background: 'var(--surface-control)' }} />
          ))}
        </Card>
        <p role="status" style={centredText}>Lecture de la demande…</p>
      </>
    );
  } else if (view.kind === 'failed') {
    content = (
      <>
        <Mascot pose="standing" size={mobile ? 88 : 104} />
        <ProductMark size="large" />
        <p style={centredText}>La mémoire de votre entreprise</p>
        <Card style={{ width: '100%' }}>
          <Alert onRetry={() => setAttempt((count) => count + 1)}>{view.failure.message}</Alert>
        </Card>
      </>
    );
  } else if (view.kind === 'status') {
    const { status } = view;
    content = (
      <StatePage
        pose="thinking"
        mobile={mobile}
        title={typeof status.title === 'string' && status.title ? status.title : 'Demande indisponible'}
        actions={
          <>
            {status.action === 'change_account' && <Button onClick={() => void changeAccount(requestId)}>Changer de compte</Button>}
            <Button variant="plain" onClick={() => openKelvo(requestId)}>Ouvrir Kelvo</Button>
          </>
        }
      >
        {status.message && <p style={centredText}>{status.message}</p>}
      </StatePage>
    );
  } else if (view.kind === 'leaving') {
    const { notice, redirect_to } = view.decision;
    content = (
      <StatePage pose={view.approved ? 'waving' : 'standing'} mobile={mobile} title={notice?.title || 'Réponse enregistrée'}>
        <p style={centredText}>{notice?.message || 'Vous allez revenir vers cet assistant.'}</p>
        <p role="status" style={{ ...centredText, display: 'flex', alignItems: 'center', gap: 8 }}>
          <Icon name="loader-circle" size={16} style={{ animation: 'ds-spin 1s linear infinite' }} />
          Retour vers {urlHost(redirect_to)}…
        </p>
      </StatePage>
    );
  } else {
    const { client, scopes } = view.request;
    const name = client.client_name;
    const host = urlHost(client.redirect_uri);
    const administration = scopes.some((scope) => scope.key === 'library:admin');
    content = (
      <>
        <McpBridge letters={name.trim().charAt(0).toUpperCase() || '?'} caption={name} size={mobile ? 'medium' : 'large'} />
        <h1 style={{ margin: 0, fontSize: mobile ? 22 : 26, textAlign: 'center' }}>Brancher {name} sur votre Kelvo ?</h1>
        <p style={centredText}>{name} pourra lire et modifier vos documents, en votre nom et avec vos droits.</p>
        <Card style={{ width: '100%', display: 'flex', flexDirection: 'column', gap: 14 }}>
          <ul aria-label="Accès demandés" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 10 }}>
            {scopes.map((scope) => (
              <li key={scope.key} style={{ display: 'flex', gap: 10, alignItems: 'flex-start' }}>
                <Icon name="check" size={18} color="var(--success)" style={{ marginTop: 2, flex: 'none' }} />
                <span>
                  <strong style={{ display: 'block', fontSize: 14 }}>{scope.label}</strong>
                  <span style={{ fontSize: 13, color: 'var(--text-secondary)' }}>{scope.blurb}</span>
                </span>
              </li>
            ))}
          </ul>
          <p style={{ margin: 0, fontSize: 13, color: 'var(--text-secondary)' }}>
            Rien d’autre : {administration ? '' : 'ni l’administration, '}ni les automatisations, ni vos réglages.
          </p>
          <hr style={{ border: 0, borderTop: 'var(--hairline)', margin: 0 }} />
          <p style={{ margin: 0, fontSize: 13, color: 'var(--text-secondary)', display: 'flex', gap: 8 }}>
            <Icon name="globe" size={16} style={{ flex: 'none', marginTop: 1 }} />
            <span>
              Retour ensuite vers <strong>{host}</strong>. Le nom « {name} » est annoncé par le client ; cette adresse est celle où vous serez vraiment renvoyé.
            </span>
          </p>
          <p style={{ margin: 0, fontSize: 13, color: 'var(--text-secondary)' }}>
            Vous répondez avec le compte <strong>{email}</strong>{' '}
            <button type="button" onClick={() => void changeAccount(requestId)} style={{ border: 0, background: 'none', padding: 0, color: 'var(--accent)', font: 'inherit', fontWeight: 600, cursor: 'pointer', textDecoration: 'underline' }}>
              Changer
            </button>
          </p>
          {answerFailure && <Alert>{answerFailure}</Alert>}
          <div style={{ display: 'flex', flexDirection: mobile ? 'column-reverse' : 'row', gap: 10, justifyContent: 'flex-end' }}>
            <Button variant="plain" fullWidth={mobile} disabled={answering !== null} onClick={() => void answer('deny')}>
              {answering === 'deny' ? 'Refus…' : 'Refuser'}
            </Button>
            <Button fullWidth={mobile} disabled={answering !== null} onClick={() => void answer('approve')}>
              {answering === 'approve' ? 'Autorisation…' : 'Autoriser'}
            </Button>
          </div>
        </Card>
        <p style={{ ...centredText, fontSize: 13 }}>Vous pourrez retirer cet accès à tout moment, dans Mon profil › MCP.</p>
      </>
    );
  }

  return (
    <main style={{ width: '100%', height: '100vh', overflowY: 'auto', background: 'var(--surface-page)', color: 'var(--text-primary)' }}>
      <div
        style={{
          maxWidth: 520, width: '100%', boxSizing: 'border-box', margin: '0 auto', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 18,
          padding: mobile ? '24px 20px 32px' : 40,
        }}
      >
        {content}
      </div>
    </main>
  );
}
