// The screen of a person without a session: password, sign-in link, single sign-on, invitation, password
// reset and the first password after a link. Only the form logic lives here; the calls are the sign-in client's.
import { useEffect, useState, type CSSProperties, type FormEvent, type ReactNode } from 'react';
import { API, PublicError, cloudName, cloudUrl, isApp, setServer, type Failure } from '../core/api';
import { CLOUD_DEFAULT, DEFAULT_INSTANCE_HOST, PRODUCT_SITE } from '../core/settings';
import { PUBLICATION_STORAGE_KEY } from '../core/router';
import { useNarrow } from '../core/app';
import {
  changePassword,
  passwordFits,
  loadSsoOption,
  loginWithPassword,
  logout,
  resetPassword,
  resultNotice,
  sendMagicLink,
  ssoPasswordRules,
  startSso,
  type PasswordRules,
  type SsoOption,
} from '../core/signin';
import { useAction } from '../frame/errors';
import { Alert, Button, Icon, PasswordField, TextField } from '../frame/kit';

export type SignInPane = 'signin' | 'invited' | 'request-login' | 'request-reset' | 'sent-login' | 'sent-reset' | 'reset' | 'welcome';

export interface SignInPageProps {
  pane?: SignInPane;
  email?: string;
  /** A result code, or a failure, to show when the page opens or when noticeSeq changes. */
  notice?: string | Failure | null;
  noticeSeq?: number;
  invitation?: string | null;
  onOpened?: () => void;
  onDone?: () => void;
  onResetDone?: (changed: boolean) => void;
}

export const INSTANCE_MISSING = 'Indiquez votre instance.';
export const RULES_MISSING = 'Le serveur n’a pas donné les règles du mot de passe.';
const EMAIL_SHAPE = /\S+@\S+\.\S+/;

function publicationWaiting(): boolean {
  try {
    return sessionStorage.getItem(PUBLICATION_STORAGE_KEY) !== null;
  } catch {
    return false;
  }
}

/** The instance field's first text: the current server's name, empty for the demo instance. */
function initialInstance(): string {
  const name = cloudName(API);
  return name === CLOUD_DEFAULT ? '' : name;
}

function acceptable(password: string, rules: PasswordRules | null): boolean {
  return passwordFits(password.length, rules);
}

const TEXT: CSSProperties = { margin: 0, fontSize: 15, lineHeight: 'var(--leading-normal)', color: 'var(--text-secondary)' };
const TITLE: CSSProperties = { margin: 0, fontSize: 26, fontWeight: 700, letterSpacing: 'var(--tracking-title)', color: 'var(--text-primary)' };
const QUIET_LINK: CSSProperties = {
  border: 0,
  padding: 0,
  background: 'transparent',
  color: 'var(--text-link, var(--accent))',
  font: 'inherit',
  fontSize: 14,
  fontWeight: 600,
  cursor: 'pointer',
  alignSelf: 'flex-start',
};

function MicrosoftMark() {
  const square = (color: string) => <span style={{ width: 8, height: 8, background: color }} />;
  return (
    <span aria-hidden="true" style={{ display: 'grid', gridTemplateColumns: '8px 8px', gap: 2 }}>
      {square('#f25022')}
      {square('#7fba00')}
      {square('#00a4ef')}
      {square('#ffb900')}
    </span>
  );
}

function NoticeText({ children }: { children: ReactNode }) {
  return <p style={TEXT}>{children}</p>;
}

