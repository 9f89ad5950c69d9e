// The documents offered for a `[[` reference. Its keys are caught on the whole page before the editor sees them.
import { useEffect, useRef, useState } from 'react';
import { ContextSearchResults, useContextSearch } from '../contextSearch';

export const CITATION_LIMIT = 8;

export interface CitationPickerProps {
  query: string;
  pick: (key: string, title: string) => void;
  close: () => void;
  /** The document being edited, never offered as a reference to itself. */
  editingKey?: string;
}

export function CitationPicker({ query, pick, close, editingKey }: CitationPickerProps) {
  const search = useContextSearch(true, query, CITATION_LIMIT);
  const hits = editingKey === undefined ? search.hits : search.hits.filter((hit) => hit.key !== editingKey);
  const [active, setActive] = useState(0);

  useEffect(() => setActive(0), [query, hits.length]);

  const latest = useRef({ hits, active, loading: search.loading, pick, close });
  latest.current = { hits, active, loading: search.loading, pick, close };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.isComposing) return;
      const { hits: shown, active: at, loading, pick: choose, close: dismiss } = latest.current;
      const handled = () => {
        event.preventDefault();
        event.stopPropagation();
      };
      if (event.key === 'Escape') {
        handled();
        dismiss();
        return;
      }
      if (shown.length === 0) return;
      if (event.key === 'Enter' || event.key === 'Tab') {
        handled();
        const hit = shown[at];
        if (!loading && hit) choose(hit.key, hit.title);
      } else if (event.key === 'ArrowDown') {
        handled();
        setActive(Math.min(at + 1, shown.length - 1));
      } else if (event.key === 'ArrowUp') {
        handled();
        setActive(Math.max(at - 1, 0));
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  return (
    <ContextSearchResults
      compact
      query={query}
      search={{ ...search, hits }}
      active={active}
      setActive={setActive}
      pick={(hit) => pick(hit.key, hit.title)}
    />
  );
}
