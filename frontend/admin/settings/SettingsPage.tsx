// The person's own assistant: its face and name, what it knows of them, its tools, and the monthly reviews.
import { Suspense, lazy, useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { failure, type Failure } from '../../core/api';
import { useApp, useSession, useNavigation } from '../../core/app';
import { assistantReviews, saveUserSetting } from '../../core/data/admin';
import { settingValue } from '../../core/data/reference';
import { AssistantPreview, FacePicker } from '../../signin/Onboarding';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  Button,
  FaceGrid,
  FaceImage,
  Page,
  PageHeader,
  Paragraph,
  Section,
  Text,
  TextField,
  textSize,
} from '../../frame/kit';
import { LastReview } from './LastReview';
import { ReviewChart } from './ReviewChart';

export const CONTEXT_MAX = 600;
const DEFAULT_NAME = 'l’assistant';

type SettingsSection = 'appearance' | 'context' | 'tools';

const TITLES: Record<SettingsSection, string> = { appearance: 'Apparence', context: 'Ce qu’il sait de moi', tools: 'Ses outils' };

const storedText = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

function useOwnSetting(key: string): string {
  const { reference, me } = useSession();
  return storedText(settingValue(reference, me.id, key));
}

/** Saves one of the person's settings; a failure is handed over. */
function useSave(onFailed: (failed: Failure) => void) {
  const { me, refresh } = useSession();
  return (key: string, value: string) => {
    saveUserSetting(me.id, key, value).then(refresh, (error: unknown) => onFailed(failure(error)));
  };
}

function Appearance({ onReplay }: { onReplay: () => void }) {
  const { avatar } = useSession();
  const { mobile } = useNavigation();
  const savedName = useOwnSetting('assistant.name');
  const [face, setFace] = useState(avatar);
  const [name, setName] = useState(savedName);
  const [failed, setFailed] = useState<Failure | null>(null);
  // Whichever save fails, the face and the name shown are the saved ones again.
  const save = useSave((failure) => {
    setFace(avatar);
    setName(savedName);
    setFailed(failure);
  });
  // What is saved comes back with the reference data: the shown values follow it.
  useEffect(() => setFace(avatar), [avatar]);
  useEffect(() => setName(savedName), [savedName]);

  const pickFace = (picked: string) => {
    if (picked === face) return;
    setFailed(null);
    setFace(picked);
    save('assistant.avatar', picked);
  };
  const commitName = (typed: string) => {
    const trimmed = typed.trim();
    if (trimmed === savedName) return;
    setFailed(null);
    save('assistant.name', trimmed);
  };
  const shownName = name.trim() || DEFAULT_NAME;

  return (
    <>
      {failed && <Alert>{failed.message}</Alert>}
      <Section label="Son apparence" gap={18}>
        {mobile ? (
          <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 18 }}>
            <FaceImage face={face} size={104} name={shownName} />
            <FacePicker value={face} onChange={pickFace} size={84} columns={3} />
          </div>
        ) : (
          <FaceGrid value={face} onChange={pickFace} size={96} columns={7} gap={18} />
        )}
      </Section>
      <Section label="Son nom">
        <div style={{ display: 'flex', flexDirection: mobile ? 'column' : 'row', gap: 24, alignItems: mobile ? 'stretch' : 'flex-start' }}>
          <TextField label="Nom" name="kelvo-assistant-label" value={name} onChange={(event) => setName(event.target.value)} onCommit={commitName} style={{ flex: 1, minWidth: 0 }} />
          <AssistantPreview assistantName={shownName} avatar={face} />
        </div>
      </Section>
      <span>
        <button type="button" className="ds-link-button" onClick={onReplay} style={{ border: 0, padding: 0, background: 'transparent', font: 'inherit', fontSize: textSize('sm'), fontWeight: 600, color: 'var(--text-link)', cursor: 'pointer' }}>
          Revoir la présentation du premier jour
        </button>
      </span>
      <Evaluation />
    </>
  );
}

