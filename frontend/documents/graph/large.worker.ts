// Lays out and draws a large graph away from the page: one step of the forces over thousands of nodes, or
// rasterising tens of thousands of links, each hold a thread for longer than a frame. The page asks for a
// picture of its current view whenever it has shown the last one; the layout steps on in between.
import { forceCollide, forceLink, forceManyBody, forceSimulation, forceX, forceY, type Simulation } from 'd3-force';
import { drawPicture, type Shape } from './picture';
import type { LargeAnswer, LargeMessage } from './largeGraph';

interface Body {
  index: number;
  x: number;
  y: number;
  fx?: number | null;
  fy?: number | null;
}

interface Layout {
  generation: number;
  shape: Shape;
  bodies: Body[];
  simulation: Simulation<Body>;
  cooldownMs: number;
  until: number;
  running: boolean;
}

let layout: Layout | null = null;
let canvas: OffscreenCanvas | null = null;
let context: OffscreenCanvasRenderingContext2D | null = null;
let timer: ReturnType<typeof setTimeout> | undefined;

function step() {
  timer = undefined;
  if (!layout?.running) return;
  if (performance.now() >= layout.until) {
    layout.running = false;
    return;
  }
  layout.simulation.tick();
  timer = setTimeout(step, 0);
}

self.onmessage = (event: MessageEvent<LargeMessage>) => {
  const message = event.data;
  if (message.kind === 'start') {
    const { shape, centring, cooldownMs, generation } = message;
    const bodies = Array.from(shape.radii, (_, index) => ({ index }) as Body);
    const links = [];
    for (let index = 0; index < shape.pairs.length; index += 2) links.push({ source: shape.pairs[index]!, target: shape.pairs[index + 1]! });
    const simulation = forceSimulation(bodies)
      .stop()
      .force('link', forceLink<Body>(links))
      .force('charge', forceManyBody<Body>().strength(-40).distanceMax(180))
      .force('x', forceX<Body>(0).strength(centring))
      .force('y', forceY<Body>(0).strength(centring))
      .force('collide', forceCollide<Body>().radius((body) => shape.radii[body.index]! + 2).strength(1));
    layout = { generation, shape, bodies, simulation, cooldownMs, until: performance.now() + cooldownMs, running: true };
    clearTimeout(timer);
    timer = setTimeout(step, 0);
    return;
  }
  if (!layout) return;
  if (message.kind === 'pin' || message.kind === 'release') {
    const body = layout.bodies[message.index];
    if (!body) return;
    const pinned = message.kind === 'pin';
    body.fx = pinned ? message.x : null;
    body.fy = pinned ? message.y : null;
    // Warm while dragged, then cooling down from there, as the page's own layout does.
    layout.simulation.alphaTarget(pinned ? 0.3 : 0);
    layout.until = performance.now() + layout.cooldownMs;
    layout.running = true;
    if (timer === undefined) timer = setTimeout(step, 0);
    return;
  }
  const { view } = message;
  if (!canvas || canvas.width !== view.width || canvas.height !== view.height) {
    canvas = new OffscreenCanvas(view.width, view.height);
    context = canvas.getContext('2d');
  }
  const positions = new Float32Array(layout.bodies.length * 2);
  layout.bodies.forEach((body, index) => {
    positions[index * 2] = body.x;
    positions[index * 2 + 1] = body.y;
  });
  drawPicture(context!, layout.shape, positions, view);
  const answer: LargeAnswer = { generation: layout.generation, bitmap: canvas.transferToImageBitmap(), matrix: view.matrix, positions, running: layout.running };
  postMessage(answer, { transfer: [answer.bitmap, positions.buffer] });
};
