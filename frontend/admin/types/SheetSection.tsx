// One flat section of a type's sheet: a question as its heading, then its answer.
import { useId, type ReactNode } from 'react';

export function SheetSection({ title, children }: { title: ReactNode; children: ReactNode }) {
  const id = useId();
  return (
    <section aria-labelledby={id} style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
      <h2 id={id} style={{ margin: 0, fontSize: 17, fontWeight: 650, lineHeight: 'var(--leading-heading)' }}>
        {title}
      </h2>
      {children}
    </section>
  );
}
