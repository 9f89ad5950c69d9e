// "Mes boîtes": the boxes the person reads, the priorities of the selected box (a read-modify-write of the
// whole weight map, so keys other screens or the assistant stored stay), and adding a shared box.
import { useEffect, useState } from 'react';
import { failure, type Failure } from '../../core/api';
import { useSession, useNavigation } from '../../core/app';
import { mailboxSubjectWeights, readUserSetting, saveSubjectWeights, saveUserSetting, type Mailbox } from '../../core/data/admin';
import { timeAgo } from '../../core/dates';
import { addSharedMailbox } from '../../core/integrations';
import { useAction } from '../../frame/errors';
import {
  Alert,
  Button,
  Heading,
  Icon,
  Paragraph,
  Section,
  SelectField,
  Text,
  TextField,
  textSize,
} from '../../frame/kit';
import { customWeightLabel, failureText, isLevel, MAIL_SUBJECTS, MAIL_WEIGHTS, providerLabel, storedWeights, subjectWeight, type MailSubject } from './catalogue';
import { LoadingLine, unchanged } from './parts';
import { StaleNotice } from './StaleNotice';
import type { Rereadable } from './useRereadable';

export const USER_WEIGHTS = 'mail.subject_weights';
const DEFAULTS_LABEL = '« Réglages par défaut »';

function BoxLine({ box }: { box: Mailbox }) {
  const sub = box.last_error ? (
    <span style={{ color: 'var(--warning, var(--danger))' }}>
      {box.shared ? 'Partagée · ' : ''}
      {failureText(box.last_error)} <small style={{ fontSize: textSize('3xs') }}>{box.last_error}</small>
    </span>
  ) : (
    `${providerLabel(box.provider)}${box.shared ? ' · partagée' : ''} · ${box.last_sync_at ? `Synchronisée ${timeAgo(box.last_sync_at)}` : 'Pas encore synchronisée'}`
  );
  return (
    <span style={{ display: 'flex', alignItems: 'center', gap: 12, minWidth: 0, flex: 1 }}>
      <Icon name="mail" size={18} tile tileSize={34} />
      <span style={{ display: 'flex', flexDirection: 'column', gap: 2, minWidth: 0 }}>
        <span style={{ fontWeight: 600, overflowWrap: 'anywhere' }}>{box.address}</span>
        <Text size="xs" tone="secondary">{sub}</Text>
      </span>
    </span>
  );
}

interface WeightFailure {
  box: string;
  text: string;
  gone: boolean;
}

interface PrioritiesProps {
  box: Mailbox;
  several: boolean;
  /** What sorting waits for, for this box (company waiting for a shared box, personal otherwise). */
  waiting: string | null;
  stale: boolean;
  onSaved: (box: Mailbox) => Promise<void>;
  onReloadBoxes: () => void;
}

function Priorities({ box, several, waiting, stale, onSaved, onReloadBoxes }: PrioritiesProps) {
  const { me, reference } = useSession();
  const { mobile } = useNavigation();
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<WeightFailure | null>(null);
  const stored = box.shared ? box.subject_weights : reference.userSettings[me.id]?.[USER_WEIGHTS];
  // The map being written shows at once; the stored one takes over as soon as it is read again.
  const [pending, setPending] = useState<Record<string, number> | null>(null);
  useEffect(() => setPending(null), [stored]);
  const weights = MAIL_SUBJECTS.map((subject) => ({ subject, weight: subjectWeight(pending ?? stored, subject) }));
  const anyCustom = weights.some(({ weight }) => !isLevel(weight));
  const busy = saving || stale;

  /** Reads the map as stored now, applies one change (or clears it), writes it back. */
  const change = async (what: string, apply: (current: Record<string, number>) => Record<string, number>) => {
    setSaving(true);
    setFailed(null);
    setPending(apply(storedWeights(stored)));
    try {
      const current = storedWeights(box.shared ? await mailboxSubjectWeights(box.id) : await readUserSetting(me.id, USER_WEIGHTS));
      const next = apply(current);
      if (box.shared) await saveSubjectWeights(box.id, next);
      else await saveUserSetting(me.id, USER_WEIGHTS, next);
    } catch (error) {
      const shown: Failure = failure(error);
      setFailed({ box: box.id, text: unchanged(what, shown.message), gone: shown.code === 'mailbox_gone' });
      setPending(null);
      setSaving(false);
      return;
    }
    await onSaved(box);
    setSaving(false);
  };
  const pick = (subject: MailSubject, weight: number) => void change(subject.label, (current) => ({ ...current, [subject.key]: weight }));
  const restore = () => void change(DEFAULTS_LABEL, () => ({}));

  const intro = `${box.shared ? 'Priorités communes aux lecteurs de cette boîte' : 'Priorités de toutes vos boîtes personnelles'}${waiting ? ' ; appliquées dès que le tri tournera' : ''}${
    anyCustom ? ' ; rétablir les défauts efface aussi les valeurs de l’assistante' : ''
  }.`;

  return (
    <section aria-label={`Ce qui compte pour vous${several ? ` · ${box.address}` : ''}`} style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <Heading level={3} size="md" weight="semibold">
        Ce qui compte pour vous{several ? ` · ${box.address}` : ''}
      </Heading>
      <Paragraph size="sm">{intro}</Paragraph>
      {failed?.box === box.id && (
        <Alert>
          <span style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'baseline', gap: 10 }}>
            <span>{failed.text}</span>
            {failed.gone && (
              <Button variant="plain" size="sm" onClick={onReloadBoxes}>
                Recharger mes boîtes
              </Button>
            )}
          </span>
        </Alert>
      )}
      {mobile ? (
        <div className="ds-column ds-gap-10">
          {weights.map(({ subject, weight }) => (
            <SelectField
              key={subject.key}
              label={subject.label}
              name={`${box.id}-${subject.key}`}
              value={isLevel(weight) ? String(weight) : ''}
              placeholder={isLevel(weight) ? undefined : customWeightLabel(weight)}
              options={MAIL_WEIGHTS.map((level) => ({ value: String(level.weight), label: level.label }))}
              disabled={busy}
              onChange={(value) => pick(subject, Number(value))}
            />
          ))}
        </div>
      ) : (
        <div role="table" aria-label="Priorités par sujet" className="mail-weights">
          <div role="row" className="mail-weights-row mail-weights-head">
            <span role="columnheader">Sujet</span>
            {MAIL_WEIGHTS.map((level) => (
              <span role="columnheader" key={level.weight}>
                {level.label}
              </span>
            ))}
          </div>
          {weights.map(({ subject, weight }) => (
            <div role="row" className="mail-weights-row" key={subject.key}>
              <span role="rowheader">
                {subject.label}
                {!isLevel(weight) && <Text tone="secondary">{` · ${customWeightLabel(weight)}`}</Text>}
              </span>
              {MAIL_WEIGHTS.map((level) => (
                <span role="cell" key={level.weight}>
                  <input
                    type="radio"
                    name={`${box.id}-${subject.key}`}
                    aria-label={`${subject.label} : ${level.label}`}
                    checked={weight === level.weight}
                    disabled={busy}
                    onChange={() => pick(subject, level.weight)}
                  />
                </span>
              ))}
            </div>
          ))}
        </div>
      )}
      <span>
        <Button variant="ghost" size="sm" disabled={busy} onClick={restore}>
          Rétablir par défaut
        </Button>
      </span>
    </section>
  );
}

