// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { createAppStore, type AppStore } from '../../app/appStore';
import { APPEARANCE_DEFAULTS, type Appearance } from '../../app/presets';
import { switchLanguage } from '../../i18n';
import type { Events, VoiceStartArgs } from '../../shell/contract';
import type { ActionId } from '../keymap';
import type { LoadedScript, PrompterPorts } from './ports';
import { PRESET_SAVE_DELAY_MS } from './presetWriter';
import {
  createPrompterController,
  TAKE_OVER_NOTICE_MS,
  VOICE_SEEK_DELAY_MS,
  type PrompterController,
} from './prompterController';

/** A promise settled from outside. */
function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (failure: Error) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** Everything the controller sent outside, in order. */
type Sent =
  | { kind: 'save'; json: string }
  | { kind: 'start'; args: VoiceStartArgs }
  | { kind: 'stop' }
  | { kind: 'seek'; word: number }
  | { kind: 'gate'; gate: number }
  | { kind: 'register'; combos: string[] }
  | { kind: 'unregisterAll' }
  | { kind: 'resizable'; resizable: boolean };

interface Rig {
  ctl: PrompterController;
  store: AppStore;
  sent: Sent[];
  update(payload: Partial<Events['voice-update']>): void;
  voiceError(message: string): void;
  /** Answers the next `voice_start` from the test; by default it succeeds at once. */
  starts: ReturnType<typeof deferred<void>>[];
  hotkey(action: ActionId): void;
  toasts(): string[];
}

interface RigOptions {
  record?: Partial<LoadedScript> | null;
  load?: Promise<LoadedScript | null>;
  appearance?: Partial<Appearance>;
  available?: () => Promise<void>;
  inShell?: boolean;
  manualStarts?: boolean;
  failedHotkeys?: string[];
  register?: () => Promise<string[]>;
  hasSettingsPanel?: boolean;
}

/** 100 words, 4 per line of 20 px: word k's top is 20 × floor(k / 4); the largest position is 500. */
const WORDS = 100;
const LAYOUT = {
  wordTops: Array.from({ length: WORDS }, (_, k) => 20 * Math.floor(k / 4)),
  sentenceTops: [0, 100, 200, 400],
  columnHeight: 520,
  stageH: 400,
};
const PPW = 480 / 99;
const BODY = Array.from({ length: WORDS }, (_, k) => `w${k}`).join(' ');

function rig(options: RigOptions = {}): Rig {
  const store = createAppStore();
  store.setState({ appearance: { ...APPEARANCE_DEFAULTS, ...options.appearance } });
  const sent: Sent[] = [];
  const toasts: string[] = [];
  store.setState({ showToast: (text: string) => void toasts.push(text) });
  let onUpdate: (payload: Events['voice-update']) => void = () => {};
  let onError: (payload: Events['voice-error']) => void = () => {};
  let onHotkey: (action: ActionId) => void = () => {};
  const starts: ReturnType<typeof deferred<void>>[] = [];
  const record: LoadedScript | null =
    options.record === null ? null : { body: BODY, language: 'en', presetJson: null, ...options.record };
  const ports: PrompterPorts = {
    now: () => Date.now(),
    inShell: () => options.inShell ?? true,
    scripts: {
      load: () => options.load ?? Promise.resolve(record),
      savePreset: async (_id, json) => void sent.push({ kind: 'save', json }),
    },
    voice: {
      available: options.available ?? (() => Promise.resolve()),
      start: (args) => {
        sent.push({ kind: 'start', args });
        if (!options.manualStarts) return Promise.resolve();
        const start = deferred<void>();
        starts.push(start);
        return start.promise;
      },
      stop: async () => void sent.push({ kind: 'stop' }),
      seek: async (word) => void sent.push({ kind: 'seek', word }),
      setGate: async (gate) => void sent.push({ kind: 'gate', gate }),
      onUpdate: async (handler) => {
        onUpdate = handler;
        return () => {};
      },
      onError: async (handler) => {
        onError = handler;
        return () => {};
      },
    },
    hotkeys: {
      register: async (keymap, actions, onAction) => {
        sent.push({ kind: 'register', combos: actions.map((action) => keymap[action]) });
        onHotkey = onAction as (action: ActionId) => void;
        return options.register ? options.register() : (options.failedHotkeys ?? []);
      },
      unregisterAll: async () => void sent.push({ kind: 'unregisterAll' }),
    },
    window: { setResizable: async (resizable) => void sent.push({ kind: 'resizable', resizable }) },
  };
  const ctl = createPrompterController(
    {
      scriptId: 'script-1',
      readingTop: (stageH, lineH) => stageH * 0.33 - lineH / 2,
      mirrorV: () => false,
      onExit: () => toasts.push('exit'),
      globalActions: ['playPause', 'speedUp', 'speedDown', 'backSentence'],
      hasSettingsPanel: options.hasSettingsPanel,
    },
    store,
    ports,
  );
  return {
    ctl,
    store,
    sent,
    starts,
    update: (payload) => onUpdate({ word: null, confidence: 1, state: 'following', wpm: null, ...payload }),
    voiceError: (message) => onError({ message }),
    hotkey: (action) => onHotkey(action),
    toasts: () => toasts,
  };
}

