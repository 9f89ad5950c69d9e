// The screen `graph`: the whole base, or with a key the neighbourhood of one document, drawn on a canvas.
import { useEffect, useMemo, useState } from 'react';
import { useApp, useNavigation } from '../../core/app';
import { loadGraph, loadNeighbourhood, nodeByKey, type Graph as GraphData, type GraphNode } from '../../core/data';
import { documentRoute } from '../../core/router';
import { Alert, Card, Dot, Icon, IconButton, textSize } from '../../frame/kit';
import { useLoad } from '../../frame/errors';
import '../icons';
import { GraphCanvas } from './GraphCanvas';
import { Spinner, useElementSize } from './parts';
import { FULL_LOOK, graphCounts, typeCounts, typesOutsideLibrary, visiblePart } from './model';

// The mini graph of a document's page draws with the same canvas, from this chunk.
export { GraphCanvas };

interface Loaded {
  graph: GraphData;
  focus: GraphNode | null;
}

const OVERLAY = { position: 'absolute', zIndex: 1 } as const;

/** The screen of the route: `graph` or `graph:<key>`. */
export default function GraphScreen() {
  const { route } = useNavigation();
  const focusKey = route.key ?? null;
  return <Graph key={focusKey ?? ''} focusKey={focusKey} />;
}

export function Graph({ focusKey }: { focusKey: string | null }) {
  const { reference, theme, go } = useApp();
  const load = useLoad<Loaded>(async () => {
    if (focusKey === null) return { graph: await loadGraph(typesOutsideLibrary(reference.types)), focus: null };
    const focus = await nodeByKey(focusKey);
    return { graph: await loadNeighbourhood(focus.id), focus: { id: focus.id, type: focus.type, key: focus.key, title: focus.title } };
  }, [focusKey]);
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const [frozen, setFrozen] = useState(false);
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const size = useElementSize(area);
  const graph = load.data?.graph;
  const visible = useMemo(() => (graph ? visiblePart(graph, hidden) : null), [graph, hidden]);
  const legend = useMemo(() => (graph ? typeCounts(graph.nodes) : []), [graph]);
  const typeLabel = (type: string) => reference.types.find((entry) => entry.type === type)?.label ?? type;
  const focus = load.data?.focus ?? null;

  useEffect(() => setFrozen(false), [focusKey]);

  const toggle = (type: string) =>
    setHidden((before) => {
      const after = new Set(before);
      if (!after.delete(type)) after.add(type);
      return after;
    });

  return (
    <div ref={setArea} style={{ position: 'relative', flex: 1, minHeight: '100dvh', overflow: 'hidden', background: 'var(--surface-page)' }}>
      {load.failed ? (
        <div style={{ padding: 32 }}>
          <Alert onRetry={load.reload}>{load.failed.message}</Alert>
        </div>
      ) : !graph || !visible ? (
        <Spinner label="Chargement du graphe…" />
      ) : (
        <>
          {size.width > 0 && (
            <div style={{ position: 'absolute', inset: 0 }}>
              <GraphCanvas
                nodes={visible.nodes}
                edges={visible.edges}
                focusId={focus?.id ?? null}
                look={FULL_LOOK}
                width={size.width}
                height={size.height}
                frozen={frozen}
                edgeKinds={reference.edgeKinds}
                typeLabel={typeLabel}
                theme={theme}
                onOpen={(node) => go(documentRoute(node))}
              />
            </div>
          )}
          <Card padding={14} style={{ ...OVERLAY, top: 16, left: 16, maxWidth: 'min(420px, calc(100% - 32px))' }}>
            <h1 style={{ margin: 0, fontSize: textSize('lg'), fontWeight: 650, lineHeight: 1.3 }}>{focus ? `Le voisinage de « ${focus.title} »` : 'La base en graphe'}</h1>
            <p style={{ margin: '4px 0 0', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
              {graphCounts(visible.nodes.length, visible.edges.length, graph.nodes.length, graph.total, focus !== null)}
            </p>
          </Card>
          {legend.length > 0 && (
            <Card padding={12} style={{ ...OVERLAY, top: 16, right: 16, maxHeight: 'calc(100% - 32px)', overflowY: 'auto', minWidth: 180 }}>
              <h2 style={{ margin: '0 0 6px', fontSize: textSize('2xs'), fontWeight: 650, color: 'var(--text-secondary)', textTransform: 'uppercase', letterSpacing: '.04em' }}>Types</h2>
              <ul style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 2 }}>
                {legend.map(({ type, count }) => {
                  const shown = !hidden.has(type);
                  return (
                    <li key={type}>
                      <button
                        type="button"
                        aria-pressed={shown}
                        onClick={() => toggle(type)}
                        style={{
                          display: 'flex',
                          alignItems: 'center',
                          gap: 8,
                          width: '100%',
                          padding: '4px 6px',
                          border: 0,
                          borderRadius: 'var(--radius-sm)',
                          background: 'transparent',
                          font: 'inherit',
                          fontSize: textSize('xs'),
                          cursor: 'pointer',
                          color: shown ? 'var(--text-primary)' : 'var(--text-secondary)',
                        }}
                      >
                        <Dot color={shown ? `var(--type-${type}, #7D7D78)` : 'var(--text-disabled, #B9B9B4)'} />
                        <span style={{ flex: 1, textAlign: 'left' }}>{typeLabel(type)}</span>
                        <span style={{ fontVariantNumeric: 'tabular-nums' }}>{count.toLocaleString('fr-FR')}</span>
                      </button>
                    </li>
                  );
                })}
              </ul>
            </Card>
          )}
          {focus && (
            <div style={{ ...OVERLAY, left: 16, bottom: 16 }}>
              <IconButton variant="filled" label={frozen ? 'Relâcher les forces' : 'Figer la position'} onClick={() => setFrozen((before) => !before)}>
                <Icon name={frozen ? 'zap' : 'pin'} size={18} />
              </IconButton>
            </div>
          )}
        </>
      )}
    </div>
  );
}
