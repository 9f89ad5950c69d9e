// One flat section of a type's sheet: a question as its heading, then its answer.
import { useId, type ReactNode } from 'react';
import { textSize } from '../../frame/kit';

export function SheetSection({ title, children }: { title: ReactNode; children: ReactNode }) {
  const id = useId();
  return (
    <section aria-labelledby={id} className="ds-column ds-gap-10">
      <h2 id={id} style={{ margin: 0, fontSize: textSize('xl'), fontWeight: 650, lineHeight: 'var(--leading-heading)' }}>
        {title}
      </h2>
      {children}
    </section>
  );
}
