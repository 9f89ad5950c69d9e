// A document page that could not be (re)loaded.
import type { Failure } from '../../core/api';
import { Alert } from '../../frame/kit';

/**
 * The failure in place of the page while nothing was shown yet; once the page is on screen (perhaps being
 * edited), above it, and the page stays.
 */
export function LoadFailure({ failed, reload, shown }: { failed: Failure; reload: () => void; shown: boolean }) {
  return (
    <div className={shown ? 'no-print' : undefined} style={shown ? { padding: '12px 20px 0' } : { padding: 32 }}>
      <Alert onRetry={failed.retry ? reload : undefined}>{failed.message}</Alert>
    </div>
  );
}
