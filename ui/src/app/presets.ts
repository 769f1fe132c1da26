/**
 * The prompter's two records: the per-script reading preset and the reader's
 * appearance. Every stored or typed value passes a sanitiser, so the rest of
 * the interface can rely on complete, in-range records.
 */
import '@fontsource/opendyslexic/400.css';
import '@fontsource/opendyslexic/700.css';

export const PRESET_FONTS = ['system', 'serif', 'mono', 'opendyslexic'] as const;
export type PresetFont = (typeof PRESET_FONTS)[number];

export const PRESET_MODES = ['steady', 'timed', 'manual', 'voice'] as const;
export type PresetMode = (typeof PRESET_MODES)[number];

export interface PrompterPreset {
  /** A key of `PRESET_FONTS`; any other non-empty key is kept and drawn with the system face. */
  fontFamily: string;
  /** CSS pixels. */
  fontSize: number;
  /** Multiple of the font size. */
  lineHeight: number;
  /** Per cent of the stage width, on each side. */
  marginPct: number;
  /** Words per minute, whole. */
  speedWpm: number;
  mode: PresetMode;
}

/** Some fields of a preset as a script stores them: untrusted until merged. */
export type PresetOverride = Readonly<Record<string, unknown>>;

export interface NumberRange {
  min: number;
  max: number;
}

export const PRESET_DEFAULTS: Readonly<PrompterPreset> = Object.freeze({
  fontFamily: 'system',
  fontSize: 56,
  lineHeight: 1.4,
  marginPct: 12,
  speedWpm: 140,
  mode: 'steady',
});

export const PRESET_RANGES: Readonly<Record<'fontSize' | 'lineHeight' | 'marginPct' | 'speedWpm', NumberRange>> = Object.freeze({
  fontSize: { min: 16, max: 200 },
  lineHeight: { min: 1, max: 3 },
  marginPct: { min: 0, max: 40 },
  speedWpm: { min: 40, max: 400 },
});

export const APPEARANCE_THEMES = ['dark', 'light', 'highContrast', 'custom'] as const;
export type AppearanceTheme = (typeof APPEARANCE_THEMES)[number];

export interface Appearance {
  theme: AppearanceTheme;
  /** "#" and six hexadecimal digits; used by the `custom` theme. */
  textColor: string;
  backgroundColor: string;
  /** Per cent of the stage height, from the top. */
  readingLinePct: number;
  mirrorH: boolean;
  mirrorV: boolean;
  countdownSec: number;
  hideFromScreenShare: boolean;
  fullscreen: boolean;
  allowWheelWhenLocked: boolean;
  timedMinutes: number;
  /** Null: the system's default microphone. */
  micDevice: string | null;
  /** 0 to 1. */
  micSensitivity: number;
  /** Voice-follow goes back to an earlier sentence the reader starts again. */
  followRetakes: boolean;
}

export const APPEARANCE_DEFAULTS: Readonly<Appearance> = Object.freeze({
  theme: 'dark',
  textColor: '#F4F7F6',
  backgroundColor: '#000000',
  readingLinePct: 33,
  mirrorH: false,
  mirrorV: false,
  countdownSec: 3,
  hideFromScreenShare: true,
  fullscreen: true,
  allowWheelWhenLocked: false,
  timedMinutes: 5,
  micDevice: null,
  micSensitivity: 0.6,
  followRetakes: false,
});

export const APPEARANCE_RANGES: Readonly<Record<'readingLinePct' | 'countdownSec' | 'timedMinutes' | 'micSensitivity', NumberRange>> =
  Object.freeze({
    readingLinePct: { min: 10, max: 90 },
    countdownSec: { min: 0, max: 10 },
    timedMinutes: { min: 0.5, max: 180 },
    micSensitivity: { min: 0, max: 1 },
  });

/** What the prompter stage draws with. */
export interface ColourTheme {
  text: string;
  bg: string;
  /** Visibility (0 to 1) of text that has passed above the reading band. */
  dim: number;
  /** Prompter text at weight 700 instead of 500. */
  bold: boolean;
}

/** The `custom` row holds the default custom colours; `themeColours` puts the reader's own in. */
export const COLOUR_THEMES: Readonly<Record<AppearanceTheme, Readonly<ColourTheme>>> = Object.freeze({
  dark: { text: '#F4F7F6', bg: '#000000', dim: 0.35, bold: false },
  light: { text: '#111111', bg: '#FFFFFF', dim: 0.35, bold: false },
  highContrast: { text: '#FFFF00', bg: '#000000', dim: 0.45, bold: true },
  custom: { text: APPEARANCE_DEFAULTS.textColor, bg: APPEARANCE_DEFAULTS.backgroundColor, dim: 0.35, bold: false },
});

export type UiTheme = 'dark' | 'light';

const SANS_SERIF_FACE = "'Segoe UI Variable Text', 'Segoe UI', system-ui, sans-serif";
const FONT_FACES: Readonly<Record<PresetFont, string>> = {
  system: SANS_SERIF_FACE,
  serif: "Georgia, 'Times New Roman', serif",
  mono: "'Cascadia Mono', Consolas, monospace",
  opendyslexic: `'OpenDyslexic', ${SANS_SERIF_FACE}`,
};

