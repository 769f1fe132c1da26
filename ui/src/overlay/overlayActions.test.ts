import { describe, expect, it } from 'vitest';
import type { HotkeyPort } from '../prompter/controller/ports';
import { GLOBAL_KEYMAP_DEFAULTS } from '../prompter/keymap';
import { nextPrefs, watchedHotkeys, type PrefsAction } from './overlayActions';

describe('nextPrefs', () => {
  it.each<[PrefsAction, { lines: number; opacity: number }, { lines: number; opacity: number }]>([
    ['linesMore', { lines: 3, opacity: 0.85 }, { lines: 4, opacity: 0.85 }],
    ['linesMore', { lines: 6, opacity: 0.85 }, { lines: 6, opacity: 0.85 }],
    ['linesFewer', { lines: 1, opacity: 0.85 }, { lines: 1, opacity: 0.85 }],
    ['opacityUp', { lines: 3, opacity: 0.85 }, { lines: 3, opacity: 0.95 }],
    ['opacityUp', { lines: 3, opacity: 0.95 }, { lines: 3, opacity: 1 }],
    // Steps of 0.1 stay on two decimals, not 0.30000000000000004.
    ['opacityDown', { lines: 3, opacity: 0.4 }, { lines: 3, opacity: 0.3 }],
    ['opacityDown', { lines: 3, opacity: 0.25 }, { lines: 3, opacity: 0.2 }],
  ])('%s from %o gives %o', (action, prefs, next) => expect(nextPrefs(prefs, action)).toEqual(next));
});

describe('watchedHotkeys', () => {
  it('reports the combos that registered, and none after unregistering', async () => {
    const seen: string[][] = [];
    const port: HotkeyPort = { register: async () => ['Ctrl+Alt+T'], unregisterAll: async () => {} };
    const watched = watchedHotkeys(port, (combos) => seen.push([...combos]));
    const failed = await watched.register(GLOBAL_KEYMAP_DEFAULTS, ['playPause', 'clickThrough'], () => {}, []);
    await watched.unregisterAll();
    expect(failed).toEqual(['Ctrl+Alt+T']);
    expect(seen).toEqual([[GLOBAL_KEYMAP_DEFAULTS.playPause], []]);
  });
});
