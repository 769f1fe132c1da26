import { startTransition, useEffect, useState } from 'react';
import { createDebouncedSaver } from './debouncedSaver';
import { scriptFacts, type ScriptFacts } from './scriptFacts';
import { scriptFactsOffThread } from './textWork';

/** Derived views wait this long after the last key, and at most this long in all while typing goes on. */
export const DERIVED_QUIET_MS = 120;
export const DERIVED_MAX_WAIT_MS = 1_000;

/**
 * The facts of the body (blocks, sections, words, language), following the
 * typed text a moment behind. They are worked out in the text worker, one
 * body at a time and skipping the texts typed in between, so nothing of the
 * body's length runs between two keystrokes. Returns the facts and the
 * function that offers a newer body.
 */
export function useScriptFacts(initialBody: string): [ScriptFacts, (body: string) => void] {
  const [facts, setFacts] = useState(() => scriptFacts(initialBody));
  const [follower] = useState(() => {
    let open = false;
    const saver = createDebouncedSaver<string>({
      debounceMs: DERIVED_QUIET_MS,
      maxWaitMs: DERIVED_MAX_WAIT_MS,
      run: async (body) => {
        const next = await scriptFactsOffThread(body);
        if (open) startTransition(() => setFacts(next));
      },
    });
    return {
      offer: saver.schedule,
      start() {
        open = true;
      },
      stop() {
        open = false;
        saver.cancel();
      },
    };
  });
  useEffect(() => {
    follower.start();
    return () => follower.stop();
  }, [follower]);
  return [facts, follower.offer];
}