/** The person's reviews, read again whenever the review sheet closes (it may have saved one). */
function Evaluation() {
  const { me, assistantName, review, set } = useApp();
  const reviews = useLoad(() => assistantReviews(me.id), [me.id]);
  const sheetWasOpen = useRef(review);
  useEffect(() => {
    if (sheetWasOpen.current && !review) reviews.reload();
    sheetWasOpen.current = review;
  }, [review, reviews.reload]);
  const openSheet = () => set({ review: true });
  const titleId = useId();

  let body: ReactNode = null;
  if (reviews.failed) body = <Alert onRetry={reviews.reload}>{reviews.failed.message}</Alert>;
  else if (reviews.data && reviews.data.length === 0) {
    body = (
      <Section label="Pas encore de note">
        <Paragraph>{`Vous n’avez pas encore noté ${assistantName}. Il vous le proposera à la fin du mois — ou lancez-la maintenant.`}</Paragraph>
        <span>
          <Button size="sm" onClick={openSheet}>
            Noter mon assistant
          </Button>
        </span>
      </Section>
    );
  } else if (reviews.data) {
    body = (
      <>
        <Section label="La note dans le temps" meta={<Text size="xs" tone="tertiary">sur 5</Text>}>
          <ReviewChart reviews={reviews.data} />
        </Section>
        <LastReview review={reviews.data.at(-1)!} onRedo={openSheet} />
      </>
    );
  }
  return (
    <section aria-labelledby={titleId} className="ds-column ds-gap-14">
      <h2 id={titleId} style={{ margin: 0, fontSize: textSize('xl'), fontWeight: 600 }}>
        Son évaluation
      </h2>
      <Paragraph>Votre note globale, mois après mois. Elle ne remonte qu’à l’équipe technique — jamais à votre hiérarchie.</Paragraph>
      {body}
    </section>
  );
}

function AboutMe() {
  const saved = useOwnSetting('user.context');
  const [text, setText] = useState(saved);
  const [editing, setEditing] = useState(false);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const { me, refresh } = useSession();
  const fieldId = useId();
  useEffect(() => {
    if (!editing) setText(saved);
  }, [saved, editing]);

  const cancel = () => {
    setText(saved);
    setFailed(null);
    setEditing(false);
  };
  const store = () => {
    setSaving(true);
    setFailed(null);
    saveUserSetting(me.id, 'user.context', text.trim()).then(
      () => {
        setEditing(false);
        refresh();
      },
      (error: unknown) => setFailed(failure(error)),
    ).finally(() => setSaving(false));
  };

  return (
    <Section label="Ce qu’il sait de vous" action={editing ? undefined : 'Modifier'} onAction={() => setEditing(true)}>
      <label htmlFor={fieldId} style={{ fontSize: textSize('sm'), fontWeight: 600 }}>
        À votre sujet
      </label>
      <textarea
        id={fieldId}
        className="ds-input"
        value={text}
        readOnly={!editing}
        maxLength={CONTEXT_MAX}
        placeholder="Votre métier, vos dossiers du moment, la façon dont vous aimez qu’on vous réponde…"
        onChange={(event) => setText(event.target.value.slice(0, CONTEXT_MAX))}
        style={{
          minHeight: 198,
          resize: 'vertical',
          padding: '12px 14px',
          borderRadius: 'var(--radius-sm)',
          border: '1px solid var(--border-strong)',
          background: editing ? 'var(--surface-card)' : 'var(--surface-sunken)',
          fontFamily: 'var(--font-sans)',
          fontSize: textSize('md'),
          lineHeight: 1.5,
        }}
      />
      <div style={{ display: 'flex', alignItems: 'baseline', gap: 12 }}>
        <Paragraph style={{ flex: 1 }}>Ces lignes accompagnent chacune de vos demandes. Court et utile vaut mieux que long.</Paragraph>
        {editing && <span style={{ fontSize: textSize('xs'), color: 'var(--text-tertiary)', fontVariantNumeric: 'tabular-nums' }}>{`${text.length} / ${CONTEXT_MAX}`}</span>}
      </div>
      {failed && <Alert>{failed.message}</Alert>}
      {editing && (
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 10 }}>
          <Button variant="plain" size="sm" onClick={cancel}>
            Annuler
          </Button>
          <Button size="sm" disabled={saving} onClick={store}>
            Enregistrer
          </Button>
        </div>
      )}
    </Section>
  );
}

export interface SettingsPageProps {
  /** Plays the first-day presentation again. */
  onReplay: () => void;
}

/** The personal tools tab, shown under "Ses outils". */
const PersonalTools = lazy(() => import('../tools/PersonalTools').then((module) => ({ default: module.PersonalTools })));

export default function SettingsPage({ onReplay }: SettingsPageProps) {
  const { route, mobile } = useNavigation();
  const section: SettingsSection = route.screen === 'outils' ? 'tools' : route.key === 'context' ? 'context' : 'appearance';
  const toolPageOpen = section === 'tools' && Boolean(route.key);
  return (
    <Page gap={26} composer={!mobile} padding={mobile ? '6px 16px 24px' : undefined}>
      {!mobile && !toolPageOpen && <PageHeader title={TITLES[section]} />}
      {section === 'appearance' && <Appearance onReplay={onReplay} />}
      {section === 'context' && <AboutMe />}
      {section === 'tools' && (
        <Suspense fallback={null}>
          <PersonalTools />
        </Suspense>
      )}
    </Page>
  );
}
