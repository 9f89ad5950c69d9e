// A save went through but the list read after it failed: what is shown may be out of date until a reread.
import { Alert, Button } from '../../frame/kit';

export const STALE_TEXT = 'Enregistré, mais l’état affiché est peut-être périmé : rechargez la page ou réessayez la lecture.';

export function StaleNotice({ onReread }: { onReread: () => void }) {
  return (
    <Alert>
      <span style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'baseline', gap: 10 }}>
        <span>{STALE_TEXT}</span>
        <Button variant="plain" size="sm" onClick={onReread}>
          Relire
        </Button>
      </span>
    </Alert>
  );
}
