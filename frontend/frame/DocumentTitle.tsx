// The tab's title, kept by whichever screen is shown.
import { useEffect } from 'react';

export interface DocumentTitleProps {
  where?: string;
  assistantName: string;
  companyName?: string;
}

/** Keeps the tab's title: "<where> — <company> · <assistant>". */
export function DocumentTitle({ where, assistantName, companyName }: DocumentTitleProps) {
  useEffect(() => {
    const tail = companyName ? `${companyName} · ${assistantName}` : assistantName;
    document.title = where ? `${where} — ${tail}` : tail;
  }, [where, assistantName, companyName]);
  return null;
}
