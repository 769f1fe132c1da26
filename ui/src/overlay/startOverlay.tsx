import type { Root } from 'react-dom/client';

import { appStore } from '../app/appStore';
import { DrawingFailure } from '../app/DrawingFailure';
import type { RecordInterfaceError } from '../app/errorRecording';
import { getScript, getSetting } from '../db';
import { attachDatabase } from '../shell/database';
import { contentProtectionSupported, setContentProtected, windowTransparent } from '../shell/windows';
import { OverlayApp } from './OverlayApp';
import { OVERLAY_PREFS_KEY, parseOverlayPrefs } from './overlayPrefs';

/**
 * The overlay window's start: a transparent page without scroll bars, the
 * main window's open library, this window's own store, and the overlay for
 * the route's script (or the current one when it does not exist).
 */
export async function startOverlay(root: Root, scriptId: string | null, record: RecordInterfaceError): Promise<void> {
  document.documentElement.classList.add('overlay-document');
  const db = await attachDatabase();
  // Without a compositor nothing shows through: the panel then fills the window, solid.
  document.documentElement.classList.toggle('overlay-opaque', !(await windowTransparent()));
  // Kept out of screen captures where the platform can (not on X11).
  if (await contentProtectionSupported()) await setContentProtected(true);
  await appStore.getState().init(db);
  const routed = scriptId !== null && (await getScript(db, scriptId)) !== null ? scriptId : null;
  const prefs = parseOverlayPrefs(await getSetting(db, OVERLAY_PREFS_KEY));
  root.render(
    <DrawingFailure record={record}>
      <OverlayApp db={db} scriptId={routed ?? appStore.getState().currentId} initialPrefs={prefs} />
    </DrawingFailure>,
  );
}