export function AddSharedMailbox({ onAdded }: { onAdded: () => void }) {
  const [address, setAddress] = useState('');
  const [answer, setAnswer] = useState<string | null>(null);
  const action = useAction();
  const add = () =>
    action.run(async () => {
      setAnswer(null);
      const result = await addSharedMailbox(address.trim());
      if (result?.added === true) {
        setAnswer('Boîte ajoutée, mails disponibles d’ici cinq minutes.');
        setAddress('');
        onAdded();
      } else {
        setAnswer('Vous lisez déjà cette boîte.');
      }
    });
  return (
    <div className="ds-column ds-gap-8">
      <div style={{ display: 'flex', alignItems: 'flex-end', gap: 10, flexWrap: 'wrap' }}>
        <TextField
          label="Ajouter une boîte partagée"
          name="kelvo-shared-mailbox"
          placeholder="contact@votre-entreprise.fr"
          value={address}
          onChange={(event) => setAddress(event.target.value)}
          style={{ flex: 1, minWidth: 220 }}
        />
        <Button disabled={!address.trim() || action.busy} onClick={add}>
          Ajouter
        </Button>
      </div>
      {answer && <p role="status" style={{ margin: 0, fontSize: textSize('sm') }}>{answer}</p>}
      {action.failed && <Alert>{action.failed.message}</Alert>}
    </div>
  );
}

export interface MailboxesProps {
  boxes: Rereadable<Mailbox[]>;
  /** The person may add shared boxes (their Outlook account is connected). */
  canAddShared: boolean;
  companyWaiting: string | null;
  personalWaiting: string | null;
  /** Weights changed: the mail list loads again. */
  onChanged: () => void;
}

export function Mailboxes({ boxes, canAddShared, companyWaiting, personalWaiting, onChanged }: MailboxesProps) {
  const { refresh } = useSession();
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const list = boxes.data ?? [];
  const selected = list.find((box) => box.id === selectedId) ?? list[0];
  const reloadBoxes = () => {
    setSelectedId(null);
    boxes.reload();
  };
  const saved = async (box: Mailbox) => {
    if (box.shared) await boxes.reread();
    else refresh();
    onChanged();
  };

  let body;
  if (boxes.failed) body = <Alert onRetry={reloadBoxes}>{boxes.failed.message}</Alert>;
  else if (!boxes.data) body = <LoadingLine what="de vos boîtes" />;
  else if (list.length === 0) body = <Paragraph>Branchez Gmail ou Outlook dans « Mon assistant » → « Ses outils ».</Paragraph>;
  else {
    body = (
      <>
        <ul aria-label="Mes boîtes" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 10 }}>
          {list.map((box) => (
            <li key={box.id} style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
              <BoxLine box={box} />
              {list.length > 1 && box.id !== selected?.id && (
                <Button variant="plain" size="sm" onClick={() => setSelectedId(box.id)}>
                  Régler
                </Button>
              )}
            </li>
          ))}
        </ul>
        {boxes.stale && <StaleNotice onReread={() => void boxes.reread()} />}
        {selected && (
          <Priorities
            key={selected.id}
            box={selected}
            several={list.length > 1}
            waiting={selected.shared ? companyWaiting : personalWaiting}
            stale={boxes.stale}
            onSaved={saved}
            onReloadBoxes={reloadBoxes}
          />
        )}
      </>
    );
  }
  return (
    <Section label="Mes boîtes" size="lg" gap={16}>
      {body}
      {canAddShared && <AddSharedMailbox onAdded={() => void boxes.reread()} />}
    </Section>
  );
}
