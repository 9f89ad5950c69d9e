// The rules the graph views draw by: rings of the frozen layout, labels, tooltips, the visible part and counts.
import { describe, expect, it } from 'vitest';
import type { Graph } from '../../core/data';
import { cutLabel, graphCounts, linkTooltip, neighbourhoods, typesOutsideLibrary, visiblePart } from './model';
import { radialLayout } from './radialLayout';

const ids = (count: number, prefix: string) => Array.from({ length: count }, (_, index) => `${prefix}${index}`);
const star = (centre: string, others: string[]) => others.map((other) => ({ source: centre, target: other }));
const radiusOf = ({ x, y }: { x: number; y: number }) => Math.hypot(x, y);
const angleOf = ({ x, y }: { x: number; y: number }) => (Math.atan2(y, x) + 2 * Math.PI) % (2 * Math.PI);

describe('radialLayout', () => {
  it.each([
    { neighbours: 3, radius: 70, angles: [0, (2 * Math.PI) / 3, (4 * Math.PI) / 3] },
    { neighbours: 16, radius: 70, angles: ids(16, '').map((_, i) => (2 * Math.PI * i) / 16) },
    { neighbours: 20, radius: (20 * 26) / (2 * Math.PI), angles: ids(20, '').map((_, i) => (2 * Math.PI * i) / 20) },
  ])('puts $neighbours direct neighbours on one ring of radius $radius, evenly from angle 0', ({ neighbours, radius, angles }) => {
    const others = ids(neighbours, 'n');
    const places = radialLayout([{ id: 'c' }, ...others.map((id) => ({ id }))], star('c', others), 'c', 70);
    expect(places.get('c')).toEqual({ x: 0, y: 0 });
    others.forEach((id, index) => {
      expect(radiusOf(places.get(id)!)).toBeCloseTo(radius, 6);
      expect(angleOf(places.get(id)!)).toBeCloseTo(angles[index]!, 6);
    });
  });

  it('reads 20 neighbours at about 82.8', () => {
    const others = ids(20, 'n');
    const places = radialLayout([{ id: 'c' }, ...others.map((id) => ({ id }))], star('c', others), 'c', 70);
    expect(radiusOf(places.get('n0')!)).toBeCloseTo(82.76, 2);
  });

  it('puts two-hop nodes on the second ring, whichever end and form the links take, and unreached ones beyond', () => {
    const nodes = ['c', 'a', 'b', 'far', 'alone'].map((id) => ({ id }));
    const links = [
      { source: { id: 'a' }, target: { id: 'c' } },
      { source: 'c', target: 'b' },
      { source: 'far', target: { id: 'b' } },
    ];
    const places = radialLayout(nodes, links, 'c', 70);
    expect(radiusOf(places.get('a')!)).toBeCloseTo(70);
    expect(radiusOf(places.get('b')!)).toBeCloseTo(70);
    expect(radiusOf(places.get('far')!)).toBeCloseTo(140);
    expect(radiusOf(places.get('alone')!)).toBeCloseTo(210);
    expect(angleOf(places.get('a')!)).toBeCloseTo(0);
    expect(angleOf(places.get('b')!)).toBeCloseTo(Math.PI);
  });
});

describe('labels and link tooltips', () => {
  it.each([
    { title: 'Catalogue 2027', length: 28, label: 'Catalogue 2027' },
    { title: 'x'.repeat(28), length: 28, label: 'x'.repeat(28) },
    { title: 'Une étude de marché très longue', length: 28, label: 'Une étude de marché très lo…' },
    { title: 'Une étude de marché très longue', length: 26, label: 'Une étude de marché très …' },
    { title: '🌟'.repeat(30), length: 28, label: `${'🌟'.repeat(27)}…` },
  ])('labels "$title" as "$label" at $length characters', ({ title, length, label }) => {
    expect(cutLabel(title, length)).toBe(label);
  });

  it('keeps titles as text in the tooltip, with the kind label in bold', () => {
    const html = linkTooltip('<img src=x onerror=alert(1)>', 'cites', 'Devis "A&B"', [{ kind: 'cites', label: 'cite' }]);
    const holder = document.createElement('div');
    holder.innerHTML = html;
    expect(holder.querySelector('img')).toBeNull();
    expect(holder.textContent).toBe('<img src=x onerror=alert(1)> cite Devis "A&B"');
    expect(holder.querySelector('b')?.textContent).toBe('cite');
    expect(holder.children).toHaveLength(1);
  });

  it('shows the raw kind when the reference does not know it, escaped too', () => {
    const holder = document.createElement('div');
    holder.innerHTML = linkTooltip('A', '<i>x</i>', 'B', []);
    expect(holder.querySelector('b')?.textContent).toBe('<i>x</i>');
    expect(holder.querySelector('i')).toBeNull();
  });
});

const GRAPH: Graph = {
  nodes: [
    { id: '1', type: 'project', key: 'p', title: 'P' },
    { id: '2', type: 'task', key: 't1', title: 'T1' },
    { id: '3', type: 'task', key: 't2', title: 'T2' },
    { id: '4', type: 'note', key: 'n', title: 'N' },
  ],
  edges: [
    { source: '1', target: '2', kind: 'contains' },
    { source: '1', target: '3', kind: 'contains' },
    { source: '2', target: '3', kind: 'related_to' },
    { source: '4', target: '1', kind: 'about' },
  ],
  total: 4,
};

describe('the visible part', () => {
  it.each([
    { hidden: [], nodes: ['1', '2', '3', '4'], edges: 4 },
    { hidden: ['task'], nodes: ['1', '4'], edges: 1 },
    { hidden: ['project', 'note'], nodes: ['2', '3'], edges: 1 },
    { hidden: ['project', 'task', 'note'], nodes: [], edges: 0 },
  ])('hiding $hidden keeps $nodes and only the $edges links between them', ({ hidden, nodes, edges }) => {
    const visible = visiblePart(GRAPH, new Set(hidden));
    expect(visible.nodes.map((node) => node.id)).toEqual(nodes);
    expect(visible.edges).toHaveLength(edges);
  });

  it('counts degrees and neighbour sets, ignoring edges to nodes not drawn', () => {
    const around = neighbourhoods(GRAPH.nodes.slice(0, 3), GRAPH.edges);
    expect(around.get('1')).toEqual({ degree: 2, neighbours: new Set(['1', '2', '3']) });
    expect(around.get('3')?.degree).toBe(2);
  });

  it('leaves out of the whole base the types kept out of the library', () => {
    const type = (name: string, behaviors: Record<string, unknown> | null) => ({ type: name, label: name, label_plural: null, icon: null, behaviors, properties_schema: null, content_schema: null, deprecated_properties: null });
    expect(typesOutsideLibrary([type('note', null), type('contact', { library: false }), type('task', { library: true })])).toEqual(['contact']);
  });
});

describe('graphCounts', () => {
  it.each([
    { shown: [12, 30, 12, 12], focused: false, text: '12 documents, 30 relations' },
    { shown: [1, 0, 1, 1], focused: true, text: '1 document, 0 relation' },
    { shown: [103, 102, 103, 203], focused: true, text: '103 documents, 102 relations · les 103 plus proches sur 203' },
    { shown: [40, 10, 5000, 6200], focused: false, text: '40 documents, 10 relations · les 5\u202f000 plus récents sur 6\u202f200' },
  ])('reads "$text"', ({ shown: [nodes, edges, loaded, total], focused, text }) => {
    expect(graphCounts(nodes!, edges!, loaded!, total!, focused)).toBe(text);
  });
});
