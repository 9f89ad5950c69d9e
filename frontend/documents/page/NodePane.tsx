// The side pane beside a list: one document's page, stepping through the list's rows.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { AppScope, useApp } from '../../core/app';
import { typePresentation } from '../../core/rules';
import { DESKTOP_SHELL, TITLE_BAR_H } from '../../core/shell';
import { Alert, CrumbTrail, Icon, IconButton, LoadingState } from '../../frame/kit';
import { nodeBreadcrumbs, useAccessLossNotice } from './breadcrumbs';
import { DocumentComposer } from './DocumentComposer';
import { useNode } from './nodeData';
import { NodeView } from './NodeView';

export interface NodePaneProps {
  nodeKey: string;
  canGoUp: boolean;
  canGoDown: boolean;
  /** the list's change counter: the document reloads when it moves */
  changes: number;
  onClose: () => void;
  /** given when the list lets the pane step through its rows */
  onStep?: (step: 1 | -1) => void;
  /** the document changed from inside the pane */
  onChange: () => void;
  onOpen: () => void;
}

function PaneBody({ nodeKey, changes, onChange }: Pick<NodePaneProps, 'nodeKey' | 'changes' | 'onChange'>) {
  const app = useApp();
  const loaded = useNode(nodeKey);
  const move = useAccessLossNotice();
  const { reload } = loaded;
  const seen = useRef(changes);
  useEffect(() => {
    if (changes === seen.current) return;
    seen.current = changes;
    reload();
  }, [changes, reload]);
  const reloadBoth = () => {
    reload();
    onChange();
  };
  if (loaded.failed) {
    return (
      <div style={{ padding: 16 }}>
        <Alert onRetry={loaded.failed.retry ? reload : undefined}>{loaded.failed.message}</Alert>
      </div>
    );
  }
  if (!loaded.data) return <LoadingState />;
  const { data } = loaded;
  const { scope, crumbs } = nodeBreadcrumbs(app, data, reloadBoth, move);
  const presentation = typePresentation(data.type);
  return (
    <>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '0 16px', flexWrap: 'wrap' }}>
        {scope}
        {crumbs.length > 0 && <CrumbTrail items={crumbs} />}
      </div>
      <NodeView data={data} reload={reloadBoth} presentation={presentation === 'conversation' || presentation === 'grid' ? 'content' : presentation} />
      <DocumentComposer data={data} />
    </>
  );
}

export function NodePane({ nodeKey, canGoUp, canGoDown, changes, onClose, onStep, onChange, onOpen }: NodePaneProps) {
  const { set } = useApp();
  const pane = useRef<HTMLElement>(null);
  // Set before paint, so that the frame's composer hides at once.
  useLayoutEffect(() => {
    set({ pane: true });
    return () => set({ pane: false });
  }, [set]);
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    pane.current?.focus();
    return () => before?.focus();
  }, []);
  const stepButton = (label: string, icon: string, step: 1 | -1, can: boolean) => (
    <span style={{ opacity: can ? 1 : 0.3, pointerEvents: can ? undefined : 'none' }} aria-disabled={!can}>
      <IconButton label={label} size={34} onClick={can ? () => onStep?.(step) : undefined}>
        <Icon name={icon} size={18} />
      </IconButton>
    </span>
  );
  return (
    <aside
      ref={pane}
      tabIndex={-1}
      aria-label="Fiche du document"
      style={{
        position: 'fixed',
        top: DESKTOP_SHELL ? TITLE_BAR_H : 0,
        right: 0,
        bottom: 0,
        width: 'var(--pane-w)',
        zIndex: 60,
        display: 'flex',
        flexDirection: 'column',
        background: 'var(--surface-page)',
        borderLeft: '1px solid var(--border)',
        outline: 'none',
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 4, padding: '8px 12px' }}>
        <IconButton label="Fermer" size={34} onClick={onClose}>
          <Icon name="x" size={18} />
        </IconButton>
        {onStep && stepButton('Précédent', 'chevron-up', -1, canGoUp)}
        {onStep && stepButton('Suivant', 'chevron-down', 1, canGoDown)}
        <span style={{ marginLeft: 'auto' }}>
          <IconButton label="Agrandir" size={34} onClick={onOpen}>
            <Icon name="maximize-2" size={18} />
          </IconButton>
        </span>
      </div>
      <div style={{ flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column' }}>
        <AppScope key={nodeKey} route={{ screen: 'fiche', key: nodeKey }}>
          <PaneBody nodeKey={nodeKey} changes={changes} onChange={onChange} />
        </AppScope>
      </div>
    </aside>
  );
}
