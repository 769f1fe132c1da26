import { describe, expect, it } from 'vitest';
import type { MonitorInfo } from '../shell/contract';
import { parseOverlayPrefs, sanitizeOverlayPrefs } from './overlayPrefs';
import {
  defaultOverlayPlace,
  linesAfterResize,
  linesForHeight,
  monitorSetKey,
  overlayHeight,
  overlayPlace,
  primaryMonitor,
  readingLineIndex,
  sanitizeOverlayPlaces,
} from './placement';

const monitor = (width: number, height: number, x = 0, y = 0, scale = 1, primary = false): MonitorInfo => ({
  x,
  y,
  width,
  height,
  scale,
  primary,
});

const wide = monitor(2560, 1440, 0, 0, 1, true);
const side = monitor(1920, 1080, 2560, 0, 1.25);

describe('monitorSetKey', () => {
  it.each<[string, MonitorInfo[], string]>([
    ['one monitor with its scale', [monitor(1920, 1080, 0, 0, 1.25)], '1920x1080@0,0*125'],
    ['sorted by x whatever the order listed', [side, wide], '2560x1440@0,0*100|1920x1080@2560,0*125'],
    ['then by y', [monitor(800, 600, 0, 600), monitor(800, 600, 0, 0)], '800x600@0,0*100|800x600@0,600*100'],
    ['no monitors', [], ''],
  ])('%s', (_name, monitors, key) => expect(monitorSetKey(monitors)).toBe(key));

  it('takes the primary monitor, else the first listed', () => {
    expect(primaryMonitor([side, wide])).toBe(wide);
    expect(primaryMonitor([side, monitor(800, 600)])).toBe(side);
    expect(primaryMonitor([])).toBeNull();
  });
});

describe('height and lines', () => {
  it('gives 255 logical px for 3 lines at 56 px and 1.4, the reading line first', () => {
    expect(overlayHeight(3, 56 * 1.4)).toBe(255);
    expect(readingLineIndex(3)).toBe(0);
    expect(readingLineIndex(4)).toBe(1);
  });

  it.each<[string, number, number, number]>([
    ['exact five lines', 5 * 40 + 20, 40, 5],
    ['rounds to the nearest line', 5 * 40 + 20 + 19, 40, 5],
    ['never below one line', 5, 40, 1],
    ['never above six lines', 2000, 40, 6],
    ['three without a line height', 300, 0, 3],
  ])('linesForHeight: %s', (_name, height, lineH, lines) => expect(linesForHeight(height, lineH)).toBe(lines));

  it.each<[string, number, number, number | null]>([
    ['less than half a line off keeps the lines', overlayHeight(3, 40) + 19, 3, null],
    ['dragged to about five lines gives five', overlayHeight(5, 40) - 8, 3, 5],
    ['more than half a line taller gives one more', overlayHeight(3, 40) + 21, 3, 4],
    ['taller than six lines at six snaps back to six', overlayHeight(8, 40), 6, 6],
  ])('after a resize: %s', (_name, height, lines, next) => expect(linesAfterResize(height, lines, 40)).toBe(next));
});

describe('placement', () => {
  it.each<[string, MonitorInfo, { x: number; y: number; width: number; height: number }]>([
    ['2560 wide: capped at 900, centred, 8 px down', wide, { x: 830, y: 8, width: 900, height: 255 }],
    ['1280 wide: 60% is 768', monitor(1280, 720), { x: 256, y: 8, width: 768, height: 255 }],
    ['narrow: at least 420', monitor(600, 400, 100, 50), { x: 190, y: 58, width: 420, height: 255 }],
    ['scaled 2x: logical sizes times the scale', monitor(2560, 1440, 0, 0, 2), { x: 512, y: 16, width: 1536, height: 510 }],
  ])('first placement on %s', (_name, m, rect) => expect(defaultOverlayPlace(m, 255)).toEqual(rect));

  it.each<[string, { x: number; y: number; width: number } | undefined, MonitorInfo[], object]>([
    ['a remembered place on a monitor is kept', { x: 100, y: 900, width: 700 }, [wide], { x: 100, y: 900, width: 700 }],
    ['too narrow is widened to 420 x scale', { x: 2600, y: 10, width: 300 }, [wide, side], { x: 2600, width: 525, height: 319 }],
    ['too wide is cut to the monitor', { x: 0, y: 0, width: 5000 }, [wide], { width: 2560 }],
    ['off every monitor (second one unplugged) falls back', { x: 2700, y: 10, width: 700 }, [wide], { x: 830, y: 8, width: 900 }],
    ['zero width falls back', { x: 10, y: 10, width: 0 }, [wide], { x: 830, width: 900 }],
    ['nothing remembered falls back', undefined, [wide], { x: 830, y: 8, width: 900, height: 255 }],
  ])('%s', (_name, remembered, monitors, rect) =>
    expect(overlayPlace(remembered, monitors, wide, 255)).toMatchObject(rect),
  );
});

describe('stored values', () => {
  it.each<[string, unknown, object]>([
    ['not an object', 'x', {}],
    ['an array', [{ x: 1, y: 1, width: 1 }], {}],
    [
      'keeps whole entries, rounded; drops broken ones',
      { a: { x: 1.4, y: 2.6, width: 700.5 }, b: { x: 1, y: 'no', width: 3 }, c: null, d: { x: 1, y: 1, width: Infinity } },
      { a: { x: 1, y: 3, width: 701 } },
    ],
  ])('places: %s', (_name, value, places) => expect(sanitizeOverlayPlaces(value)).toEqual(places));

  it.each<[string, unknown, object]>([
    ['not an object gives defaults', 42, { lines: 3, opacity: 0.85 }],
    ['clamped and rounded', { lines: 9.7, opacity: 0.123 }, { lines: 6, opacity: 0.2 }],
    ['rounded inside the range', { lines: 2.5, opacity: 0.456 }, { lines: 3, opacity: 0.46 }],
    ['non-numbers give defaults per field', { lines: '4', opacity: NaN }, { lines: 3, opacity: 0.85 }],
  ])('prefs: %s', (_name, value, prefs) => expect(sanitizeOverlayPrefs(value)).toEqual(prefs));

  it('reads unreadable prefs text as none', () => {
    expect(parseOverlayPrefs('{broken')).toEqual({ lines: 3, opacity: 0.85 });
    expect(parseOverlayPrefs('{"lines":5}')).toEqual({ lines: 5, opacity: 0.85 });
  });
});
