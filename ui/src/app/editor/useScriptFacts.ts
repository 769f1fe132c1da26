import { startTransition, useEffect, useState } from 'react';
import { createDebouncedSaver } from './debouncedSaver';
import { applyBlockChange } from './blockChange';
import { scriptFacts, type ScriptFacts } from './scriptFacts';
import type { FactsChange } from './textDocs';

/**
 * Derived views wait this long after the last key, and at most this long in
 * all while typing goes on. Each new set of facts redraws a part of the
 * window, so they wait for a pause longer than the gap between a typist's
 * keys, and the preview still follows within half a second of the last one.
 */
export const DERIVED_QUIET_MS = 250;
export const DERIVED_MAX_WAIT_MS = 2_000;

/**
 * The facts of the body (blocks, sections, words, language), following the
 * typed text a moment behind. `factsNow` works them out off the window's
 * thread for the body as it is then, its blocks a change to those before; it runs a moment after the last
 * change, skipping the changes in between, so nothing of the body's length
 * runs between two keystrokes. Returns the facts and the function that says
 * the body changed.
 */
export function useScriptFacts(initialBody: string, factsNow: () => Promise<FactsChange>): [ScriptFacts, () => void] {
  const [facts, setFacts] = useState(() => scriptFacts(initialBody));
  const [follower] = useState(() => {
    let open = false;
    const saver = createDebouncedSaver<null>({
      debounceMs: DERIVED_QUIET_MS,
      maxWaitMs: DERIVED_MAX_WAIT_MS,
      run: async () => {
        const next = await factsNow();
        if (open) startTransition(() => setFacts((facts) => ({ ...next, blocks: applyBlockChange(facts.blocks, next.blocks) })));
      },
    });
    return {
      offer: () => saver.schedule(null),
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
