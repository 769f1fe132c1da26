/**
 * The main window's side of the camera overlay: open it (or bring it to the
 * front) and learn, exactly once, when it has gone.
 */
import { isDesktopShell, listen } from '../shell/bridge';
import { createOverlayWindow } from '../shell/windows';

export type OverlayOpenResult = 'opened' | 'focused' | 'failed' | 'browser';

/** The overlay's address fragment for a script. */
export function overlayRoute(scriptId: string): string {
  return `#overlay/${encodeURIComponent(scriptId)}`;
}

/**
 * Opens the overlay for `scriptId`. `onClosed` runs once, at the first
 * "overlay-closed" after an opening, or at once when the opening failed (so
 * the caller's window is restored either way). When the overlay was open
 * already it is focused and `onClosed` of the first opening stays in charge.
 */
export async function openOverlayWindow(scriptId: string, title: string, onClosed: () => void): Promise<OverlayOpenResult> {
  if (!isDesktopShell()) {
    window.open(`index.html${overlayRoute(scriptId)}`, 'overlay', 'width=900,height=240');
    return 'browser';
  }
  let done = false;
  let stopListening: (() => void) | null = null;
  const closed = () => {
    if (done) return;
    done = true;
    stopListening?.();
    onClosed();
  };
  try {
    // Listen before asking: the core may announce a failed start before it answers.
    stopListening = await listen('overlay-closed', closed);
    const answer = await createOverlayWindow(scriptId, title);
    if (answer === 'focused') {
      done = true;
      stopListening();
    }
    return answer;
  } catch (failure) {
    console.error('opening the overlay failed:', failure);
    closed();
    return 'failed';
  }
}
