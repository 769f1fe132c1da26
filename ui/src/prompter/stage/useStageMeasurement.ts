import { useCallback, useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

import type { PrompterController } from '../controller/prompterController';
import { measureStage, placeHighlight } from './measureStage';

export interface StageElements {
  stage: RefObject<HTMLElement | null>;
  column: RefObject<HTMLElement | null>;
  highlight: RefObject<HTMLElement | null>;
}

/**
 * Measures the laid-out text whenever one of `triggers` changes, the stage
 * is resized or a font arrives, hands the measurement to the controller and
 * keeps the voice highlight on its word.
 */
export function useStageMeasurement(ctl: PrompterController, elements: StageElements, triggers: readonly unknown[]): void {
  const { stage, column, highlight } = elements;
  const words = useRef<HTMLElement[]>([]);

  const showHighlight = useCallback(
    (word: number | null) => {
      if (highlight.current !== null) placeHighlight(highlight.current, word === null ? undefined : words.current[word]);
    },
    [highlight],
  );

  const measure = useCallback(() => {
    if (stage.current === null || column.current === null) return;
    const measured = measureStage(stage.current, column.current);
    words.current = measured.words;
    ctl.relayout(measured.layout);
    showHighlight(ctl.view.getState().highlight);
  }, [ctl, stage, column, showHighlight]);

  useLayoutEffect(measure, [measure, ...triggers]);

  useEffect(() => {
    const element = stage.current;
    if (element === null) return;
    const resizes = new ResizeObserver(() => measure());
    resizes.observe(element);
    // Boxes move when a web font arrives: measure again once fonts have loaded.
    const fonts = document.fonts;
    let live = true;
    void fonts?.ready.then(() => live && measure());
    fonts?.addEventListener('loadingdone', measure);
    return () => {
      live = false;
      resizes.disconnect();
      fonts?.removeEventListener('loadingdone', measure);
    };
  }, [measure, stage]);

  useEffect(
    () =>
      ctl.view.subscribe((state, previous) => {
        if (state.highlight !== previous.highlight) showHighlight(state.highlight);
      }),
    [ctl, showHighlight],
  );
}
