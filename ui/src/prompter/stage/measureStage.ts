/**
 * Reading the laid-out stage text: where every word and sentence start
 * landed, relative to the top of the text column (the column is the words'
 * offset parent, so `offsetTop` is already relative to it and ignores the
 * frame step's translation).
 */
import type { StageLayout } from '../controller/prompterController';

export interface MeasuredStage {
  layout: StageLayout;
  /** The word boxes by word index, for placing the highlight without searching. */
  words: HTMLElement[];
}

export function measureStage(stage: HTMLElement, column: HTMLElement): MeasuredStage {
  const words: HTMLElement[] = [];
  for (const element of column.querySelectorAll<HTMLElement>('[data-w]')) {
    words[Number(element.dataset.w)] = element;
  }
  const wordTops = Array.from(words, (element) => element?.offsetTop ?? 0);
  const sentenceTops = Array.from(column.querySelectorAll<HTMLElement>('[data-s]'), (element) => element.offsetTop);
  sentenceTops.sort((a, b) => a - b);
  return {
    layout: { wordTops, sentenceTops, columnHeight: column.offsetHeight, stageH: stage.clientHeight },
    words,
  };
}

/** Puts the highlight box around a word box, or hides it when there is none. */
export function placeHighlight(highlight: HTMLElement, word: HTMLElement | undefined): void {
  if (word === undefined) {
    highlight.hidden = true;
    return;
  }
  highlight.hidden = false;
  highlight.style.transform = `translate(${word.offsetLeft - 4}px, ${word.offsetTop}px)`;
  highlight.style.width = `${word.offsetWidth + 8}px`;
  highlight.style.height = `${word.offsetHeight}px`;
}
