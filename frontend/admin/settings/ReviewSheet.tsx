// The monthly review: four ratings and a wish for the month before, then that month in figures. The answers go
// to the service's technical team only.
import { useId, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import FilePlus from 'lucide-react/icons/file-plus';
import TrendingUp from 'lucide-react/icons/trending-up';
import { failure, type Failure } from '../../core/api';
import { useApp } from '../../core/app';
import { assistantRecap, saveAssistantReview, type AssistantRecap } from '../../core/data/admin';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  Button,
  FaceImage,
  Icon,
  IconButton,
  registerIcons,
  Text,
  textSize,
  useModalFocus,
} from '../../frame/kit';
import {
  PROGRESS_LABELS,
  PROGRESS_MARKS,
  RATING_MARKS,
  RECAP_METRICS,
  REVIEW_QUESTIONS,
  SCALE_COLORS,
  shortMonth,
  trend,
  withName,
  type RatingKey,
  type ReviewQuestion,
  type Trend,
} from './review';
import { reviewMonth, snoozeReview } from './reviewDue';

registerIcons({ FilePlus, TrendingUp });

export const WISH_PLACEHOLDER = 'Ex. relancer les devis sans réponse, préparer mes comptes rendus de rendez-vous, trier les factures du mois…';

type Answers = Partial<Record<RatingKey, number>>;

function EyebrowLine({ icon, children }: { icon: string; children: ReactNode }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 7, fontSize: textSize('2xs'), fontWeight: 700, letterSpacing: 'var(--tracking-eyebrow)', textTransform: 'uppercase', color: 'var(--text-tertiary)' }}>
      <Icon name={icon} size={14} strokeWidth={2.2} />
      {children}
    </div>
  );
}

function ScaleQuestion({ question, text, value, onPick }: { question: ReviewQuestion; text: string; value: number | undefined; onPick: (rating: number) => void }) {
  const id = useId();
  const progress = question.key === 'progress';
  const marks = progress ? PROGRESS_MARKS : RATING_MARKS;
  return (
    <div role="group" aria-labelledby={id} className="ds-column ds-gap-12">
      <div id={id} style={{ fontSize: textSize('lg'), fontWeight: 600, lineHeight: 1.35 }}>
        {text}
      </div>
      <div style={{ maxWidth: 340, display: 'flex', flexDirection: 'column', gap: 6 }}>
        <div style={{ display: 'flex', justifyContent: 'space-between' }}>
          {marks.map((mark, index) => {
            const rating = index + 1;
            const chosen = value === rating;
            const colors = SCALE_COLORS[index]!;
            return (
              <button
                key={mark}
                type="button"
                aria-pressed={chosen}
                aria-label={progress ? PROGRESS_LABELS[index] : mark}
                onClick={() => onPick(rating)}
                style={{
                  width: 52,
                  height: 52,
                  borderRadius: '50%',
                  border: 0,
                  cursor: 'pointer',
                  fontFamily: 'var(--font-sans)',
                  fontSize: chosen ? 21 : 17,
                  fontWeight: chosen ? 700 : 600,
                  background: chosen ? colors.selected : colors.background,
                  color: chosen ? 'var(--text-on-accent)' : colors.text,
                  transform: chosen ? 'scale(1.14)' : undefined,
                  boxShadow: chosen ? `0 0 0 3px var(--surface-card), 0 0 0 5px ${colors.selected}` : undefined,
                  transition: 'transform var(--dur-fast, .12s) var(--ease-out, ease-out)',
                }}
              >
                {mark}
              </button>
            );
          })}
        </div>
        <div aria-hidden style={{ display: 'flex', justifyContent: 'space-between', fontSize: textSize('2xs'), color: 'var(--text-tertiary)' }}>
          <span>{question.low}</span>
          <span>{question.high}</span>
        </div>
      </div>
    </div>
  );
}

