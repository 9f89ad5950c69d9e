// A transcript that follows what is added at its bottom, unless the person scrolled up to read.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';

const STICK_PX = 1;
const NEAR_PX = 80;

/** Keeps the transcript at its bottom while the person has not scrolled up. */
export function useScrollFollower(liveUserTurns: number) {
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const stuck = useRef(true);
  const lastTop = useRef(0);
  const [atBottom, setAtBottom] = useState(true);
  const toBottom = useCallback(
    (smooth = false) => {
      if (!scroller) return;
      if (smooth) scroller.scrollTo({ top: scroller.scrollHeight, behavior: 'smooth' });
      else scroller.scrollTop = scroller.scrollHeight;
    },
    [scroller],
  );
  useLayoutEffect(() => {
    if (!scroller) return;
    stuck.current = true;
    toBottom();
    const onScroll = () => {
      const distance = scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight;
      const down = scroller.scrollTop > lastTop.current;
      if (scroller.scrollTop < lastTop.current - STICK_PX) stuck.current = false;
      if (distance <= STICK_PX || (down && distance <= NEAR_PX)) stuck.current = true;
      lastTop.current = scroller.scrollTop;
      setAtBottom(distance <= NEAR_PX);
    };
    scroller.addEventListener('scroll', onScroll, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => stuck.current && toBottom());
    observer?.observe(scroller);
    if (scroller.firstElementChild) observer?.observe(scroller.firstElementChild);
    return () => {
      scroller.removeEventListener('scroll', onScroll);
      observer?.disconnect();
    };
  }, [scroller, toBottom]);
  useLayoutEffect(() => {
    stuck.current = true;
    toBottom();
  }, [liveUserTurns, toBottom]);
  return { ref: setScroller, atBottom, toBottom: () => toBottom(true) };
}
