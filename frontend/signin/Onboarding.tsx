// First-run screens: the assistant introduces itself, the person chooses its face and name, and consents
// to the AI services it relies on. The application root decides when each step shows and where choices go.
import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { useNarrow } from '../core/app';
import { AssistantTag, Button, FACE_IDS, FaceImage, TextField, type FaceId } from '../frame/kit';
import { keepOnboardingAvatar, keepOnboardingName, loadOnboardingChoice } from '../core/signin';
import { PRIVACY_URL } from '../core/settings';
import './onboarding.css';

export const DEFAULT_FACE: FaceId = 'avatar-07';
/** The assistant's name before the person chooses one. */
export const DEFAULT_ASSISTANT_NAME = 'Kelvo';
const MASCOT = '/mascot/mascot-standing.webp';
const MASCOT_SIZE = 176;
const STEP_FACE_SIZE = 76;
const FACE_GAP = 28;
const FACE_COLUMN = 340;
const FACE_COLUMN_GAP = 48;

/** The entrance of one block: fades in after its delay. */
function enter(delayMs: number): CSSProperties {
  return { animation: `obIn 0.34s cubic-bezier(.2,.8,.3,1) ${delayMs}ms both` };
}

/** A screen of its own in the page's frame: it fills the frame and scrolls by itself. */
const PAGE: CSSProperties = { flex: 1, minWidth: 0, overflowY: 'auto', boxSizing: 'border-box', background: 'var(--surface-page)' };
const TITLE: CSSProperties = { margin: 0, fontSize: 34, fontWeight: 700, letterSpacing: 'var(--tracking-title)', lineHeight: 'var(--leading-title)' };
const TEXT: CSSProperties = { margin: 0, fontSize: 17, lineHeight: 'var(--leading-normal)', color: 'var(--text-body, var(--text-primary))' };

function ChipButton({ children, onClick }: { children: ReactNode; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      style={{
        border: '1px solid var(--border-hairline)',
        background: 'var(--surface-control)',
        color: 'var(--text-secondary)',
        borderRadius: 'var(--radius-pill)',
        padding: '8px 16px',
        font: 'inherit',
        fontSize: 15,
        fontWeight: 600,
        cursor: 'pointer',
      }}
    >
      {children}
    </button>
  );
}

function TextButton({ children, onClick }: { children: ReactNode; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      style={{ border: 0, background: 'transparent', padding: '8px 4px', font: 'inherit', fontSize: 16, fontWeight: 600, color: 'var(--text-secondary)', cursor: 'pointer' }}
    >
      {children}
    </button>
  );
}

/** The width of the steps' column; the footer's actions end where the column does. */
const STEP_COLUMN = 820;
const CONSENT_COLUMN = 640;

/** Content with a footer of a left and a right action: centred on wide screens, a fixed bar when narrow. */
function StepLayout({ children, left, right, indent, column = STEP_COLUMN }: { children: ReactNode; left?: ReactNode; right: ReactNode; indent: number; column?: number }) {
  const narrow = useNarrow();
  const footer = (
    <div
      style={
        narrow
          ? {
              position: 'fixed',
              left: 0,
              right: 0,
              bottom: 0,
              display: 'flex',
              justifyContent: 'space-between',
              alignItems: 'center',
              gap: 12,
              padding: '12px 20px calc(12px + env(safe-area-inset-bottom))',
              borderTop: '1px solid var(--border-hairline)',
              background: 'var(--surface-page)',
            }
          : { display: 'flex', justifyContent: 'space-between', alignItems: 'center', gap: 12, marginTop: 40, paddingLeft: indent }
      }
    >
      <span>{left}</span>
      {right}
    </div>
  );
  return (
    <main
      style={
        narrow
          ? { ...PAGE, padding: '24px 20px 96px' }
          : { ...PAGE, display: 'flex', padding: 40 }
      }
    >
      <div style={{ width: '100%', maxWidth: column, margin: narrow ? '0 auto' : 'auto' }}>
        {children}
        {footer}
      </div>
    </main>
  );
}

function StepPortrait({ brand, avatar, delay }: { brand: boolean; avatar: string; delay: number }) {
  if (brand) return <img src={MASCOT} alt="" width={MASCOT_SIZE} height={MASCOT_SIZE} style={{ ...enter(delay), width: MASCOT_SIZE, height: MASCOT_SIZE, objectFit: 'contain', flex: 'none' }} />;
  return (
    <div style={{ ...enter(delay), width: MASCOT_SIZE, display: 'flex', justifyContent: 'center', flex: 'none' }}>
      <FaceImage face={avatar} size={STEP_FACE_SIZE} style={{ boxShadow: '0 0 0 3px var(--assistant-ring)' }} />
    </div>
  );
}

