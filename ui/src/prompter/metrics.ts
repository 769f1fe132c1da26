/**
 * Turning the stage's measured layout into scroll targets and speeds.
 * Lookups are binary searches over arrays measured once per layout, so they
 * are cheap enough to run every frame.
 */

/** What the stage measured after its last layout. */
export interface StageMetrics {
  /** Laid-out top of every readable word, by word index; non-decreasing. */
  wordTops: readonly number[];
  /** Tops of every sentence start and heading, ascending. */
  sentenceTops: readonly number[];
  /** Pixels per word. */
  ppw: number;
  /** Top of the reading band within the stage. */
  offset: number;
  /** Visible height of the stage. */
  stageH: number;
}

/** The metrics before the first measurement. */
export const EMPTY_STAGE_METRICS: Readonly<StageMetrics> = Object.freeze({
  wordTops: Object.freeze([]),
  sentenceTops: Object.freeze([]),
  ppw: 1,
  offset: 0,
  stageH: 0,
});

/** Largest index of an ascending list whose value is ≤ `v`; -1 when there is none. */
export function lastAtOrBelow(list: ArrayLike<number>, v: number): number {
  let lo = 0;
  let hi = list.length; // answer + 1 lies in [lo, hi]
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (list[mid] <= v) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

/** Number of words whose top is at or above position `y`, with half a pixel of tolerance. */
export function wordsReached(wordTops: ArrayLike<number>, y: number): number {
  return lastAtOrBelow(wordTops, y + 0.5) + 1;
}

/**
 * Scroll target for word `k`: the target moves through a laid-out line in
 * equal steps per word and reaches the next line's top on the line's last word.
 */
export function wordTargetTop(wordTops: ArrayLike<number>, k: number, lineH: number): number {
  const n = wordTops.length;
  if (n === 0 || k < 0) return 0;
  const i = Math.min(k, n - 1);
  const a = wordTops[i];
  const first = lastBelow(wordTops, a, i) + 1;
  const last = lastAtOrBelow(wordTops, a);
  const next = last < n - 1 ? wordTops[last + 1] : a + lineH;
  return a + ((i - first + 1) / (last - first + 1)) * (next - a);
}

/**
 * The word the reader is at for position `y`, the inverse of the in-line
 * steps of `wordTargetTop`: at a line's top, its first word; part-way down
 * the line, the word that share of the line has reached. -1 before any word.
 * A new layout puts this word's line at the band, so repeated layout changes
 * never carry the reader forward past words not yet read.
 */
export function wordAtBand(wordTops: ArrayLike<number>, y: number, lineH: number): number {
  const last = wordsReached(wordTops, y) - 1;
  if (last < 0) return -1;
  const a = wordTops[last];
  const first = lastBelow(wordTops, a, last) + 1;
  const next = last < wordTops.length - 1 ? wordTops[last + 1] : a + lineH;
  const share = next > a ? Math.max(0, (y - a) / (next - a)) : 0;
  return Math.min(last, first + Math.floor(share * (last - first + 1)));
}

/** Largest index below `end` whose value is < `v`; -1 when there is none. */
function lastBelow(list: ArrayLike<number>, v: number, end: number): number {
  let lo = 0;
  let hi = end;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (list[mid] < v) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

/** Start of the sentence being read, or of the one before when the band is within `tol` of that start. */
export function prevSentenceTop(sentenceTops: ArrayLike<number>, y: number, tol: number): number {
  const index = lastAtOrBelow(sentenceTops, y - tol);
  return index >= 0 ? sentenceTops[index] : 0;
}

/** First sentence start more than `tol` below the band, or `fallback` (the end). */
export function nextSentenceTop(sentenceTops: ArrayLike<number>, y: number, tol: number, fallback: number): number {
  const index = lastAtOrBelow(sentenceTops, y + tol) + 1;
  return index < sentenceTops.length ? sentenceTops[index] : fallback;
}

export function pixelsPerWord(wordTops: ArrayLike<number>, fallback: number): number {
  const n = wordTops.length;
  if (n < 2) return Math.max(1, fallback);
  return Math.max(0.01, (wordTops[n - 1] - wordTops[0]) / (n - 1));
}

export function wpmToPxPerSec(wpm: number, ppw: number): number {
  return (wpm / 60) * ppw;
}

/** Speed that spreads the `remaining` pixels over `minutes`. */
export function timedPxPerSec(remaining: number, minutes: number): number {
  return minutes > 0 ? Math.max(0, remaining) / (minutes * 60) : 0;
}
