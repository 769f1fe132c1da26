export interface DebouncedSaverOptions<T> {
  /** Quiet time after the last `schedule` before the value is run. */
  debounceMs: number;
  /** Longest wait from the first `schedule` of a burst, so continuous input still runs. */
  maxWaitMs: number;
  /** Runs one value; a rejection is the caller's to handle inside `run`, it is only logged here. */
  run(value: T): Promise<void>;
}

export interface DebouncedSaver<T> {
  /** Replaces any pending value and (re)starts the timer. */
  schedule(value: T): void;
  /** Runs the pending value now and answers once nothing is in flight. */
  flush(): Promise<void>;
  /** Drops the pending value and stops the timer; a run in flight finishes. */
  cancel(): void;
}

/**
 * Runs the newest scheduled value a moment after input stops, and at least
 * every `maxWaitMs` while it goes on. Runs never overlap: a value that
 * arrives during a run waits for it, so the last value written is always
 * the newest one.
 */
export function createDebouncedSaver<T>({ debounceMs, maxWaitMs, run }: DebouncedSaverOptions<T>): DebouncedSaver<T> {
  let pending: { value: T } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let burstStart: number | null = null;
  let inFlight: Promise<void> | null = null;

  function stopTimer(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  async function runPending(): Promise<void> {
    stopTimer();
    while (inFlight !== null) await inFlight;
    if (pending === null) return;
    const { value } = pending;
    pending = null;
    burstStart = null;
    inFlight = run(value)
      .catch((failure: unknown) => console.error('save failed:', failure))
      .finally(() => {
        inFlight = null;
      });
    await inFlight;
  }

  return {
    schedule(value) {
      pending = { value };
      const now = Date.now();
      burstStart ??= now;
      stopTimer();
      const delay = Math.min(debounceMs, Math.max(0, burstStart + maxWaitMs - now));
      timer = setTimeout(() => void runPending(), delay);
    },

    async flush() {
      await runPending();
      while (inFlight !== null) await inFlight;
    },

    cancel() {
      stopTimer();
      pending = null;
      burstStart = null;
    },
  };
}