/** A controller with its script loaded and measured; lineH is set to 20 px. */
async function ready(options: RigOptions = {}, presetJson: object = {}): Promise<Rig> {
  const r = rig({ ...options, record: { presetJson: JSON.stringify({ fontSize: 20, lineHeight: 1, ...presetJson }) } });
  await r.ctl.loading;
  await vi.advanceTimersByTimeAsync(0);
  r.ctl.relayout(LAYOUT);
  // The stage's frame loop.
  frames = setInterval(() => r.ctl.frame(Date.now()), 16);
  return r;
}

let frames: ReturnType<typeof setInterval> | undefined;

const view = (r: Rig) => r.ctl.view.getState();
const position = (r: Rig) => r.ctl.engine.position(Date.now());
const key = (r: Rig, keyName: string, extra: { repeat?: boolean; ctrlKey?: boolean } = {}) =>
  r.ctl.handleKey({
    key: keyName,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    repeat: false,
    target: document.body,
    preventDefault: () => {},
    ...extra,
  });
const kinds = (r: Rig) => r.sent.map((entry) => entry.kind);

let current: Rig | null = null;
beforeAll(() => switchLanguage('en'));
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(async () => {
  clearInterval(frames);
  await current?.ctl.dispose();
  current = null;
  vi.useRealTimers();
});

async function open(options: RigOptions = {}, presetJson: object = {}): Promise<Rig> {
  current = await ready(options, presetJson);
  return current;
}

describe('steady mode and the countdown', () => {
  it('counts 3, 2, 1 and then scrolls at the preset speed', async () => {
    const r = await open({}, { speedWpm: 120 });
    r.ctl.togglePlay();
    const shown: (number | null)[] = [view(r).countdown];
    for (let second = 0; second < 3; second++) {
      await vi.advanceTimersByTimeAsync(1_000);
      shown.push(view(r).countdown);
    }
    expect(shown).toEqual([3, 2, 1, null]);
    expect(view(r).playing).toBe(true);
    // 120 wpm is 2 words a second.
    await vi.advanceTimersByTimeAsync(10_000);
    expect(position(r)).toBeCloseTo(PPW * 2 * 10, 5);
  });

  it.each([
    ['pause and play again start at once', (r: Rig) => r.ctl.togglePlay(), null],
    ['restart brings the countdown back', (r: Rig) => r.ctl.dispatch('restart'), 3],
  ])('after playing: %s', async (_name, between, expected) => {
    const r = await open({ appearance: { countdownSec: 3 } });
    r.ctl.togglePlay();
    await vi.advanceTimersByTimeAsync(4_000);
    between(r);
    r.ctl.togglePlay();
    expect(view(r).countdown).toBe(expected);
  });

  it('pressing play during the countdown cancels it', async () => {
    const r = await open();
    r.ctl.togglePlay();
    await vi.advanceTimersByTimeAsync(1_500);
    r.ctl.togglePlay();
    await vi.advanceTimersByTimeAsync(5_000);
    expect([view(r).countdown, view(r).playing, position(r)]).toEqual([null, false, 0]);
  });

  it('reaching the end stops the clock and shows finished; play then does nothing until restart', async () => {
    const r = await open({ appearance: { countdownSec: 0 } }, { speedWpm: 400 });
    r.ctl.togglePlay();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(view(r).playing).toBe(false);
    expect(view(r).hud.finished).toBe(true);
    const elapsed = view(r).hud.elapsed;
    await vi.advanceTimersByTimeAsync(5_000);
    expect(view(r).hud.elapsed).toBe(elapsed);
    r.ctl.togglePlay();
    expect(view(r).playing).toBe(false);
    r.ctl.dispatch('restart');
    r.ctl.togglePlay();
    expect(view(r).playing).toBe(true);
  });
});

