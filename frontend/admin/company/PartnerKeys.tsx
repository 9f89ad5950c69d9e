// "Clé personnalisée": the company's own AI provider keys, which take over from the credit envelope once all
// needed keys are there. Absent where the service offers no such keys.
import { useState } from 'react';
import { useNavigation } from '../../core/app';
import { formatDate } from '../../core/dates';
import { TIMEOUT_MESSAGE } from '../../core/errors';
import { deletePartnerKey, loadPartnerKeys, putPartnerKey, type PartnerKeys as Keys } from '../../core/integrations';
import { useAction, useLoad } from '../../frame/errors';
import { Alert, Button, PasswordField, Section, StatusPill } from '../../frame/kit';
import { EditActions, ProfileHint, ProfileRow, ProfileValue } from '../ProfileRow';

export const PROVIDER_KEY_LABELS: Record<string, { label: string; hint: string }> = {
  anthropic: { label: 'Claude', hint: 'Conversation.' },
  openai: { label: 'OpenAI', hint: 'Conversation, images et tri des mails.' },
};

const labelOf = (provider: string) => PROVIDER_KEY_LABELS[provider]?.label ?? provider;

/** What a provider's key pays for: with an Anthropic offer, OpenAI's key only pays for images and mail sorting. */
export function partnerKeyHint(provider: string, offer: string | null): string {
  if (provider === 'openai' && offer === 'anthropic') return 'Images et tri des mails.';
  return PROVIDER_KEY_LABELS[provider]?.hint ?? '';
}

/** True when saving this provider's key completes the set, so the envelope stops paying at once. */
export function completesKeys(keys: Keys, provider: string): boolean {
  return keys.needed.every((other) => other === provider || Boolean(keys.keys[other]));
}

export default function PartnerKeys() {
  const keys = useLoad(loadPartnerKeys, []);
  if (keys.data === null && !keys.failed) return null;
  return (
    <Section label="Clé personnalisée" gap={0}>
      <ProfileHint>
        Par défaut, l’IA de votre entreprise est comprise dans l’enveloppe de crédits. Avec votre propre clé, c’est votre compte chez le fournisseur qui paie.
      </ProfileHint>
      {keys.failed && <Alert onRetry={keys.reload}>{keys.failed.message}</Alert>}
      {keys.data && (
        <>
          {keys.data.needed.map((provider) => (
            <PartnerKeyRow key={provider} provider={provider} keys={keys.data!} reload={keys.reload} />
          ))}
          <KeysState keys={keys.data} />
        </>
      )}
    </Section>
  );
}

function KeysState({ keys }: { keys: Keys }) {
  if (keys.relay) {
    return (
      <ProfileHint style={{ paddingTop: 12 }}>
        <StatusPill phase="doing" size="sm">
          Vos clés sont utilisées
        </StatusPill>{' '}
        L’enveloppe n’est plus décomptée. Si vous retirez une clé, l’IA repasse sur l’enveloppe de crédits.
      </ProfileHint>
    );
  }
  if (keys.needed.length < 2) return null;
  return (
    <ProfileHint style={{ paddingTop: 12 }}>
      Tant que les deux clés ne sont pas là, <strong>l’enveloppe continue de payer</strong> : une seule ne suffit pas à reprendre la main.
    </ProfileHint>
  );
}

export function PartnerKeyRow({ provider, keys, reload }: { provider: string; keys: Keys; reload: () => void }) {
  const { mobile } = useNavigation();
  const [editing, setEditing] = useState(false);
  const [secret, setSecret] = useState('');
  const saving = useAction();
  const removing = useAction();
  const label = labelOf(provider);
  const setAt = keys.keys[provider];

  const save = () => {
    if (!secret.trim() || saving.busy) return;
    saving.run(async () => {
      try {
        await putPartnerKey(provider, secret.trim());
      } catch (error) {
        // The provider may still have answered the server: the keys as stored tell what became of it.
        if (!(error instanceof Error && error.message === TIMEOUT_MESSAGE)) throw error;
      }
      setEditing(false);
      setSecret('');
      reload();
    });
  };
  const size = mobile ? 'md' : 'sm';
  const actions = editing ? null : setAt ? (
    <div style={{ display: 'flex', gap: 6 }}>
      <Button size={size} variant="plain" label={`Remplacer la clé ${label}`} onClick={() => setEditing(true)}>
        Remplacer
      </Button>
      <Button
        size={size}
        variant="plain"
        label={`Retirer la clé ${label}`}
        disabled={removing.busy}
        onClick={() =>
          removing.run(async () => {
            await deletePartnerKey(provider);
            reload();
          })
        }
      >
        Retirer
      </Button>
    </div>
  ) : (
    <Button size={size} variant="plain" label={`Ajouter ma clé ${label}`} onClick={() => setEditing(true)}>
      Ajouter ma clé
    </Button>
  );

  return (
    <ProfileRow label={label} wide editing={editing} action={actions}>
      {setAt ? (
        <ProfileValue>Posée le {formatDate(setAt)}</ProfileValue>
      ) : keys.needed.length > 1 ? (
        <div>
          <StatusPill phase="todo" size="sm">
            Manquante
          </StatusPill>
        </div>
      ) : (
        <ProfileValue>Aucune clé</ProfileValue>
      )}
      <ProfileHint>{partnerKeyHint(provider, keys.offer)}</ProfileHint>
      {removing.failed && <Alert>{removing.failed.message}</Alert>}
      {editing && (
        <>
          <PasswordField label={`Clé d’API ${label}`} name="kelvo-partner-secret" value={secret} onChange={(event) => setSecret(event.target.value)} onEnter={save} />
          <ProfileHint>
            {completesKeys(keys, provider) && 'Dès l’enregistrement, tout passe sur votre clé et l’enveloppe n’est plus décomptée. '}
            La clé n’est plus affichée ensuite.
          </ProfileHint>
          {saving.failed && <Alert>{saving.failed.message}</Alert>}
          <EditActions busy={saving.busy} canSave={Boolean(secret.trim())} busyLabel="Vérification…" onSave={save} onCancel={() => setEditing(false)} />
        </>
      )}
    </ProfileRow>
  );
}
