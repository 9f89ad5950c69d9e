// The "Connexion" section: the password and the devices where the person is signed in.
import { useState } from 'react';
import { useApp } from '../../core/app';
import { failure, type Failure } from '../../core/api';
import { formatDateTime } from '../../core/dates';
import { changePassword, currentSessionId, loadMe, loadSessions, loadSsoOption, passwordFits, revokeSession, ssoPasswordRules, type SignedInDevice } from '../../core/signin';
import { useAction, useLoad } from '../../frame/errors';
import { Alert, Button, ConfirmDialog, Icon, PasswordField, Section, StatusPill } from '../../frame/kit';
import { ProfileHint, ProfileRow, ProfileValue } from '../../admin/ProfileRow';
import './icons';
import { deviceOf, passwordHint } from './profileRules';

async function loadRules() {
  await loadSsoOption();
  const rules = ssoPasswordRules();
  if (!rules) throw new Error('Les règles des mots de passe sont indisponibles.');
  return rules;
}

export function PasswordSection() {
  const { me, edit, set } = useApp();
  const sessions = useLoad(loadSessions, []);
  const facts = useLoad(loadMe, []);
  const rules = useLoad(loadRules, []);
  const editing = edit === 'pwd';
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const [changed, setChanged] = useState(false);
  const hasPassword = facts.data?.sign_in?.password !== false;
  const factsKnown = facts.data !== null || facts.failed !== null;
  const canSave = passwordFits(next.length, rules.data) && !saving;

  const stop = () => {
    set({ edit: null });
    setCurrent('');
    setNext('');
    setFailed(null);
  };
  const save = async () => {
    if (!canSave) return;
    setSaving(true);
    setFailed(null);
    try {
      await changePassword(next, current || undefined);
      stop();
      setChanged(true);
      sessions.reload();
      facts.reload();
    } catch (error) {
      setFailed(failure(error));
    } finally {
      setSaving(false);
    }
  };

  const hint = passwordHint(next.length, rules.data);
  return (
    <Section label="Connexion" gap={0}>
      {factsKnown && (
        <ProfileRow
          label="Mot de passe"
          editing={editing}
          action={
            !editing && (
              <Button variant="plain" size="sm" label={hasPassword ? 'Modifier votre mot de passe' : 'Ajouter un mot de passe'} onClick={() => set({ edit: 'pwd' })}>
                {hasPassword ? 'Modifier' : 'Ajouter'}
              </Button>
            )
          }
        >
          {editing ? (
            <form
              onSubmit={(event) => {
                event.preventDefault();
                void save();
              }}
              style={{ display: 'flex', flexDirection: 'column', gap: 10 }}
            >
              <input type="text" name="username" autoComplete="username" value={me.email} readOnly hidden />
              {hasPassword && (
                <PasswordField label="Mot de passe actuel" name="kelvo-current-secret" autoComplete="current-password" value={current} onChange={(event) => setCurrent(event.target.value)} onEnter={() => void save()} />
              )}
              <PasswordField
                label="Nouveau mot de passe"
                name="kelvo-next-secret"
                autoComplete="new-password"
                value={next}
                onChange={(event) => setNext(event.target.value)}
                onEnter={() => void save()}
                hint={<span style={hint === 'C’est bon.' ? { color: 'var(--success)' } : undefined}>{hint}</span>}
              />
              <ProfileHint>
                {rules.data && `${rules.data.min_length} caractères au minimum. `}
                Vos autres appareils seront déconnectés ; celui-ci reste connecté.
              </ProfileHint>
              {rules.failed && <Alert onRetry={rules.reload}>{rules.failed.message}</Alert>}
              {failed && <Alert>{failed.message}</Alert>}
              <div style={{ display: 'flex', gap: 8 }}>
                <Button type="submit" size="sm" disabled={!canSave}>
                  {saving ? 'Enregistrement…' : 'Enregistrer'}
                </Button>
                <Button size="sm" variant="plain" disabled={saving} onClick={stop}>
                  Annuler
                </Button>
              </div>
            </form>
          ) : (
            <>
              {hasPassword && <ProfileValue style={{ letterSpacing: '0.2em', color: 'var(--text-secondary)' }}>••••••••••••</ProfileValue>}
              <ProfileHint>
                {changed
                  ? 'Mot de passe changé. Vos autres appareils ont été déconnectés.'
                  : hasPassword
                    ? 'Avec votre adresse e-mail, pour vous connecter à Kelvo.'
                    : 'Ajoutez un mot de passe pour aussi vous connecter avec votre adresse e-mail.'}
              </ProfileHint>
            </>
          )}
        </ProfileRow>
      )}
      <ProfileRow label="Appareils connectés" wide>
        {sessions.failed && <Alert onRetry={sessions.reload}>{sessions.failed.message}</Alert>}
        {sessions.data && <Devices sessions={sessions.data} onChanged={sessions.reload} />}
        <ProfileHint>Fermer une session déconnecte l’appareil, en trente minutes au plus.</ProfileHint>
      </ProfileRow>
    </Section>
  );
}

