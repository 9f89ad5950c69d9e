// The graph drawn on a canvas by force-graph, laid out by d3-force or frozen in rings around the focus.
import { forceCollide, forceManyBody, forceX, forceY, type Force } from 'd3-force';
import ForceGraph, { type LinkObject, type NodeObject } from 'force-graph';
import { useEffect, useMemo, useRef } from 'react';
import type { EdgeKind, GraphEdge, GraphNode } from '../../core/data';
import { HOVER_SETTLE_MS, MAX_ZOOM, RING_GAP, cutLabel, linkTooltip, neighbourhoods, nodeRadius, type GraphLook } from './model';
import { LargeGraph, canDrawAside, isLarge } from './largeGraph';
import { radialLayout } from './radialLayout';

interface DrawnNode extends NodeObject, GraphNode {
  id: string;
  radius: number;
  neighbours: Set<string>;
}

interface DrawnLink extends LinkObject<DrawnNode> {
  source: string | DrawnNode;
  target: string | DrawnNode;
  kind: string;
}

const LABEL_FONT = '"IBM Plex Sans", system-ui, sans-serif';
/**
 * Beyond this many links, links get no hit area: the component paints every link's area anew on a hidden
 * canvas several times a second while the layout moves, which alone takes seconds for tens of thousands.
 */
export const LINK_HOVER_LIMIT = 2000;
/**
 * A large graph zoomed in labels its nodes only while at most this many are in view: thousands of labels
 * cover one another entirely, and writing them takes longer than a frame.
 */
export const LABELS_IN_VIEW = 400;

