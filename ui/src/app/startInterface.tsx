import { createRoot, type Root } from 'react-dom/client';

import { attachDatabase } from '../shell/database';
import { createErrorRecorder, installErrorRecording } from './errorRecording';
import { MainFrame } from './MainFrame';
import { overlayScriptId } from './overlayRoute';
import { appStore } from './appStore';
import { applyUiTheme } from './presets';
import { StartupError } from './StartupError';

/**
 * Starts the interface in this window: error recording first, the dark
 * theme before anything is drawn (no light flash), then either the overlay
 * window's start or the library database, the stored settings and the main
 * frame. Any failure
 * from opening the database on replaces the window with the start-up error
 * screen; nothing in the library has been touched by then.
 */
export async function startInterface(host: Window, container: HTMLElement): Promise<Root> {
  const record = createErrorRecorder();
  installErrorRecording(host, record);
  applyUiTheme('dark');
  const root = createRoot(container);

  try {
    if (overlayScriptId(host.location.hash) !== null) {
      await attachDatabase();
      return root;
    }
    const store = appStore.getState();
    await store.init(await store.openLibrary());
  } catch (failure) {
    console.error('start-up failed:', failure);
    record(failure);
    root.render(<StartupError details={failure instanceof Error ? failure.message : String(failure)} />);
    return root;
  }
  root.render(<MainFrame />);
  return root;
}