export function SignInPage({
  pane: initialPane,
  email: initialEmail = '',
  notice = null,
  noticeSeq = 0,
  invitation = null,
  onOpened,
  onDone,
  onResetDone,
}: SignInPageProps) {
  const narrow = useNarrow();
  const inApp = isApp();
  const askedPane: SignInPane = initialPane ?? (invitation ? 'invited' : 'signin');
  const [pane, setPane] = useState<SignInPane>(askedPane);
  // The root may show this page again with another pane (the sign-in after a reset): that pane wins.
  const [paneAsked, setPaneAsked] = useState(askedPane);
  if (paneAsked !== askedPane) {
    setPaneAsked(askedPane);
    setPane(askedPane);
  }
  const [email, setEmail] = useState(initialEmail);
  const [password, setPassword] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const [refused, setRefused] = useState(false);
  const [linkNotSent, setLinkNotSent] = useState(false);
  const [shownNotice, setShownNotice] = useState<string | Failure | null>(notice);
  const [instance, setInstance] = useState(initialInstance);
  const [instanceInvalid, setInstanceInvalid] = useState(false);
  const [server, setServerInUse] = useState(API);
  const [option, setOption] = useState<SsoOption | null>(null);
  const [optionLooked, setOptionLooked] = useState(false);
  const [rules, setRules] = useState<PasswordRules | null>(ssoPasswordRules);
  const login = useAction();
  const sso = useAction();
  const link = useAction();
  const secret = useAction();
  const rulesLookup = useAction();
  const lookupSkipped = inApp && (!server || cloudName(server) === CLOUD_DEFAULT);

  useEffect(() => setShownNotice(notice), [notice, noticeSeq]);

  useEffect(() => {
    setOption(null);
    setOptionLooked(false);
    if (lookupSkipped) return;
    let current = true;
    loadSsoOption().then(
      (found) => {
        if (!current) return;
        setOption(found);
        setOptionLooked(true);
        setRules(ssoPasswordRules());
      },
      () => {
        if (current) setOptionLooked(true);
      },
    );
    return () => {
      current = false;
    };
  }, [server, lookupSkipped]);

  function lookUpRules() {
    rulesLookup.run(async () => {
      await loadSsoOption();
      const found = ssoPasswordRules();
      if (!found) throw new Error(RULES_MISSING);
      setRules(found);
    });
  }

  // The rules come with the single sign-on lookup; when it was skipped, failed or brought none, the
  // new-password panes ask for them themselves, and show a failure with a retry rather than wait.
  const rulesNeeded = (pane === 'reset' || pane === 'welcome') && rules === null;
  const lookupOver = lookupSkipped || optionLooked;
  useEffect(() => {
    if (rulesNeeded && lookupOver) lookUpRules();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one lookup each time the rules turn out missing
  }, [rulesNeeded, lookupOver]);
  const rulesState: RulesState = { rules, failed: rulesLookup.failed?.message ?? null, retry: lookUpRules };

  /** Turns the instance text into the server to use; false (and the notice) when it names none. */
  function commitInstance(): boolean {
    if (!inApp) return true;
    const url = cloudUrl(instance);
    if (!url) {
      setInstanceInvalid(true);
      return false;
    }
    setInstanceInvalid(false);
    if (url !== API) setServer(url);
    setInstance(cloudName(url));
    setServerInUse(API);
    return true;
  }

  function go(next: SignInPane) {
    setRefused(false);
    setLinkNotSent(false);
    setPane(next);
  }

  function submitPassword(event: FormEvent) {
    event.preventDefault();
    if (login.busy || !commitInstance()) return;
    if (!password) {
      setRefused(true);
      return;
    }
    setRefused(false);
    login.run(async () => {
      if (await loginWithPassword(email.trim(), password)) onOpened?.();
      else setRefused(true);
    });
  }

  function startSignOn() {
    if (pane === 'signin' && !commitInstance()) return;
    sso.run(() => startSso(invitation));
  }

  function sendLink(intent: 'login' | 'reset') {
    if (link.busy || !EMAIL_SHAPE.test(email.trim())) return;
    setLinkNotSent(false);
    link.run(async () => {
      try {
        await sendMagicLink(email.trim(), intent);
      } catch (error) {
        // The server refused this address: say so in the server's words for that case.
        if (error instanceof PublicError && error.status !== undefined && error.status < 500) {
          setLinkNotSent(true);
          return;
        }
        throw error;
      }
      setPane(intent === 'login' ? 'sent-login' : 'sent-reset');
    });
  }

  const label = option?.label ?? 'SSO';

  function noticeBlock(): ReactNode {
    if (shownNotice === null || shownNotice === '') return null;
    if (typeof shownNotice !== 'string') return <Alert>{shownNotice.message}</Alert>;
    if (shownNotice === 'cancelled') return <NoticeText>{resultNotice('cancelled', label)}</NoticeText>;
    return <Alert>{resultNotice(shownNotice, label)}</Alert>;
  }

  const ssoButton = option && (
    <Button
      variant="plain"
      fullWidth
      disabled={sso.busy}
      iconLeft={option.provider === 'microsoft' ? <MicrosoftMark /> : <Icon name="key-round" size={18} />}
      onClick={startSignOn}
    >
      {`Continuer avec ${option.label}`}
    </Button>
  );

  function card(): ReactNode {
    switch (pane) {
      case 'signin':
        return (
          <>
            {publicationWaiting() && <NoticeText>Connectez-vous pour lire ce document.</NoticeText>}
            {noticeBlock()}
            {instanceInvalid && <Alert>{INSTANCE_MISSING}</Alert>}
            {refused && <Alert>{resultNotice('login_refused', label)}</Alert>}
            {login.failed && <Alert>{login.failed.message}</Alert>}
            {sso.failed && <Alert>{sso.failed.message}</Alert>}
            <form onSubmit={submitPassword} style={{ display: 'flex', flexDirection: 'column', gap: 14 }} noValidate>
              <TextField
                label="Adresse e-mail"
                name="kelvo-account-address"
                type="email"
                autoComplete="username"
                value={email}
                onChange={(event) => setEmail(event.target.value)}
              />
              <PasswordField
                label="Mot de passe"
                name="kelvo-account-secret"
                autoComplete="current-password"
                value={password}
                onChange={(event) => setPassword(event.target.value)}
              />
              <button type="button" style={QUIET_LINK} onClick={() => go('request-reset')}>
                Mot de passe oublié ?
              </button>
              {inApp && (
                <TextField
                  label="Instance"
                  name="kelvo-account-instance"
                  mono
                  placeholder={DEFAULT_INSTANCE_HOST}
                  value={instance}
                  onChange={(event) => setInstance(event.target.value)}
                />
              )}
              <Button type="submit" fullWidth disabled={login.busy}>
                {login.busy ? 'Un instant…' : 'Se connecter'}
              </Button>
            </form>
            <div style={{ display: 'flex', alignItems: 'center', gap: 12, color: 'var(--text-tertiary)', fontSize: 13 }}>
              <span style={{ flex: 1, height: 1, background: 'var(--border-hairline)' }} />
              ou
              <span style={{ flex: 1, height: 1, background: 'var(--border-hairline)' }} />
            </div>
            {ssoButton}
            <Button
              variant="plain"
              fullWidth
              iconLeft={<Icon name="mail" size={18} />}
              onClick={() => {
                if (commitInstance()) go('request-login');
              }}
            >
              Recevoir un lien
            </Button>
          </>
        );
      case 'invited':
        return (
          <>
            <h1 style={TITLE}>Vous êtes invité sur Kelvo</h1>
            <p style={TEXT}>
              {'Votre organisation vous connecte avec son compte '}
              {option?.label ?? 'SSO'}
              {' : continuez avec le compte professionnel de cette invitation.'}
            </p>
            {noticeBlock()}
            {sso.failed && <Alert>{sso.failed.message}</Alert>}
            {optionLooked && !option && <Alert>{resultNotice('sso_unavailable', label)}</Alert>}
            {ssoButton}
            <button type="button" style={QUIET_LINK} onClick={() => go('signin')}>
              Se connecter autrement
            </button>
          </>
        );
      case 'request-login':
      case 'request-reset': {
        const intent = pane === 'request-login' ? 'login' : 'reset';
        const valid = EMAIL_SHAPE.test(email.trim());
        return (
          <>
            <h1 style={TITLE}>{intent === 'login' ? 'Se connecter par lien' : 'Réinitialiser le mot de passe'}</h1>
            <p style={TEXT}>
              {intent === 'login'
                ? 'Si un compte existe, vous recevrez un lien qui ouvre votre session, sans mot de passe.'
                : 'Si un compte existe, vous recevrez un lien pour choisir votre mot de passe.'}
            </p>
            {linkNotSent && <Alert>{resultNotice('link_not_sent', label)}</Alert>}
            {link.failed && <Alert>{link.failed.message}</Alert>}
            <form
              noValidate
              onSubmit={(event) => {
                event.preventDefault();
                sendLink(intent);
              }}
              style={{ display: 'flex', flexDirection: 'column', gap: 14 }}
            >
              <TextField
                label="Adresse e-mail"
                name="kelvo-account-address"
                type="email"
                autoComplete="username"
                value={email}
                onChange={(event) => setEmail(event.target.value)}
              />
              <Button type="submit" fullWidth disabled={!valid || link.busy}>
                {link.busy ? 'Envoi…' : 'Envoyer le lien'}
              </Button>
            </form>
            <button type="button" style={QUIET_LINK} onClick={() => go('signin')}>
              Revenir à la connexion
            </button>
          </>
        );
      }
      case 'sent-login':
      case 'sent-reset':
        return (
          <>
            <span style={{ color: 'var(--accent)' }}>
              <Icon name="mail" size={32} />
            </span>
            <h1 style={TITLE}>Regardez votre boîte mail</h1>
            <p style={TEXT}>
              {'Si un compte existe pour '}
              <strong style={{ fontWeight: 600, color: 'var(--text-primary)' }}>{email.trim()}</strong>
              {', un lien '}
              {pane === 'sent-login' ? 'de connexion' : 'de réinitialisation du mot de passe'}
              {' vient d’y être envoyé. Il ne sert qu’une fois.'}
            </p>
            {linkNotSent && <Alert>{resultNotice('link_not_sent', label)}</Alert>}
            {link.failed && <Alert>{link.failed.message}</Alert>}
            <Button variant="plain" fullWidth disabled={link.busy} onClick={() => sendLink(pane === 'sent-login' ? 'login' : 'reset')}>
              {link.busy ? 'Envoi…' : 'Renvoyer le lien'}
            </Button>
            <button
              type="button"
              style={QUIET_LINK}
              onClick={() => {
                setPassword('');
                go('signin');
              }}
            >
              Revenir à la connexion
            </button>
          </>
        );
      case 'reset':
        return (
          <NewPasswordForm
            email={email}
            rules={rulesState}
            password={newPassword}
            onPassword={setNewPassword}
            action={secret}
            save={async (password) => {
              await resetPassword(password);
              onResetDone?.(true);
            }}
            fieldLabel="Nouveau mot de passe"
            fieldName="kelvo-reset-secret"
            submitLabel="Confirmer"
            footer={
              <button
                type="button"
                style={QUIET_LINK}
                onClick={() =>
                  secret.run(async () => {
                    await logout();
                    onResetDone?.(false);
                  })
                }
              >
                Abandonner et revenir à la connexion
              </button>
            }
          >
            <h1 style={TITLE}>Choisissez votre mot de passe</h1>
            <p style={TEXT}>Après confirmation, toutes les sessions seront fermées et vous reviendrez à la connexion.</p>
            <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8, fontSize: 15, color: 'var(--text-secondary)' }}>
              <Icon name="lock" size={16} />
              {email}
            </span>
          </NewPasswordForm>
        );
      case 'welcome':
        return (
          <NewPasswordForm
            email={email}
            rules={rulesState}
            password={newPassword}
            onPassword={setNewPassword}
            action={secret}
            save={async (password) => {
              await changePassword(password, '');
              onDone?.();
            }}
            fieldLabel="Choisissez un mot de passe"
            fieldName="kelvo-next-secret"
            rulesNote=" Une phrase que vous retenez vaut mieux qu’un mot compliqué — il n’y a aucune autre règle, et on ne vous le fera pas changer tous les trois mois."
            submitLabel="Continuer"
            footer={
              <button type="button" style={QUIET_LINK} onClick={() => onDone?.()}>
                Plus tard
              </button>
            }
          >
            <h1 style={TITLE}>Vous êtes connecté</h1>
            <p style={TEXT}>
              Choisissez un mot de passe : c’est lui qui ouvrira vos prochaines sessions, sans passer par votre boîte mail.
            </p>
            <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
              <span style={{ fontSize: 13, fontWeight: 600, color: 'var(--text-secondary)' }}>Votre adresse</span>
              <span
                style={{
                  alignSelf: 'flex-start',
                  display: 'inline-flex',
                  alignItems: 'center',
                  gap: 8,
                  padding: '6px 14px',
                  borderRadius: 'var(--radius-pill)',
                  background: 'var(--surface-sunken)',
                  fontSize: 15,
                }}
              >
                <Icon name="lock" size={15} />
                {email}
              </span>
              <span style={{ fontSize: 13, color: 'var(--text-tertiary)' }}>Elle vient du lien que vous venez d’ouvrir.</span>
            </div>
          </NewPasswordForm>
        );
    }
  }

  return (
    <main
      data-pane={pane}
      style={{
        flex: 1,
        minWidth: 0,
        overflowY: 'auto',
        display: 'flex',
        padding: narrow ? '32px 20px' : '48px 40px',
        background: 'var(--surface-page)',
        boxSizing: 'border-box',
      }}
    >
      <div
        style={{
          display: 'flex',
          flexDirection: narrow ? 'column' : 'row',
          alignItems: 'center',
          justifyContent: 'center',
          gap: narrow ? 28 : 96,
          width: '100%',
          maxWidth: 1020,
          margin: 'auto',
        }}
      >
        <Brand narrow={narrow} />
        <div style={{ width: '100%', maxWidth: 452, display: 'flex', flexDirection: 'column', gap: 16 }}>
          <section
            aria-label="Connexion"
            style={{
              display: 'flex',
              flexDirection: 'column',
              gap: 16,
              padding: narrow ? 22 : 32,
              borderRadius: 'var(--radius-lg)',
              background: 'var(--surface-card)',
              boxShadow: 'var(--shadow-card)',
              border: '1px solid var(--border-hairline)',
            }}
          >
            {card()}
          </section>
          {pane === 'signin' && <p style={{ ...TEXT, fontSize: 13, textAlign: 'center' }}>Kelvo est uniquement sur invitation.</p>}
        </div>
      </div>
    </main>
  );
}

