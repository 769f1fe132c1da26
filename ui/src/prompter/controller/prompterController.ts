/**
 * The brain behind an open prompter: loads the script and its preset, picks
 * the scroll speed for the mode, runs play, pause, countdown and restart,
 * keeps the times, drives voice-follow and turns keys, hotkeys and the wheel
 * into actions under the control lock. The view reads `view` (a small store)
 * and hands back its measurements; one controller lives per open prompter.
 */
import { createStore, type StoreApi } from 'zustand/vanilla';

import { mergePreset, parsePresetJson, sanitizePreset, type PresetMode, type PrompterPreset } from '../../app/presets';
import type { AppStore } from '../../app/appStore';
import { t as translate } from '../../i18n';
import type { Events, VoiceState } from '../../shell/contract';
import { detectLanguage, type ScriptLanguage } from '../../script/language';
import { parseScript } from '../../script/markup';
import { buildPrompterWords, type PrompterScript } from '../../script/prompterWords';
import { buildVoiceWords } from '../../script/voiceWords';
import {
  comboDisplay,
  comboFromKeyEvent,
  isTextField,
  PROMPTER_ACTIONS,
  type ActionId,
  type GlobalAction,
  type KeyPress,
  type PrompterAction,
} from '../keymap';
import { LiveWpmMeter } from '../liveWpmMeter';
import {
  EMPTY_STAGE_METRICS,
  nextSentenceTop,
  pixelsPerWord,
  prevSentenceTop,
  timedPxPerSec,
  wordAtBand,
  wordsReached,
  wordTargetTop,
  wpmToPxPerSec,
  type StageMetrics,
} from '../metrics';
import { ScrollEngine } from '../scrollEngine';
import { gateFromSensitivity } from '../voiceSettings/voiceLevel';
import type { PrompterPorts } from './ports';
import { PresetWriter } from './presetWriter';
import { VoiceRuns } from './voiceRuns';

/** The only actions that work while the controls are locked. */
export const LOCK_PASS_ACTIONS: ReadonlySet<ActionId> = new Set<ActionId>([
  'playPause',
  'speedUp',
  'speedDown',
  'backSentence',
  'forwardSentence',
  'pageUp',
  'pageDown',
  'lock',
  'clickThrough',
]);

/** The only actions a held-down key repeats. */
export const REPEAT_ACTIONS: readonly ActionId[] = Object.freeze<ActionId[]>([
  'speedUp',
  'speedDown',
  'pageUp',
  'pageDown',
  'backSentence',
  'forwardSentence',
  'opacityUp',
  'opacityDown',
]);

export const HUD_PERIOD_MS = 250;
export const COUNTDOWN_TICK_MS = 1_000;
export const VOICE_SEEK_DELAY_MS = 350;
/** How long the HUD says that following goes on from where the hand put the text. */
export const TAKE_OVER_NOTICE_MS = 2_500;
/** Voice updates sent before the core heard a seek may still be on their way once it answers. */
const SEEK_SETTLE_MS = 250;
/** The glide back to a sentence the reader has started again. */
const RETAKE_GLIDE_MS = 500;
const TIMED_STEP_MIN = 0.5;
const SPEED_STEP_WPM = 5;
const FONT_STEP_PX = 4;
const PAGE_SHARE = 0.8;
const PAGE_MS = 200;

export interface PrompterOptions {
  scriptId: string | null;
  /** The top of the reading band for a stage height and line height. */
  readingTop(stageH: number, lineH: number): number;
  /** Whether the text is flipped upside down (the wheel turns with it); read on every wheel turn. */
  mirrorV(): boolean;
  onExit(): void;
  globalActions: readonly GlobalAction[];
  onExtraAction?(action: ActionId): void;
  /** False where no settings panel exists (the overlay): the settings key then does nothing. */
  hasSettingsPanel?: boolean;
}

