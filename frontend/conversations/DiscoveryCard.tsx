// The discovery card for new accounts: a guided first conversation, and questions to start with.
import { useApp } from '../core/app';
import { Button, FaceImage, Heading, Text, textSize } from '../frame/kit';
import { focusComposer } from '../documents/discussion';

export const SUGGESTED_PROMPTS = [
  'Qu’est-ce qui mérite mon attention aujourd’hui ?',
  'Résume ce qui a changé depuis ma dernière visite.',
  'Montre-moi les sujets qui semblent bloqués.',
  'Retrouve ce que nous savons sur un client, un projet ou une décision.',
] as const;

export function DiscoveryCard({ mobile, onStart }: { mobile: boolean; onStart: () => void }) {
  const app = useApp();
  const name = app.assistantName;
  const steps = [`Ce que ${name} connaît déjà`, 'Ce qu’elle peut faire pour vous', 'Votre première demande ensemble'];
  return (
    <div className="ds-column ds-gap-16">
      <div
        className="ds-hover"
        onClick={onStart}
        style={{
          display: 'flex',
          flexDirection: mobile ? 'column' : 'row',
          gap: 24,
          padding: mobile ? 20 : 28,
          borderRadius: 'var(--radius-lg)',
          background: 'var(--surface-card)',
          boxShadow: 'var(--shadow-card)',
          cursor: 'pointer',
        }}
      >
        <div style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 12, alignItems: 'flex-start' }}>
          <FaceImage face={app.avatar} size={44} style={{ boxShadow: '0 0 0 3px var(--accent-tonal)', borderRadius: '50%' }} />
          <Heading level={2} size="3xl">Découvrez votre assistant en quelques minutes</Heading>
          <Text as="p" size="md" tone="secondary" leading="relaxed">
            {name} vous accompagne dans une découverte personnalisée de votre assistant. Elle s’appuie sur votre contexte pour vous montrer des
            exemples utiles, répondre à vos questions et adapter le parcours au fil de la conversation.
          </Text>
          <Button
            onClick={(event) => {
              // The card hears the same click; the start is its alone.
              event.stopPropagation();
              onStart();
            }}
          >
            Démarrer le parcours
          </Button>
        </div>
        <div style={{ flex: mobile ? undefined : '0 0 240px', display: 'flex', flexDirection: 'column', gap: 10 }}>
          <Text as="div" size="xs" tone="secondary" weight="bold">Votre parcours</Text>
          <ol style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 10 }}>
            {steps.map((step, index) => (
              <li key={step} style={{ display: 'flex', alignItems: 'center', gap: 10, fontSize: textSize('sm') }}>
                <span style={{ display: 'grid', placeItems: 'center', width: 24, height: 24, flex: 'none', borderRadius: '50%', background: 'var(--accent-tonal)', color: 'var(--accent-tonal-text)', fontSize: textSize('2xs'), fontWeight: 700 }}>
                  {index + 1}
                </span>
                {step}
              </li>
            ))}
          </ol>
        </div>
      </div>
      <div className="ds-column ds-gap-8">
        <Text as="div" size="xs" tone="secondary" weight="semibold">Ou posez directement une question</Text>
        <div className="ds-wrap ds-gap-8">
          {SUGGESTED_PROMPTS.map((prompt) => (
            <Button key={prompt} variant="plain" size="sm" onClick={() => focusComposer(app.set, prompt)}>
              {prompt}
            </Button>
          ))}
        </div>
      </div>
    </div>
  );
}