/** The CSS font stack the stage draws a preset's font key with. */
export function presetFontFace(fontFamily: string): string {
  return isOneOf(PRESET_FONTS, fontFamily) ? FONT_FACES[fontFamily] : FONT_FACES.system;
}

export function sanitizePreset(value: unknown): PrompterPreset {
  const field = fieldReader(value);
  const fontFamily = field('fontFamily');
  const mode = field('mode');
  return {
    fontFamily: typeof fontFamily === 'string' && fontFamily !== '' ? fontFamily : PRESET_DEFAULTS.fontFamily,
    fontSize: clampNumber(field('fontSize'), PRESET_DEFAULTS.fontSize, PRESET_RANGES.fontSize),
    lineHeight: clampNumber(field('lineHeight'), PRESET_DEFAULTS.lineHeight, PRESET_RANGES.lineHeight),
    marginPct: clampNumber(field('marginPct'), PRESET_DEFAULTS.marginPct, PRESET_RANGES.marginPct),
    speedWpm: Math.round(clampNumber(field('speedWpm'), PRESET_DEFAULTS.speedWpm, PRESET_RANGES.speedWpm)),
    mode: isOneOf(PRESET_MODES, mode) ? mode : PRESET_DEFAULTS.mode,
  };
}

/**
 * A script's preset: its override's fields laid over the global preset.
 * Null or absent override fields leave the global value in force; an invalid
 * one replaces it and so falls back to the built-in default.
 */
export function mergePreset(global: unknown, override: PresetOverride | null): PrompterPreset {
  const base = sanitizePreset(global);
  if (override === null) return base;
  const given = Object.entries(override).filter(([, value]) => value !== null && value !== undefined);
  return sanitizePreset({ ...base, ...Object.fromEntries(given) });
}

/** A script's stored override: a JSON object (an array counts, adding nothing), else null. */
export function parsePresetJson(text: string | null): PresetOverride | null {
  if (text === null || text === '') return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return typeof parsed === 'object' && parsed !== null ? (parsed as PresetOverride) : null;
  } catch {
    return null;
  }
}

export function sanitizeAppearance(value: unknown): Appearance {
  const field = fieldReader(value);
  const theme = field('theme');
  const micDevice = field('micDevice');
  const flag = (
    name: 'mirrorH' | 'mirrorV' | 'hideFromScreenShare' | 'fullscreen' | 'allowWheelWhenLocked' | 'followRetakes',
  ) => {
    const given = field(name);
    return typeof given === 'boolean' ? given : APPEARANCE_DEFAULTS[name];
  };
  return {
    theme: isOneOf(APPEARANCE_THEMES, theme) ? theme : APPEARANCE_DEFAULTS.theme,
    textColor: colour(field('textColor'), APPEARANCE_DEFAULTS.textColor),
    backgroundColor: colour(field('backgroundColor'), APPEARANCE_DEFAULTS.backgroundColor),
    readingLinePct: clampNumber(field('readingLinePct'), APPEARANCE_DEFAULTS.readingLinePct, APPEARANCE_RANGES.readingLinePct),
    mirrorH: flag('mirrorH'),
    mirrorV: flag('mirrorV'),
    countdownSec: Math.round(clampNumber(field('countdownSec'), APPEARANCE_DEFAULTS.countdownSec, APPEARANCE_RANGES.countdownSec)),
    hideFromScreenShare: flag('hideFromScreenShare'),
    fullscreen: flag('fullscreen'),
    allowWheelWhenLocked: flag('allowWheelWhenLocked'),
    timedMinutes: clampNumber(field('timedMinutes'), APPEARANCE_DEFAULTS.timedMinutes, APPEARANCE_RANGES.timedMinutes),
    micDevice: typeof micDevice === 'string' && micDevice !== '' ? micDevice : null,
    micSensitivity: clampNumber(field('micSensitivity'), APPEARANCE_DEFAULTS.micSensitivity, APPEARANCE_RANGES.micSensitivity),
    followRetakes: flag('followRetakes'),
  };
}

export function themeColours(appearance: Appearance): ColourTheme {
  if (appearance.theme === 'custom') {
    return { ...COLOUR_THEMES.custom, text: appearance.textColor, bg: appearance.backgroundColor };
  }
  return { ...COLOUR_THEMES[appearance.theme] };
}

/** Marks the document dark or light; native controls and scroll bars follow its colour scheme. */
export function applyUiTheme(theme: UiTheme): void {
  const root = document.documentElement;
  root.classList.toggle('dark', theme === 'dark');
  root.style.colorScheme = theme;
}

/** Reads only a record's own fields, so nothing inherited passes for a stored value. */
function fieldReader(value: unknown): (name: string) => unknown {
  const record = typeof value === 'object' && value !== null ? value : {};
  return (name) => (Object.hasOwn(record, name) ? (record as Record<string, unknown>)[name] : undefined);
}

function clampNumber(value: unknown, fallback: number, range: NumberRange): number {
  const number = typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  return Math.min(range.max, Math.max(range.min, number));
}

const COLOUR_PATTERN = /^#[0-9a-fA-F]{6}$/;

function colour(value: unknown, fallback: string): string {
  return typeof value === 'string' && COLOUR_PATTERN.test(value) ? value : fallback;
}

function isOneOf<T extends string>(allowed: readonly T[], value: unknown): value is T {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value);
}