export interface Hud {
  elapsed: number;
  remaining: number;
  wpm: number | null;
  progress: number;
  finished: boolean;
}

export type BadgeState = 'off' | VoiceState;

/** What the view draws; replaced field by field as things change. */
export interface PrompterView {
  ready: boolean;
  preset: PrompterPreset;
  parsed: PrompterScript;
  /** The effective mode: steady while voice-follow is unavailable or not yet known. */
  mode: PresetMode;
  lineH: number;
  voiceState: BadgeState;
  playing: boolean;
  countdown: number | null;
  locked: boolean;
  panelOpen: boolean;
  hud: Hud;
  /** The voice word to highlight, or null. */
  highlight: number | null;
  /** The hand has just moved the place while following: the HUD says following goes on from there. */
  takenOver: boolean;
}

/** What the stage measured: the laid-out boxes relative to the text column's top. */
export interface StageLayout {
  wordTops: number[];
  sentenceTops: number[];
  columnHeight: number;
  stageH: number;
}

/** A key press as the controller needs it (a DOM KeyboardEvent fits). */
export interface KeyInput extends KeyPress {
  repeat: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

/** A wheel turn as the controller needs it (a DOM WheelEvent fits). */
export interface WheelInput {
  deltaY: number;
  /** 0 pixels, 1 lines, 2 pages. */
  deltaMode: number;
  ctrlKey: boolean;
}

type Availability = 'unknown' | 'asking' | 'available' | { reason: string };

interface FollowRecord {
  word: number | null;
  state: VoiceState;
  wpm: number | null;
}

const EMPTY_SCRIPT: PrompterScript = { blocks: [] };

export type PrompterController = ReturnType<typeof createPrompterController>;

export function createPrompterController(options: PrompterOptions, store: AppStore, ports: PrompterPorts) {
  const app = () => store.getState();
  const initialPreset = sanitizePreset(app().globalPreset);
  const view: StoreApi<PrompterView> = createStore<PrompterView>()(() => ({
    ready: false,
    preset: initialPreset,
    parsed: EMPTY_SCRIPT,
    mode: effectiveMode(initialPreset.mode, 'unknown'),
    lineH: initialPreset.fontSize * initialPreset.lineHeight,
    voiceState: 'off',
    playing: false,
    countdown: null,
    locked: false,
    panelOpen: false,
    hud: { elapsed: 0, remaining: 0, wpm: null, progress: 0, finished: false },
    highlight: null,
    takenOver: false,
  }));
  const get = () => view.getState();

  const engine = new ScrollEngine();
  const meter = new LiveWpmMeter();
  const voiceRuns = new VoiceRuns(ports.voice);
  const presetWriter = new PresetWriter(async (json) => {
    if (options.scriptId === null) return;
    await ports.scripts.savePreset(options.scriptId, json);
    app().presetSaved();
  });

  let body = '';
  let language: ScriptLanguage | null = null;
  let wordCount = 0;
  let metrics: StageMetrics = EMPTY_STAGE_METRICS;
  let measuredLineH = 0;
  let availability: Availability = 'unknown';
  let follow: FollowRecord | null = null;
  let acc = 0;
  let since: number | null = null;
  let countdownTimer: ReturnType<typeof setTimeout> | null = null;
  let seekTimer: ReturnType<typeof setTimeout> | null = null;
  let noticeTimer: ReturnType<typeof setTimeout> | null = null;
  /** The hand moved the text and the core has not yet been told where: voice updates hold their word. */
  let handHolding = false;
  let seeks = 0;
  let disposed = false;
  const unlisteners: (() => void)[] = [];

  function effectiveMode(presetMode: PresetMode, known: Availability): PresetMode {
    return presetMode === 'voice' && known !== 'available' ? 'steady' : presetMode;
  }

  function toast(text: string): void {
    app().showToast(text);
  }

  function keyDisplay(action: PrompterAction): string {
    return comboDisplay(app().keymap[action]);
  }

  // ---- preset and mode ----

  function setPreset(preset: PrompterPreset): void {
    const before = get();
    const mode = effectiveMode(preset.mode, availability);
    view.setState({ preset, mode, lineH: preset.fontSize * preset.lineHeight });
    if (preset.mode === 'voice') askAvailability();
    if (before.mode === 'voice' && mode !== 'voice') leaveVoiceMode();
    if (mode !== before.mode || preset.speedWpm !== before.preset.speedWpm) applyModeSpeed(ports.now());
  }

  function updatePreset(patch: Partial<PrompterPreset>): void {
    setPreset(sanitizePreset({ ...get().preset, ...patch }));
    presetWriter.change(patch);
  }

  function askAvailability(): void {
    if (availability !== 'unknown') return;
    if (!ports.inShell()) {
      availability = { reason: '' };
      toast(translate('voice.desktopOnly'));
      return;
    }
    availability = 'asking';
    ports.voice.available().then(
      () => {
        if (disposed) return;
        availability = 'available';
        setPreset(get().preset);
      },
      (failure: unknown) => {
        if (disposed) return;
        const reason = failure instanceof Error ? failure.message : String(failure);
        availability = { reason };
        toast(translate('voice.unavailable', { reason }));
      },
    );
  }

  function leaveVoiceMode(): void {
    if (follow !== null) stopPlaying();
    view.setState({ highlight: null });
  }

  function applyModeSpeed(t: number): void {
    const { mode, preset } = get();
    switch (mode) {
      case 'voice':
        followVoice(t);
        return;
      case 'manual':
        engine.setSpeed(0, t);
        return;
      case 'timed':
        engine.setSpeed(timedPxPerSec(engine.max - engine.position(t), app().appearance.timedMinutes), t);
        return;
      case 'steady':
        engine.setSpeed(wpmToPxPerSec(preset.speedWpm, metrics.ppw), t);
        return;
    }
  }

  // ---- the clock and the HUD ----

  function updateHud(): void {
    const t = ports.now();
    const p = engine.position(t);
    const reached = wordsReached(metrics.wordTops, p);
    if (engine.playing) {
      meter.sample(t, reached);
    } else if (since !== null) {
      // The engine stopped by itself at the end.
      acc += t - since;
      since = null;
      view.setState({ playing: false });
      if (follow !== null) endFollowing();
    }
    const { preset } = get();
    const { remaining, wpm } = follow !== null ? voicePace(reached) : enginePace(p, reached, preset.speedWpm);
    view.setState({
      hud: {
        elapsed: (acc + (since !== null ? t - since : 0)) / 1000,
        remaining,
        wpm,
        progress: engine.max > 0 ? p / engine.max : 0,
        finished: engine.finished || (engine.max > 0 && p >= engine.max),
      },
    });
  }

  // Timed mode runs to the time set; every other mode reads the words left at
  // the preset's speed, the editor's own reading time.
  function enginePace(p: number, reached: number, presetWpm: number): Pick<Hud, 'remaining' | 'wpm'> {
    const speed = engine.speedPxPerSec;
    const timed = get().mode === 'timed' && speed > 0;
    return {
      remaining: timed ? (engine.max - p) / speed : (wordsLeft(reached) * 60) / presetWpm,
      wpm: engine.playing ? meter.wpm() : null,
    };
  }

  /**
   * While following, the scroll speed is only the glide to the last word heard,
   * and the text jumps with the hand or a skip: the reader's own pace, which
   * the core measures over the words it heard, gives both figures instead.
   */
  function voicePace(reached: number): Pick<Hud, 'remaining' | 'wpm'> {
    const wpm = follow?.wpm ?? null;
    return { remaining: (wordsLeft(reached) * 60) / (wpm ?? get().preset.speedWpm), wpm };
  }

  function wordsLeft(reached: number): number {
    return Math.max(0, wordCount - reached);
  }

  // ---- play, pause, countdown, restart ----

  function togglePlay(): void {
    if (countdownTimer !== null) {
      cancelCountdown();
      return;
    }
    if (engine.playing) {
      stopPlaying();
      return;
    }
    const { mode } = get();
    if (mode === 'manual' || engine.finished) return;
    const seconds = app().appearance.countdownSec;
    if (seconds > 0 && acc === 0 && mode !== 'voice') {
      runCountdown(seconds);
      return;
    }
    startPlaying();
  }

  function runCountdown(seconds: number): void {
    view.setState({ countdown: seconds });
    const step = (left: number) => {
      countdownTimer = setTimeout(() => {
        if (left <= 1) {
          countdownTimer = null;
          view.setState({ countdown: null });
          startPlaying();
          return;
        }
        view.setState({ countdown: left - 1 });
        step(left - 1);
      }, COUNTDOWN_TICK_MS);
    };
    step(seconds);
  }

  function cancelCountdown(): void {
    if (countdownTimer !== null) clearTimeout(countdownTimer);
    countdownTimer = null;
    view.setState({ countdown: null });
  }

  function startPlaying(): void {
    const t = ports.now();
    applyModeSpeed(t);
    engine.play(t);
    // The engine refuses at the end; then nothing starts, the microphone included.
    if (engine.playing) {
      if (get().mode === 'voice') {
        engine.setSpeed(0, t);
        startFollowing(t);
      }
      since = t;
      meter.reset();
      view.setState({ playing: true });
    }
    updateHud();
  }

  function stopPlaying(): void {
    const t = ports.now();
    engine.pause(t);
    if (since !== null) {
      acc += t - since;
      since = null;
    }
    view.setState({ playing: false });
    if (follow !== null) endFollowing();
    updateHud();
  }

  function restartScript(): void {
    if (follow !== null) stopPlaying();
    cancelCountdown();
    engine.restart(ports.now());
    acc = 0;
    since = null;
    meter.reset();
    view.setState({ playing: false });
    updateHud();
  }

  // ---- voice-follow ----

  function startFollowing(t: number): void {
    const n = wordsReached(metrics.wordTops, engine.position(t));
    follow = { word: n > 0 ? n - 1 : null, state: 'silent', wpm: null };
    view.setState({ voiceState: 'silent', highlight: follow.word });
    const { parsed } = get();
    const appearance = app().appearance;
    void voiceRuns
      .start({
        device: appearance.micDevice,
        gate: gateFromSensitivity(appearance.micSensitivity),
        words: buildVoiceWords(parsed.blocks, language, detectLanguage(body)),
        startWord: n,
        followBack: appearance.followRetakes,
      })
      .then((outcome) => {
        if (outcome.kind !== 'failed' || disposed) return;
        toast(translate('voice.micFailed', { reason: outcome.reason }));
        if (follow !== null) stopPlaying();
      });
  }

  /** Following ends: the record goes, the badge says off, the microphone closes. */
  function endFollowing(): void {
    follow = null;
    clearSeek();
    handHolding = false;
    clearNotice();
    view.setState({ voiceState: 'off' });
    voiceRuns.stop();
  }

  function followVoice(t: number): void {
    if (follow === null) {
      engine.setSpeed(0, t);
      return;
    }
    if (follow.state === 'lost') {
      engine.setSpeed(wpmToPxPerSec(follow.wpm ?? get().preset.speedWpm, metrics.ppw), t);
    } else if (follow.state === 'following' && follow.word !== null) {
      engine.followTo(wordTargetTop(metrics.wordTops, follow.word, get().lineH), t);
    } else {
      engine.setSpeed(0, t);
    }
  }

  function onVoiceUpdate(update: Events['voice-update']): void {
    if (follow === null) return;
    follow.state = update.state;
    if (update.wpm !== null && update.wpm !== undefined) follow.wpm = update.wpm;
    view.setState({ voiceState: update.state });
    // Until the core hears where the hand put the text, what it reports is about the old place.
    if (handHolding) return;
    const t = ports.now();
    const word = update.word;
    if (word !== null && follow.word !== null && word < follow.word && app().appearance.followRetakes) {
      // The reader started an earlier sentence again and asked to be followed back.
      follow.word = word;
      view.setState({ highlight: word });
      engine.seekTo(wordTargetTop(metrics.wordTops, word, get().lineH), t, RETAKE_GLIDE_MS);
      engine.setSpeed(0, t);
      return;
    }
    if (word !== null && word !== follow.word) {
      follow.word = word;
      view.setState({ highlight: word });
    }
    followVoice(t);
  }

  function onVoiceError(error: Events['voice-error']): void {
    if (follow === null) return;
    toast(translate('voice.micFailed', { reason: error.message }));
    stopPlaying();
  }

  /**
   * The hand has moved the text while following: it stays where the hand put
   * it, and once the moves come to rest the core follows on from there.
   */
  function scheduleVoiceSeek(): void {
    if (follow === null) return;
    takeOver();
    seekTimer = setTimeout(() => {
      seekTimer = null;
      if (follow === null) return;
      const t = ports.now();
      const n = wordsReached(metrics.wordTops, engine.position(t));
      engine.setSpeed(0, t);
      sendSeek(n > 0 ? n - 1 : null, n);
    }, VOICE_SEEK_DELAY_MS);
  }

  /**
   * A click on a word while following: the place moves to it, highlighted as
   * the word being read, and the core listens on from the word after it
   * (hearing the clicked word itself again is only a repeat).
   */
  function followFromWord(word: number): void {
    if (follow === null || !get().ready || get().locked) return;
    takeOver();
    const t = ports.now();
    engine.seekTo(wordTargetTop(metrics.wordTops, word, get().lineH), t);
    engine.setSpeed(0, t);
    sendSeek(word, word + 1);
  }

  function takeOver(): void {
    clearSeek();
    handHolding = true;
    engine.setSpeed(0, ports.now());
    clearNotice();
    view.setState({ takenOver: true });
    noticeTimer = setTimeout(() => {
      noticeTimer = null;
      view.setState({ takenOver: false });
    }, TAKE_OVER_NOTICE_MS);
  }

  /** Highlights `highlight` and tells the core the reader's next word is `next`. */
  function sendSeek(highlight: number | null, next: number): void {
    if (follow === null) return;
    follow.word = highlight;
    view.setState({ highlight });
    const run = follow;
    const number = ++seeks;
    ports.voice
      .seek(next)
      .catch((failure: unknown) => console.warn('voice_seek failed:', failure))
      .finally(() => {
        setTimeout(() => {
          if (follow === run && number === seeks && seekTimer === null) handHolding = false;
        }, SEEK_SETTLE_MS);
      });
  }

  function clearSeek(): void {
    if (seekTimer !== null) clearTimeout(seekTimer);
    seekTimer = null;
  }

  function clearNotice(): void {
    if (noticeTimer !== null) clearTimeout(noticeTimer);
    noticeTimer = null;
    view.setState({ takenOver: false });
  }

  // ---- actions ----

  function changeSpeed(direction: 1 | -1): void {
    const t = ports.now();
    const { mode, preset, lineH } = get();
    if (mode === 'manual') {
      engine.scrollBy(-direction * lineH, t);
    } else if (mode === 'timed') {
      const minutes = app().appearance.timedMinutes - direction * TIMED_STEP_MIN;
      void app().setAppearance({ timedMinutes: minutes });
    } else {
      updatePreset({ speedWpm: clamp(preset.speedWpm + direction * SPEED_STEP_WPM, 40, 400) });
    }
  }

  function setLocked(locked: boolean): void {
    if (locked === get().locked) return;
    view.setState({ locked });
    void ports.window.setResizable(!locked);
  }

  function setPanelOpen(panelOpen: boolean): void {
    view.setState({ panelOpen });
  }

  function moveBy(move: (t: number) => void): void {
    move(ports.now());
    scheduleVoiceSeek();
  }

  function dispatch(action: ActionId): void {
    // Keys and hotkeys wait for the script: a change made before it loads would be laid under its preset.
    if (!get().ready || disposed) return;
    if (get().locked && !LOCK_PASS_ACTIONS.has(action)) {
      toast(translate('prompter.lockedBlocked', { combo: keyDisplay('lock') }));
      return;
    }
    const tol = get().lineH * 0.5;
    switch (action) {
      case 'playPause':
        return togglePlay();
      case 'speedUp':
        return changeSpeed(1);
      case 'speedDown':
        return changeSpeed(-1);
      case 'backSentence':
        return moveBy((t) => engine.seekTo(prevSentenceTop(metrics.sentenceTops, engine.position(t), tol), t));
      case 'forwardSentence':
        return moveBy((t) =>
          engine.seekTo(nextSentenceTop(metrics.sentenceTops, engine.position(t), tol, engine.max), t),
        );
      case 'pageUp':
        return moveBy((t) => engine.scrollBy(-PAGE_SHARE * metrics.stageH, t, PAGE_MS));
      case 'pageDown':
        return moveBy((t) => engine.scrollBy(PAGE_SHARE * metrics.stageH, t, PAGE_MS));
      case 'restart':
        return restartScript();
      case 'exit':
        if (get().panelOpen) setPanelOpen(false);
        else options.onExit();
        return;
      case 'lock':
        return setLocked(!get().locked);
      case 'fontBigger':
        return updatePreset({ fontSize: Math.min(200, get().preset.fontSize + FONT_STEP_PX) });
      case 'fontSmaller':
        return updatePreset({ fontSize: Math.max(16, get().preset.fontSize - FONT_STEP_PX) });
      case 'settings':
        if (options.hasSettingsPanel === false) return;
        return setPanelOpen(!get().panelOpen);
      default:
        options.onExtraAction?.(action);
    }
  }

  /** Answers whether the key was the prompter's (and so consumed). */
  function handleKey(event: KeyInput): boolean {
    if (isTextField(event.target)) {
      if (event.key !== 'Escape' || !get().panelOpen) return false;
      event.preventDefault();
      setPanelOpen(false);
      return true;
    }
    const combo = comboFromKeyEvent(event);
    const keymap = app().keymap;
    const action = PROMPTER_ACTIONS.find((id) => keymap[id] === combo);
    if (action === undefined) return false;
    event.preventDefault();
    if (event.repeat && !REPEAT_ACTIONS.includes(action)) return true;
    dispatch(action);
    return true;
  }

  function handleWheel(event: WheelInput): void {
    if (event.ctrlKey || !get().ready) return;
    if (get().locked && !app().appearance.allowWheelWhenLocked) return;
    const unit = event.deltaMode === 1 ? get().lineH : event.deltaMode === 2 ? metrics.stageH : 1;
    const distance = event.deltaY * unit * (options.mirrorV() ? -1 : 1);
    moveBy((t) => engine.scrollBy(distance, t));
  }

  // ---- layout and frames ----

  /** Takes a new measurement; the word that was at the band stays there. */
  function relayout(layout: StageLayout): void {
    const t = ports.now();
    const { lineH } = get();
    // The old layout's line height: the new one is already in the view when a font change re-measures.
    const k = wordAtBand(metrics.wordTops, engine.position(t), measuredLineH);
    const maxY = Math.max(0, layout.columnHeight - lineH);
    metrics = {
      wordTops: layout.wordTops,
      sentenceTops: layout.sentenceTops,
      ppw: pixelsPerWord(layout.wordTops, maxY),
      stageH: layout.stageH,
      offset: options.readingTop(layout.stageH, lineH),
    };
    measuredLineH = lineH;
    engine.setMax(maxY, t);
    if (k >= 0) engine.seekTo(layout.wordTops[k] ?? 0, t, 0);
    applyModeSpeed(t);
    if (follow !== null) view.setState({ highlight: follow.word });
    updateHud();
  }

  /** The text column's vertical shift for the frame at time t. */
  function frame(t: number): number {
    return metrics.offset - engine.tick(t);
  }

  // ---- settings that live in the store ----

  const unsubscribeApp = store.subscribe((state, previous) => {
    if (state.appearance.micSensitivity !== previous.appearance.micSensitivity && follow !== null) {
      const gate = gateFromSensitivity(state.appearance.micSensitivity);
      ports.voice.setGate(gate).catch((failure: unknown) => console.warn('voice_set_gate failed:', failure));
    }
    if (state.appearance.timedMinutes !== previous.appearance.timedMinutes && get().mode === 'timed') {
      applyModeSpeed(ports.now());
    }
    if (state.globalKeymap !== previous.globalKeymap) registerHotkeys();
  });

  function registerHotkeys(): void {
    const repeating = options.globalActions.filter((action) => REPEAT_ACTIONS.includes(action));
    void ports.hotkeys
      .register(app().globalKeymap, options.globalActions, (action) => dispatch(action), repeating)
      .then((failed) => {
        if (failed.length === 0 || disposed) return;
        toast(translate('prompter.hotkeysFailed', { combos: failed.map(comboDisplay).join(', ') }));
      });
  }

  // ---- life ----

  async function load(): Promise<void> {
    const record = options.scriptId === null ? null : await ports.scripts.load(options.scriptId);
    if (disposed) return;
    body = record?.body ?? '';
    language = record?.language ?? null;
    const overrides = parsePresetJson(record?.presetJson ?? null);
    presetWriter.loaded(overrides);
    const parsed = buildPrompterWords(parseScript(body));
    wordCount = countWords(parsed);
    view.setState({ parsed, ready: true });
    setPreset(mergePreset(app().globalPreset, overrides));
    updateHud();
  }

  function listenVoice(): void {
    const keep = (pending: Promise<() => void>) =>
      void pending.then((unlisten) => {
        if (disposed) unlisten();
        else unlisteners.push(unlisten);
      });
    keep(ports.voice.onUpdate(onVoiceUpdate));
    keep(ports.voice.onError(onVoiceError));
  }

  /**
   * Closes the prompter's side effects: the pending preset write, the global
   * hotkeys, the microphone and the timers. Safe to call more than once.
   */
  async function dispose(): Promise<void> {
    if (!disposed) {
      disposed = true;
      clearInterval(hudTimer);
      cancelCountdown();
      clearSeek();
      clearNotice();
      unsubscribeApp();
      for (const unlisten of unlisteners.splice(0)) unlisten();
      stopPlaying();
    }
    await Promise.all([presetWriter.flush(), ports.hotkeys.unregisterAll()]);
  }

  const loading = load().catch((failure: unknown) => {
    console.error('loading the script for the prompter failed:', failure);
    view.setState({ ready: true });
  });
  listenVoice();
  registerHotkeys();
  const hudTimer = setInterval(updateHud, HUD_PERIOD_MS);
  updateHud();

  return {
    view,
    engine,
    /** Resolves once the script has loaded (or failed to). */
    loading,
    metrics: () => metrics,
    updatePreset,
    flushPreset: () => presetWriter.flush(),
    setLocked,
    setPanelOpen,
    togglePlay,
    changeSpeed,
    dispatch,
    handleKey,
    handleWheel,
    followFromWord,
    relayout,
    frame,
    dispose,
  };
}

function countWords(parsed: PrompterScript): number {
  let count = 0;
  for (const block of parsed.blocks) {
    if (block.type !== 'paragraph') continue;
    for (const item of block.items) if (item.t === 'w') count++;
  }
  return count;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}