/** The server's password rules, or why they could not be had. */
interface RulesState {
  rules: PasswordRules | null;
  failed: string | null;
  retry(): void;
}

interface NewPasswordFormProps {
  email: string;
  rules: RulesState;
  password: string;
  onPassword(password: string): void;
  action: ReturnType<typeof useAction>;
  save(password: string): Promise<void>;
  fieldLabel: string;
  fieldName: string;
  /** Said after the minimum length. */
  rulesNote?: string;
  submitLabel: string;
  /** What the form says above the field. */
  children: ReactNode;
  footer: ReactNode;
}

/** Choosing a new password: submitted only once the server's rules accept it. */
function NewPasswordForm({ email, rules: { rules, failed: rulesFailed, retry: retryRules }, password, onPassword, action, save, fieldLabel, fieldName, rulesNote, submitLabel, children, footer }: NewPasswordFormProps) {
  const ready = acceptable(password, rules) && !action.busy;
  return (
    <form
      noValidate
      style={{ display: 'flex', flexDirection: 'column', gap: 16 }}
      onSubmit={(event) => {
        event.preventDefault();
        if (ready) action.run(() => save(password));
      }}
    >
      <HiddenUsername email={email} />
      {children}
      {action.failed && <Alert>{action.failed.message}</Alert>}
      {!rules && rulesFailed && <Alert onRetry={retryRules}>{rulesFailed}</Alert>}
      <PasswordField
        label={fieldLabel}
        name={fieldName}
        autoComplete="new-password"
        value={password}
        onChange={(event) => onPassword(event.target.value)}
        hint={<NewPasswordHint password={password} rules={rules} failed={rulesFailed !== null} />}
      />
      {(rules || !rulesFailed || rulesNote) && (
        <p style={{ ...TEXT, fontSize: 14 }}>
          {rules ? `${rules.min_length} caractères au minimum.` : !rulesFailed && 'Chargement des règles…'}
          {rulesNote}
        </p>
      )}
      <Button type="submit" fullWidth disabled={!ready}>
        {action.busy ? 'Un instant…' : submitLabel}
      </Button>
      {footer}
    </form>
  );
}