describe('timed and manual modes', () => {
  it('spreads the rest over the set minutes again after a pause', async () => {
    const r = await open({ appearance: { countdownSec: 0, timedMinutes: 1 } }, { mode: 'timed' });
    r.ctl.togglePlay();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(position(r)).toBeCloseTo(250, 5);
    r.ctl.togglePlay();
    r.ctl.togglePlay();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(position(r)).toBeCloseTo(375, 5);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(r.ctl.engine.finished).toBe(true);
  });

  it.each([
    [0.5, 'speedUp', 0.5],
    [180, 'speedDown', 180],
    [5, 'speedUp', 4.5],
  ] as const)('timed at %f minutes, %s gives %f', async (minutes, action, expected) => {
    const r = await open({ appearance: { timedMinutes: minutes } }, { mode: 'timed' });
    r.ctl.dispatch(action);
    expect(r.store.getState().appearance.timedMinutes).toBe(expected);
  });

  it('manual: play does nothing and faster moves the text back one line', async () => {
    const r = await open({ appearance: { countdownSec: 0 } }, { mode: 'manual' });
    r.ctl.dispatch('pageDown');
    await vi.advanceTimersByTimeAsync(300);
    r.ctl.togglePlay();
    expect(view(r).playing).toBe(false);
    r.ctl.dispatch('speedUp');
    await vi.advanceTimersByTimeAsync(200);
    // A page is 0.8 of the 400 px stage; faster moves back one 20 px line.
    expect(position(r)).toBeCloseTo(300, 5);
  });
});

describe('the script preset', () => {
  it('keeps 400 wpm at most and writes the change over the stored fields 600 ms later', async () => {
    const r = await open({}, { speedWpm: 395, marginPct: 20 });
    r.ctl.dispatch('speedUp');
    r.ctl.dispatch('speedUp');
    expect(view(r).preset.speedWpm).toBe(400);
    await vi.advanceTimersByTimeAsync(PRESET_SAVE_DELAY_MS - 1);
    expect(kinds(r)).not.toContain('save');
    await vi.advanceTimersByTimeAsync(1);
    const saves = r.sent.filter((entry) => entry.kind === 'save');
    expect(saves.map((entry) => JSON.parse(entry.json))).toEqual([
      { fontSize: 20, lineHeight: 1, speedWpm: 400, marginPct: 20 },
    ]);
  });

  it('ignores keys until the script has loaded, so a slow load keeps its stored preset', async () => {
    const load = deferred<LoadedScript | null>();
    const r = rig({ load: load.promise });
    current = r;
    key(r, 'ArrowUp');
    key(r, 'Space');
    load.resolve({ body: BODY, language: 'en', presetJson: '{"fontSize":96,"mode":"voice"}' });
    await r.ctl.loading;
    await r.ctl.flushPreset();
    expect(kinds(r)).not.toContain('save');
    expect(view(r).preset).toMatchObject({ fontSize: 96, mode: 'voice', speedWpm: 140 });
    expect(view(r).countdown).toBeNull();
  });

  it('the leave step writes a change made just before closing', async () => {
    const r = await open({}, {});
    r.ctl.dispatch('fontBigger');
    await r.ctl.dispose();
    expect(r.sent.filter((entry) => entry.kind === 'save')).toEqual([
      { kind: 'save', json: JSON.stringify({ fontSize: 24, lineHeight: 1 }) },
    ]);
  });

  it('a font change keeps the word at the band after the new layout', async () => {
    const r = await open();
    r.ctl.engine.seekTo(104, Date.now(), 0);
    // The line of words 20 to 23 is at the band (top 100); the new layout doubles every top.
    r.ctl.relayout({ ...LAYOUT, wordTops: LAYOUT.wordTops.map((top) => top * 2), columnHeight: 1040 });
    expect(position(r)).toBe(200);
  });

  it('layout changes back and forth never carry the reader past words not yet read', async () => {
    const r = await open();
    // Five words a line instead of four, as a smaller font wraps them.
    const wide = { ...LAYOUT, wordTops: LAYOUT.wordTops.map((_, k) => 20 * Math.floor(k / 5)), columnHeight: 420 };
    r.ctl.engine.seekTo(100, Date.now(), 0);
    for (let round = 0; round < 4; round++) {
      r.ctl.relayout(round % 2 === 0 ? wide : LAYOUT);
      const tops = round % 2 === 0 ? wide.wordTops : LAYOUT.wordTops;
      // The line of words 20 to 23 was at the band: word 20's line may never have passed it.
      expect(position(r)).toBeLessThanOrEqual(tops[20] + 0.5);
    }
  });
});

