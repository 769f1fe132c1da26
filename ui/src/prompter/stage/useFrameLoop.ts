import { useEffect, type RefObject } from 'react';

/**
 * Once per display frame, moves the text column to where `shift` says (a
 * pure translation: nothing is laid out again). Stops when the stage goes.
 */
export function useFrameLoop(column: RefObject<HTMLElement | null>, shift: ((t: number) => number) | null): void {
  useEffect(() => {
    if (shift === null) return;
    let request = 0;
    const step = (t: number) => {
      const element = column.current;
      if (element !== null) element.style.transform = `translate3d(0, ${shift(t)}px, 0)`;
      request = requestAnimationFrame(step);
    };
    request = requestAnimationFrame(step);
    return () => cancelAnimationFrame(request);
  }, [column, shift]);
}
