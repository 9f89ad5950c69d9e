// "Ajouter quelqu’un": creates the account once, then sends its invitation; an invitation that failed is sent
// again from the same form, never with a second account.
import { useState, type FormEvent } from 'react';
import { failure, type Failure } from '../../core/api';
import { useSession } from '../../core/app';
import { createUser, inviteAccount } from '../../core/data/admin';
import type { Role, User } from '../../core/data/records';
import type { SsoOption } from '../../core/signin';
import { ROLE_LABELS, assignableRoles } from '../../core/rules';
import { Alert, Button, Heading, Text, TextField } from '../../frame/kit';
import { emailProblem, invitationNotice, roleBlurb } from './accountWords';

export interface AddAccountProps {
  sso: SsoOption | null;
  occasionalQuota: number | null;
  /** The account lists changed (an account was created). */
  onCreated: () => void;
  /** Closes the form, with the notice to show when an invitation left. */
  onClose: (notice?: string) => void;
}

type Way = 'sso' | 'link';

export function AddAccount({ sso, occasionalQuota, onCreated, onClose }: AddAccountProps) {
  const { me } = useSession();
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [role, setRole] = useState<Role>('member');
  const [way, setWay] = useState<Way>('sso');
  const [created, setCreated] = useState<User | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [failed, setFailed] = useState<Failure | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || !name.trim() || !email.trim()) return;
    if (!created) {
      const wrong = emailProblem(name, email);
      setProblem(wrong);
      if (wrong) return;
    }
    setBusy(true);
    setFailed(null);
    try {
      let account = created;
      if (!account) {
        // Stored as checked: an address kept with its spaces could never sign in.
        account = await createUser(email.trim(), name.trim(), role);
        setCreated(account);
        onCreated();
      }
      const bySso = sso !== null && way === 'sso';
      await inviteAccount(account.email, sso ? way : undefined, sso?.label);
      onClose(invitationNotice(account.email, bySso ? sso.label : null));
    } catch (error) {
      setFailed(failure(error));
    } finally {
      setBusy(false);
    }
  };

  const locked = created !== null;
  return (
    <section aria-label="Ajouter quelqu’un" style={{ maxWidth: 520, display: 'flex', flexDirection: 'column', gap: 16 }}>
      <Heading level={2} size="xl">Ajouter quelqu’un</Heading>
      <form onSubmit={submit} noValidate style={{ display: 'flex', flexDirection: 'column', gap: 14 }}>
        <fieldset disabled={locked} style={{ border: 0, padding: 0, margin: 0, display: 'flex', flexDirection: 'column', gap: 14 }}>
          <TextField label="Prénom et nom" name="kelvo-new-user-name" value={name} onChange={(event) => setName(event.target.value)} />
          <TextField
            label="E-mail"
            name="kelvo-new-user-email"
            type="email"
            value={email}
            onChange={(event) => {
              setEmail(event.target.value);
              setProblem(null);
            }}
            error={problem ?? undefined}
          />
          <div role="radiogroup" aria-label="Rôle" className="ds-column ds-gap-8">
            <Text size="sm" weight="semibold">Rôle</Text>
            {assignableRoles(me.role, true).map((choice) => (
              <label
                key={choice}
                style={{
                  display: 'flex',
                  gap: 10,
                  alignItems: 'flex-start',
                  padding: '10px 14px',
                  borderRadius: 'var(--radius-md)',
                  border: choice === role ? '1px solid var(--accent)' : 'var(--hairline)',
                  cursor: 'pointer',
                }}
              >
                <input type="radio" name="kelvo-new-user-role" value={choice} checked={choice === role} onChange={() => setRole(choice)} style={{ marginTop: 3 }} />
                <span className="ds-column ds-gap-2">
                  <Text weight="semibold">{ROLE_LABELS[choice]}</Text>
                  <Text size="xs" tone="secondary">{roleBlurb(choice, occasionalQuota)}</Text>
                </span>
              </label>
            ))}
          </div>
          {sso && (
            <div role="group" aria-label="Voie de l’invitation" className="ds-column ds-gap-8">
              <Text size="sm" weight="semibold">Voie de l’invitation</Text>
              <div style={{ display: 'flex', gap: 8 }}>
                {(['sso', 'link'] as const).map((choice) => (
                  <button
                    key={choice}
                    type="button"
                    aria-pressed={way === choice}
                    className="ds-hover"
                    onClick={() => setWay(choice)}
                    style={{
                      padding: '6px 14px',
                      borderRadius: 'var(--radius-pill)',
                      border: way === choice ? '1px solid var(--accent)' : 'var(--hairline)',
                      background: way === choice ? 'var(--accent-tonal)' : 'var(--surface-card)',
                      fontFamily: 'var(--font-sans)',
                      fontWeight: 600,
                    }}
                  >
                    {choice === 'sso' ? `Avec ${sso.label}` : 'Par lien'}
                  </button>
                ))}
              </div>
            </div>
          )}
        </fieldset>
        {failed && <Alert>{failed.message}</Alert>}
        <div style={{ display: 'flex', gap: 10 }}>
          <Button type="submit" disabled={busy || !name.trim() || !email.trim()}>
            {busy ? 'Envoi…' : locked ? 'Renvoyer l’invitation' : 'Créer et inviter'}
          </Button>
          <Button variant="plain" onClick={() => onClose()}>
            Annuler
          </Button>
        </div>
      </form>
    </section>
  );
}
