// The form that connects an IMAP box: the address is looked up first, then the password, the name and, when
// the lookup gave no server or the person asks, the server by hand. A refusal keeps every field.
import { useState, type FormEvent } from 'react';
import { failure, type Failure } from '../../core/api';
import { connectMailbox, discoverImap, type ImapDiscovery, type ImapSecurity, type ImapServer } from '../../core/integrations/imap';
import { Alert, Button, Paragraph, PasswordField, TextField, textSize } from '../../frame/kit';
import { SECURITY_PORTS, cutLabel, httpsLink, normalizeAddress, portAfterSecurity, sameServer, serverOf } from './imapRules';

/** A lookup, kept for the one address it was made for; `failed` when it broke but may be done by hand. */
interface Lookup {
  address: string;
  answer: ImapDiscovery;
  failed: boolean;
}

const NOTHING: ImapDiscovery = { found: false, provider_name: null, imap: null, app_password: 'unknown', app_password_url: null };

export const WAITING_STATUS = 'Kelvo vérifie l’accès à la boîte : quelques secondes.';
export const SECRET_HINT = 'Chiffré dans votre espace personnel : Kelvo ne le montre plus jamais.';

const SECURITIES: readonly { value: ImapSecurity; label: string }[] = [
  { value: 'ssl', label: 'SSL/TLS' },
  { value: 'starttls', label: 'STARTTLS' },
];

function lookupText(lookup: Lookup): string {
  if (lookup.failed) return 'La recherche du serveur n’a pas abouti. Votre fournisseur le donne dans son aide : renseignez-le ci-dessous.';
  if (lookup.answer.found) return lookup.answer.provider_name ? `Serveur trouvé : ${lookup.answer.provider_name}` : 'Serveur trouvé.';
  return 'Kelvo ne connaît pas encore le serveur de cette adresse. Votre fournisseur le donne dans son aide : renseignez-le ci-dessous.';
}

function PasswordAdvice({ answer }: { answer: ImapDiscovery }) {
  const link = httpsLink(answer.app_password_url);
  const external = (text: string) => link && (
    <a href={link} target="_blank" rel="noopener noreferrer">
      {text}
    </a>
  );
  if (answer.app_password === 'required') {
    return (
      <Paragraph size="sm">
        {`${answer.provider_name ?? 'Votre fournisseur'} exige un mot de passe d’application : votre mot de passe habituel serait refusé. `}
        {external('Créer un mot de passe d’application')}
      </Paragraph>
    );
  }
  if (answer.app_password === 'recommended') {
    return (
      <Paragraph size="sm">
        {'Créez plutôt un mot de passe dédié à Kelvo : votre mot de passe principal ouvre aussi le webmail. '}
        {external('Comment faire')}
      </Paragraph>
    );
  }
  return null;
}

export interface ImapSetupProps {
  onDone: () => void;
  onCancel?: () => void;
}