const CHIP_TONES: Record<Trend['direction'], CSSProperties> = {
  up: { background: 'var(--green-100)', color: 'var(--green-700)' },
  down: { background: 'var(--red-100)', color: 'var(--red-700)' },
  flat: { background: 'var(--surface-sunken)', color: 'var(--text-secondary)' },
};
const CHIP_GLYPHS: Record<Trend['direction'], string> = { up: '▲ ', down: '▼ ', flat: '' };

export function TrendChip({ value, previous }: { value: number; previous: number }) {
  const shown = trend(value, previous);
  return (
    <span data-trend={shown.direction} style={{ alignSelf: 'flex-start', padding: '2px 8px', borderRadius: 'var(--radius-pill)', fontSize: textSize('2xs'), fontWeight: 700, ...CHIP_TONES[shown.direction] }}>
      {CHIP_GLYPHS[shown.direction]}
      {shown.text}
    </span>
  );
}

function RecapFigures({ recap, mobile }: { recap: AssistantRecap; mobile: boolean }) {
  return (
    <ul aria-label="Vos chiffres du mois" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'grid', gridTemplateColumns: mobile ? '1fr' : '1fr 1fr', gap: 12 }}>
      {RECAP_METRICS.map((metric) => (
        <li key={metric.key} style={{ display: 'flex', flexDirection: 'column', gap: 8, padding: 16, borderRadius: 'var(--radius-md)', border: '1px solid var(--border-hairline)' }}>
          <span style={{ width: 46, height: 46, borderRadius: '50%', background: metric.color, color: 'var(--text-on-accent)', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
            <Icon name={metric.icon} size={22} strokeWidth={2} />
          </span>
          <strong style={{ fontSize: 30, fontWeight: 700, lineHeight: 1.1 }}>{recap[metric.key]}</strong>
          <TrendChip value={recap[metric.key]} previous={recap[`${metric.key}_prev`]} />
          <Text size="sm" tone="secondary">{metric.caption}</Text>
        </li>
      ))}
    </ul>
  );
}

function Recap({ month, monthName, assistantName, mobile }: { month: string; monthName: string; assistantName: string; mobile: boolean }) {
  const recap = useLoad(() => assistantRecap(month), [month]);
  return (
    <>
      <EyebrowLine icon="sparkles">{`${monthName} · ${assistantName} en chiffres`}</EyebrowLine>
      <h3 style={{ margin: 0, fontSize: textSize('4xl'), fontWeight: 700, letterSpacing: 'var(--tracking-heading)' }}>{`Voici votre mois avec ${assistantName}.`}</h3>
      {recap.failed ? (
        <Alert onRetry={recap.reload}>{recap.failed.message}</Alert>
      ) : recap.loading || !recap.data ? (
        <p role="status" style={{ margin: 0, color: 'var(--text-secondary)' }}>
          On rassemble vos chiffres…
        </p>
      ) : (
        <RecapFigures recap={recap.data} mobile={mobile} />
      )}
    </>
  );
}

