import { describe, expect, it } from 'vitest';
import {
  EMPTY_STAGE_METRICS,
  lastAtOrBelow,
  nextSentenceTop,
  pixelsPerWord,
  prevSentenceTop,
  timedPxPerSec,
  wordAtBand,
  wordTargetTop,
  wordsReached,
  wpmToPxPerSec,
} from './metrics';

describe('lastAtOrBelow', () => {
  it.each([
    [[], 5, -1],
    [[10], 5, -1],
    [[10], 10, 0],
    [[10, 20, 30], 25, 1],
    [[10, 20, 30], 100, 2],
    [[10, 20, 20, 20, 30], 20, 3], // the last of equal values
    [[0, 0, 0], -0.1, -1],
  ])('%j, %d → %i', (list, v, index) => {
    expect(lastAtOrBelow(list, v)).toBe(index);
  });

  it('works on typed arrays', () => {
    expect(lastAtOrBelow(Float64Array.of(1, 2, 3), 2.5)).toBe(1);
  });
});

describe('wordsReached', () => {
  const tops = [0, 0, 0, 50, 50, 100];
  it.each([
    [-10, 0],
    [0, 3],
    [49.4, 3],
    [49.5, 5], // half a pixel of tolerance
    [75, 5],
    [1000, 6],
  ])('at %d → %i', (y, reached) => {
    expect(wordsReached(tops, y)).toBe(reached);
  });

  it('is 0 without words', () => {
    expect(wordsReached([], 100)).toBe(0);
  });
});

describe('wordTargetTop', () => {
  // A line of four words at 100, then a line of two at 150.
  const tops = [100, 100, 100, 100, 150, 150];
  it.each([
    [0, 112.5],
    [1, 125],
    [2, 137.5],
    [3, 150],
    [4, 165], // last line: towards 150 + lineH (30)
    [5, 180],
    [99, 180], // beyond the last word: the last word
    [-1, 0],
  ])('word %i → %d', (k, top) => {
    expect(wordTargetTop(tops, k, 30)).toBe(top);
  });

  it('is 0 without words', () => {
    expect(wordTargetTop([], 3, 30)).toBe(0);
  });

  it('handles a single one-word line', () => {
    expect(wordTargetTop([40], 0, 30)).toBe(70);
  });
});

describe('wordAtBand', () => {
  // A line of four words at 100, then a line of two at 150.
  const tops = [100, 100, 100, 100, 150, 150];
  it.each([
    [99, -1], // before the first line
    [100, 0], // a line at the band: its first word
    [112.4, 0],
    [112.5, 1],
    [149, 3],
    [150, 4],
    [165, 5], // last line: towards 150 + lineH (30)
    [500, 5],
  ])('at %d → word %i', (y, k) => {
    expect(wordAtBand(tops, y, 30)).toBe(k);
  });

  it('is -1 without words', () => {
    expect(wordAtBand([], 40, 30)).toBe(-1);
  });
});

describe('sentence jumps', () => {
  const tops = [0, 100, 200];
  it.each([
    [150, 100],
    [120, 0],
    [140, 100],
    [10, 0],
  ])('back from %d → %d', (y, target) => {
    expect(prevSentenceTop(tops, y, 40)).toBe(target);
  });

  it.each([
    [50, 100],
    [70, 200],
    [170, 999],
    [-100, 0],
  ])('forward from %d → %d', (y, target) => {
    expect(nextSentenceTop(tops, y, 40, 999)).toBe(target);
  });

  it('fall back without sentence tops', () => {
    expect(prevSentenceTop([], 500, 10)).toBe(0);
    expect(nextSentenceTop([], 500, 10, 42)).toBe(42);
  });
});

describe('pixelsPerWord', () => {
  it.each([
    [[], 0, 1],
    [[30], 0, 1], // one word, largest position 0
    [[30], 400, 400],
    [[0, 0, 0, 90], 0, 30],
    [[5, 5], 0, 0.01], // never 0
  ])('%j, fallback %d → %d', (tops, fallback, ppw) => {
    expect(pixelsPerWord(tops, fallback)).toBe(ppw);
  });
});

describe('speeds', () => {
  it.each([
    [150, 20, 50],
    [0, 20, 0],
    [60, 1, 1],
  ])('wpmToPxPerSec(%d, %d) → %d', (wpm, ppw, speed) => {
    expect(wpmToPxPerSec(wpm, ppw)).toBe(speed);
  });

  it.each([
    [3000, 5, 10],
    [-50, 5, 0],
    [3000, 0, 0],
    [3000, -1, 0],
  ])('timedPxPerSec(%d, %d) → %d', (remaining, minutes, speed) => {
    expect(timedPxPerSec(remaining, minutes)).toBe(speed);
  });
});

it('the empty metrics are those before the first measurement', () => {
  expect(EMPTY_STAGE_METRICS).toEqual({ wordTops: [], sentenceTops: [], ppw: 1, offset: 0, stageH: 0 });
});
