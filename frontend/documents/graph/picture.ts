// A large graph drawn as one picture by a worker (see largeGraph.ts): the drawing, and where a picture drawn
// for one view of the graph goes in a later one.

/** A 2D affine transform as the canvas gives it: a, b, c, d, e, f. */
export type Matrix = readonly [number, number, number, number, number, number];

type Drawing = Pick<
  CanvasRenderingContext2D,
  'setTransform' | 'clearRect' | 'beginPath' | 'moveTo' | 'lineTo' | 'arc' | 'stroke' | 'fill' | 'strokeStyle' | 'fillStyle' | 'lineWidth' | 'globalAlpha'
>;

/** What the worker knows of the graph for the life of one data set. */
export interface Shape {
  /** the two node indices of each link */
  pairs: Uint32Array;
  /** per node, its radius in graph units */
  radii: Float32Array;
  /** per node, the index of its type's colour */
  kinds: Uint16Array;
}

/** One view to draw: its size in device pixels, the graph-to-device transform, colours and the hovered node. */
export interface View {
  width: number;
  height: number;
  matrix: Matrix;
  /** device pixels per CSS pixel: links are one CSS pixel wide, or 1.5 when they touch the hovered node */
  ratio: number;
  typeColours: readonly string[];
  hairline: string;
  faint: string;
  /** index of the hovered node, or -1: nodes outside its neighbour set are drawn dimmed */
  hovered: number;
  /** index of the focus, never dimmed, or -1 */
  focus: number;
  dimmedAlpha: number;
}

/** Links per stroke when they are wider than a pixel: one outline of tens of thousands of crossing lines takes seconds. */
const WIDE_BATCH = 256;

/**
 * The links, then the nodes' discs. Points are mapped to device pixels here so that a
 * one-pixel link is stroked exactly one pixel wide, which the canvas draws as a hairline; a width the
 * transform left a hair over one pixel would be outlined instead.
 */
export function drawPicture(context: Drawing, shape: Shape, positions: Float32Array, view: View): void {
  const [a, b, c, d, e, f] = view.matrix;
  const scale = Math.sqrt(Math.abs(a * d - b * c));
  const { pairs, radii, kinds } = shape;
  const { hovered } = view;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, view.width, view.height);
  context.globalAlpha = 1;

  const strokeLinks = (touching: boolean, colour: string, width: number) => {
    context.strokeStyle = colour;
    context.lineWidth = width;
    context.beginPath();
    let pending = 0;
    for (let index = 0; index < pairs.length; index += 2) {
      const from = pairs[index]!;
      const to = pairs[index + 1]!;
      if ((from === hovered || to === hovered) !== touching) continue;
      const x0 = positions[from * 2]!;
      const y0 = positions[from * 2 + 1]!;
      const x1 = positions[to * 2]!;
      const y1 = positions[to * 2 + 1]!;
      context.moveTo(a * x0 + c * y0 + e, b * x0 + d * y0 + f);
      context.lineTo(a * x1 + c * y1 + e, b * x1 + d * y1 + f);
      if (width > 1 && ++pending === WIDE_BATCH) {
        context.stroke();
        context.beginPath();
        pending = 0;
      }
    }
    context.stroke();
  };
  strokeLinks(false, view.hairline, view.ratio);
  if (hovered >= 0) strokeLinks(true, view.faint, 1.5 * view.ratio);

  const near = new Set<number>();
  if (hovered >= 0) {
    near.add(hovered);
    if (view.focus >= 0) near.add(view.focus);
    for (let index = 0; index < pairs.length; index += 2) {
      if (pairs[index] === hovered) near.add(pairs[index + 1]!);
      else if (pairs[index + 1] === hovered) near.add(pairs[index]!);
    }
  }
  // In the nodes' order, as the page draws a small graph: which disc covers which stays the same.
  let colour = -1;
  for (let node = 0; node < radii.length; node++) {
    const dimmed = hovered >= 0 && !near.has(node);
    if (kinds[node] !== colour) {
      colour = kinds[node]!;
      context.fillStyle = view.typeColours[colour] ?? '#7D7D78';
    }
    context.globalAlpha = dimmed ? view.dimmedAlpha : 1;
    const x = positions[node * 2]!;
    const y = positions[node * 2 + 1]!;
    const px = a * x + c * y + e;
    const py = b * x + d * y + f;
    context.beginPath();
    context.arc(px, py, radii[node]! * scale, 0, 2 * Math.PI);
    context.fill();
  }
  context.globalAlpha = 1;
}

/** The transform that puts a picture drawn under `then` where the view `now` shows the same graph: now × then⁻¹. */
export function replacement(now: Matrix, then: Matrix): Matrix {
  const [a, b, c, d, e, f] = then;
  const det = a * d - b * c;
  const inverse: Matrix = [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
  return multiply(now, inverse);
}

function multiply([a1, b1, c1, d1, e1, f1]: Matrix, [a2, b2, c2, d2, e2, f2]: Matrix): Matrix {
  return [a1 * a2 + c1 * b2, b1 * a2 + d1 * b2, a1 * c2 + c1 * d2, b1 * c2 + d1 * d2, a1 * e2 + c1 * f2 + e1, b1 * e2 + d1 * f2 + f1];
}
