// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { GLOBAL_KEYMAP_DEFAULTS, OVERLAY_GLOBAL_ACTIONS, PROMPTER_GLOBAL_ACTIONS, type GlobalAction } from '../prompter/keymap';
import { fireFakeEvent, installFakeShell, type ShellCall } from './testing/fakeShell';

async function freshHotkeys() {
  vi.resetModules();
  return import('./globalShortcuts');
}

const registered = (calls: ShellCall[]) =>
  calls.map((call) => (call.cmd === 'global_shortcut:register' ? call.args.accelerator : call.cmd));

const press = (accelerator: string, state: 'pressed' | 'released' = 'pressed') =>
  fireFakeEvent('global-shortcut', { accelerator, state });

afterEach(() => {
  delete window.__SHELL__;
  vi.restoreAllMocks();
});

describe('registerGlobalHotkeys', () => {
  it('replaces earlier hotkeys and registers each action, answering only the combos that failed', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const hotkeys = await freshHotkeys();
    const calls = installFakeShell(({ cmd, args }) => {
      if (cmd === 'global_shortcut:register' && args.accelerator === 'CommandOrControl+Alt+Space') {
        throw new Error("global_shortcut:register: cannot register 'CommandOrControl+Alt+Space': another program holds this key combination");
      }
      return null;
    });
    const failed = await hotkeys.registerGlobalHotkeys(GLOBAL_KEYMAP_DEFAULTS, OVERLAY_GLOBAL_ACTIONS, () => {});
    expect(failed).toEqual(['Ctrl+Alt+Space']);
    expect(registered(calls)).toEqual([
      'global_shortcut:unregister_all',
      'CommandOrControl+Alt+Space',
      'CommandOrControl+Alt+ArrowUp',
      'CommandOrControl+Alt+ArrowDown',
      'CommandOrControl+Alt+ArrowLeft',
      'CommandOrControl+Alt+T',
    ]);
  });

  it('reports every combo when the facility cannot be reached, and nothing outside the shell', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    let hotkeys = await freshHotkeys();
    expect(await hotkeys.registerGlobalHotkeys(GLOBAL_KEYMAP_DEFAULTS, PROMPTER_GLOBAL_ACTIONS, () => {})).toEqual([]);

    hotkeys = await freshHotkeys();
    const calls = installFakeShell(({ cmd }) => {
      if (cmd === 'global_shortcut:unregister_all') throw new Error('unknown command: global_shortcut:unregister_all');
      return null;
    });
    const failed = await hotkeys.registerGlobalHotkeys(GLOBAL_KEYMAP_DEFAULTS, PROMPTER_GLOBAL_ACTIONS, () => {});
    expect(failed).toEqual(['Ctrl+Alt+Space', 'Ctrl+Alt+ArrowUp', 'Ctrl+Alt+ArrowDown', 'Ctrl+Alt+ArrowLeft']);
    expect(registered(calls)).toEqual(['global_shortcut:unregister_all']);
  });
});

describe('presses', () => {
  it('acts once per hold for toggles, on every repeat for repeating actions, never for strangers', async () => {
    const hotkeys = await freshHotkeys();
    installFakeShell(() => null);
    const seen: GlobalAction[] = [];
    await hotkeys.registerGlobalHotkeys(GLOBAL_KEYMAP_DEFAULTS, PROMPTER_GLOBAL_ACTIONS, (action) => seen.push(action), [
      'speedUp',
      'speedDown',
    ]);
    // Held play/pause: the keyboard repeats the press, the toggle acts once.
    press('CommandOrControl+Alt+Space');
    press('CommandOrControl+Alt+Space');
    press('CommandOrControl+Alt+Space');
    press('CommandOrControl+Alt+Space', 'released');
    press('CommandOrControl+Alt+Space');
    // Held faster: every repeat counts.
    press('CommandOrControl+Alt+ArrowUp');
    press('CommandOrControl+Alt+ArrowUp');
    press('CommandOrControl+Alt+ArrowUp', 'released');
    // Not one of this registration's actions.
    press('CommandOrControl+Alt+T');
    expect(seen).toEqual(['playPause', 'playPause', 'speedUp', 'speedUp']);
  });

  it('ends with the unregistration: a registration still on its way cannot outlive it', async () => {
    const hotkeys = await freshHotkeys();
    let answerFirst: () => void = () => {};
    const firstAnswered = new Promise<void>((resolve) => (answerFirst = resolve));
    let registers = 0;
    const calls = installFakeShell(async ({ cmd }) => {
      if (cmd === 'global_shortcut:register' && ++registers === 1) await firstAnswered;
      return null;
    });
    const seen: GlobalAction[] = [];
    const registering = hotkeys.registerGlobalHotkeys(GLOBAL_KEYMAP_DEFAULTS, PROMPTER_GLOBAL_ACTIONS, (a) => seen.push(a));
    const closing = hotkeys.unregisterGlobalHotkeys();
    answerFirst();
    await Promise.all([registering, closing]);
    expect(registered(calls).at(-1)).toBe('global_shortcut:unregister_all');
    expect(registered(calls).filter((c) => c === 'global_shortcut:unregister_all')).toHaveLength(2);
    press('CommandOrControl+Alt+Space');
    expect(seen).toEqual([]);
  });
});

describe('suspend and resume around a key capture', () => {
  it('frees the keys and ignores presses while suspended, then grabs the latest registration again', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const hotkeys = await freshHotkeys();
    const taken = new Set<string>();
    const calls = installFakeShell(({ cmd, args }) => {
      if (cmd === 'global_shortcut:register' && taken.has(String(args.accelerator))) throw new Error('held by another program');
      return null;
    });
    const seen: GlobalAction[] = [];
    await hotkeys.registerGlobalHotkeys(GLOBAL_KEYMAP_DEFAULTS, ['playPause'], (a) => seen.push(a));

    await hotkeys.suspendGlobalHotkeys();
    expect(registered(calls).at(-1)).toBe('global_shortcut:unregister_all');
    press('CommandOrControl+Alt+Space');
    expect(seen).toEqual([]);

    // The capture chose a new combo: registering it waits for the resume.
    const before = calls.length;
    const keymap = { ...GLOBAL_KEYMAP_DEFAULTS, playPause: 'Alt+F9', speedUp: 'Ctrl+Shift++' };
    expect(await hotkeys.registerGlobalHotkeys(keymap, ['playPause', 'speedUp'], (a) => seen.push(a))).toEqual([]);
    expect(calls.length).toBe(before);

    taken.add('CommandOrControl+Shift++');
    expect(await hotkeys.resumeGlobalHotkeys()).toEqual(['Ctrl+Shift++']);
    expect(registered(calls).slice(before)).toEqual(['global_shortcut:unregister_all', 'Alt+F9', 'CommandOrControl+Shift++']);
    press('Alt+F9');
    press('CommandOrControl+Alt+Space');
    expect(seen).toEqual(['playPause']);
  });
});
