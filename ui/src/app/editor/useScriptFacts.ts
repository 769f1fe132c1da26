import { startTransition, useEffect, useState } from 'react';
import { createDebouncedSaver } from './debouncedSaver';
import { applyBlockChange } from './blockChange';
import { DETECTION_CHARS, detectLanguage } from '../../script/language';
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
 * A body up to this length is parsed on the window's thread as it opens, in
 * a few milliseconds, so the preview and counts are there at once. A longer
 * one would hold the window for a tenth of a second or more: its facts come
 * from the text worker, which parses the body as it opens anyway, straight
 * after the first paint.
 */
export const PARSED_ON_OPEN_CHARS = 100_000;

export const parsedOnOpen = (body: string): boolean => body.length <= PARSED_ON_OPEN_CHARS;

/**
 * The facts of the body (blocks, sections, words, language), following the
 * typed text a moment behind. `factsNow` works them out off the window's
 * thread for the body as it is then, its blocks a change to those before; it runs a moment after the last
 * change, skipping the changes in between, so nothing of the body's length
 * runs between two keystrokes. Returns the facts and the function that says
 * the body changed.
 */
export function useScriptFacts(initialBody: string, factsNow: () => Promise<FactsChange>): [ScriptFacts, () => void] {
  const [facts, setFacts] = useState(() => (parsedOnOpen(initialBody) ? scriptFacts(initialBody) : factsToCome(initialBody)));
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
        if (parsedOnOpen(initialBody)) return;
        saver.schedule(null);
        void saver.flush();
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

/** What a long body shows until the worker's first answer: no blocks yet, the language from its start. */
function factsToCome(body: string): ScriptFacts {
  return { blocks: [], sections: [], words: null, language: detectLanguage(body.slice(0, DETECTION_CHARS)) };
}
