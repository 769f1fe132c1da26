import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDebouncedSaver } from './debouncedSaver';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});

afterEach(() => {
  vi.useRealTimers();
});

/** A saver whose runs are recorded with their start time; each run takes `runMs`. */
function recordingSaver(runMs = 0) {
  const runs: { at: number; value: string }[] = [];
  let active = 0;
  let overlapped = false;
  const saver = createDebouncedSaver<string>({
    debounceMs: 400,
    maxWaitMs: 2_000,
    async run(value) {
      runs.push({ at: Date.now(), value });
      active += 1;
      if (active > 1) overlapped = true;
      await new Promise((resolve) => setTimeout(resolve, runMs));
      active -= 1;
    },
  });
  return { saver, runs, overlapped: () => overlapped };
}

describe('debounced saver', () => {
  it.each([
    { name: 'a single key', keys: [0], saves: [[400, 'k0']] },
    { name: 'keys closer than the quiet time', keys: [0, 300, 600], saves: [[1_000, 'k600']] },
    {
      // Keys every 120 ms for 5 s: one save at most 2 s into each burst, one 400 ms after the last key.
      name: 'continuous typing',
      keys: Array.from({ length: 42 }, (_, i) => i * 120),
      saves: [
        [2_000, 'k1920'],
        [4_040, 'k3960'],
        [5_320, 'k4920'],
      ],
    },
  ])('saves $name at the right moments with the newest value', async ({ keys, saves }) => {
    const { saver, runs } = recordingSaver();
    for (const at of keys) {
      await vi.advanceTimersByTimeAsync(at - Date.now());
      saver.schedule(`k${at}`);
    }
    await vi.advanceTimersByTimeAsync(10_000);
    expect(runs.map(({ at, value }) => [at, value])).toEqual(saves);
  });

  it('never overlaps runs, and a value scheduled during a run is written after it', async () => {
    const { saver, runs, overlapped } = recordingSaver(1_000);
    saver.schedule('first');
    await vi.advanceTimersByTimeAsync(500); // first run in flight until 1,400
    saver.schedule('second');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(overlapped()).toBe(false);
    expect(runs).toEqual([
      { at: 400, value: 'first' },
      { at: 1_400, value: 'second' },
    ]);
  });

  it('flush runs the pending value at once and answers after every run in flight', async () => {
    const { saver, runs } = recordingSaver(300);
    saver.schedule('a');
    await vi.advanceTimersByTimeAsync(400); // 'a' in flight
    saver.schedule('b');
    let flushed = false;
    const flushing = saver.flush().then(() => {
      flushed = true;
    });
    await vi.advanceTimersByTimeAsync(299);
    expect(flushed).toBe(false);
    await vi.advanceTimersByTimeAsync(301);
    await flushing;
    expect(runs.map((run) => run.value)).toEqual(['a', 'b']);

    // Nothing pending: flush answers without a run, and no timer is left behind.
    await saver.flush();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(runs).toHaveLength(2);
  });

  it('keeps working after a run rejects', async () => {
    const values: string[] = [];
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const saver = createDebouncedSaver<string>({
      debounceMs: 400,
      maxWaitMs: 2_000,
      async run(value) {
        values.push(value);
        if (value === 'bad') throw new Error('disk full');
      },
    });
    saver.schedule('bad');
    await saver.flush();
    saver.schedule('good');
    await vi.advanceTimersByTimeAsync(400);
    expect(values).toEqual(['bad', 'good']);
    expect(errors).toHaveBeenCalledOnce();
    errors.mockRestore();
  });

  it('cancel drops the pending value', async () => {
    const { saver, runs } = recordingSaver();
    saver.schedule('dropped');
    saver.cancel();
    await saver.flush();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(runs).toEqual([]);
  });
});
