import { describe, expect, it } from 'vitest';
import { formatDuration, readingSeconds } from './readingTime';

describe('readingSeconds', () => {
  it.each([
    [150, 150, 60],
    [0, 150, 0],
    [500, 0, 0],
    [500, -10, 0],
    [1, 120, 1], // 0.5 s rounds up
    [1, 121, 0],
    // Halves that a division by the speed first would land just under.
    [41, 40, 62],
    [98, 48, 123],
    [123, 120, 62],
    [1000, 130, 462],
    [10, Number.NaN, 0],
  ])('%i words at %d wpm → %i s', (words, wpm, seconds) => {
    expect(readingSeconds(words, wpm)).toBe(seconds);
  });
});

describe('formatDuration', () => {
  it.each([
    [0, '0:00'],
    [5, '0:05'],
    [65, '1:05'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [3725, '1:02:05'],
    [36000, '10:00:00'],
    [-3, '0:00'],
    [59.5, '1:00'],
    [59.49, '0:59'],
    [-0.5, '0:00'],
    [Number.NaN, '0:00'],
    [Number.POSITIVE_INFINITY, '0:00'],
  ])('%d → %s', (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});