function Devices({ sessions, onChanged }: { sessions: SignedInDevice[]; onChanged: () => void }) {
  const currentId = currentSessionId();
  const [closing, setClosing] = useState<{ id: string; device: string } | null>(null);
  const { failed, run } = useAction();
  const close = () => {
    const target = closing;
    setClosing(null);
    if (target) run(() => revokeSession(target.id).then(onChanged));
  };
  return (
    <>
      <ProfileValue>{sessions.length <= 1 ? 'Cet appareil seulement' : `${sessions.length} appareils, dont celui-ci`}</ProfileValue>
      <ul aria-label="Appareils connectés" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column' }}>
        {sessions.map((session) => {
          const device = deviceOf(session.user_agent);
          const started = typeof session.started_at === 'string' ? formatDateTime(session.started_at) : '';
          const ip = typeof session.ip === 'string' && session.ip ? ` · ${session.ip}` : '';
          return (
            <li key={session.id} style={{ display: 'flex', alignItems: 'center', gap: 12, padding: '10px 0' }}>
              <span style={{ width: 36, height: 36, flex: 'none', display: 'inline-flex', alignItems: 'center', justifyContent: 'center', borderRadius: 'var(--radius-sm)', background: 'var(--surface-sunken, var(--neutral-100))' }}>
                <Icon name={device.icon} size={18} />
              </span>
              <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 2 }}>
                <span style={{ fontSize: 15, fontWeight: 600 }}>{device.name}</span>
                <span style={{ fontSize: 13, color: 'var(--text-secondary)' }}>{started && `ouverte le ${started}`}{ip}</span>
              </span>
              {session.id === currentId ? (
                <StatusPill phase="done">Cette session</StatusPill>
              ) : (
                <button
                  type="button"
                  className="ds-hover"
                  aria-label={`Fermer la session ouverte sur ${device.name}`}
                  title={`Fermer la session ouverte sur ${device.name}`}
                  onClick={() => setClosing({ id: session.id, device: device.name })}
                  style={{ width: 36, height: 36, flex: 'none', display: 'inline-flex', alignItems: 'center', justifyContent: 'center', border: 0, borderRadius: 'var(--radius-sm)', background: 'transparent', color: 'var(--danger)', cursor: 'pointer' }}
                >
                  <Icon name="x" size={18} />
                </button>
              )}
            </li>
          );
        })}
      </ul>
      {failed && <Alert>{failed.message}</Alert>}
      <ConfirmDialog open={closing !== null} onClose={() => setClosing(null)} danger title={`Fermer la session ouverte sur ${closing?.device ?? ''} ?`} confirmLabel="Fermer" onConfirm={close}>
        Cet appareil devra se reconnecter.
      </ConfirmDialog>
    </>
  );
}
