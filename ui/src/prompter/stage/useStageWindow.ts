import { useEffect } from 'react';

import { invoke, isDesktopShell } from '../../shell/bridge';

/** Window calls of the stage never fail it: a refusal is logged and the stage works on. */
async function tryCall<T>(call: () => Promise<T>, fallback: T): Promise<T> {
  try {
    return await call();
  } catch (failure) {
    console.warn('prompter window call failed:', failure);
    return fallback;
  }
}

/**
 * The main window while the stage is open: fullscreen if the reader wants it,
 * left out of screen capture while `protect` holds; on close it is resizable
 * again and leaves fullscreen only if it was not fullscreen before.
 */
export function useStageWindow(fullscreen: boolean, protect: boolean): void {
  useEffect(() => {
    if (!isDesktopShell()) return;
    let wasFullscreen = true;
    const opening = (async () => {
      wasFullscreen = await tryCall(() => invoke('window:is_fullscreen', {}), false);
      if (fullscreen && !wasFullscreen) await tryCall(() => invoke('window:set_fullscreen', { fullscreen: true }), null);
    })();
    return () => {
      void opening.then(async () => {
        await tryCall(() => invoke('window:set_resizable', { resizable: true }), null);
        if (!wasFullscreen) await tryCall(() => invoke('window:set_fullscreen', { fullscreen: false }), null);
      });
    };
    // The fullscreen setting counts at opening only; a change waits for the next opening.
  }, []);

  useEffect(() => {
    if (!isDesktopShell() || !protect) return;
    void tryCall(() => invoke('window:set_content_protected', { protected: true }), null);
    return () => void tryCall(() => invoke('window:set_content_protected', { protected: false }), null);
  }, [protect]);
}
