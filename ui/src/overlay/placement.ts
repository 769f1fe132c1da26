/**
 * Where the overlay sits and how tall it is: pure arithmetic over the
 * monitors, in physical pixels unless a name says logical.
 */
import type { MonitorInfo } from '../shell/contract';
import { MAX_LINES, MIN_LINES } from './overlayPrefs';

export const OVERLAY_PLACES_KEY = 'overlay.places';
/** Space above and below the text lines, logical pixels. */
export const TEXT_TOP_PX = 10;
const VERTICAL_PADDING_PX = 20;
const MIN_WIDTH_PX = 420;
const MAX_DEFAULT_WIDTH_PX = 900;
const DEFAULT_WIDTH_SHARE = 0.6;
const DEFAULT_TOP_GAP_PX = 8;
/** How far below its top edge a remembered place must still be on a monitor. */
const PLACE_PROBE_DOWN_PX = 4;

export interface OverlayPlace {
  x: number;
  y: number;
  width: number;
}

export type OverlayPlaces = Record<string, OverlayPlace>;

export interface OverlayRect extends OverlayPlace {
  height: number;
}

/** One key per arrangement of monitors, so each arrangement keeps its own place. */
export function monitorSetKey(monitors: readonly MonitorInfo[]): string {
  return [...monitors]
    .sort((a, b) => a.x - b.x || a.y - b.y)
    .map((m) => `${m.width}x${m.height}@${m.x},${m.y}*${Math.round(m.scale * 100)}`)
    .join('|');
}

/** The primary monitor, or the first listed when none is marked. */
export function primaryMonitor(monitors: readonly MonitorInfo[]): MonitorInfo | null {
  return monitors.find((m) => m.primary) ?? monitors[0] ?? null;
}

/** The window's logical height for n lines of lineH. */
export function overlayHeight(lines: number, lineH: number): number {
  return Math.round(lines * lineH + VERTICAL_PADDING_PX);
}

/** The line count that fits a logical height best. */
export function linesForHeight(height: number, lineH: number): number {
  if (!(lineH > 0)) return 3;
  return Math.round(Math.min(MAX_LINES, Math.max(MIN_LINES, (height - VERTICAL_PADDING_PX) / lineH)));
}

/** The reading line: the first for up to three lines, the second from four on. */
export function readingLineIndex(lines: number): number {
  return lines >= 4 ? 1 : 0;
}

export function sanitizeOverlayPlaces(value: unknown): OverlayPlaces {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  const places: OverlayPlaces = {};
  for (const [key, entry] of Object.entries(value as Record<string, unknown>)) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { x, y, width } = entry as Record<string, unknown>;
    if ([x, y, width].every((n) => typeof n === 'number' && Number.isFinite(n))) {
      places[key] = { x: Math.round(x as number), y: Math.round(y as number), width: Math.round(width as number) };
    }
  }
  return places;
}

function contains(m: MonitorInfo, x: number, y: number): boolean {
  return x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height;
}

/** First placement on a monitor: 60% of it (420 to 900 logical px), centred, just below the top. */
export function defaultOverlayPlace(monitor: MonitorInfo, logicalHeight: number): OverlayRect {
  const logicalWidth = Math.max(MIN_WIDTH_PX, Math.min(MAX_DEFAULT_WIDTH_PX, (monitor.width / monitor.scale) * DEFAULT_WIDTH_SHARE));
  const width = Math.round(logicalWidth * monitor.scale);
  return {
    x: monitor.x + Math.round((monitor.width - width) / 2),
    y: monitor.y + Math.round(DEFAULT_TOP_GAP_PX * monitor.scale),
    width,
    height: Math.round(logicalHeight * monitor.scale),
  };
}

/**
 * The remembered place when its top centre is still on a monitor (kept to a
 * usable width on it), otherwise the default place on the primary monitor.
 */
export function overlayPlace(
  remembered: OverlayPlace | undefined,
  monitors: readonly MonitorInfo[],
  primary: MonitorInfo,
  logicalHeight: number,
): OverlayRect {
  if (remembered !== undefined && remembered.width > 0) {
    const on = monitors.find((m) => contains(m, remembered.x + remembered.width / 2, remembered.y + PLACE_PROBE_DOWN_PX));
    if (on !== undefined) {
      return {
        x: remembered.x,
        y: remembered.y,
        width: Math.min(Math.max(remembered.width, Math.round(MIN_WIDTH_PX * on.scale)), on.width),
        height: Math.round(logicalHeight * on.scale),
      };
    }
  }
  return defaultOverlayPlace(primary, logicalHeight);
}

/**
 * After the user resized the window to a logical height: null when it is
 * within half a line of the lines shown, else the line count that fits it
 * (the same count means: snap back to the exact height).
 */
export function linesAfterResize(height: number, lines: number, lineH: number): number | null {
  if (Math.abs(height - overlayHeight(lines, lineH)) <= lineH / 2) return null;
  return linesForHeight(height, lineH);
}
