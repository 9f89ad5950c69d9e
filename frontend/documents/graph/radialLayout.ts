// The frozen layout of a neighbourhood: the centre at the origin, each further hop on a wider ring.

export interface Point {
  x: number;
  y: number;
}

type End = string | { id: string };

export interface RadialLink {
  source: End;
  target: End;
}

const endId = (end: End) => (typeof end === 'string' ? end : end.id);

/** Room each node takes on a ring, so that a crowded ring grows rather than overlaps. */
const SPACE_PER_NODE = 26;

/**
 * A position per node: breadth-first depth from the centre, ring d at radius max(d × gap, room for its
 * nodes), nodes spaced evenly from angle 0 in list order. Nodes the centre does not reach go one ring out.
 */
export function radialLayout(nodes: readonly { id: string }[], links: readonly RadialLink[], centreId: string, ringGap: number): Map<string, Point> {
  const adjacent = new Map<string, string[]>();
  const join = (from: string, to: string) => {
    const list = adjacent.get(from);
    if (list) list.push(to);
    else adjacent.set(from, [to]);
  };
  for (const link of links) {
    const source = endId(link.source);
    const target = endId(link.target);
    join(source, target);
    join(target, source);
  }

  const depth = new Map<string, number>([[centreId, 0]]);
  const queue = [centreId];
  for (let head = 0; head < queue.length; head++) {
    const id = queue[head]!;
    for (const next of adjacent.get(id) ?? []) {
      if (depth.has(next)) continue;
      depth.set(next, depth.get(id)! + 1);
      queue.push(next);
    }
  }
  let deepest = 0;
  for (const node of nodes) deepest = Math.max(deepest, depth.get(node.id) ?? 0);

  const rings = new Map<number, string[]>();
  for (const node of nodes) {
    const ring = depth.get(node.id) ?? deepest + 1;
    const members = rings.get(ring);
    if (members) members.push(node.id);
    else rings.set(ring, [node.id]);
  }

  const positions = new Map<string, Point>();
  for (const [ring, members] of rings) {
    if (ring === 0) {
      for (const id of members) positions.set(id, { x: 0, y: 0 });
      continue;
    }
    const radius = Math.max(ring * ringGap, (members.length * SPACE_PER_NODE) / (2 * Math.PI));
    members.forEach((id, index) => {
      const angle = (2 * Math.PI * index) / members.length;
      positions.set(id, { x: radius * Math.cos(angle), y: radius * Math.sin(angle) });
    });
  }
  return positions;
}
