/**
 * Opening the prompter and the camera overlay for the current script; the
 * two are never open at the same time.
 */
import { t } from '../../i18n';
import { openOverlayWindow } from '../../overlay/openOverlayWindow';
import { minimizeWindow, restoreWindow } from '../../shell/windows';
import { appStore, type AppStore } from '../appStore';

export async function startPrompter(store: AppStore = appStore): Promise<void> {
  const { currentId, overlayOpen } = store.getState();
  if (currentId === null) return;
  if (overlayOpen) {
    store.getState().showToast(t('overlay.closeFirst'));
    return;
  }
  await store.getState().setPrompterOpen(true);
}

// A second request while one is on its way joins it: one overlay, one minimise.
let opening: Promise<void> | null = null;

export function openOverlay(store: AppStore = appStore): Promise<void> {
  opening ??= openOverlayNow(store).finally(() => {
    opening = null;
  });
  return opening;
}

async function openOverlayNow(store: AppStore): Promise<void> {
  const { currentId, prompterOpen } = store.getState();
  if (currentId === null || prompterOpen) return;
  await store.getState().leaveEditor();
  const answer = await openOverlayWindow(currentId, t('overlay.title'), () => void overlayClosed(store));
  if (answer === 'opened') {
    store.getState().setOverlayOpen(true);
    await minimizeWindow();
  } else if (answer === 'failed') {
    store.getState().showToast(t('overlay.failed'));
  }
}

/**
 * The overlay has gone: the main window comes back, and takes the settings
 * the overlay may have written, so its next write does not undo them.
 */
async function overlayClosed(store: AppStore): Promise<void> {
  store.getState().setOverlayOpen(false);
  await restoreWindow();
  try {
    await store.getState().reloadAppearance();
  } catch (failure) {
    console.warn('reading the appearance again failed:', failure);
  }
}