describe('keys, lock and repeats', () => {
  it.each([
    ['Space', false],
    ['ArrowUp', false],
    ['PageDown', false],
    ['ArrowLeft', false],
    ['Home', true],
    ['Escape', true],
    ['Ctrl+=', true],
  ])('while locked, %s is blocked: %s', async (combo, blocked) => {
    const r = await open();
    r.ctl.setLocked(true);
    const [name, ctrl] = combo.startsWith('Ctrl+') ? [combo.slice(5), true] : [combo, false];
    key(r, name === 'Space' ? ' ' : name, { ctrlKey: ctrl });
    const refused = r.toasts().includes('Controls are locked. Press Ctrl + L to unlock.');
    expect(refused).toBe(blocked);
    expect(r.toasts().includes('exit')).toBe(false);
  });

  it('locking fixes the window size and unlocking frees it; the lock key unlocks', async () => {
    const r = await open();
    key(r, 'l', { ctrlKey: true });
    key(r, 'l', { ctrlKey: true });
    expect(r.sent.filter((entry) => entry.kind === 'resizable')).toEqual([
      { kind: 'resizable', resizable: false },
      { kind: 'resizable', resizable: true },
    ]);
  });

  it('a held arrow repeats slower, a held Space toggles once', async () => {
    const r = await open({ appearance: { countdownSec: 0 } }, { speedWpm: 200 });
    key(r, 'ArrowDown');
    key(r, 'ArrowDown', { repeat: true });
    key(r, 'ArrowDown', { repeat: true });
    expect(view(r).preset.speedWpm).toBe(185);
    key(r, ' ');
    key(r, ' ', { repeat: true });
    key(r, ' ', { repeat: true });
    expect(view(r).playing).toBe(true);
  });

  it('without a settings panel the settings key opens nothing, so Escape still exits', async () => {
    const r = await open({ hasSettingsPanel: false });
    expect(key(r, ',', { ctrlKey: true })).toBe(true);
    expect(view(r).panelOpen).toBe(false);
    key(r, 'Escape');
    expect(r.toasts()).toContain('exit');
  });

  it('Escape in a text field closes the settings panel; other keys stay with the field', async () => {
    const r = await open();
    r.ctl.setPanelOpen(true);
    const field = document.createElement('input');
    const press = (name: string) =>
      r.ctl.handleKey({ key: name, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, repeat: false, target: field, preventDefault: () => {} });
    expect(press(' ')).toBe(false);
    expect(press('Escape')).toBe(true);
    expect(view(r).panelOpen).toBe(false);
    expect(r.toasts()).not.toContain('exit');
  });

  it('the wheel moves the text, not while locked unless allowed, never with Ctrl', async () => {
    const r = await open();
    r.ctl.handleWheel({ deltaY: 3, deltaMode: 1, ctrlKey: false });
    r.ctl.handleWheel({ deltaY: 100, deltaMode: 0, ctrlKey: true });
    r.ctl.setLocked(true);
    r.ctl.handleWheel({ deltaY: 100, deltaMode: 0, ctrlKey: false });
    await vi.advanceTimersByTimeAsync(200);
    expect(position(r)).toBe(60);
    r.store.setState({ appearance: { ...r.store.getState().appearance, allowWheelWhenLocked: true } });
    r.ctl.handleWheel({ deltaY: 100, deltaMode: 0, ctrlKey: false });
    await vi.advanceTimersByTimeAsync(200);
    expect(position(r)).toBe(160);
  });
});

