import { createRoot, type Root } from 'react-dom/client';

import { systemLanguage } from '../i18n';
import { listen } from '../shell/bridge';
import { startOverlay } from '../overlay/startOverlay';
import { DrawingFailure } from './DrawingFailure';
import { createErrorRecorder, installErrorRecording, recordRelayedErrors, relayToMainWindow } from './errorRecording';
import { MainFrame } from './MainFrame';
import { overlayScriptId } from './overlayRoute';
import { appStore } from './appStore';
import { installDropGuard, installKeyHandling, installSafeClose } from './frame/mainWindowGuards';
import { applyUiTheme } from './presets';
import { seedSampleScripts } from './seedLibrary';
import type { DatabaseConnection } from '../shell/database';
import { StartupError, StartupWaiting } from './StartupError';

/** How often start-up tries the library again while another program holds it locked. */
export const LOCKED_RETRY_MS = 1_000;

/**
 * Starts the interface in this window: error recording first, the dark
 * theme before anything is drawn (no light flash), then either the overlay
 * window's start or the library database, the sample scripts of a new
 * library, the stored settings and the main frame with its key handling,
 * safe close and drop guard. Any failure
 * from opening the database on replaces the window with the start-up error
 * screen; nothing in the library has been touched by then. A failure while
 * the interface draws is caught too (DrawingFailure).
 */
export async function startInterface(host: Window, container: HTMLElement): Promise<Root> {
  const overlayId = overlayScriptId(host.location.hash);
  const overlay = overlayId !== null;
  const record = createErrorRecorder(overlay ? relayToMainWindow : undefined);
  installErrorRecording(host, record);
  applyUiTheme('dark');
  const root = createRoot(container);

  try {
    if (overlay) {
      await startOverlay(root, overlayId === '' ? null : overlayId, record);
      return root;
    }
    const store = appStore.getState();
    const db = await openLibraryWhenFree(root);
    await seedSampleScripts(db, systemLanguage());
    await store.init(db);
  } catch (failure) {
    console.error('start-up failed:', failure);
    record(failure);
    root.render(<StartupError details={failure instanceof Error ? failure.message : String(failure)} />);
    return root;
  }
  installKeyHandling(host);
  installDropGuard(host);
  void recordRelayedErrors();
  void installSafeClose();
  // The overlay window's prompter writes presets through its own store.
  void listen('script-preset-changed', () => appStore.getState().bump('presetChanged'));
  root.render(
    <DrawingFailure record={record}>
      <MainFrame />
    </DrawingFailure>,
  );
  return root;
}

/**
 * Opens the library, waiting with a message on screen for as long as another
 * program (a backup tool, say) holds it locked; any other failure ends the start.
 */
async function openLibraryWhenFree(root: Root): Promise<DatabaseConnection> {
  for (;;) {
    try {
      return await appStore.getState().openLibrary();
    } catch (failure) {
      if (!String(failure instanceof Error ? failure.message : failure).includes('database is locked')) throw failure;
      console.warn('the library is locked by another program; trying again:', failure);
      root.render(<StartupWaiting />);
      await new Promise((resolve) => setTimeout(resolve, LOCKED_RETRY_MS));
    }
  }
}
