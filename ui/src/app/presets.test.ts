// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import {
  APPEARANCE_DEFAULTS,
  applyUiTheme,
  mergePreset,
  parsePresetJson,
  PRESET_DEFAULTS,
  presetFontFace,
  sanitizeAppearance,
  sanitizePreset,
  themeColours,
  type Appearance,
} from './presets';

describe('sanitizePreset', () => {
  it.each([null, undefined, 'text', 42, true, [], {}])('turns %j into the defaults', (value) => {
    expect(sanitizePreset(value)).toEqual({
      fontFamily: 'system',
      fontSize: 56,
      lineHeight: 1.4,
      marginPct: 12,
      speedWpm: 140,
      mode: 'steady',
    });
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['rounds the speed only after clamping', { speedWpm: 139.6 }, { speedWpm: 140 }],
    ['raises a slow speed to 40', { speedWpm: 20 }, { speedWpm: 40 }],
    ['lowers a fast speed to 400', { speedWpm: 1000 }, { speedWpm: 400 }],
    ['keeps fractions of the other numbers', { fontSize: 57.5, lineHeight: 1.25, marginPct: 7.5 }, { fontSize: 57.5, lineHeight: 1.25, marginPct: 7.5 }],
    ['clamps each number into its range', { fontSize: 500, lineHeight: 0.5, marginPct: -3 }, { fontSize: 200, lineHeight: 1, marginPct: 0 }],
    ['treats a number held as text as no number', { fontSize: '56', speedWpm: '200' }, { fontSize: 56, speedWpm: 140 }],
    ['treats infinities and NaN as no number', { fontSize: Infinity, lineHeight: NaN }, { fontSize: 56, lineHeight: 1.4 }],
    ['keeps an unknown font key', { fontFamily: 'comic' }, { fontFamily: 'comic' }],
    ['drops an empty or non-text font', { fontFamily: '' }, { fontFamily: 'system' }],
    ['matches modes exactly', { mode: 'Voice' }, { mode: 'steady' }],
    ['keeps a known mode', { mode: 'voice' }, { mode: 'voice' }],
  ])('%s', (_, value, expected) => {
    expect(sanitizePreset(value)).toEqual({ ...PRESET_DEFAULTS, ...expected });
  });

  it('writes its fields in the stored order', () => {
    expect(JSON.stringify(sanitizePreset({ mode: 'timed', fontFamily: 'serif' }))).toBe(
      '{"fontFamily":"serif","fontSize":56,"lineHeight":1.4,"marginPct":12,"speedWpm":140,"mode":"timed"}',
    );
  });

  it('ignores inherited fields', () => {
    expect(sanitizePreset(Object.create({ fontSize: 90 }))).toEqual(PRESET_DEFAULTS);
  });
});

describe('mergePreset', () => {
  const global = { ...PRESET_DEFAULTS, fontSize: 80, speedWpm: 180, mode: 'voice' };

  it.each<[string, Record<string, unknown> | null, Record<string, unknown>]>([
    ['answers the global preset without an override', null, {}],
    ['lays the given fields over the global preset', { fontSize: 40, fontFamily: 'mono' }, { fontFamily: 'mono', fontSize: 40 }],
    ['leaves the global value for a null field', { speedWpm: null }, {}],
    ['falls back to the built-in default for an invalid field', { speedWpm: 'fast' }, { speedWpm: 140 }],
    ['clamps and rounds the merged result', { speedWpm: 999.7, fontSize: 3 }, { speedWpm: 400, fontSize: 16 }],
    ['takes nothing from an array', [] as unknown as Record<string, unknown>, {}],
  ])('%s', (_, override, expected) => {
    expect(mergePreset(global, override)).toEqual({ ...global, ...expected });
  });

  it('sanitises a damaged global preset first', () => {
    expect(mergePreset({ fontSize: 'big' }, { mode: 'manual' })).toEqual({ ...PRESET_DEFAULTS, mode: 'manual' });
  });
});

describe('parsePresetJson', () => {
  it.each<[string | null, unknown]>([
    [null, null],
    ['', null],
    ['{broken', null],
    ['42', null],
    ['"text"', null],
    ['true', null],
    ['null', null],
    ['{"speedWpm":150}', { speedWpm: 150 }],
    ['[1,2]', [1, 2]],
  ])('%j parses to %j', (text, expected) => {
    expect(parsePresetJson(text)).toEqual(expected);
  });
});

