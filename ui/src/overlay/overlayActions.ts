/**
 * The overlay's own actions on its prefs, and whether click-through may be
 * turned on: only while the global hotkey that turns it off is registered.
 */
import type { HotkeyPort } from '../prompter/controller/ports';
import { MAX_LINES, MAX_OPACITY, MIN_LINES, MIN_OPACITY, OPACITY_STEP, sanitizeOverlayPrefs, type OverlayPrefs } from './overlayPrefs';

export type PrefsAction = 'linesMore' | 'linesFewer' | 'opacityUp' | 'opacityDown';

export function isPrefsAction(action: string): action is PrefsAction {
  return action === 'linesMore' || action === 'linesFewer' || action === 'opacityUp' || action === 'opacityDown';
}

export function nextPrefs(prefs: OverlayPrefs, action: PrefsAction): OverlayPrefs {
  switch (action) {
    case 'linesMore':
      return sanitizeOverlayPrefs({ ...prefs, lines: Math.min(MAX_LINES, prefs.lines + 1) });
    case 'linesFewer':
      return sanitizeOverlayPrefs({ ...prefs, lines: Math.max(MIN_LINES, prefs.lines - 1) });
    case 'opacityUp':
      return sanitizeOverlayPrefs({ ...prefs, opacity: Math.min(MAX_OPACITY, prefs.opacity + OPACITY_STEP) });
    case 'opacityDown':
      return sanitizeOverlayPrefs({ ...prefs, opacity: Math.max(MIN_OPACITY, prefs.opacity - OPACITY_STEP) });
  }
}

/**
 * A hotkey port that also tells which combos are registered now: those
 * asked for minus those that failed; none after unregistering.
 */
export function watchedHotkeys(port: HotkeyPort, onRegistered: (combos: ReadonlySet<string>) => void): HotkeyPort {
  return {
    async register(keymap, actions, onAction, repeating) {
      const failed = await port.register(keymap, actions, onAction, repeating);
      const combos = actions.map((action) => keymap[action]).filter((combo) => combo !== '' && !failed.includes(combo));
      onRegistered(new Set(combos));
      return failed;
    },
    async unregisterAll() {
      await port.unregisterAll();
      onRegistered(new Set());
    },
  };
}