/** Lets password managers file the new password under the right account. */
function HiddenUsername({ email }: { email: string }) {
  return <input type="text" name="username" autoComplete="username" value={email} readOnly hidden />;
}

function NewPasswordHint({ password, rules, failed }: { password: string; rules: PasswordRules | null; failed: boolean }) {
  if (!password || (!rules && failed)) return null;
  if (!rules) return <>Chargement des règles…</>;
  return (
    <span style={{ color: acceptable(password, rules) ? 'var(--success)' : undefined }}>
      {`${password.length} caractères, minimum ${rules.min_length}`}
    </span>
  );
}

function Brand({ narrow }: { narrow: boolean }) {
  const size = narrow ? 132 : 220;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 12, textAlign: 'center', flex: narrow ? undefined : 1 }}>
      <img src="/mascot/mascot-standing.webp" alt="" width={size} height={size} style={{ width: size, height: size, objectFit: 'contain' }} />
      <div style={{ fontSize: narrow ? 28 : 40, fontWeight: 800, letterSpacing: '0.08em', color: 'var(--text-primary)' }}>KELVO</div>
      <p style={{ ...TEXT, fontSize: narrow ? 15 : 18 }}>La mémoire de votre entreprise</p>
      {!narrow && (
        <a href={PRODUCT_SITE} target="_blank" rel="noopener noreferrer" style={{ fontSize: 15, fontWeight: 600, color: 'var(--text-link, var(--accent))' }}>
          En savoir plus sur Kelvo
        </a>
      )}
    </div>
  );
}
