// Where a document's sections go: one column on the phone and for tasks, else a main and a side column.
import type { ReactNode } from 'react';
import type { Presentation } from '../../core/rules';

export const SECTION_NAMES = ['banner', 'summary', 'media', 'content', 'executions', 'activity', 'properties', 'links', 'graph', 'archive'] as const;
export type SectionName = (typeof SECTION_NAMES)[number];
export type Sections = Partial<Record<SectionName, ReactNode>>;

/** Types whose facts matter more than their text. */
export const PROPERTIES_FIRST_TYPES: ReadonlySet<string> = new Set(['person', 'collaborator', 'company', 'event']);

export type Arrangement =
  | { kind: 'column'; order: SectionName[]; narrow: boolean }
  | { kind: 'columns'; top: SectionName[]; main: SectionName[]; side: SectionName[]; mainFirst: boolean };

/** The arrangement of the sections, by name, for a document of this type and presentation. */
export function arrangeSections(type: string, presentation: Presentation, mobile: boolean): Arrangement {
  const task = type === 'task';
  if (mobile || task) {
    const first: SectionName = presentation === 'link' ? 'links' : PROPERTIES_FIRST_TYPES.has(type) ? 'properties' : 'content';
    const rest: SectionName[] = ['media', 'content', 'executions', 'properties', 'links', ...(task ? [] : (['graph'] as const)), 'activity', 'archive'];
    return { kind: 'column', order: ['banner', 'summary', first, ...rest.filter((name) => name !== first)], narrow: task && !mobile };
  }
  if (presentation === 'link') {
    return { kind: 'columns', top: [], main: ['links', 'media', 'content'], side: ['summary', 'properties', 'graph', 'executions', 'activity', 'archive'], mainFirst: type === 'folder' };
  }
  return { kind: 'columns', top: ['summary'], main: ['media', 'content'], side: ['properties', 'executions', 'links', 'graph', 'activity', 'archive'], mainFirst: true };
}

function Stack({ names, sections }: { names: readonly SectionName[]; sections: Sections }) {
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 16, minWidth: 0 }}>
      {names.map((name) => (sections[name] ? <div key={name}>{sections[name]}</div> : null))}
    </div>
  );
}

export function NodeViewLayout({ type, presentation, mobile, sections }: { type: string; presentation: Presentation; mobile: boolean; sections: Sections }) {
  const arrangement = arrangeSections(type, presentation, mobile);
  if (arrangement.kind === 'column') {
    return (
      <div style={{ maxWidth: arrangement.narrow ? 720 : undefined, width: '100%' }}>
        <Stack names={arrangement.order} sections={sections} />
      </div>
    );
  }
  const linkColumns = presentation === 'link';
  const main = <Stack names={arrangement.main} sections={sections} />;
  const side = <Stack names={arrangement.side} sections={sections} />;
  const template = linkColumns
    ? arrangement.mainFirst
      ? 'minmax(0,1fr) minmax(260px,var(--object-side))'
      : 'minmax(260px,var(--object-side)) minmax(0,1fr)'
    : 'minmax(0,1fr) var(--object-side)';
  return (
    <div className="ds-column ds-gap-16">
      {arrangement.top.length > 0 && <Stack names={arrangement.top} sections={sections} />}
      <div style={{ display: 'grid', gridTemplateColumns: template, gap: 16, alignItems: 'start' }}>
        {arrangement.mainFirst ? main : side}
        {arrangement.mainFirst ? side : main}
      </div>
    </div>
  );
}
