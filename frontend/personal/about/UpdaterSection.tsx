// The mobile apps' "Version" section: which web bundle runs, what the update service offers, and a forced update.
import { useState } from 'react';
import { failure } from '../../core/api';
import { useLoad } from '../../frame/errors';
import { Alert, Button, Section, StatusPill, Text } from '../../frame/kit';
import { InfoRow } from './InfoRow';
import { availableVersion, currentVersion, statePill, updaterNote, type UpdaterBridge } from './updater';

export function UpdaterSection({ bridge }: { bridge: UpdaterBridge }) {
  const status = useLoad(async () => bridge.status(), [bridge]);
  const [forcing, setForcing] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const known = status.data;
  const pill = known ? statePill(known) : null;

  const force = async () => {
    setForcing(true);
    setProblem(null);
    try {
      const outcome = await bridge.force();
      if (outcome.applied) {
        window.location.reload();
        return;
      }
      setProblem(outcome.error ?? '');
      status.reload();
    } catch (error) {
      setProblem(failure(error).message);
    } finally {
      setForcing(false);
    }
  };

  const note = known ? updaterNote(known) : '';
  return (
    <Section label="Version" gap={8}>
      {status.failed && <Alert onRetry={status.reload}>{status.failed.message}</Alert>}
      <InfoRow label="Version de l’application" value={known?.native ?? '…'} />
      <InfoRow label="Version actuelle" value={(known && currentVersion(known)) ?? '…'} />
      <InfoRow label="Version disponible" value={(known && availableVersion(known)) ?? '…'} />
      <InfoRow label="État" value={pill ? <StatusPill phase={pill.phase}>{pill.label}</StatusPill> : '…'} />
      {note && <Text as="p" size="xs" tone="secondary">{note}</Text>}
      <Button variant="plain" disabled={forcing} onClick={() => void force()} style={{ alignSelf: 'flex-start' }}>
        {forcing ? 'Mise à jour…' : 'Forcer la mise à jour'}
      </Button>
      {problem !== null && <Text as="p" size="xs" tone="danger">Échec : {problem}</Text>}
    </Section>
  );
}