describe('global hotkeys', () => {
  it('registers the main actions and reports the taken ones in one toast', async () => {
    const r = await open({ failedHotkeys: ['Ctrl+Alt+Space', 'Ctrl+Alt+ArrowUp'] });
    expect(r.sent[0]).toEqual({
      kind: 'register',
      combos: ['Ctrl+Alt+Space', 'Ctrl+Alt+ArrowUp', 'Ctrl+Alt+ArrowDown', 'Ctrl+Alt+ArrowLeft'],
    });
    expect(r.toasts()).toEqual(['These global hotkeys are in use by another app: Ctrl + Alt + Space, Ctrl + Alt + ↑']);
  });

  it('a hotkey press obeys the lock like a key', async () => {
    const r = await open({ appearance: { countdownSec: 0 } });
    r.ctl.setLocked(true);
    r.hotkey('playPause');
    expect(view(r).playing).toBe(true);
  });

  it('re-registers when the global keymap changes', async () => {
    const r = await open();
    await r.store.getState().setGlobalKeymap({ ...r.store.getState().globalKeymap, playPause: 'Ctrl+Alt+P' });
    await vi.advanceTimersByTimeAsync(0);
    const registers = r.sent.filter((entry) => entry.kind === 'register');
    expect(registers.at(-1)).toMatchObject({ combos: ['Ctrl+Alt+P', 'Ctrl+Alt+ArrowUp', 'Ctrl+Alt+ArrowDown', 'Ctrl+Alt+ArrowLeft'] });
  });

  it('a registration still running at close is followed by the unregister, never the other way round', async () => {
    const registering = deferred<string[]>();
    const r = rig({ register: () => registering.promise });
    await r.ctl.loading;
    const closed = r.ctl.dispose();
    registering.resolve([]);
    await closed;
    expect(kinds(r)).toEqual(['register', 'unregisterAll']);
  });
});

