// Floating UI's placement worked out over plain rectangles, for unit tests: jsdom lays nothing out.
import { computePosition, type ComputePositionConfig, type Platform, type VirtualElement } from '@floating-ui/react-dom';

/** Where `config` puts a floating box of `box` size against `reference` in a window of `viewport` size. */
export async function placeOver(
  config: Partial<ComputePositionConfig>,
  reference: VirtualElement,
  box: { width: number; height: number },
  viewport: { width: number; height: number },
): Promise<{ x: number; y: number; maxHeight: string }> {
  const floating = { style: { maxHeight: '' } } as unknown as HTMLElement;
  // Merged over the DOM's own platform: every method the middleware call is answered here.
  const platform: Partial<Platform> = {
    isRTL: () => false,
    isElement: () => false,
    getElementRects: ({ reference: from }) => ({ reference: (from as VirtualElement).getBoundingClientRect(), floating: { x: 0, y: 0, ...box } }),
    getClippingRect: () => ({ x: 0, y: 0, ...viewport }),
    getDimensions: () => box,
  };
  const { x, y } = await computePosition(reference, floating, { ...config, platform: platform as Platform });
  return { x, y, maxHeight: floating.style.maxHeight };
}
