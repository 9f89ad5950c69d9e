// The company's credit alerts: e-mails at 80 % and 100 % of the quota, a blocking threshold, who is told.
import { useEffect, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { useSession } from '../../core/app';
import { saveCompanySetting, type User } from '../../core/data';
import { useAction } from '../../frame/errors';
import { AddRow, Alert, Button, Heading, PersonAvatar, Text, TextField, textSize, TRUNCATE } from '../../frame/kit';
import { PersonPicker } from '../PersonPicker';
import { ALERTS_SETTING, blockThresholdFrom, readAlertSetting, withThreshold, type CreditAlertSetting } from './alerts';

const frenchOrder = new Intl.Collator('fr-FR').compare;

export function CreditAlerts({ envelope }: { envelope: boolean }) {
  const { reference, me, refresh } = useSession();
  const accounts = reference.accounts;
  const setting = readAlertSetting(reference.settings[ALERTS_SETTING], accounts);
  const action = useAction();
  const [picking, setPicking] = useState(false);
  const [blockText, setBlockText] = useState(String(setting.block_threshold ?? 120));
  // What the field last saved or was given, so that Enter followed by leaving the field saves once.
  const savedBlock = useRef(setting.block_threshold);
  useEffect(() => {
    const stored = setting.block_threshold;
    const previous = savedBlock.current;
    savedBlock.current = stored;
    // A threshold being typed stays: a reload that lands meanwhile (an earlier save's) only moves what counts as saved.
    if (stored !== null) setBlockText((text) => (text === String(previous) ? String(stored) : text));
  }, [setting.block_threshold]);

  const save = (change: Partial<CreditAlertSetting>) =>
    action.run(async () => {
      await saveCompanySetting(ALERTS_SETTING, { ...setting, ...change });
      refresh();
    });

  const commitBlock = (text: string) => {
    const threshold = blockThresholdFrom(text);
    setBlockText(String(threshold));
    if (threshold === savedBlock.current) return;
    savedBlock.current = threshold;
    save({ block_threshold: threshold });
  };

  const active = accounts.filter((account) => account.active !== false);
  const listed = setting.recipients.map((id) => active.find((account) => account.id === id)).filter((account): account is User => account !== undefined);
  const addable = active.filter((account) => !setting.recipients.includes(account.id)).sort((a, b) => frenchOrder(a.name || a.email, b.name || b.email));
  const blocking = setting.block_threshold !== null;

  return (
    <div className="ds-column ds-gap-4">
      {action.failed && <Alert>{action.failed.message}</Alert>}
      <AlertRow
        title="Alerte à 80 % du quota de crédits"
        text="Un e-mail aux personnes prévenues, une fois par cycle."
        control={<Switch label="Alerte à 80 %" on={setting.thresholds.includes(80)} onChange={(on) => save({ thresholds: withThreshold(setting.thresholds, 80, on) })} />}
      />
      <AlertRow
        title="Alerte quand le quota de crédits est épuisé"
        text={
          envelope
            ? 'Au-delà, l’IA s’arrête quand la limite posée chez le fournisseur est atteinte, jusqu’au mois suivant ou jusqu’à ce qu’elle soit relevée.'
            : 'Les crédits consommés au-delà sont facturés en plus.'
        }
        control={<Switch label="Alerte à 100 %" on={setting.thresholds.includes(100)} onChange={(on) => save({ thresholds: withThreshold(setting.thresholds, 100, on) })} />}
      />
      <AlertRow
        title="Bloquer au-delà d’un seuil"
        text={
          envelope
            ? 'La coupure vient de la limite posée chez le fournisseur : ce seuil prévient par e-mail.'
            : 'Le blocage arrive bientôt : en attendant, le seuil prévient par e-mail.'
        }
        control={
          <span style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
            {blocking && (
              <TextField
                label="Seuil en %"
                name="kelvo-credits-block"
                type="number"
                value={blockText}
                onChange={(event) => setBlockText(event.target.value)}
                onCommit={commitBlock}
                style={{ width: 90 }}
              />
            )}
            <Switch
              label="Bloquer au-delà d’un seuil"
              on={blocking}
              onChange={(on) => {
                if (on) return commitBlock(blockText);
                savedBlock.current = null;
                save({ block_threshold: null });
              }}
            />
          </span>
        }
      />
      <div style={{ display: 'flex', flexDirection: 'column', gap: 4, paddingTop: 10 }}>
        <Heading level={3} size="md" weight="semibold">Personnes prévenues</Heading>
        <Text as="p" size="xs" tone="secondary">
          Elles reçoivent les alertes par e-mail, quelles que soient leurs préférences de notification.
        </Text>
        <ul aria-label="Personnes prévenues" style={{ margin: 0, padding: 0, listStyle: 'none' }}>
          {listed.map((account) => {
            const name = account.name || account.email;
            const self = account.id === me.id;
            return (
              <li key={account.id} aria-label={name} style={{ display: 'flex', alignItems: 'center', gap: 10, minHeight: 52, borderBottom: 'var(--hairline)' }}>
                <span aria-hidden="true" style={{ display: 'flex' }}>
                  <PersonAvatar name={name} size={30} />
                </span>
                <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
                  <span style={{ ...TRUNCATE, fontSize: textSize('sm') }}>{`${name}${self ? ' — vous' : ''}`}</span>
                  <span style={{ ...TRUNCATE, fontSize: textSize('2xs'), color: 'var(--text-secondary)' }}>{account.email}</span>
                </span>
                <Button variant="ghost" size="sm" onClick={() => save({ recipients: setting.recipients.filter((id) => id !== account.id) })}>
                  {self ? 'Me retirer' : 'Retirer'}
                </Button>
              </li>
            );
          })}
        </ul>
        {picking ? (
          <PersonPicker
            people={addable}
            label="les personnes prévenues"
            onClose={() => setPicking(false)}
            onPick={(person) => {
              setPicking(false);
              save({ recipients: [...setting.recipients, person.id] });
            }}
          />
        ) : (
          addable.length > 0 && <AddRow onClick={() => setPicking(true)}>Ajouter quelqu’un</AddRow>
        )}
      </div>
    </div>
  );
}

function AlertRow({ title, text, control }: { title: string; text: string; control: ReactNode }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 16, padding: '10px 0', borderBottom: 'var(--hairline)' }}>
      <span style={{ display: 'flex', flexDirection: 'column', gap: 2, flex: 1, minWidth: 0 }}>
        <Text size="md" weight="semibold">{title}</Text>
        <Text size="xs" tone="secondary">{text}</Text>
      </span>
      {control}
    </div>
  );
}

function Switch({ label, on, onChange }: { label: string; on: boolean; onChange: (on: boolean) => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      onClick={() => onChange(!on)}
      style={{
        position: 'relative',
        flex: 'none',
        width: 40,
        height: 24,
        borderRadius: 12,
        border: 0,
        padding: 0,
        background: on ? 'var(--accent)' : 'var(--border-strong)',
        cursor: 'pointer',
        transition: 'background .15s',
      }}
    >
      <span
        aria-hidden="true"
        style={{ position: 'absolute', top: 3, left: on ? 19 : 3, width: 18, height: 18, borderRadius: '50%', background: '#fff', transition: 'left .15s' }}
      />
    </button>
  );
}