describe('sanitizeAppearance', () => {
  it.each([null, 'x', [], {}])('turns %j into the defaults', (value) => {
    expect(sanitizeAppearance(value)).toEqual(APPEARANCE_DEFAULTS);
  });

  it.each<[string, Record<string, unknown>, Partial<Appearance>]>([
    ['rejects a three-digit colour and a colour name', { textColor: '#FFF', backgroundColor: 'red' }, {}],
    ['rejects an alpha channel', { textColor: '#ff00aa80' }, {}],
    ['keeps a valid colour as typed', { textColor: '#ff00AA', backgroundColor: '#123abc' }, { textColor: '#ff00AA', backgroundColor: '#123abc' }],
    ['rounds the countdown after clamping', { countdownSec: 2.5 }, { countdownSec: 3 }],
    ['clamps a negative countdown to 0', { countdownSec: -1 }, { countdownSec: 0 }],
    ['clamps the timed duration without rounding', { timedMinutes: 0.25 }, { timedMinutes: 0.5 }],
    ['keeps a fractional timed duration', { timedMinutes: 7.5 }, { timedMinutes: 7.5 }],
    ['clamps the reading line', { readingLinePct: 95 }, { readingLinePct: 90 }],
    ['clamps the sensitivity', { micSensitivity: 1.5 }, { micSensitivity: 1 }],
    ['treats numbers held as text as no number', { readingLinePct: '50', micSensitivity: '0.2' }, {}],
    ['turns an empty microphone id into the default microphone', { micDevice: '' }, { micDevice: null }],
    ['keeps a microphone id', { micDevice: 'usb-mic-1' }, { micDevice: 'usb-mic-1' }],
    ['accepts only true and false as flags', { mirrorH: 1, mirrorV: 'true', fullscreen: false, hideFromScreenShare: null }, { fullscreen: false }],
    ['matches themes exactly', { theme: 'HighContrast' }, {}],
    ['keeps a known theme', { theme: 'highContrast' }, { theme: 'highContrast' }],
  ])('%s', (_, value, expected) => {
    expect(sanitizeAppearance(value)).toEqual({ ...APPEARANCE_DEFAULTS, ...expected });
  });

  it('keeps the valid fields of a partly damaged record', () => {
    expect(sanitizeAppearance({ theme: 'light', mirrorH: true, countdownSec: 'soon', textColor: '#abc' })).toEqual({
      ...APPEARANCE_DEFAULTS,
      theme: 'light',
      mirrorH: true,
    });
  });
});

describe('themeColours', () => {
  it.each<[Partial<Appearance>, unknown]>([
    [{ theme: 'dark' }, { text: '#F4F7F6', bg: '#000000', dim: 0.35, bold: false }],
    [{ theme: 'light' }, { text: '#111111', bg: '#FFFFFF', dim: 0.35, bold: false }],
    [{ theme: 'highContrast' }, { text: '#FFFF00', bg: '#000000', dim: 0.45, bold: true }],
    [{ theme: 'custom', textColor: '#ff00AA', backgroundColor: '#101010' }, { text: '#ff00AA', bg: '#101010', dim: 0.35, bold: false }],
    // The custom colours count only in the custom theme.
    [{ theme: 'light', textColor: '#ff00AA' }, { text: '#111111', bg: '#FFFFFF', dim: 0.35, bold: false }],
  ])('%j draws with %j', (appearance, colours) => {
    expect(themeColours({ ...APPEARANCE_DEFAULTS, ...appearance })).toEqual(colours);
  });
});

describe('presetFontFace', () => {
  it('draws an unknown font key with the system face', () => {
    expect(presetFontFace('comic')).toBe(presetFontFace('system'));
    expect(presetFontFace('opendyslexic')).toMatch(/^'OpenDyslexic', .*sans-serif$/);
  });
});

describe('applyUiTheme', () => {
  it('marks the document dark or light with the matching colour scheme', () => {
    const root = document.documentElement;
    applyUiTheme('dark');
    expect([root.classList.contains('dark'), root.style.colorScheme]).toEqual([true, 'dark']);
    applyUiTheme('light');
    expect([root.classList.contains('dark'), root.style.colorScheme]).toEqual([false, 'light']);
  });
});