export default function ImapSetup({ onDone, onCancel }: ImapSetupProps) {
  const [address, setAddress] = useState('');
  const [lookup, setLookup] = useState<Lookup | null>(null);
  const [looking, setLooking] = useState(false);
  const [manual, setManual] = useState(false);
  const [host, setHost] = useState('');
  const [port, setPort] = useState(String(SECURITY_PORTS.ssl));
  const [security, setSecurity] = useState<ImapSecurity>('ssl');
  const [password, setPassword] = useState('');
  const [label, setLabel] = useState('');
  const [labelTyped, setLabelTyped] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);

  const normalized = normalizeAddress(address);
  const current = lookup !== null && lookup.address === normalized ? lookup : null;
  const typedServer = serverOf(host, port, security);
  const ready = current !== null && password !== '' && label.trim() !== '' && (!manual || typedServer !== null) && !connecting;

  const changeAddress = (text: string) => {
    if (normalizeAddress(text) !== normalized) setPassword('');
    setAddress(text);
  };

  const look = async () => {
    if (!normalized || looking) return;
    const asked = normalized;
    setLooking(true);
    setFailed(null);
    let next: Lookup;
    try {
      next = { address: asked, answer: await discoverImap(asked), failed: false };
    } catch (error) {
      const refused = failure(error);
      if (!refused.retry) {
        setFailed(refused);
        setLooking(false);
        return;
      }
      next = { address: asked, answer: NOTHING, failed: true };
    }
    const server: ImapServer | null = next.answer.imap;
    setHost(server?.host ?? '');
    setPort(String(server?.port ?? SECURITY_PORTS.ssl));
    setSecurity(server?.security ?? 'ssl');
    setManual(!next.answer.found || server === null);
    if (!labelTyped) setLabel(cutLabel(asked));
    setLookup(next);
    setLooking(false);
  };

  const connect = async () => {
    if (!current || !ready) return;
    setConnecting(true);
    setFailed(null);
    const discovered = current.answer.imap;
    const sendServer = manual && typedServer !== null && !sameServer(typedServer, discovered);
    try {
      const result = await connectMailbox({
        email: address.trim(),
        password,
        label: label.trim(),
        ...(sendServer ? { imap: typedServer } : {}),
      });
      if ('mailbox' in result || result.refusal.code === 'already_connected') {
        onDone();
        return;
      }
      setFailed({ message: result.refusal.message, retry: false, code: result.refusal.code });
      if (result.refusal.code === 'server_unreachable' || result.refusal.code === 'tls_failed') setManual(true);
    } catch (error) {
      setFailed(failure(error));
    }
    setConnecting(false);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void (current ? connect() : look());
  };

  const chooseSecurity = (next: ImapSecurity) => {
    setPort((was) => portAfterSecurity(was, next));
    setSecurity(next);
  };

  const cancel = onCancel && (
    <Button variant="plain" onClick={onCancel} disabled={connecting}>
      Annuler
    </Button>
  );

  return (
    <form onSubmit={submit} noValidate style={{ display: 'flex', flexDirection: 'column', gap: 14, maxWidth: 420 }}>
      <TextField
        label="Adresse de la boîte"
        name="kelvo-imap-address"
        type="email"
        placeholder="prenom.nom@exemple.fr"
        value={address}
        autoComplete="email"
        onChange={(event) => changeAddress(event.target.value)}
      />
      {!current && (
        <div style={{ display: 'flex', gap: 10 }}>
          <Button type="submit" disabled={!normalized || looking}>
            {looking ? 'Recherche du serveur…' : 'Continuer'}
          </Button>
          {cancel}
        </div>
      )}
      {current && (
        <>
          <div style={{ display: 'flex', alignItems: 'center', gap: 10, flexWrap: 'wrap' }}>
            <Paragraph size="sm">{lookupText(current)}</Paragraph>
            {current.answer.found && !manual && (
              <Button variant="plain" size="sm" onClick={() => setManual(true)}>
                Saisir le serveur moi-même
              </Button>
            )}
          </div>
          {manual && (
            <fieldset style={{ border: 0, padding: 0, margin: 0, display: 'flex', flexDirection: 'column', gap: 12 }}>
              <legend style={{ fontSize: textSize('sm'), fontWeight: 600, marginBottom: 8 }}>Réception (IMAP)</legend>
              <TextField label="Serveur" name="kelvo-imap-host" placeholder="imap.exemple.fr" mono value={host} onChange={(event) => setHost(event.target.value)} />
              <TextField label="Port" name="kelvo-imap-port" mono value={port} onChange={(event) => setPort(event.target.value.replace(/[^0-9]/g, ''))} />
              <div role="radiogroup" aria-label="Sécurité de la réception" style={{ display: 'flex', gap: 18, fontSize: textSize('md') }}>
                {SECURITIES.map((choice) => (
                  <label key={choice.value} style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
                    <input
                      type="radio"
                      name="kelvo-imap-security"
                      value={choice.value}
                      checked={security === choice.value}
                      onChange={() => chooseSecurity(choice.value)}
                    />
                    {choice.label}
                  </label>
                ))}
              </div>
            </fieldset>
          )}
          <PasswordAdvice answer={current.answer} />
          <PasswordField
            label={current.answer.app_password === 'required' ? 'Mot de passe d’application' : 'Mot de passe'}
            name="kelvo-imap-secret"
            value={password}
            hint={SECRET_HINT}
            autoComplete="new-password"
            onChange={(event) => setPassword(event.target.value)}
          />
          <TextField
            label="Nom de la boîte"
            name="kelvo-imap-label"
            value={label}
            hint="Modifiable à tout moment ; l’assistant s’en sert pour désigner la boîte."
            onChange={(event) => {
              setLabelTyped(true);
              setLabel(cutLabel(event.target.value));
            }}
          />
          {connecting && <div role="status"><Paragraph size="sm">{WAITING_STATUS}</Paragraph></div>}
          <div style={{ display: 'flex', gap: 10 }}>
            <Button type="submit" disabled={!ready}>
              {connecting ? 'Vérification…' : 'Brancher'}
            </Button>
            {cancel}
          </div>
        </>
      )}
      {failed && <Alert>{failed.message}</Alert>}
    </form>
  );
}