function StepColumns({ portrait, children }: { portrait: ReactNode; children: ReactNode }) {
  const narrow = useNarrow();
  return (
    <div style={{ display: 'flex', flexDirection: narrow ? 'column' : 'row', alignItems: narrow ? 'flex-start' : 'flex-start', gap: FACE_GAP }}>
      {portrait}
      <div style={{ display: 'flex', flexDirection: 'column', gap: 18, minWidth: 0 }}>{children}</div>
    </div>
  );
}

export interface OnboardingStepAProps {
  assistantName: string;
  avatar: string;
  brand?: boolean;
  onNext: () => void;
  onHaveAccount?: () => void;
}

const STRENGTHS = [
  'Je me souviens de vos décisions, de vos documents et de nos échanges — pas besoin de tout me réexpliquer à chaque fois.',
  'Je travaille sur vos propres documents et vos outils, pas seulement sur des connaissances générales.',
  'Je ne fais pas que répondre : je rédige, je classe, je retrouve, et je fais avancer le travail.',
];

export function OnboardingStepA({ assistantName, avatar, brand = false, onNext, onHaveAccount }: OnboardingStepAProps) {
  return (
    <StepLayout
      indent={MASCOT_SIZE + FACE_GAP}
      left={onHaveAccount && <TextButton onClick={onHaveAccount}>J’ai déjà un compte</TextButton>}
      right={<Button onClick={onNext}>Continuer</Button>}
    >
      <StepColumns portrait={<StepPortrait brand={brand} avatar={avatar} delay={80} />}>
        <p style={{ ...TEXT, ...enter(80), fontWeight: 600, color: 'var(--accent)' }}>{`Bonjour, je suis ${assistantName}.`}</p>
        <h1 style={{ ...TITLE, ...enter(420) }}>Je travaille avec vous</h1>
        <p style={{ ...TEXT, ...enter(760) }}>Parlez-moi comme à votre bras droit, en langage courant. Voici ce qui me distingue :</p>
        <ul style={{ ...enter(1060), listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 12 }}>
          {STRENGTHS.map((line) => (
            <li key={line} style={{ ...TEXT, display: 'flex', gap: 10 }}>
              <span aria-hidden="true" style={{ color: 'var(--accent)', fontWeight: 700 }}>
                ✓
              </span>
              <span>{line}</span>
            </li>
          ))}
        </ul>
      </StepColumns>
    </StepLayout>
  );
}

export interface OnboardingStepBProps {
  avatar: string;
  brand?: boolean;
  onPrev: () => void;
  onNext: () => void;
}

export function OnboardingStepB({ avatar, brand = false, onPrev, onNext }: OnboardingStepBProps) {
  return (
    <StepLayout indent={MASCOT_SIZE + FACE_GAP} left={<ChipButton onClick={onPrev}>Précédent</ChipButton>} right={<Button onClick={onNext}>Continuer</Button>}>
      <StepColumns portrait={<StepPortrait brand={brand} avatar={avatar} delay={80} />}>
        <h1 style={{ ...TITLE, ...enter(80) }}>Ce qui reste à vous, ce qui va à l’entreprise</h1>
        <p style={{ ...TEXT, ...enter(380) }}>Vos conversations naissent personnelles : personne d’autre ne les lit tant que vous ne les rangez pas ailleurs.</p>
        <p style={{ ...TEXT, ...enter(700) }}>
          Vous choisissez les notes, les fichiers et les décisions à partager avec l’entreprise. Ce qui est partagé, je m’en souviens pour vous aider plus tard.
        </p>
        <p style={{ ...TEXT, ...enter(880) }}>Vos données restent dans votre entreprise et ne servent jamais à entraîner un modèle.</p>
        <p style={{ ...TEXT, ...enter(1060), fontWeight: 700 }}>Je ne vois jamais plus que ce que vous avez le droit de voir.</p>
      </StepColumns>
    </StepLayout>
  );
}

export interface FacePickerProps {
  value: string;
  onChange: (face: FaceId) => void;
  size?: number;
  columns?: number;
  gap?: number;
}

