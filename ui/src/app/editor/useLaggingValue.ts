import { startTransition, useEffect, useState } from 'react';
import { createDebouncedSaver } from './debouncedSaver';

/** Derived views wait this long after the last key, and at most this long in all while typing goes on. */
export const DERIVED_QUIET_MS = 120;
export const DERIVED_MAX_WAIT_MS = 1_000;

/**
 * A value that follows its source a moment behind, skipping the texts in
 * between, so work derived from it (parsing, counting, the preview) never
 * runs between two keystrokes. Returns the lagging value and the function
 * that offers it a new source value.
 */
export function useLaggingValue<T>(initial: T): [T, (value: T) => void] {
  const [value, setValue] = useState(initial);
  const [follower] = useState(() =>
    createDebouncedSaver<T>({
      debounceMs: DERIVED_QUIET_MS,
      maxWaitMs: DERIVED_MAX_WAIT_MS,
      run: async (next) => startTransition(() => setValue(() => next)),
    }),
  );
  useEffect(() => () => follower.cancel(), [follower]);
  return [value, follower.schedule];
}
