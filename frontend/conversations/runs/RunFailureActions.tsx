// What a person can do under a turn that failed, was stopped, or whose stop is not confirmed.
import { Alert, Button, Paragraph } from '../../frame/kit';
import { retryTurn, stopTurn, type SessionRun } from '../../core/runs';

const SAFETY_STOP = 'Arrêt de sécurité';

export function RunFailureActions({ record }: { record: SessionRun }) {
  const turn = record.runs[record.runs.length - 1];
  if (!turn) return null;
  const ended = record.status === 'error' || record.status === 'cancelled';
  if (!ended && !turn.cancelFailed) return null;
  const cancelled = turn.status === 'cancelled';
  const safetyStop =
    cancelled && !turn.cancelRequested && turn.cancelReason?.startsWith(SAFETY_STOP) ? turn.cancelReason : null;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      {turn.cancelFailed && <Alert>{turn.cancelFailed.message}</Alert>}
      {safetyStop && <Alert>{safetyStop}</Alert>}
      <div>
        {ended ? (
          <Button variant="plain" size="sm" onClick={() => void retryTurn(record.sessionId)}>
            Relancer la demande
          </Button>
        ) : (
          <Button variant="plain" size="sm" onClick={() => void stopTurn(record.sessionId)}>
            Redemander l’arrêt
          </Button>
        )}
      </div>
      {cancelled && !safetyStop && (
        <Paragraph size="sm">
          Réponse arrêtée. Le texte reçu est conservé ; les actions déjà effectuées ne sont pas annulées.
        </Paragraph>
      )}
      {ended && (
        <Paragraph size="sm">Relancer envoie une nouvelle demande et peut répéter les actions déjà effectuées.</Paragraph>
      )}
    </div>
  );
}
