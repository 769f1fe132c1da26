import { describe, expect, it } from 'vitest';
import { LiveWpmMeter } from './liveWpmMeter';

/** Feeds samples of [t, words] and reads the speed. */
const wpmAfter = (samples: [number, number][], windowMs?: number) => {
  const meter = new LiveWpmMeter(windowMs);
  for (const [t, words] of samples) meter.sample(t, words);
  return meter.wpm();
};

describe('LiveWpmMeter', () => {
  it.each<[string, [number, number][], number | null]>([
    ['no samples', [], null],
    ['one sample', [[0, 0]], null],
    ['under two seconds', [[0, 0], [1999, 10]], null],
    ['exactly two seconds', [[0, 0], [2000, 10]], 300],
    ['ten seconds, 25 words', [[0, 0], [5000, 12], [10_000, 25]], 150],
    ['words going back never give a negative speed', [[0, 50], [3000, 10]], 0],
  ])('%s', (_name, samples, wpm) => {
    expect(wpmAfter(samples)).toBe(wpm);
  });

  it('slides its window, keeping the newest sample at or before its start', () => {
    // One word every 250 ms for 30 s at first, then twice as fast.
    const samples: [number, number][] = [];
    for (let t = 0; t <= 30_000; t += 250) samples.push([t, t / 250]);
    for (let t = 30_250; t <= 45_000; t += 250) samples.push([t, 120 + (t - 30_000) / 125]);
    // Window from 35,000 to 45,000: 80 words in 10 s.
    expect(wpmAfter(samples)).toBe(480);
  });

  it('keeps two samples however far apart they are', () => {
    expect(wpmAfter([[0, 0], [60_000, 100]])).toBe(100);
  });

  it('honours a custom window', () => {
    expect(wpmAfter([[0, 0], [2000, 100], [4000, 110], [6000, 120]], 3000)).toBe(300);
  });

  it('reset forgets every sample', () => {
    const meter = new LiveWpmMeter();
    meter.sample(0, 0);
    meter.sample(5000, 10);
    meter.reset();
    meter.sample(6000, 20);
    expect(meter.wpm()).toBeNull();
  });
});
