// The forces the graph views use from d3-force, which ships no type declarations.
declare module 'd3-force' {
  interface Force<N> {
    (alpha: number): void;
    initialize?: (nodes: N[], ...rest: unknown[]) => void;
  }
  export interface ManyBodyForce<N> extends Force<N> {
    strength(value: number): this;
    distanceMax(value: number): this;
  }
  export interface PositionForce<N> extends Force<N> {
    strength(value: number): this;
  }
  export interface CollideForce<N> extends Force<N> {
    radius(value: (node: N) => number): this;
    strength(value: number): this;
  }
  export type LinkForce<N> = Force<N>;
  export interface Simulation<N> {
    stop(): this;
    tick(): this;
    alphaTarget(value: number): this;
    force(name: string, force: Force<N> | null): this;
  }
  export function forceSimulation<N>(nodes: N[]): Simulation<N>;
  export function forceLink<N>(links: Array<{ source: number | N; target: number | N }>): LinkForce<N>;
  export function forceManyBody<N>(): ManyBodyForce<N>;
  export function forceX<N>(x?: number): PositionForce<N>;
  export function forceY<N>(y?: number): PositionForce<N>;
  export function forceCollide<N>(): CollideForce<N>;
}
