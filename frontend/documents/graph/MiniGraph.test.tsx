// The mini graph on a document's page: nothing for a lone document, its canvas fetched only when there is a graph.
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Graph } from '../../core/data';
import { InApp } from '../../../tests/support/company';
import { MiniGraph } from './MiniGraph';

const loaded = vi.hoisted(() => ({
  loadNeighbourhood: vi.fn<(id: string) => Promise<Graph>>(),
  canvasFetched: vi.fn(),
}));

vi.mock('../../core/data/graph', async (original) => ({ ...(await original<object>()), loadNeighbourhood: loaded.loadNeighbourhood }));
vi.mock('./Graph', () => {
  loaded.canvasFetched();
  return { GraphCanvas: ({ nodes }: { nodes: unknown[] }) => <div data-testid="canvas">{nodes.length}</div> };
});

const node = (id: string) => ({ id, type: 'note', key: `k-${id}`, title: id });

beforeEach(() => {
  // jsdom lays nothing out: the box gets the width a page would give it.
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(320);
  loaded.loadNeighbourhood.mockReset();
  loaded.canvasFetched.mockClear();
});

describe('MiniGraph', () => {
  it('shows nothing and fetches no canvas for a document without relations', async () => {
    loaded.loadNeighbourhood.mockResolvedValue({ nodes: [node('a')], edges: [], total: 1 });
    const { container } = render(
      <InApp>
        <MiniGraph nodeId="a" nodeKey="k-a" />
      </InApp>,
    );
    await waitFor(() => expect(container).toBeEmptyDOMElement());
    expect(loaded.loadNeighbourhood).toHaveBeenCalledWith('a');
    expect(loaded.canvasFetched).not.toHaveBeenCalled();
  });

  it('draws a neighbourhood, says how much of it it holds, and offers the full screen', async () => {
    loaded.loadNeighbourhood.mockResolvedValue({ nodes: [node('a'), node('b'), node('c')], edges: [{ source: 'a', target: 'b', kind: 'x' }], total: 9 });
    render(
      <InApp>
        <MiniGraph nodeId="a" nodeKey="k-a" />
      </InApp>,
    );
    expect(await screen.findByText('les 3 plus proches sur 9')).toBeInTheDocument();
    expect(loaded.loadNeighbourhood).toHaveBeenCalledWith('a');
    expect(await screen.findByTestId('canvas')).toHaveTextContent('3');
    expect(loaded.canvasFetched).toHaveBeenCalledOnce();
    expect(screen.getByRole('button', { name: 'Agrandir' })).toBeInTheDocument();
  });

  it('says nothing of a total it holds whole', async () => {
    loaded.loadNeighbourhood.mockResolvedValue({ nodes: [node('a'), node('b')], edges: [{ source: 'a', target: 'b', kind: 'x' }], total: 2 });
    render(
      <InApp>
        <MiniGraph nodeId="a" nodeKey="k-a" />
      </InApp>,
    );
    await screen.findByRole('button', { name: 'Agrandir' });
    expect(screen.queryByText(/plus proches/)).toBeNull();
  });

  it('shows a failure in its place, and loads again on retry', async () => {
    loaded.loadNeighbourhood.mockRejectedValueOnce(new Error('Le serveur ne répond pas.'));
    loaded.loadNeighbourhood.mockResolvedValueOnce({ nodes: [node('a'), node('b')], edges: [{ source: 'a', target: 'b', kind: 'x' }], total: 2 });
    render(
      <InApp>
        <MiniGraph nodeId="a" nodeKey="k-a" />
      </InApp>,
    );
    expect(await screen.findByRole('alert')).toHaveTextContent('Le serveur ne répond pas.');
    await userEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    expect(await screen.findByRole('button', { name: 'Agrandir' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
