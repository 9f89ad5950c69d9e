// A graph of thousands of nodes is laid out and drawn by a worker (large.worker.ts): on the page, one step
// of the forces or one frame of its links and discs takes hundreds of milliseconds on a busy machine. The
// page draws the latest picture, moved to its current zoom, under the labels and rings it draws itself, and
// takes the positions the picture shows so that pointing and labels follow it.
import { replacement, type Matrix, type Shape, type View } from './picture';

/** Above this many nodes or links, the worker lays out and draws the graph. */
export const LARGE_NODES = 1000;
export const LARGE_LINKS = 2000;

export type LargeMessage =
  | { kind: 'start'; generation: number; shape: Shape; centring: number; cooldownMs: number }
  | { kind: 'view'; view: View }
  /** a node held where the pointer drags it, the layout warmed up meanwhile; then let go */
  | { kind: 'pin'; index: number; x: number; y: number }
  | { kind: 'release'; index: number };

export interface LargeAnswer {
  generation: number;
  bitmap: ImageBitmap;
  matrix: Matrix;
  positions: Float32Array;
  /** whether the layout still moves */
  running: boolean;
}

interface Placed {
  id: string;
  type: string;
  radius: number;
  x?: number;
  y?: number;
  /** set while the pointer drags the node */
  fx?: number;
}

interface Linked {
  source: string | { id: string };
  target: string | { id: string };
}

/** Whether this page can draw on a canvas in a worker and hand the picture back. */
export function canDrawAside(): boolean {
  return typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined' && typeof OffscreenCanvas.prototype.transferToImageBitmap === 'function';
}

export function isLarge(nodes: number, links: number): boolean {
  return nodes > LARGE_NODES || links > LARGE_LINKS;
}

const endId = (end: string | { id: string }) => (typeof end === 'string' ? end : end.id);

/** What the view adds to a picture request: its colours, hover and focus. */
export type Looks = Omit<View, 'width' | 'height' | 'matrix' | 'ratio' | 'typeColours' | 'hovered' | 'focus'> & {
  typeColour: (type: string) => string;
  hovered: string | null;
  focus: string | null;
};

export class LargeGraph {
  private readonly worker: Worker;
  private generation = 0;
  private nodes: Placed[] = [];
  private index = new Map<string, number>();
  private types: string[] = [];
  private waiting = false;
  private running = false;
  private asked = '';
  private picture: { bitmap: ImageBitmap; matrix: Matrix } | null = null;

  /** `onAnswer` gets whether the layout still moves, and must make the view draw again. */
  constructor(onAnswer: (running: boolean) => void, onFailure: () => void) {
    this.worker = new Worker(new URL('./large.worker.ts', import.meta.url), { type: 'module', name: 'graph-layout' });
    this.worker.onmessage = (event: MessageEvent<LargeAnswer>) => {
      this.waiting = false;
      const { generation, bitmap, matrix, positions, running } = event.data;
      if (generation !== this.generation) {
        bitmap.close();
      } else {
        this.nodes.forEach((node, at) => {
          // A dragged node stays under the pointer rather than where the worker last had it.
          if (node.fx !== undefined) return;
          node.x = positions[at * 2];
          node.y = positions[at * 2 + 1];
        });
        this.picture?.bitmap.close();
        this.picture = { bitmap, matrix };
        this.running = running;
      }
      // Drawing again also asks for the next picture when the layout or the view moved meanwhile.
      onAnswer(this.running);
    };
    this.worker.onerror = () => onFailure();
  }

  /** New data: the layout starts again from the worker's first positions. */
  start(nodes: Placed[], links: readonly Linked[], centring: number, cooldownMs: number): void {
    this.index = new Map(nodes.map((node, at) => [node.id, at]));
    this.types = [...new Set(nodes.map((node) => node.type))];
    const pairs = new Uint32Array(links.length * 2);
    let at = 0;
    for (const link of links) {
      const from = this.index.get(endId(link.source));
      const to = this.index.get(endId(link.target));
      if (from === undefined || to === undefined) continue;
      pairs[at++] = from;
      pairs[at++] = to;
    }
    const shape: Shape = {
      pairs: pairs.slice(0, at),
      radii: Float32Array.from(nodes, (node) => node.radius),
      kinds: Uint16Array.from(nodes, (node) => this.types.indexOf(node.type)),
    };
    this.nodes = nodes;
    this.generation++;
    this.running = true;
    this.asked = '';
    this.picture?.bitmap.close();
    this.picture = null;
    const message: LargeMessage = { kind: 'start', generation: this.generation, shape, centring, cooldownMs };
    this.worker.postMessage(message, [shape.pairs.buffer, shape.radii.buffer, shape.kinds.buffer]);
  }

  /** Draws the latest picture where the canvas's current transform puts the graph. */
  paint(context: CanvasRenderingContext2D): void {
    if (!this.picture) return;
    context.save();
    context.setTransform(...replacement(matrixOf(context.getTransform()), this.picture.matrix));
    context.drawImage(this.picture.bitmap, 0, 0);
    context.restore();
  }

  /** Asks for a picture of the view as it is now, unless one is being drawn or nothing changed since the last. */
  offer(context: CanvasRenderingContext2D, looks: Looks): void {
    if (this.waiting) return;
    const { typeColour, hovered, focus, ...colours } = looks;
    const view: View = {
      ...colours,
      width: context.canvas.width,
      height: context.canvas.height,
      matrix: matrixOf(context.getTransform()),
      ratio: window.devicePixelRatio || 1,
      typeColours: this.types.map(typeColour),
      hovered: hovered === null ? -1 : (this.index.get(hovered) ?? -1),
      focus: focus === null ? -1 : (this.index.get(focus) ?? -1),
    };
    const state = JSON.stringify(view);
    if (!this.running && state === this.asked) return;
    this.asked = state;
    this.waiting = true;
    const message: LargeMessage = { kind: 'view', view };
    this.worker.postMessage(message);
  }

  pin(id: string, x: number, y: number): void {
    const index = this.index.get(id);
    if (index === undefined) return;
    this.running = true;
    this.send({ kind: 'pin', index, x, y });
  }

  release(id: string): void {
    const index = this.index.get(id);
    if (index !== undefined) this.send({ kind: 'release', index });
  }

  private send(message: LargeMessage): void {
    this.worker.postMessage(message);
  }

  dispose(): void {
    this.worker.terminate();
    this.picture?.bitmap.close();
    this.picture = null;
  }
}

const matrixOf = ({ a, b, c, d, e, f }: DOMMatrix): Matrix => [a, b, c, d, e, f];