/** The part of the graph the canvas shows, in graph units. */
interface Viewport {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

function viewportOf(context: CanvasRenderingContext2D): Viewport {
  const { a, d, e, f } = context.getTransform();
  return { left: -e / a, top: -f / d, right: (context.canvas.width - e) / a, bottom: (context.canvas.height - f) / d };
}

const inside = (view: Viewport, x: number, y: number, margin: number) => x >= view.left - margin && x <= view.right + margin && y >= view.top - margin && y <= view.bottom + margin;

interface Colours {
  ink: string;
  faint: string;
  background: string;
  hairline: string;
  type: (type: string) => string;
}

/** The page's colours, resolved through a hidden element so that `var()` chains and the theme apply. */
function readColours(probe: HTMLElement, background: string): Colours {
  const cssColour = (variable: string, fallback: string) => {
    probe.style.color = fallback;
    probe.style.color = `var(${variable}, ${fallback})`;
    return getComputedStyle(probe).color || fallback;
  };
  const types = new Map<string, string>();
  return {
    ink: cssColour('--text-primary', '#1C1C1A'),
    faint: cssColour('--text-secondary', '#7D7D78'),
    background: cssColour(background, background === '--surface-card' ? '#FFFFFF' : '#FCFCFB'),
    hairline: cssColour('--graph-hairline', 'rgba(28,28,26,.18)'),
    type: (type) => {
      let colour = types.get(type);
      if (colour === undefined) {
        colour = cssColour(`--type-${type}`, '#7D7D78');
        types.set(type, colour);
      }
      return colour;
    },
  };
}

/** The forces of the free layout, run by the component on the page. */
function applyForces(instance: ForceGraph<DrawnNode, DrawnLink>, look: GraphLook, link: Force<DrawnNode> | null) {
  instance.d3Force('link', link as never);
  instance.d3Force('charge', forceManyBody<DrawnNode>().strength(-40).distanceMax(180) as never);
  instance.d3Force('x', forceX<DrawnNode>(0).strength(look.centring) as never);
  instance.d3Force('y', forceY<DrawnNode>(0).strength(look.centring) as never);
  instance.d3Force('collide', forceCollide<DrawnNode>().radius((node) => node.radius + 2).strength(1) as never);
  instance.cooldownTicks(Infinity).linkCanvasObject(null as never).linkVisibility(true);
}

/**
 * Tells whether the element is in view, at once (as out of view) and on each change. The canvas's component
 * lays out and draws on every animation frame: a graph below the fold or on a hidden page would take the main
 * thread from what the person is looking at.
 */
function watchInView(element: HTMLElement, shown: (inView: boolean) => void): () => void {
  if (typeof IntersectionObserver === 'undefined') return () => {};
  shown(false);
  const observer = new IntersectionObserver((entries) => shown(entries[entries.length - 1]!.isIntersecting));
  observer.observe(element);
  return () => observer.disconnect();
}

export interface GraphCanvasProps {
  nodes: readonly GraphNode[];
  edges: readonly GraphEdge[];
  focusId: string | null;
  look: GraphLook;
  width: number;
  height: number;
  /** the focus's neighbourhood frozen in rings (only with a focus) */
  frozen?: boolean;
  edgeKinds: readonly EdgeKind[];
  typeLabel: (type: string) => string;
  /** changes when the page's theme does, to read the colours again */
  theme: string;
  onOpen: (node: GraphNode) => void;
}

export function GraphCanvas({ nodes, edges, focusId, look, width, height, frozen = false, edgeKinds, typeLabel, theme, onOpen }: GraphCanvasProps) {
  const holder = useRef<HTMLDivElement>(null);
  const graph = useRef<ForceGraph<DrawnNode, DrawnLink> | null>(null);
  const hovered = useRef<DrawnNode | null>(null);
  const fitted = useRef(false);
  const colours = useRef<Colours | null>(null);
  /** Set while a worker lays out and draws the graph; the canvas then draws only labels and rings. */
  const large = useRef<LargeGraph | null>(null);
  const largeFailed = useRef(false);
  const linkForce = useRef<Force<DrawnNode> | null>(null);
  /** This frame's view, when zoomed-in labels are drawn in it; null when there are too many to draw. */
  const labelling = useRef<Viewport | null>(null);
  /**
   * Whether nodes get their hit areas: a large graph's thousands are painted anew on a hidden canvas several
   * times a second, which is spared while the worker's layout still moves them.
   */
  const pointable = useRef(true);
  const probe = useRef<HTMLSpanElement | null>(null);
  const current = useRef({ onOpen, typeLabel, edgeKinds, look, focusId });
  current.current = { onOpen, typeLabel, edgeKinds, look, focusId };

  const data = useMemo(() => {
    const around = neighbourhoods(nodes, edges);
    const drawn: DrawnNode[] = nodes.map((node) => {
      const { degree, neighbours } = around.get(node.id)!;
      return { ...node, radius: nodeRadius(look, degree, node.id === focusId), neighbours };
    });
    return { nodes: drawn, links: edges.map((edge): DrawnLink => ({ ...edge })) };
  }, [nodes, edges, focusId, look]);

  // One canvas for the life of the view; data, size and mode are given to it below.
  useEffect(() => {
    const element = holder.current!;
    const instance = new ForceGraph<DrawnNode, DrawnLink>(element);
    graph.current = instance;
    // Made after the component, which empties its element.
    probe.current = document.createElement('span');
    probe.current.style.display = 'none';
    element.appendChild(probe.current);
    const palette = () => (colours.current ??= readColours(probe.current!, current.current.look.background));
    let pendingHover: ReturnType<typeof setTimeout> | undefined;
    const titleOf = (end: string | DrawnNode) => (typeof end === 'string' ? end : end.title);
    const touchesHovered = (link: DrawnLink) => {
      const id = hovered.current?.id;
      if (id === undefined) return false;
      const source = typeof link.source === 'string' ? link.source : link.source.id;
      const target = typeof link.target === 'string' ? link.target : link.target.id;
      return source === id || target === id;
    };

    instance
      .maxZoom(MAX_ZOOM)
      .nodeId('id')
      .nodeLabel(() => '')
      .linkLabel((link) => linkTooltip(titleOf(link.source), link.kind, titleOf(link.target), current.current.edgeKinds))
      .linkColor((link) => (touchesHovered(link) ? palette().faint : palette().hairline))
      .linkWidth((link) => (touchesHovered(link) ? 1.5 : 1))
      .nodeCanvasObject((node, context, scale) => {
        const { look: shown, focusId: focus } = current.current;
        const x = node.x ?? 0;
        const y = node.y ?? 0;
        const over = hovered.current;
        const isFocus = node.id === focus;
        const isHovered = node === over;
        const zoomedLabel = shown.fullLabels && scale > 1 && labelling.current && inside(labelling.current, x, y, node.radius + 200 / scale);
        const labelled = isFocus || isHovered || zoomedLabel;
        // Most of a large graph's nodes are the worker's discs only.
        if (large.current && !labelled) return;
        context.globalAlpha = over && !over.neighbours.has(node.id) && !isFocus ? shown.dimmedAlpha : 1;
        context.beginPath();
        context.arc(x, y, node.radius, 0, 2 * Math.PI);
        // A large graph's discs are in the worker's picture.
        if (!large.current) {
          context.fillStyle = palette().type(node.type);
          context.fill();
        }
        if (isFocus || isHovered) {
          context.lineWidth = 1.5 / scale;
          context.strokeStyle = palette().ink;
          context.stroke();
        }
        if (labelled) {
          context.textAlign = 'center';
          context.textBaseline = 'top';
          context.font = `600 ${12 / scale}px ${LABEL_FONT}`;
          context.fillStyle = palette().ink;
          const top = y + node.radius + 4 / scale;
          context.fillText(cutLabel(node.title, shown.labelLength), x, top);
          if (shown.fullLabels && (isFocus || isHovered)) {
            context.font = `400 ${9.5 / scale}px ${LABEL_FONT}`;
            context.fillStyle = palette().faint;
            context.fillText(current.current.typeLabel(node.type), x, top + 20 / scale);
          }
        }
        context.globalAlpha = 1;
      })
      .nodePointerAreaPaint((node, paint, context) => {
        if (!pointable.current) return;
        context.beginPath();
        context.arc(node.x ?? 0, node.y ?? 0, node.radius + 2, 0, 2 * Math.PI);
        context.fillStyle = paint;
        context.fill();
      })
      .onNodeHover((node) => {
        clearTimeout(pendingHover);
        pendingHover = setTimeout(() => {
          hovered.current = node;
          element.style.cursor = node ? 'pointer' : '';
          // Colours and widths are read again only when their accessors are given again.
          instance.linkColor(instance.linkColor()).linkWidth(instance.linkWidth()).nodeCanvasObject(instance.nodeCanvasObject());
        }, HOVER_SETTLE_MS);
      })
      .onNodeClick((node) => current.current.onOpen(node))
      .onNodeDrag((node) => large.current?.pin(node.id, node.x ?? 0, node.y ?? 0))
      .onNodeDragEnd((node) => large.current?.release(node.id))
      // The worker's picture of a large graph: under the nodes' labels, and asked again once shown.
      .onRenderFramePre((context, scale) => {
        large.current?.paint(context);
        const view = viewportOf(context);
        labelling.current = view;
        if (large.current && scale > 1) {
          let count = 0;
          for (const node of instance.graphData().nodes) if (inside(view, node.x ?? 0, node.y ?? 0, 0) && ++count > LABELS_IN_VIEW) break;
          if (count > LABELS_IN_VIEW) labelling.current = null;
        }
      })
      .onRenderFramePost((context) => {
        const { look: shown, focusId: focus } = current.current;
        const { hairline, faint } = palette();
        large.current?.offer(context, { hairline, faint, dimmedAlpha: shown.dimmedAlpha, typeColour: palette().type, hovered: hovered.current?.id ?? null, focus });
      })
      // A large graph is fitted as the worker's positions come.
      .onEngineTick(() => {
        if (!fitted.current && !large.current) instance.zoomToFit(0, current.current.look.fitPadding);
      })
      .onEngineStop(() => {
        if (fitted.current || large.current) return;
        fitted.current = true;
        instance.zoomToFit(current.current.look.finalFitMs, current.current.look.fitPadding);
      });
    instance.d3Force('center', null);
    linkForce.current = instance.d3Force('link') as unknown as Force<DrawnNode>;
    const stopWhileUnseen = watchInView(element, (inView) => {
      if (!inView) return void instance.pauseAnimation();
      // The layout's cooldown counts from its start: one left unfinished out of view starts its count again.
      if (!fitted.current && !large.current) instance.d3ReheatSimulation();
      instance.resumeAnimation();
    });
    return () => {
      stopWhileUnseen();
      clearTimeout(pendingHover);
      large.current?.dispose();
      large.current = null;
      instance._destructor();
      graph.current = null;
    };
  }, []);

  useEffect(() => {
    graph.current!.cooldownTime(look.cooldownMs);
  }, [look]);

  useEffect(() => {
    const instance = graph.current!;
    colours.current = readColours(probe.current!, look.background);
    instance.backgroundColor(colours.current.background);
    // Accessors given again make the component draw with the new colours.
    instance.linkColor(instance.linkColor()).nodeCanvasObject(instance.nodeCanvasObject());
  }, [theme, look.background]);

  useEffect(() => {
    graph.current!.width(width).height(height);
  }, [width, height]);

  // New data, size or mode: the layout starts again and is fitted anew.
  useEffect(() => {
    const instance = graph.current!;
    const rings = frozen && focusId !== null ? radialLayout(data.nodes, data.links, focusId, RING_GAP) : null;
    for (const node of data.nodes) {
      const place = rings?.get(node.id);
      node.fx = place?.x;
      node.fy = place?.y;
      if (place) {
        node.x = place.x;
        node.y = place.y;
      }
    }
    fitted.current = false;
    hovered.current = null;
    const manyLinks = data.links.length > LINK_HOVER_LIMIT;
    instance.linkPointerAreaPaint(manyLinks ? () => {} : (null as never));
    const aside = !rings && isLarge(data.nodes.length, data.links.length) && !largeFailed.current && canDrawAside();
    if (aside) {
      // The component's own simulation stays still and draws no link; the worker does both.
      for (const name of ['link', 'charge', 'x', 'y', 'collide']) instance.d3Force(name, null);
      // Links without a hit area are not even walked through.
      instance.cooldownTicks(0).linkCanvasObject(() => {}).linkVisibility(!manyLinks);
      const redraw = () => instance.linkVisibility(instance.linkVisibility());
      large.current ??= new LargeGraph(
        (running) => {
          if (!fitted.current) {
            const { finalFitMs, fitPadding } = current.current.look;
            fitted.current = !running;
            instance.zoomToFit(running ? 0 : finalFitMs, fitPadding);
          }
          if (!running && !pointable.current) {
            pointable.current = true;
            // Given again, the painter is run at once.
            instance.nodePointerAreaPaint(instance.nodePointerAreaPaint());
          }
          redraw();
        },
        () => {
          // No worker after all: the page lays out and draws the graph itself.
          largeFailed.current = true;
          large.current?.dispose();
          large.current = null;
          pointable.current = true;
          applyForces(instance, current.current.look, linkForce.current);
          instance.graphData(instance.graphData()).d3ReheatSimulation();
        },
      );
      pointable.current = false;
      large.current.start(data.nodes, data.links, look.centring, look.cooldownMs);
      instance.graphData(data);
      return;
    }
    large.current?.dispose();
    large.current = null;
    pointable.current = true;
    applyForces(instance, look, linkForce.current);
    instance.graphData(data);
    instance.d3ReheatSimulation();
  }, [data, frozen, focusId, width, height, look]);

  return <div ref={holder} data-graph-canvas="" style={{ width, height }} />;
}