/** The faces other than the current one; a picked face swaps places with the current one. */
export function FacePicker({ value, onChange, size = 84, columns = 3, gap = 16 }: FacePickerProps) {
  const [slots, setSlots] = useState<FaceId[]>(() => FACE_IDS.filter((face) => face !== value));

  // A face chosen elsewhere takes its slot from the face that is no longer current.
  useEffect(() => {
    setSlots((current) => {
      if (!current.includes(value as FaceId)) return current;
      const freed = FACE_IDS.find((face) => face !== value && !current.includes(face));
      return freed ? current.map((face) => (face === value ? freed : face)) : current;
    });
  }, [value]);

  return (
    <div role="group" aria-label="Autres visages" style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, ${size}px)`, gap }}>
      {slots.map((face, index) => (
        <FaceImage
          key={face}
          face={face}
          size={size}
          label={`Choisir le visage ${FACE_IDS.indexOf(face) + 1}`}
          onClick={() => {
            const previous = value as FaceId;
            setSlots((current) => current.map((slot, at) => (at === index ? previous : slot)));
            onChange(face);
          }}
        />
      ))}
    </div>
  );
}

export interface OnboardingStepFaceProps {
  assistantName: string;
  avatar: string;
  onName: (name: string) => void;
  onAvatar: (face: FaceId) => void;
  onPrev: () => void;
  onDone: () => void;
}

export function OnboardingStepFace({ assistantName, avatar, onName, onAvatar, onPrev, onDone }: OnboardingStepFaceProps) {
  const narrow = useNarrow();
  const [name, setName] = useState(assistantName);
  const shown = name.trim() || 'l’assistant';
  // An emptied field keeps the name it had: no assistant goes without one.
  const commit = (text: string) => {
    if (text.trim()) onName(text.trim());
  };
  return (
    <StepLayout
      indent={FACE_COLUMN + FACE_COLUMN_GAP}
      left={<ChipButton onClick={onPrev}>Précédent</ChipButton>}
      right={
        <Button
          onClick={() => {
            commit(name);
            onDone();
          }}
        >
          C’est parti
        </Button>
      }
    >
      <div style={{ display: 'flex', flexDirection: narrow ? 'column' : 'row', gap: FACE_COLUMN_GAP, alignItems: narrow ? 'center' : 'flex-start' }}>
        <div style={{ width: narrow ? undefined : FACE_COLUMN, display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 24, flex: 'none' }}>
          <FaceImage face={avatar} size={narrow ? 120 : 180} name={shown} style={{ boxShadow: '0 0 0 3px var(--assistant-ring)' }} />
          <FacePicker value={avatar} onChange={onAvatar} size={narrow ? 72 : 84} />
        </div>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 18, minWidth: 0, flex: 1 }}>
          <h1 style={TITLE}>{`Voici ${shown}.`}</h1>
          <p style={TEXT}>Choisissez son apparence, donnez-lui un nom. Vous les retrouverez sur tout ce qui est écrit pour vous.</p>
          <TextField
            label="Son nom"
            name="kelvo-assistant-label"
            value={name}
            onChange={(event) => setName(event.target.value)}
            onCommit={commit}
            hint="C’est le vôtre : vos collègues nomment le leur comme ils veulent."
          />
        </div>
      </div>
    </StepLayout>
  );
}

/** How the chosen name and face show in the application. */
export function AssistantPreview({ assistantName, avatar }: { assistantName: string; avatar: string }) {
  return (
    <section
      aria-label="Ce que ça donne"
      style={{
        maxWidth: 460,
        display: 'flex',
        flexDirection: 'column',
        gap: 12,
        padding: 18,
        borderRadius: 'var(--radius-lg)',
        border: '1px solid var(--border-hairline)',
        background: 'var(--surface-card)',
      }}
    >
      <span style={{ fontSize: 13, fontWeight: 600, color: 'var(--text-secondary)' }}>Ce que ça donne</span>
      <span>
        <AssistantTag face={avatar} faceSize={22} name={assistantName} label={`Proposé par ${assistantName}`} />
      </span>
      <span>
        <AssistantTag face={avatar} faceSize={18} size="sm" tone="plain" name={assistantName} label={`${assistantName} a rédigé une note`} />
      </span>
      <span style={{ fontSize: 14, color: 'var(--text-secondary)' }}>{`« Écrivez à ${assistantName}, ou dictez… » dans le champ de saisie.`}</span>
    </section>
  );
}

const NBSP = '\u00a0';

export function AiConsentPage({ onAccepted }: { onAccepted: () => void }) {
  const [refused, setRefused] = useState(false);

  // Enter refuses: nobody agrees by pressing a key without reading.
  useEffect(() => {
    if (refused) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Enter' || event.defaultPrevented) return;
      if (event.target instanceof HTMLElement && event.target.closest('button, a')) return;
      event.preventDefault();
      setRefused(true);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [refused]);

  if (refused) {
    return (
      <main style={{ ...PAGE, display: 'flex', padding: 40 }}>
        <div style={{ maxWidth: 520, margin: 'auto', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 16, textAlign: 'center' }}>
          <h1 style={TITLE}>Kelvo a besoin de votre accord</h1>
          <p style={TEXT}>{`Toute l’application repose sur l’assistante${NBSP}: sans les services d’IA, elle ne peut pas fonctionner.`}</p>
          <p style={TEXT}>Vous pouvez revenir sur votre choix à tout moment.</p>
          <Button onClick={() => setRefused(false)}>Revoir et accepter</Button>
        </div>
      </main>
    );
  }

  const heading: CSSProperties = { margin: 0, fontSize: 15, fontWeight: 700, textTransform: 'none', color: 'var(--text-secondary)' };
  const list: CSSProperties = { ...TEXT, margin: 0, paddingLeft: 22, display: 'flex', flexDirection: 'column', gap: 6 };
  return (
    <StepLayout indent={0} column={CONSENT_COLUMN} left={<TextButton onClick={() => setRefused(true)}>Refuser</TextButton>} right={<Button onClick={onAccepted}>Accepter et continuer</Button>}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 20 }}>
        <h1 style={TITLE}>Votre assistante s’appuie sur des services d’IA</h1>
        <p style={TEXT}>{`Pour vous répondre, Kelvo transmet à des fournisseurs d’intelligence artificielle${NBSP}:`}</p>
        <h2 style={heading}>Ce qui est envoyé</h2>
        <ul style={list}>
          <li>vos messages et vos dictées ;</li>
          <li>les documents et photos que vous ajoutez ;</li>
          <li>les extraits de vos documents utiles à la réponse.</li>
        </ul>
        <h2 style={heading}>À qui</h2>
        <ul style={list}>
          <li>
            <strong>Scaleway</strong> (France) — fait fonctionner l’assistante
          </li>
          <li>
            <strong>Mistral AI</strong> (France) — lit les documents scannés et les photos
          </li>
          <li>
            {`selon la configuration choisie par votre entreprise${NBSP}: `}
            <strong>OpenAI</strong>, <strong>Anthropic</strong>, <strong>Google</strong> (Gemini), <strong>Exa</strong> (recherche sur le web)
          </li>
        </ul>
        <p style={TEXT}>Ces fournisseurs traitent vos données uniquement pour vous répondre, pour le compte de votre entreprise.</p>
        <p style={{ ...TEXT, display: 'flex', gap: 16, flexWrap: 'wrap', fontSize: 15 }}>
          <a href={PRIVACY_URL} target="_blank" rel="noopener noreferrer" style={{ fontWeight: 600, color: 'var(--text-link, var(--accent))' }}>
            Lire la politique de confidentialité
          </a>
          <span style={{ color: 'var(--text-tertiary)' }}>Version du 14 octobre 2026</span>
        </p>
      </div>
    </StepLayout>
  );
}

export type OnboardingStep = 'A' | 'B' | 'face' | 'ai';

/**
 * The first run of a new device, before sign-in: A → B → face → consent (A → consent for people who already
 * have an account). The choices wait in browser storage until the first signed-in start writes them.
 */
export function OnboardingBeforeSignIn({ initialStep = 'A', onDone }: { initialStep?: OnboardingStep; onDone: () => void }) {
  const [step, setStep] = useState<OnboardingStep>(initialStep);
  const [choice, setChoice] = useState(loadOnboardingChoice);
  const name = choice.name ?? DEFAULT_ASSISTANT_NAME;
  const avatar = choice.avatar ?? DEFAULT_FACE;
  switch (step) {
    case 'A':
      return <OnboardingStepA brand assistantName={name} avatar={avatar} onNext={() => setStep('B')} onHaveAccount={() => setStep('ai')} />;
    case 'B':
      return <OnboardingStepB brand avatar={avatar} onPrev={() => setStep('A')} onNext={() => setStep('face')} />;
    case 'face':
      return (
        <OnboardingStepFace
          assistantName={name}
          avatar={avatar}
          onName={(chosen) => {
            // The default name is no choice: it also undoes a name kept earlier.
            keepOnboardingName(chosen === DEFAULT_ASSISTANT_NAME ? '' : chosen);
            setChoice(loadOnboardingChoice());
          }}
          onAvatar={(face) => {
            keepOnboardingAvatar(face);
            setChoice(loadOnboardingChoice());
          }}
          onPrev={() => setStep('B')}
          onDone={() => setStep('ai')}
        />
      );
    case 'ai':
      return <AiConsentPage onAccepted={onDone} />;
  }
}
