// The picture a worker draws of a large graph: hairline links in device pixels, the hovered node's links and
// neighbours, and where an older picture goes once the view has moved.
import { describe, expect, it } from 'vitest';
import { drawPicture, replacement, type Matrix, type Shape, type View } from './picture';

type Stroke = { colour: string; width: number; segments: number[][] };
type Disc = { colour: string; alpha: number; x: number; y: number; radius: number };

/** A canvas that keeps what was stroked and filled, with the state it had then. */
function recorder() {
  const strokes: Stroke[] = [];
  const discs: Disc[] = [];
  let path: number[][] = [];
  let arc: Omit<Disc, 'colour' | 'alpha'> | null = null;
  const context = {
    strokeStyle: '',
    fillStyle: '',
    lineWidth: 0,
    globalAlpha: 1,
    setTransform() {},
    clearRect() {},
    beginPath() {
      path = [];
      arc = null;
    },
    moveTo(x: number, y: number) {
      path.push([x, y]);
    },
    lineTo(x: number, y: number) {
      path[path.length - 1]!.push(x, y);
    },
    arc(x: number, y: number, radius: number) {
      arc = { x, y, radius };
    },
    stroke() {
      if (path.length > 0) strokes.push({ colour: String(context.strokeStyle), width: context.lineWidth, segments: path });
    },
    fill() {
      if (arc) discs.push({ ...arc, colour: String(context.fillStyle), alpha: context.globalAlpha });
    },
  };
  return { context: context as unknown as CanvasRenderingContext2D, strokes, discs };
}

// A path 0 – 1 – 2 and a lone node 3; node 0 is a note, the others tasks.
const SHAPE: Shape = { pairs: Uint32Array.from([0, 1, 1, 2]), radii: Float32Array.from([4, 5, 3, 6]), kinds: Uint16Array.from([0, 1, 1, 1]) };
const POSITIONS = Float32Array.from([0, 0, 10, 0, 10, 10, -10, 5]);
const VIEW: View = {
  width: 200,
  height: 100,
  // zoom 2 on a screen of pixel ratio 1.5, the graph's origin at (100, 50)
  matrix: [3, 0, 0, 3, 100, 50],
  ratio: 1.5,
  typeColours: ['purple', 'teal'],
  hairline: 'hair',
  faint: 'faint',
  hovered: -1,
  focus: -1,
  dimmedAlpha: 0.12,
};

describe('drawPicture', () => {
  it('strokes every link once in device pixels, one CSS pixel wide, and fills each disc in its type colour', () => {
    const { context, strokes, discs } = recorder();
    drawPicture(context, SHAPE, POSITIONS, VIEW);
    expect(strokes).toEqual([{ colour: 'hair', width: 1.5, segments: [[100, 50, 130, 50], [130, 50, 130, 80]] }]);
    expect(discs).toEqual([
      { colour: 'purple', alpha: 1, x: 100, y: 50, radius: 12 },
      { colour: 'teal', alpha: 1, x: 130, y: 50, radius: 15 },
      { colour: 'teal', alpha: 1, x: 130, y: 80, radius: 9 },
      { colour: 'teal', alpha: 1, x: 70, y: 65, radius: 18 },
    ]);
  });

  it('draws a hairline exactly one device pixel wide on a screen of ratio 1', () => {
    const { context, strokes } = recorder();
    drawPicture(context, SHAPE, POSITIONS, { ...VIEW, ratio: 1, matrix: [1 / 1.7, 0, 0, 1 / 1.7, 0, 0] });
    expect(strokes.map((stroke) => stroke.width)).toEqual([1]);
  });

  it.each([
    { hovered: 0, focus: -1, faintLinks: 1, dimmed: [2, 3] },
    { hovered: 1, focus: -1, faintLinks: 2, dimmed: [3] },
    { hovered: 3, focus: -1, faintLinks: 0, dimmed: [0, 1, 2] },
    { hovered: 3, focus: 1, faintLinks: 0, dimmed: [0, 2] },
  ])('with node $hovered hovered (focus $focus), its $faintLinks links are faint and wider, and nodes $dimmed dimmed', ({ hovered, focus, faintLinks, dimmed }) => {
    const { context, strokes, discs } = recorder();
    drawPicture(context, SHAPE, POSITIONS, { ...VIEW, hovered, focus });
    const faint = strokes.filter((stroke) => stroke.colour === 'faint');
    expect(faint.flatMap((stroke) => stroke.segments)).toHaveLength(faintLinks);
    faint.forEach((stroke) => expect(stroke.width).toBe(2.25));
    expect(strokes.filter((stroke) => stroke.colour === 'hair').flatMap((stroke) => stroke.segments)).toHaveLength(2 - faintLinks);
    expect(discs.flatMap((disc, node) => (disc.alpha === 0.12 ? [node] : []))).toEqual(dimmed);
    expect(discs.filter((disc) => disc.alpha !== 0.12).every((disc) => disc.alpha === 1)).toBe(true);
  });

  it('strokes links wider than a pixel in batches, each of them once', () => {
    const count = 600;
    const pairs = Uint32Array.from({ length: count * 2 }, (_, index) => (index % 2 === 0 ? 0 : 1));
    const { context, strokes } = recorder();
    drawPicture(context, { ...SHAPE, pairs }, POSITIONS, VIEW);
    expect(strokes.length).toBeGreaterThan(1);
    expect(strokes.reduce((sum, stroke) => sum + stroke.segments.length, 0)).toBe(count);
  });
});

const apply = ([a, b, c, d, e, f]: Matrix, [x, y]: [number, number]): [number, number] => [a * x + c * y + e, b * x + d * y + f];

describe('replacement', () => {
  it.each<{ then: Matrix; now: Matrix }>([
    { then: [1, 0, 0, 1, 0, 0], now: [2, 0, 0, 2, 30, -10] },
    { then: [0.5, 0, 0, 0.5, 400, 300], now: [0.5, 0, 0, 0.5, 420, 290] },
    { then: [3, 0, 0, 3, 100, 50], now: [1.2, 0, 0, 1.2, -40, 75] },
  ])('puts what was drawn under $then where $now shows the same graph points', ({ then, now }) => {
    const place = replacement(now, then);
    for (const point of [[0, 0], [10, -4], [-250, 120]] as [number, number][]) {
      const [x, y] = apply(place, apply(then, point));
      const [expectedX, expectedY] = apply(now, point);
      expect(x).toBeCloseTo(expectedX, 9);
      expect(y).toBeCloseTo(expectedY, 9);
    }
  });
});
