// The short "Préparation…" then check mark that a download shows beside its button.
import { useCallback, useEffect, useState } from 'react';
import { Icon } from '../../frame/kit';

export type DownloadPhase = 'idle' | 'pending' | 'success' | 'leaving';

export const SUCCESS_MS = 1600;
export const LEAVING_MS = 240;

/** Runs a download while showing its phase; a failure goes back to idle and reaches the caller. */
export function useDownloadFeedback(): { phase: DownloadPhase; run: (download: () => Promise<void> | void) => Promise<void> } {
  const [phase, setPhase] = useState<DownloadPhase>('idle');
  useEffect(() => {
    if (phase !== 'success' && phase !== 'leaving') return;
    const timer = setTimeout(() => setPhase(phase === 'success' ? 'leaving' : 'idle'), phase === 'success' ? SUCCESS_MS : LEAVING_MS);
    return () => clearTimeout(timer);
  }, [phase]);
  const run = useCallback(async (download: () => Promise<void> | void) => {
    setPhase('pending');
    try {
      await download();
      setPhase('success');
    } catch (error) {
      setPhase('idle');
      throw error;
    }
  }, []);
  return { phase, run };
}

export function DownloadFeedback({ phase, label }: { phase: DownloadPhase; label: string }) {
  if (phase === 'idle') return null;
  const className = ['download-feedback', phase === 'pending' && 'download-feedback-pending', phase === 'leaving' && 'download-feedback-out']
    .filter(Boolean)
    .join(' ');
  return (
    <span role="status" className={className} style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
      {phase === 'pending' ? (
        <span className="download-feedback-spin" style={{ display: 'inline-flex' }}>
          <Icon name="loader-circle" size={13} strokeWidth={2.4} />
        </span>
      ) : (
        <Icon name="check" size={13} strokeWidth={2.6} />
      )}
      {phase === 'pending' ? 'Préparation…' : label}
    </span>
  );
}
