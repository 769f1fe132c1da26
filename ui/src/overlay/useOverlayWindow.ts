/**
 * The overlay's own window: placed once the script has loaded, its height
 * following the line count, its place remembered per monitor arrangement
 * after the user moves or resizes it, and snapped to whole lines.
 */
import { useCallback, useEffect, useRef } from 'react';

import { getSetting, putSetting } from '../db';
import type { DatabaseConnection } from '../shell/database';
import {
  focusWindow,
  listMonitors,
  outerPosition,
  outerSize,
  scaleFactor,
  setWindowPosition,
  setWindowSize,
  showWindow,
  startMoveDrag,
} from '../shell/windows';
import { parseJsonOrNull } from './overlayPrefs';
import {
  linesAfterResize,
  monitorSetKey,
  OVERLAY_PLACES_KEY,
  overlayHeight,
  overlayPlace,
  primaryMonitor,
  sanitizeOverlayPlaces,
  type OverlayPlaces,
} from './placement';

export const PLACE_SAVE_DELAY_MS = 400;
/** How often a move drag's position is read: the window system tells the page nothing of moves. */
const MOVE_POLL_MS = 150;
/** A move drag that has not moved for this long is over. */
const MOVE_IDLE_MS = 3_000;

interface OverlayWindowInput {
  db: DatabaseConnection;
  ready: boolean;
  lines: number;
  lineH: number;
  /** The line count the user's resize asks for. */
  setLines(lines: number): void;
}

export interface OverlayWindow {
  /** Starts a system move from the press that is held now. */
  startMove(): void;
  /** Does a pending place save at once (before closing). */
  flushPlace(): Promise<void>;
}

/** The remembered places; an unreadable store counts as none. */
async function readPlaces(db: DatabaseConnection): Promise<OverlayPlaces> {
  try {
    return sanitizeOverlayPlaces(parseJsonOrNull(await getSetting(db, OVERLAY_PLACES_KEY)));
  } catch (failure) {
    console.warn('reading the overlay places failed:', failure);
    return {};
  }
}

export function useOverlayWindow({ db, ready, lines, lineH, setLines }: OverlayWindowInput): OverlayWindow {
  const placed = useRef(false);
  const latest = useRef({ lines, lineH, setLines });
  latest.current = { lines, lineH, setLines };
  const saveTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // Placement, once the script has loaded and the line height is known.
  useEffect(() => {
    if (!ready || placed.current || !(lineH > 0)) return;
    placed.current = true;
    void (async () => {
      const monitors = await listMonitors();
      const primary = primaryMonitor(monitors);
      // No monitor: the window stays hidden until it is closed.
      if (primary === null) return;
      const places = await readPlaces(db);
      const rect = overlayPlace(places[monitorSetKey(monitors)], monitors, primary, overlayHeight(lines, lineH));
      await setWindowPosition(rect.x, rect.y);
      await setWindowSize(rect.width, rect.height);
      await showWindow();
      await focusWindow();
    })().catch((failure: unknown) => console.warn('placing the overlay failed:', failure));
  }, [ready, lineH, lines, db]);

  // The height follows the lines and the line height; the width stays.
  useEffect(() => {
    if (!placed.current) return;
    void (async () => {
      const [size, scale] = await Promise.all([outerSize(), scaleFactor()]);
      if (size === null) return;
      const height = Math.round(overlayHeight(lines, lineH) * scale);
      if (Math.abs(size.height - height) > 1) await setWindowSize(size.width, height);
    })().catch((failure: unknown) => console.warn('fitting the overlay height failed:', failure));
  }, [lines, lineH]);

  const savePlace = useCallback(async () => {
    if (saveTimer.current !== null) clearTimeout(saveTimer.current);
    saveTimer.current = null;
    const [position, size, scale, monitors] = await Promise.all([outerPosition(), outerSize(), scaleFactor(), listMonitors()]);
    if (position === null || size === null || monitors.length === 0) return;
    const { lines: shown, lineH: height, setLines: useLines } = latest.current;
    const next = linesAfterResize(size.height / scale, shown, height);
    if (next === shown) await setWindowSize(size.width, Math.round(overlayHeight(shown, height) * scale));
    else if (next !== null) useLines(next);
    const places = await readPlaces(db);
    places[monitorSetKey(monitors)] = { x: position.x, y: position.y, width: size.width };
    await putSetting(db, OVERLAY_PLACES_KEY, JSON.stringify(places));
  }, [db]);

  const scheduleSave = useCallback(() => {
    if (!placed.current) return;
    if (saveTimer.current !== null) clearTimeout(saveTimer.current);
    saveTimer.current = setTimeout(() => {
      savePlace().catch((failure: unknown) => console.warn('saving the overlay place failed:', failure));
    }, PLACE_SAVE_DELAY_MS);
  }, [savePlace]);

  useEffect(() => {
    window.addEventListener('resize', scheduleSave);
    return () => {
      window.removeEventListener('resize', scheduleSave);
      if (saveTimer.current !== null) clearTimeout(saveTimer.current);
    };
  }, [scheduleSave]);

  const startMove = useCallback(() => {
    void startMoveDrag();
    // Watch the position until the drag has been still for a while.
    let last: string | null = null;
    let still = 0;
    const watch = setInterval(() => {
      void outerPosition().then((position) => {
        const now = JSON.stringify(position);
        if (last !== null && now !== last) {
          still = 0;
          scheduleSave();
        } else if ((still += MOVE_POLL_MS) >= MOVE_IDLE_MS) {
          clearInterval(watch);
        }
        last = now;
      });
    }, MOVE_POLL_MS);
  }, [scheduleSave]);

  const flushPlace = useCallback(async () => {
    if (saveTimer.current !== null) await savePlace();
  }, [savePlace]);

  return { startMove, flushPlace };
}
