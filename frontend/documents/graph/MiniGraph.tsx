// The small neighbourhood graph on a document's page. Its data comes first: the canvas's chunk is fetched
// only when there is something to draw (two nodes or more).
import { lazy, Suspense, useState } from 'react';
import { useApp } from '../../core/app';
import { loadNeighbourhood } from '../../core/data';
import { documentRoute } from '../../core/router';
import { Alert, Icon, textSize } from '../../frame/kit';
import { useLoad } from '../../frame/errors';
import { MINI_LOOK, loadedPart } from './model';
import { Spinner, useElementSize } from './parts';

const GraphCanvas = lazy(() => import('./Graph').then((module) => ({ default: module.GraphCanvas })));

export interface MiniGraphProps {
  nodeId: string;
  nodeKey: string;
  height?: number;
}

const BOX = { borderRadius: 16, border: 'var(--hairline)', background: 'var(--surface-card)', overflow: 'hidden', position: 'relative' } as const;

export function MiniGraph({ nodeId, nodeKey, height = 260 }: MiniGraphProps) {
  const { reference, theme, go } = useApp();
  const load = useLoad(() => loadNeighbourhood(nodeId), [nodeId]);
  const [box, setBox] = useState<HTMLElement | null>(null);
  const size = useElementSize(box);
  if (load.failed) {
    return (
      <div style={{ height, display: 'flex', alignItems: 'center' }}>
        <Alert onRetry={load.reload} style={{ width: '100%' }}>
          {load.failed.message}
        </Alert>
      </div>
    );
  }
  const graph = load.data;
  if (!graph) {
    return (
      <div style={{ ...BOX, height }}>
        <Spinner />
      </div>
    );
  }
  if (graph.nodes.length <= 1) return null;
  return (
    <section aria-label="Graphe du voisinage" ref={setBox} style={{ ...BOX, height }}>
      <Suspense fallback={<Spinner />}>
        {size.width > 0 && (
          <GraphCanvas
            nodes={graph.nodes}
            edges={graph.edges}
            focusId={nodeId}
            look={MINI_LOOK}
            width={size.width}
            height={height}
            edgeKinds={reference.edgeKinds}
            typeLabel={(type) => reference.types.find((entry) => entry.type === type)?.label ?? type}
            theme={theme}
            onOpen={(node) => go(documentRoute(node))}
          />
        )}
      </Suspense>
      <button
        type="button"
        onClick={() => go({ screen: 'graph', key: nodeKey })}
        style={{
          position: 'absolute',
          top: 8,
          right: 8,
          display: 'inline-flex',
          alignItems: 'center',
          gap: 6,
          padding: '5px 10px',
          border: 'var(--hairline)',
          borderRadius: 999,
          background: 'var(--surface-card)',
          color: 'var(--text-primary)',
          font: 'inherit',
          fontSize: textSize('xs'),
          fontWeight: 600,
          cursor: 'pointer',
        }}
      >
        <Icon name="scan-eye" size={15} />
        Agrandir
      </button>
      {graph.total > graph.nodes.length && (
        <span style={{ position: 'absolute', left: 12, bottom: 8, fontSize: textSize('2xs'), color: 'var(--text-secondary)', pointerEvents: 'none' }}>
          {loadedPart(graph.nodes.length, graph.total, true)}
        </span>
      )}
    </section>
  );
}
