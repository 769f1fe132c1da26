/**
 * The overlay's own settings: how many lines it shows and how opaque its
 * background is. Stored as JSON; anything unusable falls back per field.
 */
export const OVERLAY_PREFS_KEY = 'overlay.prefs';

export interface OverlayPrefs {
  lines: number;
  opacity: number;
}

export const OVERLAY_PREFS_DEFAULTS: Readonly<OverlayPrefs> = Object.freeze({ lines: 3, opacity: 0.85 });
export const MIN_LINES = 1;
export const MAX_LINES = 6;
export const MIN_OPACITY = 0.2;
export const MAX_OPACITY = 1;
export const OPACITY_STEP = 0.1;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));
const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export function sanitizeOverlayPrefs(value: unknown): OverlayPrefs {
  const record = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const { lines, opacity } = record;
  return {
    lines: isFiniteNumber(lines) ? Math.round(clamp(lines, MIN_LINES, MAX_LINES)) : OVERLAY_PREFS_DEFAULTS.lines,
    opacity: isFiniteNumber(opacity)
      ? Math.round(clamp(opacity, MIN_OPACITY, MAX_OPACITY) * 100) / 100
      : OVERLAY_PREFS_DEFAULTS.opacity,
  };
}

/** Stored text to prefs; unreadable text counts as none. */
export function parseOverlayPrefs(text: string | null): OverlayPrefs {
  return sanitizeOverlayPrefs(parseJsonOrNull(text));
}

export function parseJsonOrNull(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}
