// The change rows of a revision, as the document's activity describes them.
import type { ChangesOf } from './rows';

// Until the activity texts land, rows carry no change detail.
export const changesOf: ChangesOf = () => [];