describe('voice-follow', () => {
  const voice = { appearance: { countdownSec: 3 } };

  it('unavailable voice falls back to steady with the reason', async () => {
    const r = await open({ available: () => Promise.reject(new Error('could not load speech model')) }, { mode: 'voice' });
    expect(view(r).mode).toBe('steady');
    expect(r.toasts()).toEqual(["Voice-follow isn't available (could not load speech model). Using Steady for now."]);
  });

  it('outside the desktop app it says so and uses steady', async () => {
    const r = await open({ inShell: false }, { mode: 'voice' });
    expect(view(r).mode).toBe('steady');
    expect(r.toasts()).toEqual(['Voice-follow works in the desktop app. Using Steady for now.']);
  });

  it('starts at once (no countdown) with the words and the first word below the band', async () => {
    const r = await open(voice, { mode: 'voice' });
    r.ctl.engine.seekTo(40, Date.now(), 0);
    r.ctl.togglePlay();
    const start = r.sent.find((entry) => entry.kind === 'start');
    expect(start?.args).toMatchObject({ device: null, startWord: 12 });
    expect(start?.args.words).toHaveLength(WORDS);
    expect(start?.args.gate).toBeCloseTo(0.0158, 6);
    expect([view(r).playing, view(r).voiceState, view(r).countdown]).toEqual([true, 'silent', null]);
  });

  it('glides to the spoken word within half a second and never backwards', async () => {
    const r = await open(voice, { mode: 'voice' });
    r.ctl.togglePlay();
    r.update({ word: 10, state: 'following' });
    expect(view(r).highlight).toBe(10);
    await vi.advanceTimersByTimeAsync(500);
    // Word 10 is the third of its line (top 40, next line 60): 40 + 3/4 × 20.
    expect(position(r)).toBeCloseTo(55, 5);
    r.update({ word: 2, state: 'following' });
    await vi.advanceTimersByTimeAsync(500);
    expect(position(r)).toBeCloseTo(55, 5);
  });

  it('lost without a reported pace scrolls at the preset speed', async () => {
    const r = await open(voice, { mode: 'voice', speedWpm: 60 });
    r.ctl.togglePlay();
    r.update({ state: 'lost' });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(position(r)).toBeCloseTo(PPW * 10, 5);
    expect(view(r).voiceState).toBe('lost');
  });

  it('three wheel turns within 350 ms send one seek for where the text rests', async () => {
    const r = await open(voice, { mode: 'voice' });
    r.ctl.togglePlay();
    for (let turn = 0; turn < 3; turn++) {
      r.ctl.handleWheel({ deltaY: 20, deltaMode: 0, ctrlKey: false });
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(VOICE_SEEK_DELAY_MS);
    expect(r.sent.filter((entry) => entry.kind === 'seek')).toEqual([{ kind: 'seek', word: 16 }]);
    expect(view(r).highlight).toBe(15);
  });

  it('a sensitivity change while following sends the new gate', async () => {
    const r = await open(voice, { mode: 'voice' });
    r.ctl.togglePlay();
    await r.store.getState().setAppearance({ micSensitivity: 1 });
    expect(r.sent.filter((entry) => entry.kind === 'gate')).toEqual([{ kind: 'gate', gate: 0.003 }]);
  });

  it.each([
    ['pause', (r: Rig) => r.ctl.togglePlay()],
    ['a mode change', (r: Rig) => r.ctl.updatePreset({ mode: 'steady' })],
    ['a voice error', (r: Rig) => r.voiceError('device lost')],
    ['reaching the end', (r: Rig) => r.ctl.engine.seekTo(500, Date.now(), 0)],
    ['closing', (r: Rig) => void r.ctl.dispose()],
  ])('%s stops following and the microphone', async (_name, act) => {
    const r = await open(voice, { mode: 'voice' });
    r.ctl.togglePlay();
    await vi.advanceTimersByTimeAsync(0);
    act(r);
    await vi.advanceTimersByTimeAsync(300);
    expect(kinds(r).filter((kind) => kind === 'start' || kind === 'stop')).toEqual(['start', 'stop']);
    expect([view(r).playing, view(r).voiceState]).toEqual([false, 'off']);
    // A late update no longer moves anything.
    const before = position(r);
    r.update({ word: 40, state: 'following' });
    await vi.advanceTimersByTimeAsync(600);
    expect(position(r)).toBe(before);
  });

  it('a voice error shows its message', async () => {
    const r = await open(voice, { mode: 'voice' });
    r.ctl.togglePlay();
    r.voiceError('device lost');
    expect(r.toasts()).toEqual(["The microphone couldn't start: device lost"]);
  });

  it('a start cancelled while preparing is stopped again when it opens the microphone', async () => {
    const r = await open({ ...voice, manualStarts: true }, { mode: 'voice' });
    r.ctl.togglePlay();
    r.ctl.togglePlay();
    r.starts[0].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(kinds(r).filter((kind) => kind === 'start' || kind === 'stop')).toEqual(['start', 'stop', 'stop']);
  });

  it('the failure of an outdated start is ignored and leaves the newer run alone', async () => {
    const r = await open({ ...voice, manualStarts: true }, { mode: 'voice' });
    r.ctl.togglePlay();
    r.ctl.togglePlay();
    r.ctl.togglePlay();
    r.starts[0].reject(new Error('busy'));
    r.starts[1].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(r.toasts()).toEqual([]);
    expect(view(r).playing).toBe(true);
    expect(kinds(r).filter((kind) => kind === 'start' || kind === 'stop')).toEqual(['start', 'stop', 'start']);
  });

  it('a failed start shows the reason and stops playing, the mode stays voice', async () => {
    const r = await open({ ...voice, manualStarts: true }, { mode: 'voice' });
    r.ctl.togglePlay();
    r.starts[0].reject(new Error('no input device'));
    await vi.advanceTimersByTimeAsync(0);
    expect(r.toasts()).toEqual(["The microphone couldn't start: no input device"]);
    expect([view(r).playing, view(r).mode]).toEqual([false, 'voice']);
  });
});

describe('voice-follow: the hand, retakes and the pace shown', () => {
  const voice = { appearance: { countdownSec: 3 } };
  const seeks = (r: Rig) => r.sent.filter((entry) => entry.kind === 'seek');

  it.each([
    ['on', 100, 40, { word: 12 }],
    ['back', -100, 40, { word: 50 }],
  ])('a wheel turn %s while following keeps the text where the hand put it, then follows on from there', async (_name, delta, from, stale) => {
    const r = await open(voice, { mode: 'voice' });
    r.ctl.togglePlay();
    r.update({ word: from });
    await vi.advanceTimersByTimeAsync(500);
    const before = position(r);
    r.ctl.handleWheel({ deltaY: delta, deltaMode: 0, ctrlKey: false });
    await vi.advanceTimersByTimeAsync(150);
    expect(view(r).takenOver).toBe(true);
    // Words heard at the old place, reported before the core has the seek, pull nothing.
    r.update(stale);
    await vi.advanceTimersByTimeAsync(VOICE_SEEK_DELAY_MS + 300);
    expect(position(r)).toBeCloseTo(before + delta, 5);
    expect(view(r).highlight).not.toBe(stale.word);
    expect(seeks(r)).toHaveLength(1);
    // The core follows on from the new place.
    const next = (seeks(r)[0] as { word: number }).word + 4;
    r.update({ word: next });
    await vi.advanceTimersByTimeAsync(500);
    expect(view(r).highlight).toBe(next);
    expect(position(r)).toBeGreaterThan(before + delta);
    await vi.advanceTimersByTimeAsync(TAKE_OVER_NOTICE_MS);
    expect(view(r).takenOver).toBe(false);
  });

  it('a click on a word while following moves there and follows on from it at once', async () => {
    const r = await open(voice, { mode: 'voice' });
    r.ctl.followFromWord(60); // not following yet: nothing
    expect(seeks(r)).toEqual([]);
    r.ctl.togglePlay();
    r.update({ word: 10 });
    r.ctl.followFromWord(60);
    expect(seeks(r)).toEqual([{ kind: 'seek', word: 61 }]);
    expect([view(r).highlight, view(r).takenOver]).toEqual([60, true]);
    r.update({ word: 11 });
    await vi.advanceTimersByTimeAsync(600);
    // Word 60 opens its line (top 300): 300 + 1/4 × 20.
    expect(position(r)).toBeCloseTo(305, 5);
  });

  it.each([
    [true, 155],
    [false, 175],
  ])('with "follow me back" %s, a word behind the place glides back to it or holds', async (followRetakes, at) => {
    const r = await open({ appearance: { countdownSec: 3, followRetakes } }, { mode: 'voice' });
    r.ctl.togglePlay();
    expect(r.sent.find((entry) => entry.kind === 'start')).toMatchObject({ args: { followBack: followRetakes } });
    r.update({ word: 34 });
    await vi.advanceTimersByTimeAsync(600);
    expect(position(r)).toBeCloseTo(175, 5);
    r.update({ word: 30 });
    await vi.advanceTimersByTimeAsync(600);
    // Word 30, the third of its line (top 140): 140 + 3/4 × 20.
    expect(position(r)).toBeCloseTo(at, 5);
    expect(view(r).highlight).toBe(30);
    r.update({ word: 32 });
    await vi.advanceTimersByTimeAsync(600);
    expect(position(r)).toBeCloseTo(followRetakes ? 165 : 175, 5);
  });

  it('live speed and time left come from the reader\'s pace, so a jump or an ad-lib does not throw them', async () => {
    const r = await open(voice, { mode: 'voice', speedWpm: 100 });
    r.ctl.togglePlay();
    await vi.advanceTimersByTimeAsync(300);
    // Before any pace: the 96 words below the band at the preset speed.
    expect(view(r).hud.wpm).toBeNull();
    expect(view(r).hud.remaining).toBeCloseTo(57.6, 5);
    r.update({ word: 19, wpm: 150 });
    await vi.advanceTimersByTimeAsync(800);
    // At word 19's line end 24 words are passed: 76 left at 150 wpm.
    expect(view(r).hud.wpm).toBe(150);
    expect(view(r).hud.remaining).toBeCloseTo(30.4, 5);
    // A page down (to 420 px, 88 words passed), then an ad-lib the core reports without a pace.
    r.ctl.dispatch('pageDown');
    await vi.advanceTimersByTimeAsync(VOICE_SEEK_DELAY_MS + 300);
    expect(seeks(r)).toEqual([{ kind: 'seek', word: 88 }]);
    r.update({ state: 'lost', wpm: null });
    await vi.advanceTimersByTimeAsync(300);
    expect(view(r).hud.wpm).toBe(150);
    expect(view(r).hud.remaining).toBeCloseTo(4.8, 5);
  });
});
