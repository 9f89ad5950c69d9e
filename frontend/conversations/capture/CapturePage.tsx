// The screen a browser extension opens with a captured page: it turns the capture into a note and a
// conversation, then opens the conversation; on failure the capture stays in the extension for a retry.
import { useCallback, useEffect, useState } from 'react';
import FileDown from 'lucide-react/icons/file-down';
import { failure, type Failure } from '../../core/api';
import { useSession, useNavigation } from '../../core/app';
import { personalSpaceCode } from '../../core/rules';
import { Alert, Button, Heading, Icon, registerIcons, Text } from '../../frame/kit';
import { captureOnce } from './capture';

registerIcons({ FileDown });

export interface CapturePageProps {
  captureKey: string;
}

export default function CapturePage({ captureKey }: CapturePageProps) {
  const { reference, me } = useSession();
  const { goRoot } = useNavigation();
  const [failed, setFailed] = useState<Failure | null>(null);
  const [attempt, setAttempt] = useState(0);
  const workspace = personalSpaceCode(reference, me.id) ?? null;

  useEffect(() => {
    let live = true;
    setFailed(null);
    captureOnce(captureKey, { workspace }).then(
      (key) => live && goRoot({ screen: 'conv', key }),
      (error: unknown) => live && setFailed(failure(error)),
    );
    return () => {
      live = false;
    };
    // A new attempt is asked by "Réessayer"; the workspace is read when it starts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [captureKey, attempt]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  return (
    <div style={{ display: 'flex', justifyContent: 'center', width: '100%', boxSizing: 'border-box', padding: '96px 24px' }}>
      <div style={{ width: 440, maxWidth: '100%', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 16, textAlign: 'center' }}>
        <Icon name={failed ? 'triangle-alert' : 'file-down'} size={32} tile tileSize={72} />
        {failed ? (
          <>
            <Heading level={1} size="4xl">La capture n’a pas été ajoutée</Heading>
            <Text as="p" tone="secondary">La capture reste disponible quelques minutes dans l’extension.</Text>
            <Alert style={{ alignSelf: 'stretch', textAlign: 'left' }}>{failed.message}</Alert>
            <Button variant="primary" onClick={retry}>
              Réessayer
            </Button>
          </>
        ) : (
          <>
            <Heading level={1} size="4xl">Ajout de la capture…</Heading>
            <Text as="p" tone="secondary">Kelvo prépare la note et ouvre votre conversation.</Text>
            <span className="ds-run-spinner" role="status" aria-label="Ajout en cours" style={{ display: 'inline-flex' }}>
              <Icon name="loader-circle" size={22} color="var(--accent)" />
            </span>
          </>
        )}
      </div>
    </div>
  );
}
