/**
 * One display frame of the prompter: the engine's position for the frame and
 * the word at the band, on a 100,000-word script. Budget: 2 µs per frame,
 * constant time and no allocation (a frame that allocates shows up as
 * garbage collections over a million frames).
 */
import { PerformanceObserver } from 'node:perf_hooks';
import { afterAll, bench, describe } from 'vitest';
import { wordsReached } from '../src/prompter/metrics';
import { ScrollEngine } from '../src/prompter/scrollEngine';

const BUDGET_NS = 2000;
const WORDS = 100_000;
const WORDS_PER_LINE = 8;
const LINE_H = 60;
const FRAME_MS = 1000 / 60;

const wordTops = Array.from({ length: WORDS }, (_, i) => Math.floor(i / WORDS_PER_LINE) * LINE_H);
const maxY = wordTops[WORDS - 1];

/** Runs `frames` frames of a playing engine; returns the last word index so the work is not optimised away. */
function runFrames(engine: ScrollEngine, frames: number, from: number): number {
  let current = 0;
  for (let f = 0; f < frames; f++) {
    const t = from + f * FRAME_MS;
    current = wordsReached(wordTops, engine.tick(t)) - 1;
  }
  return current;
}

function playingEngine(): ScrollEngine {
  const engine = new ScrollEngine(maxY);
  // Slow enough never to reach the end during the bench.
  engine.setSpeed(1, 0);
  engine.play(0);
  return engine;
}

const BATCH = 10_000;
const perFrameNs: number[] = [];
let clock = 0;
const engine = playingEngine();

describe(`ScrollEngine.tick + wordsReached, ${WORDS.toLocaleString('en')} words (budget ${BUDGET_NS / 1000} µs per frame)`, () => {
  bench(`${BATCH.toLocaleString('en')} frames`, () => {
    const start = performance.now();
    runFrames(engine, BATCH, clock);
    perFrameNs.push(((performance.now() - start) * 1e6) / BATCH);
    clock += BATCH * FRAME_MS;
  });
});

/** Garbage collections seen while running a million frames. */
async function collectionsOverFrames(frames: number): Promise<number> {
  let collections = 0;
  const observer = new PerformanceObserver((list) => {
    collections += list.getEntries().length;
  });
  observer.observe({ entryTypes: ['gc'] });
  runFrames(playingEngine(), frames, 0);
  await new Promise((resolve) => setTimeout(resolve, 50));
  observer.disconnect();
  return collections;
}

afterAll(async () => {
  const sorted = [...perFrameNs].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
  const frames = 1_000_000;
  const collections = await collectionsOverFrames(frames);
  console.log(
    `ScrollEngine.tick + wordsReached, ${WORDS} words: median ${median.toFixed(1)} ns per frame (budget ${BUDGET_NS} ns): ${median <= BUDGET_NS ? 'within budget' : 'OVER BUDGET'}; ` +
      `garbage collections over ${frames} frames: ${collections}`,
  );
});