export default function ReviewSheet() {
  const { me, assistantName, avatar, mobile, set } = useApp();
  const [month] = useState(() => reviewMonth());
  const monthName = shortMonth(month);
  const [step, setStep] = useState<'rating' | 'recap'>('rating');
  const [answers, setAnswers] = useState<Answers>({});
  const [wish, setWish] = useState('');
  const [sending, setSending] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const titleId = useId();
  const wishId = useId();
  const dialogRef = useRef<HTMLDivElement>(null);

  const close = () => set({ review: false });
  const later = () => {
    snoozeReview();
    close();
  };
  const dismiss = step === 'rating' ? later : close;
  useModalFocus(dialogRef, dismiss);

  const complete = REVIEW_QUESTIONS.every((question) => answers[question.key] !== undefined);
  const send = () => {
    if (!complete || sending) return;
    setSending(true);
    setFailed(null);
    const trimmed = wish.trim();
    saveAssistantReview(me.id, {
      month,
      useful: answers.useful!,
      accurate: answers.accurate!,
      trust: answers.trust!,
      progress: answers.progress!,
      wish: trimmed || null,
    }).then(
      () => setStep('recap'),
      (error: unknown) => setFailed(failure(error)),
    ).finally(() => setSending(false));
  };

  const question = (item: ReviewQuestion) => (
    <ScaleQuestion
      key={item.key}
      question={item}
      text={withName(item.question, assistantName)}
      value={answers[item.key]}
      onPick={(rating) => setAnswers((current) => ({ ...current, [item.key]: rating }))}
    />
  );

  return (
    <div style={{ position: 'fixed', inset: 0, zIndex: 100, background: 'var(--surface-overlay)', display: 'flex', alignItems: 'center', justifyContent: 'center', padding: mobile ? 0 : 24 }}>
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className="ds-modal"
        style={{
          width: '100%',
          maxWidth: mobile ? undefined : 524,
          height: mobile ? '100%' : undefined,
          maxHeight: mobile ? '100%' : '86vh',
          display: 'flex',
          flexDirection: 'column',
          background: 'var(--surface-card)',
          borderRadius: mobile ? 0 : 'var(--radius-lg)',
          boxShadow: 'var(--shadow-float)',
          outline: 'none',
        }}
      >
        <header style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '14px 16px 10px 22px' }}>
          <FaceImage face={avatar} size={30} />
          <h2 id={titleId} style={{ margin: 0, flex: 1, fontSize: textSize('lg'), fontWeight: 700 }}>{`Bilan · ${monthName}`}</h2>
          <IconButton label="Fermer" onClick={dismiss} size={36}>
            <Icon name="x" size={20} />
          </IconButton>
        </header>
        <div style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: '8px 22px 20px', display: 'flex', flexDirection: 'column', gap: 22 }}>
          {step === 'rating' ? (
            <>
              <EyebrowLine icon="clock">{`En ${monthName}`}</EyebrowLine>
              {REVIEW_QUESTIONS.filter((item) => item.key !== 'progress').map(question)}
              <EyebrowLine icon="trending-up">Par rapport au mois d’avant</EyebrowLine>
              {REVIEW_QUESTIONS.filter((item) => item.key === 'progress').map(question)}
              <div style={{ display: 'flex', flexDirection: 'column', gap: 10, padding: 16, borderRadius: 'var(--radius-md)', background: 'var(--accent-soft)', color: 'var(--accent-tonal-text, var(--text-primary))' }}>
                <EyebrowLine icon="sparkles">Et pour la suite ?</EyebrowLine>
                <label htmlFor={wishId} style={{ fontSize: textSize('lg'), fontWeight: 600, color: 'var(--text-primary)' }}>
                  Qu’est-ce que vous aimeriez pouvoir lui confier bientôt ?
                </label>
                <textarea
                  id={wishId}
                  className="ds-input"
                  value={wish}
                  placeholder={WISH_PLACEHOLDER}
                  onChange={(event) => setWish(event.target.value)}
                  style={{ minHeight: 96, resize: 'vertical', padding: '10px 14px', borderRadius: 'var(--radius-sm)', border: '1px solid var(--border-strong)', background: 'var(--surface-card)', fontFamily: 'var(--font-sans)', fontSize: textSize('md'), lineHeight: 1.45 }}
                />
              </div>
              {failed && <Alert>{failed.message}</Alert>}
            </>
          ) : (
            <Recap month={month} monthName={monthName} assistantName={assistantName} mobile={mobile} />
          )}
        </div>
        <footer style={{ display: 'flex', justifyContent: 'flex-end', gap: 10, padding: '12px 22px 18px', borderTop: '1px solid var(--border-hairline)' }}>
          {step === 'rating' ? (
            <>
              <Button variant="plain" onClick={later}>
                Plus tard
              </Button>
              <Button disabled={!complete || sending} onClick={send}>
                {sending ? 'Envoi…' : 'Envoyer'}
              </Button>
            </>
          ) : (
            <Button onClick={close}>Terminé</Button>
          )}
        </footer>
      </div>
    </div>
  );
}
